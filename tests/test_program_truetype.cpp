// TrueType programs built byte by byte: codes and glyphs to Unicode through
// cmap subtables of formats 0, 4, 6 and 12, post names and maxp.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/program.h"
#include "pdf_builder.h"
#include "pdftext.h"

using namespace pdftext;

namespace {

using bytes = std::string;
// Writes the low n bytes of v, most significant first, so be(0x0102, 2) gives the bytes 01 02;
// bits above those n bytes are dropped.
bytes be(uint32_t v, int n) {
    bytes s;
    for (int i = n - 1; i >= 0; i--) s += char(v >> (8 * i));
    return s;
}
bytes u16(uint32_t v) { return be(v, 2); }
bytes u32(uint32_t v) { return be(v, 4); }

struct table {
    const char* tag;
    bytes data;
};
// Builds the version, the table count and six zero bytes for the search fields, then one 16-byte
// record per table with a zero checksum. Each offset counts from the start of the font past the
// 12-byte header and all records, so with three tables the first table starts at 12 + 48 = 60.
// Each tag must have four characters.
bytes sfnt(const std::vector<table>& t, uint32_t version = 0x00010000) {
    bytes head = u32(version) + u16(uint32_t(t.size())) + bytes(6, '\0'), body;
    for (const table& x : t) {
        head += bytes(x.tag, 4) + u32(0) + u32(uint32_t(12 + 16 * t.size() + body.size())) + u32(uint32_t(x.data.size()));
        body += x.data;
    }
    return head + body;
}
struct sub {
    int platform, encoding;
    bytes data;
};
// Builds version 0 and one 8-byte record per subtable. Offsets count from the start of the cmap
// table, so a lone subtable begins at 4 + 8 = 12.
bytes cmap(const std::vector<sub>& s) {
    bytes head = u16(0) + u16(uint32_t(s.size())), body;
    for (const sub& x : s) {
        head += u16(x.platform) + u16(x.encoding) + u32(uint32_t(4 + 8 * s.size() + body.size()));
        body += x.data;
    }
    return head + body;
}
// Builds a format 0 subtable. Length 262 is the 6-byte header plus 256 one-byte glyph ids, so a
// glyph id above 255 keeps only its low byte.
bytes f0(std::vector<std::pair<int, int>> m) {
    bytes g(256, '\0');
    for (auto [c, gid] : m) g[c] = char(gid);
    return u16(0) + u16(262) + u16(0) + g;
}
// A segment maps start..end to glyph + delta, or through glyphs when given
// (ro: an idRangeOffset of its own).
struct seg {
    seg(uint32_t s, uint32_t e, uint32_t d, std::vector<int> g = {}, int r = 0)
        : start(s), end(e), delta(d), glyphs(std::move(g)), ro(r) {}
    uint32_t start, end, delta;
    std::vector<int> glyphs;
    int ro;
};
// Writes segCountX2 as 2n, length and language as 0, and the three search fields as zero. No
// closing 0xFFFF segment is added, so the last segment given is the last one in the table.
bytes f4(const std::vector<seg>& s) {
    size_t n = s.size(), at = 0;
    bytes ends, starts, deltas, ros, array;
    for (size_t i = 0; i < n; i++) {
        ends += u16(s[i].end), starts += u16(s[i].start), deltas += u16(s[i].delta);
        // A segment with glyphs points its idRangeOffset at its first entry in glyphIdArray. That
        // is 2*(n-i) bytes to the end of the offset array plus 2*at for glyphs already placed by
        // earlier segments. For the first of kSymbol's two segments this gives 2*2 + 0 = 4.
        ros += u16(s[i].ro ? s[i].ro : s[i].glyphs.empty() ? 0 : uint32_t(2 * (n - i) + 2 * at));
        for (int g : s[i].glyphs) array += u16(g), at++;
    }
    return u16(4) + u16(0) + u16(0) + u16(uint32_t(2 * n)) + bytes(6, '\0') + ends + u16(0) + starts + deltas + ros + array;
}
// Builds format 6: one u16 glyph id for each consecutive code from first, with length and language
// 0.
bytes f6(uint32_t first, const std::vector<int>& g) {
    bytes s = u16(6) + u16(0) + u16(0) + u16(first) + u16(uint32_t(g.size()));
    for (int x : g) s += u16(x);
    return s;
}
// Builds format 12 with zero reserved, length and language fields. Each group is start code, end
// code, start glyph. A nonzero count replaces numGroups, so the table can claim more groups than
// it holds.
bytes f12(const std::vector<std::vector<uint32_t>>& groups, uint32_t count = 0) {
    bytes s = u16(12) + u16(0) + u32(0) + u32(0) + u32(count ? count : uint32_t(groups.size()));
    for (auto& g : groups) s += u32(g[0]) + u32(g[1]) + u32(g[2]);
    return s;
}
// The 28 zero bytes fill the fixed fields after the version. Version 2 adds numGlyphs and one name
// index per glyph. Indices from 258 select the appended Pascal-string names in order, so 258 is
// the first of them.
bytes post(uint32_t version, const std::vector<int>& index = {}, const std::vector<const char*>& names = {}) {
    bytes s = u32(version) + bytes(28, '\0');
    if (version == 0x00020000) s += u16(uint32_t(index.size()));
    for (int i : index) s += u16(i);
    for (const char* x : names) s += char(strlen(x)) + bytes(x);
    return s;
}
// Builds version 0.5, which holds only the glyph count after the version.
bytes maxp(int n) { return u32(0x00005000) + u16(n); }

// (3,0) at U+F041-U+F043 and at 0x20 itself; names standard (A, space) and
// custom (uni2713, bullet.alt).
const bytes kSymbol = sfnt({{"cmap", cmap({{3, 0, f4({{0x20, 0x20, 0, {4}}, {0xF041, 0xF043, 0x10000 - 0xF040}})}})},
                            {"post", post(0x00020000, {0, 36, 258, 259, 3}, {"uni2713", "bullet.alt"})},
                            {"maxp", maxp(5)}});
// (1,0) format 0 maps 0x41, 0x61 and 0x80 to glyphs 1-3. Post names them A (standard index 36), a
// (68) and Adieresis (258, the first custom name). Code 0x90 reaches glyph 9, but maxp counts only
// 4 glyphs.
const bytes kMac = sfnt({{"cmap", cmap({{1, 0, f0({{0x41, 1}, {0x61, 2}, {0x80, 3}, {0x90, 9}})}})},
                         {"post", post(0x00020000, {0, 36, 68, 258}, {"Adieresis"})},
                         {"maxp", maxp(4)}});
// (3,1): A-Z, U+00A0 and U+0020 on one glyph, U+E001-U+E002 on glyphs
// named a and zzz, and a (3,0) that reaches them at U+F061.
const bytes kUnicode = sfnt({{"cmap", cmap({{3, 0, f6(0xF061, {1, 2})},
                                            {3, 1, f4({{0x20, 0x20, 3}, {0x41, 0x5A, 10}, {0xA0, 0xA0, 0xFF83}, {0xE001, 0xE002, 0x10000 - 0xE000}})}})},
                             {"post", post(0x00020000, {0, 68, 258}, {"zzz"})}});
// (3,10) A, B on glyphs 1-2 and again a on 1, U+E000 on 3 (named Euro), an
// overlapping group for 5; (3,1) 0 on glyph 1; glyph 4 named uni2603.
const bytes kFull = sfnt({{"cmap", cmap({{3, 1, f4({{0x30, 0x30, 0xFFD1}})},
                                         {3, 10, f12({{0x41, 0x42, 1}, {0x61, 0x61, 1}, {0xE000, 0xE000, 3}, {0x42, 0x42, 5}})}})},
                          {"post", post(0x00020000, {0, 36, 37, 258, 259, 3}, {"Euro", "uni2603"})},
                          {"maxp", maxp(6)}});

}  // namespace

