// Built-in encodings of Type 1 and CFF programs, and the CIDs of CID-keyed
// CFF programs, on small programs made here byte by byte.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "font/program.h"

using namespace pdftext;

namespace {

using named = std::map<int, std::string>;

const uint8_t* u8(const std::string& s) { return (const uint8_t*)s.data(); }

// Collects each code that has a name, building the name from its pointer and length. Codes with a
// null name are left out.
named names_of(const code_names& cn) {
    named m;
    for (int c = 0; c < 256; c++)
        if (cn.name[c]) m[c] = std::string(cn.name[c], cn.len[c]);
    return m;
}

std::string be16(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }
// Builds a CFF DICT integer operand: byte 29, then four bytes most significant first. Every offset
// fits the same five bytes, which lets dict_len be fixed in advance.
std::string int32(uint32_t v) { return {char(29), char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// An INDEX with one-byte offsets.
std::string index(const std::vector<std::string>& items) {
    // A count of 0 alone is an empty INDEX, with no offset size and no offsets.
    if (items.empty()) return be16(0);
    std::string offs, data;
    offs += char(1);
    for (const std::string& s : items) {
        data += s;
        // Offsets start at 1 and are one byte each, so the items together must stay under 255
        // bytes. For example, index({"F"}) gives 00 01 01 01 02 F.
        offs += char(1 + data.size());
    }
    return be16((unsigned)items.size()) + char(1) + offs + data;
}

// A bare CFF font: charset and encoding are predefined ids ("0", "1",
// "2") or the bytes placed after the String INDEX.
struct cff_parts {
    std::string charset, encoding;
    unsigned glyphs;
    std::vector<std::string> strings;
    bool cid;
};

std::string build(const cff_parts& f) {
    // Header version 1.0, header size 4, offset size 1, then a Name INDEX with one font.
    const std::string head = std::string{1, 0, 4, 1} + index({"F"});
    // The Top DICT size is known before its content. A CID-keyed font's ROS takes 5 bytes: three
    // one-byte zeros and the operator 12 30. Each of the three offset operators takes a 5-byte
    // operand plus a one-byte operator, 18 bytes in all.
    const size_t dict_len = (f.cid ? 3 + 2 : 0) + 3 * 6;
    const std::string strings = index(f.strings) + be16(0);  // and no global subrs
    // Tail offsets depend on the size of the Top DICT INDEX, so a placeholder of dict_len spaces
    // is measured in its place. The real dict must come out exactly that long.
    size_t at = head.size() + index({std::string(dict_len, ' ')}).size() + strings.size();
    std::string tail, dict;
    // 139 is the one-byte encoding of 0, and the ROS operator marks the font as CID-keyed.
    if (f.cid) dict += std::string{char(139), char(139), char(139), 12, 30};
    auto place = [&](const std::string& what, char op) {
        // A one-character string is a predefined id, and its digit becomes the operand, so "1"
        // gives 1.
        if (what.size() == 1) {
            dict += int32(uint32_t(what[0] - '0')) + op;
            return;
        }
        // Any other string is appended to the tail, and the operand is its offset from the start
        // of the data.
        dict += int32(uint32_t(at + tail.size())) + op;
        tail += what;
    };
    place(be16(f.glyphs), 17);  // CharStrings: only the count is read
    place(f.encoding, 16);
    place(f.charset, 15);  // last, so that a charset cut short meets the end
    return head + index({dict}) + strings + tail;
}

}  // namespace

// Each row lists the codes and names cff_encoding should report, and their number is the expected
// return. Among the standard strings SID 34 is A, 66 is a and 390 is Semibold; 391 is the first
// String INDEX entry. In the supplement row, 0x81 is format 1 with the supplement bit: codes
// 0x61-0x62 go to glyphs 1-2, then 0x41 goes to SID 34.
TEST(CffEncoding, NamesCodesThroughTheCharset) {
    struct row {
        cff_parts font;
        named want;
        const char* why;
    };
    const row rows[] = {
        {{"0", "0", 4, {}, false}, {{0x20, "space"}, {0x21, "exclam"}, {0x22, "quotedbl"}},
         "Standard encoding over ISOAdobe: only the font's 3 glyphs"},
        {{std::string{0} + be16(34) + be16(391), "0", 3, {"Foo"}, false}, {{0x41, "A"}},
         "Standard encoding names a glyph the custom charset holds; Foo has no code"},
        {{"1", "1", 3, {}, false}, {{0x20, "space"}, {0x21, "exclamsmall"}},
         "Expert encoding over the Expert charset"},
        {{std::string{1} + be16(391) + char(1), std::string{0, 2, 0x41, 0x42}, 3, {"Foo", "Bar"}, false},
         {{0x41, "Foo"}, {0x42, "Bar"}},
         "custom format 0 codes, format 1 charset range into the String INDEX"},
        {{std::string{2} + be16(66) + be16(1), std::string{char(0x81), 1, 0x61, 1, 1, 0x41} + be16(34), 3,
          {}, false},
         {{0x61, "a"}, {0x62, "b"}, {0x41, "A"}},
         "format 1 code range, format 2 charset, a supplement"},
        {{std::string{0} + be16(34), "0", 4, {}, false}, {{0x41, "A"}},
         "charset cut short: the glyph read before the damage"},
        {{std::string{0} + be16(390) + be16(391) + be16(392), std::string{0, 3, 0x41, 0x42, 0x43}, 4,
          {"Foo"}, false},
         {{0x41, "Semibold"}, {0x42, "Foo"}},
         "the last standard string, the first String INDEX entry, and one past the INDEX"},
        {{"0", "0", 4, {}, true}, {}, "CID-keyed: no encoding"},
        {{"0", "0", 0, {}, false}, {}, "no glyphs"},
    };
    for (const row& r : rows) {
        const std::string p = build(r.font);
        code_names cn;
        EXPECT_EQ(cff_encoding(u8(p), p.size(), &cn), (int)r.want.size()) << r.why;
        EXPECT_EQ(names_of(cn), r.want) << r.why;
    }
}

TEST(CffEncoding, EveryCutKeepsOnlyWhatItRead) {
    // Charset format 1 names glyphs 1-2 Foo and Bar, from SID 391 with nLeft 1. Encoding 0x80 is
    // format 0 with the supplement bit: codes 0x41-0x42, then 0x43 for SID 393, Baz.
    const std::string p = build({std::string{1} + be16(391) + char(1),
                                 std::string{char(0x80), 2, 0x41, 0x42, 1, 0x43} + be16(393), 3,
                                 {"Foo", "Bar", "Baz"}, false});
    code_names cn;
    ASSERT_EQ(cff_encoding(u8(p), p.size(), &cn), 3);
    const named whole = names_of(cn);
    // For each strict prefix, the count must equal the number of names. Each name must match what
    // the whole program gives that code, so damage may drop entries but never add or change one.
    for (size_t cut = 0; cut < p.size(); cut++) {
        const std::string part = p.substr(0, cut);  // its own block, for the sanitizers
        const int n = cff_encoding(u8(part), part.size(), &cn);
        const named got = names_of(cn);
        EXPECT_EQ(n, (int)got.size()) << cut;
        for (const auto& [code, name] : got) EXPECT_EQ(whole.at(code), name) << cut;
    }
}

TEST(CffCids, GlyphIdsToCids) {
    struct row {
        cff_parts font;
        int max;
        std::vector<uint16_t> want;  // the return is its size
        const char* why;
    };
    // In the format 2 row, first CID 100 with nLeft 2 covers glyphs 1-3 as 100-102. In the damage
    // row, 0xFFFF with nLeft 2 would run to 65537.
    const row rows[] = {
        {{std::string{2} + be16(100) + be16(2), "0", 4, {}, true}, 8, {0, 100, 101, 102},
         "format 2 range; glyph 0 is CID 0"},
        {{std::string{1} + be16(100) + char(2), "0", 4, {}, true}, 2, {0, 100}, "cut to max"},
        {{std::string{0} + be16(7) + be16(5), "0", 3, {}, true}, 8, {0, 7, 5}, "format 0"},
        {{std::string{0} + be16(7), "0", 3, {}, true}, 8, {0, 7, 0}, "format 0 cut short"},
        {{"0", "0", 3, {}, true}, 8, {0, 1, 2}, "no charset: identity"},
        {{std::string{1} + be16(0xFFFF) + char(2), "0", 4, {}, true}, 8, {0, 0, 0, 0},
         "a range past CID 65535 is damage"},
        {{"0", "0", 3, {}, false}, 8, {}, "not CID-keyed"},
    };
    for (const row& r : rows) {
        const std::string p = build(r.font);
        // Each entry starts as 0xEEEE so unwritten entries stand out. Only the first n entries are
        // compared.
        std::vector<uint16_t> cids(r.max, 0xEEEE);
        const int n = cff_cids(u8(p), p.size(), cids.data(), r.max);
        EXPECT_EQ(n, (int)r.want.size()) << r.why;
        // A return of 0 or below compares an empty vector.
        cids.resize(n > 0 ? n : 0);
        EXPECT_EQ(cids, r.want) << r.why;
    }
}

TEST(Type1Encoding, ReadsTheCleartext) {
    // Builds a PFB ASCII segment (marker 0x80 0x01) with little-endian length 34. That length
    // covers "/Encoding 256 array dup 65 /A put\n" exactly, so the B entry and def lie past the
    // segment.
    const std::string pfb_cut = std::string("\x80\x01", 2) + std::string{34, 0, 0, 0} +
                                "/Encoding 256 array dup 65 /A put\ndup 66 /B put def";
    struct row {
        std::string in;
        int ret;
        named want;
        const char* why;
    };
    const row rows[] = {
        {"%!FontType1\n/Encoding StandardEncoding def\n", -1, {}, "standard: -1, nothing named"},
        {"%!\n/Notice (a /Encoding here) def % /Encoding\n/Encoding 256 array\n"
         "0 1 255 {1 index exch /.notdef put} for\n"
         "dup 65 /A put\ndup 66/B put dup\t67\n/C put dup 256 /X put readonly def dup 68 /D put",
         3, {{65, "A"}, {66, "B"}, {67, "C"}},
         "strings and comments skipped; spacing free; 256 out; the array ends at def"},
        {"/Encoding 256 array dup 65 /A put dup 65 /Aring put dup 66 /B put dup 66 /.notdef put def",
         1, {{65, "Aring"}}, "a later entry replaces; .notdef unnames"},
        {pfb_cut, 1, {{65, "A"}}, "PFB segment length bounds the cleartext"},
        {"/FontName /X def currentfile eexec /Encoding 256 array dup 65 /A put def", 0, {},
         "nothing after eexec"},
        {"/Encoding (256 array dup 65 /A put def", 0, {}, "an unterminated string ends it"},
        {std::string("\x80\x02\x05\x00\x00\x00", 6) + "/Encoding StandardEncoding def", 0, {},
         "PFB that does not start with the cleartext"},
    };
    for (const row& r : rows) {
        code_names cn;
        // Expects -1 for StandardEncoding, otherwise the number of codes named.
        EXPECT_EQ(type1_encoding(u8(r.in), r.in.size(), &cn), r.ret) << r.why;
        EXPECT_EQ(names_of(cn), r.want) << r.why;
    }
}