// Each row gives a font, the symbolic flag, one code to check, the code point expected for it and
// the count expected back. In kSymbol the delta 0x10000 - 0xF040 takes U+F041-U+F043 to glyphs
// 1-3, since 0xF041 + 0x0FC0 wraps to 1. Those glyphs are named A, uni2713 and bullet.alt, and
// 0x20 reaches glyph 4, named space.
TEST(TrueTypeCodes, Table) {
    // Replacing the version with the ttcf tag turns the data into a collection header. The row
    // expects nothing to be mapped.
    const bytes ttcf = "ttcf" + kSymbol.substr(4);
    // An idRangeOffset of 0x7FFF points far past the end of the subtable, and the row expects no
    // codes.
    const bytes bad_ro = sfnt({{"cmap", cmap({{3, 1, f4({{0x41, 0x41, 0, {}, 0x7FFF}})}})}, {"post", post(0x00010000)}});
    // numGroups claims 0xFFFFFFFF, but only one group follows it. Code 0x41 goes to glyph 36,
    // which post format 1 names A in the standard order.
    const bytes bad_count = sfnt({{"cmap", cmap({{3, 10, f12({{0x41, 0x41, 36}}, 0xFFFFFFFF)}})}, {"post", post(0x00010000)}});
    struct row {
        const bytes& font;
        bool symbolic;
        uint32_t code, cp;
        int mapped;
        const char* why;
    } rows[] = {
        {kSymbol, true, 0x41, 0x41, 4, "(3,0) at U+F000 + code, standard name"},
        {kSymbol, true, 0x42, 0x2713, 4, "custom name"},
        {kSymbol, true, 0x43, 0x2022, 4, "custom name with a suffix"},
        {kSymbol, false, 0x20, 0x20, 4, "(3,0) at the code, through glyphIdArray"},
        {kSymbol, true, 0x44, 0, 4, "no glyph"},
        {kMac, false, 0x80, 0xC4, 3, "(1,0) format 0, custom name"},
        {kMac, false, 0x90, 0, 3, "glyph 9 beyond maxp's count"},
        {kUnicode, false, 0x41, 0x41, 30, "(3,1): the code as a code point"},
        {kUnicode, false, 0xA0, 0xA0, 30, "the code that found the glyph, not the lowest"},
        {kUnicode, true, 0x61, 0x61, 30, "(3,0) to a glyph (3,1) maps only at U+E001: the post name"},
        {kUnicode, true, 0x62, 0xE002, 30, "no post name (zzz): the private use code point"},
        {kUnicode, true, 0x5A, 0x5A, 30, "symbolic, not in (3,0): (3,1)"},
        {kFull, false, 0x61, 0x61, 4, "(3,10) format 12"},
        {ttcf, true, 0x41, 0, 0, "collection"},
        {bad_ro, false, 0x41, 0, 0, "idRangeOffset beyond the table"},
        {bad_count, false, 0x41, 0x41, 1, "group count cut to the groups there"},
    };
    for (const row& r : rows) {
        // out is not cleared first, so every expected value, zeros included, has to come from the
        // call.
        uint32_t out[256];
        EXPECT_EQ(truetype_codes((const uint8_t*)r.font.data(), r.font.size(), r.symbolic, out), r.mapped) << r.why;
        EXPECT_EQ(out[r.code], r.cp) << r.why;
    }
}

// In kFull, glyph 1 is reached by 0x30 through (3,1) and by 0x41 and 0x61 through (3,10). The
// expected 0x41 shows that (3,10) is chosen and its lowest code point kept. Glyph 3 sits only at
// private-use U+E000, so its post name Euro gives U+20AC. Glyph 5 is reached only through the
// overlapping group and falls back to its post name, space. Glyph 4, absent from cmap, is named
// uni2603.
TEST(TrueTypeGlyphUnicode, Table) {
    // Post format 1 with 40 glyphs: names follow the standard order, where glyphs 3 and 4 are
    // space and exclam.
    const bytes post1 = sfnt({{"post", post(0x00010000)}, {"maxp", maxp(40)}});
    struct row {
        const bytes& font;
        int max, count;
        std::vector<uint32_t> out;
        const char* why;
    } rows[] = {
        {kFull, 8, 6, {0, 0x41, 0x42, 0x20AC, 0x2603, 0x20, 0, 0},
         "(3,10) over (3,1), lowest code point; post for private use, open glyphs; overlap skipped"},
        {kFull, 2, 2, {0, 0x41}, "max"},
        {post1, 40, 40, {0, 0, 0, 0x20, 0x21}, "post format 1: standard order"},
        {kUnicode, 8, 0, {0, 0}, "no maxp"},
    };
    for (const row& r : rows) {
        // Each entry starts as 7 so an untouched entry stands out. The no-maxp row expects 0 in
        // its first two entries, so even a call that returns 0 writes them.
        std::vector<uint32_t> out(r.max, 7);
        EXPECT_EQ(truetype_glyph_unicode((const uint8_t*)r.font.data(), r.font.size(), out.data(), r.max), r.count) << r.why;
        // Only the leading entries the row lists are compared.
        out.resize(r.out.size());
        EXPECT_EQ(out, r.out) << r.why;
    }
    // kMac's maxp counts 4 glyphs.
    EXPECT_EQ(truetype_glyph_count((const uint8_t*)kMac.data(), kMac.size()), 4);
}

// Every prefix of every font: no read outside it, and only code points.
TEST(TrueTypeDamaged, Prefixes) {
    for (const bytes* f : {&kSymbol, &kMac, &kUnicode, &kFull}) {
        for (size_t n = 0; n <= f->size(); n++) {
            // Each prefix gets its own buffer of exactly n bytes, so any read at or past n falls
            // outside the allocation.
            std::vector<uint8_t> cut(f->begin(), f->begin() + n);  // exact size for the sanitizers
            uint32_t out[256], glyphs[8];
            int mapped = truetype_codes(cut.data(), n, true, out);
            int count = truetype_glyph_unicode(cut.data(), n, glyphs, 8);
            EXPECT_TRUE(mapped >= 0 && mapped <= 256 && count >= 0 && count <= 8);
            // 6 is the largest maxp count among these fonts (kFull's), so no prefix may report
            // more.
            EXPECT_LE(truetype_glyph_count(cut.data(), n), 6);
            // Every entry must be a valid code point, even when a cut stops the parse early.
            for (int c = 0; c < 256; c++) EXPECT_LE(out[c], 0x10FFFFu);
        }
    }
}

// A composite font without ToUnicode whose codes reach the TrueType
// program's glyphs through an embedded encoding CMap and a /CIDToGIDMap
// stream; kFull's glyphs 1-4 are A, B, the euro sign and a snowman.
TEST(TrueTypeGlyphUnicode, ThroughEmbeddedCMapAndCIDToGIDMap) {
    const std::string map_0_3_1 = u16(0) + u16(3) + u16(1);  // CIDs 0, 1, 2 to glyphs 0, 3, 1
    // Wraps a CMap body in the CIDInit resource boilerplate, so the row's encoding contains
    // begincmap.
    auto cmap = [](const std::string& body) {
        return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def " + body +
               " endcmap end end";
    };
    struct row {
        std::string encoding, cid_to_gid, content, want;
        const char* why;
    } rows[] = {
        {cmap("1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> 0 endcidrange"),
         "", "<00010002>", "AB", "an identity CMap stream, as FOP writes: codes are glyph ids"},
        {cmap("1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidchar <0005> 4 endcidchar "
              "1 begincidrange <0010> <0011> 1 endcidrange"),
         "", "<000500100011>", "\xE2\x98\x83" "AB", "cidchar and cidrange give CIDs"},
        {cmap("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <41> <42> 1 endcidrange"),
         "", "(ABC)", "AB\xEF\xBF\xBD", "one-byte codes; C has no CID but 0, the notdef glyph"},
        {cmap("/90ms-RKSJ-H usecmap"), "", "<82A041>", "\xE3\x81\x82" "A",
         "usecmap of a predefined CMap: Shift-JIS codes, Adobe-Japan1 text"},
        {"/Identity-H", map_0_3_1, "<00010002>", "\xE2\x82\xAC" "A", "a CIDToGIDMap stream"},
        {"/Identity-H", "", "<00010002>", "AB", "no CIDToGIDMap: CIDs are glyph ids"},
    };
    // Under Identity-H with map_0_3_1, the codes 0001 and 0002 are CIDs 1 and 2, which become
    // glyphs 3 and 1: the euro sign, then A.
    for (const row& r : rows) {
        testpdf::builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
        b.stream(4, "", "BT /F1 12 Tf 72 700 Td " + r.content + " Tj ET");
        // An encoding containing begincmap goes into stream 9 and is referenced from the font.
        // Otherwise the row's string, such as /Identity-H, is written as the /Encoding value
        // itself.
        const bool embedded = r.encoding.find("begincmap") != std::string::npos;
        b.obj(5, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding " +
                     std::string(embedded ? "9 0 R" : r.encoding) + " /DescendantFonts [6 0 R] >>");
        // The descendant always declares Adobe-Identity. /CIDToGIDMap is written only for rows
        // that carry a map stream.
        b.obj(6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R" +
                     std::string(r.cid_to_gid.empty() ? "" : " /CIDToGIDMap 10 0 R") + " >>");
        // /Flags 4 sets the symbolic bit, and /FontFile2 points at stream 8, which holds kFull.
        b.obj(7, "<< /Type /FontDescriptor /FontName /X /Flags 4 /FontFile2 8 0 R >>");
        if (embedded) b.stream(9, "/Type /CMap", r.encoding);
        b.stream(8, "", kFull);
        if (!r.cid_to_gid.empty()) b.stream(10, "", r.cid_to_gid);
        std::string pdf = b.finish();
        pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
        ASSERT_NE(d, nullptr) << r.why;
        size_t len = 0;
        // Page text comes back as UTF-8 with its byte length in len. It is freed with pdftext_free
        // before the document is closed.
        char* t = pdftext_doc_page_text(d, 1, &len);
        ASSERT_NE(t, nullptr) << r.why;
        EXPECT_EQ(std::string(t, len), r.want) << r.why;
        pdftext_free(t);
        pdftext_close(d);
    }
}
