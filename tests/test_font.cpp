// Font dictionaries: classification, BaseFont and standard metrics, simple
// widths, /Encoding (Differences and WinAnsi), ToUnicode streams, and the
// /DW and /W widths of composite fonts.  Documents are built in memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/tables.h"
#include "font/testing.h"
#include "pdf_builder.h"
#include "pdftext.h"

using namespace pdftext;

namespace {

// An extra object of the test document: a plain object, a stream (when
// `stream` is set) or an uncompressed object stream holding `members`.
struct xo {
    // Object number the entry is written under; make_pdf writes extras after the font, in the
    // order given.
    int num;
    // For a plain object, its whole text; for a stream, the entries of the stream dictionary
    // without the << >> (rows pass "" or "/Type /CMap"); ignored for an object stream.
    std::string body;
    // Raw stream data; nullptr makes the entry a plain object unless `members` is set.
    const char* stream = nullptr;
    // Pairs of (object number, object text); when non-empty, make_pdf writes an /ObjStm and `body`
    // and `stream` are not used.
    std::vector<std::pair<int, std::string>> members = {};
};

// Gives an entry with no body and no stream, so make_pdf takes the members branch and writes the
// objects only inside the object stream.
xo objstm(int num, std::vector<std::pair<int, std::string>> members) {
    return xo{num, "", nullptr, std::move(members)};
}

// Writes catalog 1, page tree 2 and a single page 3, the font dictionary as object 10, then every
// extra entry. An empty font_dict leaves object 10 out, so a row can supply object 10 itself: as a
// non-dictionary or inside an object stream.
std::string make_pdf(const std::string& font_dict, const std::vector<xo>& extra) {
    testpdf::builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    if (!font_dict.empty()) b.obj(10, font_dict);
    for (const xo& x : extra) {
        if (!x.members.empty()) {
            // `head` collects "number offset " pairs and `data` the member texts, each ended by a
            // newline; offsets count from the start of `data`.
            std::string head, data;
            for (const auto& m : x.members) {
                // The offset is taken before the member is appended. For {11, "[500 600]"} head
                // becomes "11 0 " and data "[500 600]\n"; a second member would get offset 10, the
                // first text's length plus its newline.
                head += std::to_string(m.first) + " " + std::to_string(data.size()) + " ";
                data += m.second + "\n";
            }
            // /First is the length of the header, so the first member starts right after the pairs
            // in the stream data (head + data); /N is the member count.
            b.stream(x.num,
                     "/Type /ObjStm /N " + std::to_string(x.members.size()) + " /First " +
                         std::to_string(head.size()),
                     head + data);
        } else if (x.stream) {
            // `body` is passed as the stream dictionary's entries and `stream` as its data.
            b.stream(x.num, x.body, x.stream);
        } else {
            // Neither members nor stream data: a plain indirect object holding `body` verbatim.
            b.obj(x.num, x.body);
        }
    }
    // Returns the assembled file as bytes held in a std::string.
    return b.finish();
}

// Loads the document and reads object `num` (the font, 10 by default).
void parse(const std::string& font_dict, const std::vector<xo>& extra, font* f, int num = 10) {
    // The font dictionary goes in as object 10 unless empty; `extra` objects follow.
    std::string pdf = make_pdf(font_dict, extra);
    // doc_load_bytes takes a uint8_t pointer, so the text is copied into a heap buffer of exactly
    // its size.
    uint8_t* p = (uint8_t*)malloc(pdf.size());
    // ASSERT_* in a void helper returns from parse only; the calling test goes on and checks `f`
    // as it was before the call.
    ASSERT_NE(p, nullptr);
    memcpy(p, pdf.data(), pdf.size());
    doc d;
    // The status must be ok; on any other status the record is left untouched and the caller's
    // checks then fail on it.
    ASSERT_EQ(doc_load_bytes(p, (int32_t)pdf.size(), "font.pdf", &d), status::ok);
    // Looks up object `num` (10 unless given), which the caller wants read as a font; a null
    // result means the object is not in the file.
    const obj_entry* e = doc_find(&d, num);
    ASSERT_NE(e, nullptr);
    // Fills `f` from the entry; ResetsAndNeedsADictionary expects whatever `f` held before to be
    // released and replaced.
    font_parse(&d, *e, f);
}

// Holds a default-constructed font for a single row, so each loop iteration starts from an empty
// record whose tables are released when the guard leaves scope.
struct font_guard {
    font f;
};

// Returns the ToUnicode code points stored for one code, or an empty vector when the code has
// none.
std::vector<int32_t> tu_lookup(const font& f, uint32_t code) {
    // No index at all, or a code past its size, reads as unmapped rather than indexing out of
    // range.
    if (!f.tu_index || code >= (uint32_t)f.tu_index_size) return {};
    // An entry of 0 means unmapped, a positive entry is a single code point, and a negative entry
    // marks a sequence held in the pool.
    int32_t v = f.tu_index[code];
    if (v == 0) return {};
    if (v > 0) return {v};
    // The cast to uint32_t strips the high bit without signed overflow; the low 31 bits give the
    // sequence's start in tu_pool.
    int32_t p = (int32_t)((uint32_t)v & 0x7FFFFFFFu);
    // tu_pool[p] is the sequence length and the code points follow it; with p = 4 and tu_pool[4] =
    // 2 the result is tu_pool[5] and tu_pool[6].
    return std::vector<int32_t>(f.tu_pool.get() + p + 1, f.tu_pool.get() + p + 1 + f.tu_pool[p]);
}

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// Dictionary-entry prefixes; the trailing blank lets a row append its next entry directly.
const std::string T1 = "/Type /Font /Subtype /Type1 ";
const std::string TT = "/Type /Font /Subtype /TrueType ";

}  // namespace

// A default record has kind 2 and default width 1000, the values other tests expect whenever
// nothing is classified or read.
TEST(FontRecord, ResetFreesOnlyWhatItOwns) {
    font f;
    EXPECT_EQ(f.kind, 2);
    EXPECT_EQ(f.default_width, 1000);

    // `widths` borrows a built-in table while own_widths stays empty, so resetting the record must
    // leave the table intact; the value at 0x41 is compared before and after.
    f.widths = helvetica_widths;  // built-in, not owned
    f.kind = 0;
    int16_t before = helvetica_widths[0x41];
    // Assigning an empty record drops the borrowed pointer without touching the table it pointed
    // to.
    f = font{};
    EXPECT_EQ(helvetica_widths[0x41], before);
    EXPECT_EQ(f.widths, nullptr);

    // Owned tables go with the record that holds them (the leak checker of
    // the sanitizer build sees any left behind).
    f.own_widths.reset((int16_t*)calloc(256, sizeof(int16_t)));
    // Here `widths` points into the record's own table, the usual shape after /Widths is read.
    f.widths = f.own_widths.get();
    f.differences.reset((uint32_t*)calloc(256, sizeof(uint32_t)));
    int32_t cp = 0x41, seq[2] = {1, 2};
    // Code 1 gets a single code point, while code 2 gets a two-point sequence, which goes to the
    // pool and gives tu_pool_cap its 256.
    tu_set(&f, 1, &cp, 1);
    tu_set(&f, 2, seq, 2);
    // After the move the source has no index, and the target holds the pool the source built.
    font g = std::move(f);
    EXPECT_EQ(f.tu_index, nullptr);
    EXPECT_EQ(g.tu_pool_cap, 256) << "moved, not copied";
    // Replacing the record releases its pool, index, widths and differences.
    g = font{};
    EXPECT_EQ(g.tu_pool, nullptr);
}

TEST(FontParse, ResetsAndNeedsADictionary) {
    // A used record is released before it is filled again (the leak
    // checker of the sanitizer build sees any table left behind).
    font_guard g;
    // The first parse leaves a differences table and owned widths in the record.
    parse("<< " + T1 + "/BaseFont /CMR10 /Widths [1] /Encoding << /Differences [1 /a] >> >>",
          {}, &g.f);
    ASSERT_NE(g.f.differences, nullptr);
    // A TrueType font without /Encoding or /Widths: both tables from the first parse must be gone,
    // not carried over.
    parse("<< " + TT + "/BaseFont /Arial >>", {}, &g.f);
    EXPECT_EQ(g.f.differences, nullptr);
    EXPECT_EQ(g.f.widths, nullptr);

    // An object that is not a dictionary gives the empty record.
    parse("", {{10, "[1 2 3]"}}, &g.f);
    EXPECT_EQ(g.f.kind, 2);
    EXPECT_EQ(g.f.widths, nullptr);
}

TEST(FontParse, ClassificationAndWidths) {
    // NONE: no widths; STD: `widths` is the built-in table and nothing is owned; OWNED: `widths`
    // is the record's own 256-entry table.
    enum mode { NONE, OWNED, STD };
    struct row {
        std::string dict;
        std::vector<xo> extra;
        // As the rows use it: 0 for fonts read as simple (Type1, Type3, or any subtype with a
        // standard BaseFont), 1 for Type0, 2 for the rest, the default.
        int kind;
        int winansi;
        mode widths;
        const int16_t* table;                     // STD: the built-in table
        std::vector<std::pair<int, int>> values;  // OWNED: every other code is 0
        const char* why;
    };
    // 300 widths starting at code 0; only codes 0 to 255 are kept, so all1 is the expected table.
    const std::string w300 = "[" + repeat("1 ", 300) + "]";
    // 10,000 bytes of 'A': placed before "Helvetica" it pushes the standard name past the 127
    // bytes that count; placed after it, the name still starts with Helvetica and is accepted.
    const std::string longname(10000, 'A');
    std::vector<std::pair<int, int>> all1;
    for (int c = 0; c < 256; c++) all1.push_back({c, 1});
    // Worked cases: /FontMatrix 0.01 scales Type 3 widths by 0.01 * 1000, so 50 becomes 500 and
    // 62.5 becomes 625; an all-zero matrix leaves 500 as 500. Reals round to nearest: 250.5 to
    // 251, .4 to 0, 7. to 7. FirstChar 4294967295 wraps to -1 and counts as 0, so 7 lands on code
    // 0.
    const row rows[] = {
        {T1 + "/BaseFont /CMR10 /FirstChar 32 /Widths [250 333]", {}, 0, 0, OWNED, nullptr,
         {{32, 250}, {33, 333}}, "Type1 widths from FirstChar"},
        {T1 + "/FirstChar 250 /Widths [1 2 3 4 5 6 7 8 9 10]", {}, 0, 0, OWNED, nullptr,
         {{250, 1}, {251, 2}, {252, 3}, {253, 4}, {254, 5}, {255, 6}},
         "codes above 255 read, not stored"},
        {T1 + "/FirstChar 10 /Widths [250.5 300 .4 7.]", {}, 0, 0, OWNED, nullptr, {{10, 251}, {11, 300}, {12, 0}, {13, 7}},
         "real widths are read whole, rounded to the nearest unit (a fraction ended the array before)"},
        {T1 + "/FirstChar 2147483647 /Widths [1 2 3]", {}, 0, 0, OWNED, nullptr, {},
         "FirstChar near 2^31 stores nothing"},
        {T1 + "/FirstChar 4294967295 /Widths [7]", {}, 0, 0, OWNED, nullptr, {{0, 7}},
         "FirstChar wrapping to -1 counts as 0"},
        {T1 + "/FirstChar -5 /Widths [7 8]", {}, 0, 0, OWNED, nullptr, {{0, 7}, {1, 8}},
         "negative FirstChar counts as 0"},
        {T1 + "/Widths [70000 -5 9]", {}, 0, 0, OWNED, nullptr, {{0, 32767}},
         "huge width clamped; a negative one ends the array"},
        {T1 + "/Widths [5 0 R]", {}, 0, 0, OWNED, nullptr, {{0, 5}}, "an R ends the array"},
        {T1 + "/Widths " + w300, {}, 0, 0, OWNED, nullptr, all1, "300 widths: 256 stored"},
        {T1 + "/FirstChar 65 /Widths 11 0 R", {{11, "[500 600]"}}, 0, 0, OWNED, nullptr,
         {{65, 500}, {66, 600}}, "widths array as an object"},
        {T1 + "/FirstChar 65 /Widths 11 0 R", {objstm(20, {{11, "[500 600]"}})}, 0, 0, OWNED,
         nullptr, {{65, 500}, {66, 600}}, "widths array in an object stream"},
        {T1 + "/Widths 99 0 R", {}, 0, 0, OWNED, nullptr, {}, "widths object missing"},
        {T1 + "/Widths 11 0 R", {{11, "<< /A 1 >>"}}, 0, 0, OWNED, nullptr, {},
         "widths object is not an array"},
        {T1 + "/BaseFont /CMR10", {}, 0, 0, OWNED, nullptr, {}, "Type1 without widths"},
        {"/Type /Font /Subtype /Type3 /FirstChar 1 /Widths [10]", {}, 0, 0, OWNED, nullptr,
         {{1, 10}}, "Type3 is simple"},
        {TT + "/BaseFont /Arial", {}, 2, 0, NONE, nullptr, {}, "TrueType without widths"},
        {TT + "/BaseFont /Arial /FirstChar 32 /Widths [278 500]", {}, 2, 0, OWNED, nullptr,
         {{32, 278}, {33, 500}}, "TrueType reads its widths"},
        {TT + "/BaseFont /Arial /FirstChar 32 /Widths 11 0 R", {{11, "[278]"}}, 2, 0, OWNED,
         nullptr, {{32, 278}}, "TrueType widths as an object"},
        {TT + "/BaseFont /Arial /Widths /None", {}, 2, 0, NONE, nullptr, {},
         "TrueType with an unreadable /Widths"},
        {TT + "/BaseFont /Arial /Encoding /WinAnsiEncoding", {}, 2, 1, NONE, nullptr, {},
         "TrueType naming WinAnsiEncoding"},
        {TT + "/BaseFont /ABCDEF+Helvetica-Bold", {}, 0, 1, STD, helvetica_bold_widths, {},
         "standard name on a TrueType font"},
        {T1 + "/BaseFont /Helvetica /FirstChar 0 /Widths [100 100]", {}, 0, 0, OWNED, nullptr,
         {{0, 100}, {1, 100}, {2, 0}}, "a font's own /Widths win over the built-in table"},
        {"/Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /Widths [50 62.5]", {}, 0,
         0, OWNED, nullptr, {{65, 500}, {66, 625}}, "Type 3 widths in glyph space, through /FontMatrix"},
        {"/Type /Font /Subtype /Type3 /FontMatrix [0 0 0 0 0 0] /FirstChar 65 /Widths [500]", {}, 0, 0, OWNED,
         nullptr, {{65, 500}}, "a degenerate /FontMatrix counts as thousandths"},
        {T1 + "/BaseFont /VBVKZG+Times-Roman /FirstChar 140 /Widths [556]", {}, 0, 0, OWNED, nullptr,
         {{140, 556}}, "an embedded subset's widths (the built-in 140 is OE, 889)"},
        {T1 + "/BaseFont /Helvetica,Bold", {}, 0, 1, STD, helvetica_widths, {},
         "a comma ends the name"},
        {T1 + "/BaseFont/Times-BoldItalic", {}, 0, 1, STD, times_bolditalic_widths, {},
         "no blank before the name"},
        {TT + "/BaseFont /Times-New-Roman", {}, 2, 0, NONE, nullptr, {}, "no standard name"},
        {"/Type /Font /Subtype /MMType1 /BaseFont /X", {}, 2, 0, NONE, nullptr, {}, "MMType1"},
        {"/Type /Font /Subtype /CIDFontType2", {}, 2, 0, NONE, nullptr, {}, "CIDFontType2"},
        {"/Type /Font /Subtype /Type12", {}, 2, 0, NONE, nullptr, {}, "digit after the digit"},
        {"/Type /Font /Subtype /Type1C", {}, 2, 0, NONE, nullptr, {}, "letter after the digit"},
        {"/Type /Font /Subtype /TypeX", {}, 2, 0, NONE, nullptr, {}, "no digit"},
        {"/Type /Font /Subtype /Image /Subtype /Type1 /Widths [4]", {}, 0, 0, OWNED, nullptr,
         {{0, 4}}, "a later /Subtype is tried"},
        {"/Type /Font /BaseFont /CMR10", {}, 2, 0, NONE, nullptr, {}, "no /Subtype"},
        {"/Type /Font /Subtype /Type0 /BaseFont /Helvetica", {}, 1, 0, NONE, nullptr, {},
         "no standard metrics for Type0"},
        {T1 + "/BaseFont /" + longname + "Helvetica", {}, 0, 0, OWNED, nullptr, {},
         "only the first 127 bytes of the name count"},
        {T1 + "/BaseFont /Helvetica" + longname, {}, 0, 1, STD, helvetica_widths, {},
         "a name of 10,000 bytes"},
        {T1 + "/BaseFont /", {}, 0, 0, OWNED, nullptr, {}, "empty name"},
        {T1 + "/BaseFont /Courier", {objstm(20, {{10, "<< " + T1 + "/BaseFont /Courier >>"}})},
         0, 1, STD, courier_widths, {}, "font dictionary in an object stream"},
    };
    // Every row is parsed into a fresh record and checked on kind, winansi, the widths source and
    // the absence of CID widths.
    for (const row& r : rows) {
        font_guard g;
        // The object-stream row keeps the font only in the stream.
        bool member = !r.extra.empty() && !r.extra[0].members.empty() &&
                      r.extra[0].members[0].first == 10;
        // An empty dictionary string keeps make_pdf from also writing a plain object 10 next to
        // the one in the stream.
        parse(member ? "" : "<< " + r.dict + " >>", r.extra, &g.f);
        const font& f = g.f;
        EXPECT_EQ(f.kind, r.kind) << r.why;
        EXPECT_EQ(f.winansi, r.winansi) << r.why;
        switch (r.widths) {
        case NONE:
            EXPECT_EQ(f.widths, nullptr) << r.why;
            break;
        case STD:
            EXPECT_EQ(f.widths, r.table) << r.why;
            EXPECT_EQ(f.own_widths, nullptr) << r.why;
            break;
        case OWNED:
            ASSERT_NE(f.widths, nullptr) << r.why;
            EXPECT_EQ(f.widths, f.own_widths.get()) << r.why;
            // All 256 codes are compared: a code missing from `values` must be 0, and if a code
            // were listed twice the later pair would win.
            for (int c = 0; c < 256; c++) {
                int want = 0;
                for (const auto& v : r.values)
                    if (v.first == c) want = v.second;
                // ASSERT ends the whole test at the first wrong code, so a broken row does not
                // flood the output with 256 failures.
                ASSERT_EQ(f.widths[c], want) << r.why << " code " << c;
            }
            break;
        }
        // None of these dictionaries is composite, so no CID width table may be built for any of
        // them.
        EXPECT_EQ(f.cid_widths, nullptr) << r.why;
    }
}

TEST(FontParse, WinAnsi) {
    struct row {
        std::string dict;
        std::vector<xo> extra;
        int winansi;
        const char* why;
    };
    // An encoding object with a WinAnsi base plus /Differences, shared by several rows as a plain
    // object and as an object-stream member.
    const xo enc_obj{11, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [1 /a] >>"};
    // Note the last two rows: a standard BaseFont sets winansi even under /MacRomanEncoding, while
    // a Type0 font never sets it, even when it names WinAnsiEncoding.
    const row rows[] = {
        {T1 + "/Encoding /WinAnsiEncoding", {}, 1, "the name"},
        {T1 + "/Encoding/WinAnsiEncoding", {}, 1, "the name without a blank"},
        {T1 + "/Encoding /MacRomanEncoding", {}, 0, "another base encoding"},
        {T1 + "/Encoding /WinAnsiEncodingX", {}, 0, "a longer name"},
        {T1, {}, 0, "no encoding"},
        {T1 + "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [1 /a] >>", {}, 1,
         "inline dictionary"},
        {T1 + "/Encoding << /BaseEncoding /MacRomanEncoding >>", {}, 0,
         "inline dictionary with another base"},
        {T1 + "/Encoding << /Differences [1 /a] >> /BaseEncoding /WinAnsiEncoding", {}, 0,
         "a /BaseEncoding outside the inline dictionary"},
        {T1 + "/Encoding 11 0 R", {enc_obj}, 1, "encoding object"},
        {TT + "/BaseFont /Arial /Encoding 11 0 R", {enc_obj}, 1, "TrueType, encoding object"},
        {TT + "/BaseFont /Arial /Encoding << /BaseEncoding /WinAnsiEncoding >>", {}, 1,
         "TrueType, inline dictionary"},
        {T1 + "/Encoding 11 0 R", {objstm(20, {{11, enc_obj.body}})}, 1,
         "encoding object in an object stream"},
        {T1 + "/Encoding 11 0 R", {{11, "<< /BaseEncoding /StandardEncoding >>"}}, 0,
         "encoding object with another base"},
        {T1 + "/Encoding 99 0 R", {}, 0, "missing encoding object"},
        {"/Type /Font /Subtype /Type0 /Encoding /WinAnsiEncoding", {}, 0, "composite font"},
        {T1 + "/BaseFont /Courier /Encoding /MacRomanEncoding", {}, 1, "standard font"},
        {"/Type /Font /Subtype /Type3 /Encoding /WinAnsiEncoding", {}, 1, "Type3"},
    };
    // Only winansi is compared; the other fields are covered by ClassificationAndWidths.
    for (const row& r : rows) {
        font_guard g;
        parse("<< " + r.dict + " >>", r.extra, &g.f);
        EXPECT_EQ(g.f.winansi, r.winansi) << r.why;
    }
}

TEST(FontParse, Differences) {
    struct row {
        std::string enc;  // the /Encoding value (and anything after it)
        std::vector<xo> extra;
        bool has;
        std::vector<std::pair<int, int>> cps;  // every other code is 0
        const char* why;
    };
    // A name of 10,001 bytes; the row expects it to fill no entry but still move the code on by
    // one, so /B lands on 66.
    const std::string huge = "/A" + std::string(10000, 'x');
    // Each number sets the next code and each name fills it and moves on. [254 /a /b /c] fills 254
    // and 255 and drops /c at 256; [255 /a /b 0 /c] drops /b but restarts at 0; [-5 /a] skips the
    // sign and fills 5; codes at or past 2^31 and 2^32 fill nothing and never wrap onto 0 to 255.
    const row rows[] = {
        {"<< /Differences [128 /Euro /bullet] >>", {}, true, {{128, 0x20AC}, {129, 0x2022}},
         "consecutive codes"},
        {"<< /Differences [254 /a /b /c] >>", {}, true, {{254, 'a'}, {255, 'b'}},
         "codes above 255 dropped"},
        {"<< /Differences [4294967295 /a] >>", {}, true, {}, "code 2^32-1"},
        {"<< /Differences [4294967296 /a /b] >>", {}, true, {}, "code 2^32 does not wrap to 0"},
        {"<< /Differences [4294967041 /a] >>", {}, true, {}, "code wrapping to -255"},
        {"<< /Differences [99999999999999999999999 /a] >>", {}, true, {}, "very long number"},
        {"<< /Differences [2147483647 /a /b /c] >>", {}, true, {}, "advancing past 2^31"},
        {"<< /Differences [255 /a /b 0 /c] >>", {}, true, {{255, 'a'}, {0, 'c'}},
         "a new code after the overflow"},
        {"<< /Differences [-5 /a] >>", {}, true, {{5, 'a'}}, "a minus sign is stepped over"},
        {"<< /Differences [32/space/exclam] >>", {}, true, {{32, ' '}, {33, '!'}},
         "names without blanks"},
        {"<< /Differences [65 /A 65 /B] >>", {}, true, {{65, 'B'}}, "later name replaces"},
        {"<< /Differences [65 /A 65 /nosuchglyph] >>", {}, true, {{65, 'A'}},
         "a name that maps to nothing keeps the entry"},
        {"<< /Differences [65 / /B] >>", {}, true, {{66, 'B'}}, "empty name advances"},
        {"<< /Differences [65 /u1D465 /B] >>", {}, true, {{65, 0x1D465}, {66, 'B'}},
         "a code point above U+FFFF (math italic x)"},
        {"<< /Differences [11 /ff /fi] >>", {}, true, {{11, 0xFB00}, {12, 0xFB01}},
         "TeX ligatures"},
        {"<< /Differences [65 " + huge + " /B] >>", {}, true, {{66, 'B'}},
         "a name of 10,000 bytes"},
        {"<< /Differences [65 /B", {}, true, {{65, 'B'}}, "unterminated array"},
        {"11 0 R", {{11, "<< /Type /Encoding /Differences [97 /Euro] >>"}}, true,
         {{97, 0x20AC}}, "encoding object"},
        {"11 0 R", {objstm(20, {{11, "<< /Differences [97 /Euro] >>"}})}, true, {{97, 0x20AC}},
         "encoding object in an object stream"},
        {"99 0 R", {}, false, {}, "missing encoding object"},
        {"/WinAnsiEncoding /Differences [65 /B]", {}, false, {}, "a named encoding"},
        {"<< /Differences 12 0 R >>", {{12, "[65 /B]"}}, false, {}, "array by reference"},
        {"<< /BaseEncoding /WinAnsiEncoding >>", {}, false, {}, "no /Differences"},
    };
    for (const row& r : rows) {
        font_guard g;
        // The row's text follows "/Encoding ", and " >>" closes the font, so the unterminated row
        // reads "[65 /B >>" with no closing bracket.
        parse("<< " + T1 + "/Encoding " + r.enc + " >>", r.extra, &g.f);
        // Rows with `has` false expect no table at all, not an all-zero one.
        if (!r.has) {
            EXPECT_EQ(g.f.differences, nullptr) << r.why;
            continue;
        }
        ASSERT_NE(g.f.differences, nullptr) << r.why;
        // All 256 entries are compared; a code that is not listed must be 0.
        for (int c = 0; c < 256; c++) {
            uint32_t want = 0;
            for (const auto& v : r.cps)
                if (v.first == c) want = v.second;
            ASSERT_EQ(g.f.differences[c], want) << r.why << " code " << c;
        }
    }
    // A standard font keeps its differences.
    font_guard g;
    parse("<< " + T1 + "/BaseFont /Helvetica /Encoding << /Differences [65 /B] >> >>", {}, &g.f);
    EXPECT_EQ(g.f.widths, helvetica_widths);
    ASSERT_NE(g.f.differences, nullptr);
    EXPECT_EQ(g.f.differences[65], 'B');
}

TEST(FontParse, ToUnicode) {
    // A minimal CMap mapping code 0x41 to U+0061; it has no codespace range.
    const char* cmap = "beginbfchar\n<41> <0061>\nendbfchar\n";
    struct row {
        std::string dict;
        std::vector<xo> extra;
        std::vector<int32_t> cp41;
        const char* why;
    };
    const row rows[] = {
        {T1 + "/ToUnicode 11 0 R", {{11, "", cmap}}, {0x61}, "stream object"},
        {T1 + "/BaseFont /Helvetica /ToUnicode 11 0 R", {{11, "", cmap}}, {0x61},
         "kept for standard fonts"},
        {"/Subtype /Type0 /ToUnicode 11 0 R", {{11, "", cmap}}, {0x61}, "composite font"},
        {T1 + "/ToUnicode 99 0 R", {}, {}, "missing object"},
        {T1 + "/ToUnicode 11 0 R", {{11, "<< /A 1 >>"}}, {}, "not a stream"},
        {T1 + "/ToUnicode /Identity-H", {}, {}, "a name"},
    };
    for (const row& r : rows) {
        font_guard g;
        parse("<< " + r.dict + " >>", r.extra, &g.f);
        // Every row checks code 0x41 alone: either U+0061 or nothing, through the index and pool
        // layout tu_lookup reads.
        EXPECT_EQ(tu_lookup(g.f, 0x41), r.cp41) << r.why;
    }
}

TEST(FontParse, Composite) {
    struct span {
        // An inclusive CID range sharing one width; a single CID has lo equal to hi.
        int lo, hi, w;
    };
    struct row {
        std::string desc;  // descendant dictionary body (object 11); empty: none
        std::vector<xo> extra;
        int dw;
        // Expected cid_width_count: the highest CID given plus one, capped at 65536. [1 [500 600]
        // 10 20 300] reaches CID 20, so the count is 21.
        uint32_t count;
        std::vector<span> widths;  // every other CID below count is -1
        const char* why;
    };
    // A single run of 70,000 widths from CID 0; only CIDs 0 to 65535 fit, so the count is 65536
    // with every width 1.
    const std::string run70k = "[0 [" + repeat("1 ", 70000) + "]]";
    // Worked cases: a range with first above last, or of 65,537 CIDs, stores nothing; [65530 65600
    // 7] is cut to 65530 to 65535; in [1 [500] 2 3 4 [7]] the run clears the pending 2 3 4 only
    // after the range 2 to 3 has taken width 4, so CID 4 is not set. Pending numbers then start
    // anew.
    const row rows[] = {
        {"", {}, 1000, 0, {}, "no descendant font"},
        {"/W [1 [500 600] 10 20 300]", {}, 1000, 21, {{1, 1, 500}, {2, 2, 600}, {10, 20, 300}},
         "runs and ranges"},
        {"/W [5 2 400]", {}, 1000, 0, {}, "first above last"},
        {"/W [0 65536 400]", {}, 1000, 0, {}, "range of 65537 CIDs"},
        {"/W [0 65535 400]", {}, 1000, 65536, {{0, 65535, 400}}, "range of 65536 CIDs"},
        {"/W [65530 65600 7]", {}, 1000, 65536, {{65530, 65535, 7}},
         "range cut at 0xFFFF"},
        {"/W [2147483000 2147483647 5 1 [9]]", {}, 1000, 2, {{1, 1, 9}},
         "range ending at 2^31-1"},
        {"/W [4294967295 [5] 2 [6]]", {}, 1000, 3, {{2, 2, 6}}, "CID wrapping to -1"},
        {"/W [65535 [1 2 3]]", {}, 1000, 65536, {{65535, 65535, 1}}, "run past 0xFFFF"},
        {"/W [2147483647 [1 2 3] 4 [8]]", {}, 1000, 5, {{4, 4, 8}}, "run starting at 2^31-1"},
        {"/W [1 [500 -3 600]]", {}, 1000, 3, {{1, 1, 500}, {2, 2, 600}}, "negative width"},
        {"/W [1 [500 5 0 R 600]]", {}, 1000, 5, {{1, 1, 500}, {2, 2, 5}, {3, 3, 0}, {4, 4, 600}},
         "an R is stepped over"},
        {"/W [1 [500] 2 3 4 [7]]", {}, 1000, 4, {{1, 1, 500}, {2, 3, 4}},
         "a run clears the pending numbers"},
        {"/W [1 [100000]]", {}, 1000, 2, {{1, 1, 32767}}, "huge width clamped"},
        {"/W [1 [600.09766 500] 3 4 250.5]", {}, 1000, 5, {{1, 1, 600}, {2, 2, 500}, {3, 4, 251}},
         "real widths read whole and rounded (600.09766 was 600 and then 9766, shifting the rest)"},
        {"/W " + run70k, {}, 1000, 65536, {{0, 65535, 1}}, "run of 70000 widths"},
        {"/W [1 [500] 2 [", {}, 1000, 2, {{1, 1, 500}}, "unterminated run"},
        {"/W 12 0 R", {{12, "[3 [700]]"}}, 1000, 4, {{3, 3, 700}}, "array object"},
        {"/W 12 0 R", {objstm(20, {{12, "[3 [700]]"}})}, 1000, 4, {{3, 3, 700}},
         "array in an object stream"},
        {"/W 99 0 R", {}, 1000, 0, {}, "missing array object"},
        {"/DW 750", {}, 750, 0, {}, "default width"},
        {"/DW 0", {}, 1000, 0, {}, "DW 0 ignored"},
        {"/DW -5", {}, 1000, 0, {}, "negative DW ignored"},
        {"/DW [800]", {}, 800, 0, {}, "DW in brackets"},
        {"/DW 0 /DW 600", {}, 600, 0, {}, "next DW tried"},
    };
    for (const row& r : rows) {
        font_guard g;
        // Copied so the descendant can be appended without changing the row.
        std::vector<xo> extra = r.extra;
        // Identity-H sets two-byte codes, which every row checks through one_byte_codes.
        std::string top = "/Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H";
        if (!r.desc.empty()) {
            top += " /DescendantFonts [11 0 R]";
            // The descendant is written as object 11 only when the row has one; without it the top
            // dictionary has no /DescendantFonts.
            extra.push_back({11, "<< /Type /Font /Subtype /CIDFontType2 " + r.desc + " >>"});
        }
        parse("<< " + top + " >>", extra, &g.f);
        const font& f = g.f;
        EXPECT_EQ(f.kind, 1) << r.why;
        // Identity-H has two-byte codes, so the one-byte flag stays 0.
        EXPECT_EQ(f.one_byte_codes, 0) << r.why;
        EXPECT_EQ(f.default_width, r.dw) << r.why;
        EXPECT_EQ(f.cid_width_count, r.count) << r.why;
        // A zero count must come with no table, so that no row leaves an empty allocation behind.
        if (r.count == 0) {
            EXPECT_EQ(f.cid_widths, nullptr) << r.why;
            continue;
        }
        ASSERT_NE(f.cid_widths, nullptr) << r.why;
        // CIDs below the count that no span covers must read -1, unlike simple widths, whose unset
        // codes are 0.
        for (uint32_t c = 0; c < r.count; c++) {
            int want = -1;
            for (const span& s : r.widths)
                if ((int)c >= s.lo && (int)c <= s.hi) want = s.w;
            ASSERT_EQ(f.cid_widths[c], want) << r.why << " CID " << c;
        }
    }
}

TEST(FontParse, CompositeDescendantAndCodeLength) {
    // A CIDFontType0 descendant with /DW 900; a row whose default width is 900 shows the
    // descendant was found and read.
    const std::string desc = "<< /Subtype /CIDFontType0 /DW 900 >>";
    struct row {
        std::string top;
        std::vector<xo> extra;
        int dw;
        int one_byte;
        const char* why;
    };
    // CMap rows use a stream with "/Type /CMap" as its dictionary entries; a one-byte codespace
    // <00> <FF> sets one_byte_codes, a two-byte one does not.
    const row rows[] = {
        {"/DescendantFonts [11 0 R]", {{11, desc}}, 900, 0, "inline array"},
        {"/DescendantFonts 12 0 R", {{11, desc}, {12, "[11 0 R]"}}, 900, 0,
         "array as an object"},
        {"/DescendantFonts 12 0 R", {{11, desc}, objstm(20, {{12, "[11 0 R]"}})}, 900, 0,
         "array in an object stream"},
        {"/DescendantFonts [99 0 R]", {}, 1000, 0, "missing descendant"},
        {"/DescendantFonts [11 0 R] /Encoding 13 0 R",
         {{11, desc}, {13, "/Type /CMap", "1 begincodespacerange\n<00> <FF>\nendcodespacerange"}},
         900, 1, "one-byte codespace"},
        {"/Encoding 13 0 R",
         {{13, "/Type /CMap", "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange"}}, 1000,
         0, "two-byte codespace"},
        {"/Encoding 13 0 R", {{13, "<< /Type /CMap >>"}}, 1000, 0, "encoding is no stream"},
    };
    // Each row adds only its own entries after /Subtype /Type0; there is no /BaseFont, and rows
    // without /Encoding name none at all.
    for (const row& r : rows) {
        font_guard g;
        parse("<< /Type /Font /Subtype /Type0 " + r.top + " >>", r.extra, &g.f);
        EXPECT_EQ(g.f.kind, 1) << r.why;
        EXPECT_EQ(g.f.default_width, r.dw) << r.why;
        EXPECT_EQ(g.f.one_byte_codes, r.one_byte) << r.why;
        // Composite fonts never take the WinAnsi flag, whatever their encoding.
        EXPECT_EQ(g.f.winansi, 0) << r.why;
    }
}

TEST(FontParse, WritingDirection) {
    // A composite font whose encoding CMap is named ...-V writes top to
    // bottom; glyph records carry the flag for the builders.
    const struct {
        const char* dict;
        int vertical;
        const char* why;
    } rows[] = {
        {"/Type /Font /Subtype /Type0 /Encoding /Identity-V", 1, "Identity-V"},
        {"/Type /Font /Subtype /Type0 /Encoding /UniJIS-UTF16-V", 1, "a named vertical CMap"},
        {"/Type /Font /Subtype /Type0 /Encoding /Identity-H", 0, "horizontal"},
        {"/Type /Font /Subtype /Type0 /Encoding /V", 0, "a bare V is no -V suffix"},
        {"/Type /Font /Subtype /Type1 /Encoding /WinAnsiEncoding", 0, "simple fonts write across"},
    };
    // A fresh record per row; only `vertical` is compared.
    for (const auto& r : rows) {
        font_guard g;
        parse(std::string("<< ") + r.dict + " >>", {}, &g.f);
        EXPECT_EQ(g.f.vertical, r.vertical) << r.why;
    }
}

// /W2 gives vertical advances per CID (the first of each triple, in
// thousandths); CIDs it leaves out keep /DW2's.  Horizontal fonts skip it.
TEST(FontParse, VerticalAdvances) {
    // INT16_MIN is the entry for a CID that /W2 leaves out; CID 0 is never listed, so every row
    // expects it there.
    const int16_t none = INT16_MIN;
    struct row {
        std::string w2;
        const char* encoding;
        // For [1 [-500 500 880 -750.4 500 880]], CID 1 takes -500 and CID 2 takes -750.4 rounded
        // to -750; the other two numbers of each triple are not stored here.
        std::vector<int16_t> want;  // CIDs 0, 1, 2, 3...
        const char* why;
    } rows[] = {
        {"[1 [-500 500 880 -750.4 500 880]]", "/Identity-V", {none, -500, -750}, "a run of triples, reals rounded"},
        {"[1 2 -300 500 880]", "/Identity-V", {none, -300, -300}, "a range"},
        {"[1 [-500 500]]", "/Identity-V", {none, -500}, "a cut triple keeps its advance"},
        {"[3 1 -300 500 880 2 [-400 0 0]]", "/Identity-V", {none, none, -400}, "a range backwards is skipped"},
        {"[1 [-500 500 880]]", "/Identity-H", {}, "horizontal: not read"},
        {"[/x 1 [-500 1 1] -1 2 -9 0 0]", "/Identity-V", {none, -500}, "other objects and a negative CID skipped"},
    };
    for (const row& r : rows) {
        font_guard g;
        // The descendant carries /DW2 [880 -1000] and the row's /W2; only the encoding decides
        // whether /W2 is read.
        parse(std::string("<< /Type /Font /Subtype /Type0 /Encoding ") + r.encoding +
                  " /DescendantFonts [11 0 R] >>",
              {{11, "<< /Subtype /CIDFontType0 /DW2 [880 -1000] /W2 " + r.w2 + " >>"}}, &g.f);
        std::vector<int16_t> got;
        // Only the first want.size() entries are compared, and a table shorter than `want` gives a
        // shorter `got`, so the row fails.
        for (uint32_t c = 0; c < g.f.cid_vadv_count && c < r.want.size(); c++) got.push_back(g.f.cid_vadv[c]);
        EXPECT_EQ(got, r.want) << r.why;
    }
}

// Small real files whose text needs what the fonts themselves say
// (tests/data/fonts, made by make_font_cases.sh), in clean text.  The
// texts are pdftotext's for the same files unless the row says otherwise.
TEST(FontText, RealFiles) {
    struct row {
        const char* file;
        std::string want;
        const char* why;
    };
    const row rows[] = {
        {"tex_builtin.pdf", "The official file: {x | x > 0} and a \xC2\xB7 b \xE2\x89\xA4 c.\n\nfirst\n",
         "pdfTeX without ToUnicode: the encodings of the Type 1 programs (cmsy's braces and bullet codes, "
         "cmr's ligatures); the bullet is a bitmap font's glyph without a name, as for pdftotext"},
        {"reportlab_symbol.pdf",
         "\xCE\xB1 + \xCE\xB2 = \xCE\xB3 \xE2\x86\x92 \xE2\x88\x9E\n\n\xE2\x9C\x94 \xE2\x97\x8F \xE2\x98\x85\n"
         "bot\xC3\xB3n \xE2\x80\xA0 na\xC3\xAFve\n",
         "Symbol's and ZapfDingbats' built-in encodings, /MacRomanEncoding (pdftotext drops the spaces of "
         "the Symbol line)"},
        {"skia_no_tounicode.pdf",
         "The official ferry left the fjord at 7:45, and its efficient crew\n"
         "waved to the harbour office while the caf\xC3\xA9 on the quay opened.\n",
         "Identity-H TrueType fonts without ToUnicode: glyph ids through the programs' cmaps (pdftotext: "
         "the text of the file before its maps were removed)"},
    };
    for (const row& r : rows) {
        // TEST_DATA_DIR comes from the build; the files sit in its fonts subdirectory.
        std::string path = std::string(TEST_DATA_DIR) + "/fonts/" + r.file;
        pdftext_doc* d = pdftext_open(path.c_str());
        ASSERT_NE(d, nullptr) << r.file;
        size_t len = 0;
        // The whole document's text in clean mode, with its byte length in `len`; the text need
        // not end in a NUL, so it is read with that length.
        char* t = pdftext_doc_text_mode(d, PDFTEXT_MODE_CLEAN, 0, &len);
        ASSERT_NE(t, nullptr) << r.file;
        EXPECT_EQ(std::string(t, len), r.want) << r.file << ": " << r.why;
        // Text from the library is released through pdftext_free before the document is closed.
        pdftext_free(t);
        pdftext_close(d);
    }
    // cairo's CJK subset has no cmap: without ToUnicode its codes map to
    // nothing, and each is U+FFFD, not the code taken for a character
    // ("&'()*+,-./0123" before).
    std::string path = std::string(TEST_DATA_DIR) + "/fonts/cjk_no_tounicode.pdf";
    // The whole document's text in one string, so U+FFFD can be counted across every page.
    std::string t = pdftext_extract_all(path.c_str());
    size_t lost = 0;
    // Counts U+FFFD, whose UTF-8 form is the three bytes EF BF BD; the search restarts three bytes
    // on so matches cannot overlap.
    for (size_t at = t.find("\xEF\xBF\xBD"); at != std::string::npos; at = t.find("\xEF\xBF\xBD", at + 3)) lost++;
    // At least 300 codes must come out as U+FFFD.
    EXPECT_GE(lost, 300u);
    // No ASCII letter, digit or listed punctuation may appear, as it would if codes were taken for
    // characters.
    EXPECT_EQ(t.find_first_of("0123456789&'()*+-/ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
}

// What a simple font's code table holds after its dictionary is read: a
// base encoding's characters under /Differences, and, without a base and
// without ToUnicode, its program's or standard font's own encoding.
TEST(FontParse, CodesFromEncodingsAndPrograms) {
    // A cleartext Type 1 header whose /Encoding puts f_f_i at 65 and bullet at 66 and leaves every
    // other code .notdef; it ends at eexec with nothing after it.
    const std::string type1 = "%!PS-AdobeFont-1.0: X\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                              "dup 65 /f_f_i put\ndup 66 /bullet put\nreadonly def\ncurrentfile eexec\n";
    // The descriptor's /FontFile points at object 12, the stream holding the program above.
    const std::string desc = "<< /Type /FontDescriptor /FontName /X /FontFile 12 0 R >>";
    struct row {
        std::string dict;
        std::vector<xo> extra;
        std::vector<std::pair<int, uint32_t>> codes;  // code, expected entry (0: open)
        const char* why;
    } rows[] = {
        {T1 + "/BaseFont /X /Encoding << /BaseEncoding /MacRomanEncoding /Differences [128 /A] >>", {},
         {{0x80, 'A'}, {0x81, 0xC5}, {0xDB, 0xA4}}, "/Differences over MacRoman"},
        {T1 + "/BaseFont /X /Encoding /StandardEncoding", {}, {{0x27, 0x2019}, {0x60, 0x2018}, {0xA1, 0xA1}},
         "StandardEncoding's quotes"},
        {T1 + "/BaseFont /Symbol", {}, {{0x61, 0x3B1}, {0xAE, 0x2192}}, "the standard Symbol font: alpha, arrow"},
        {T1 + "/BaseFont /ZapfDingbats", {}, {{0x34, 0x2714}}, "the standard ZapfDingbats font: check mark"},
        {T1 + "/BaseFont /Helvetica", {}, {{0x27, 0}, {0x41, 0}}, "other standard fonts keep the fallback"},
        {T1 + "/BaseFont /X /FontDescriptor 11 0 R", {{11, desc}, {12, "", type1.c_str()}},
         {{65, 0xFB03}, {66, 0x2022}, {67, 0}}, "a Type 1 program's encoding; f_f_i is the ligature"},
        {T1 + "/BaseFont /X /Encoding /WinAnsiEncoding /FontDescriptor 11 0 R", {{11, desc}, {12, "", type1.c_str()}},
         {{65, 0}, {66, 0}}, "a named base: the program is not read"},
        {T1 + "/BaseFont /X /FontDescriptor 11 0 R /ToUnicode 13 0 R",
         {{11, desc}, {12, "", type1.c_str()}, {13, "", "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <43> <0043> endbfchar"}},
         {{65, 0}, {66, 0}}, "a ToUnicode map and no widths: the program is not read"},
        {T1 + "/BaseFont /X /FontDescriptor 11 0 R /ToUnicode 13 0 R /FirstChar 65 /Widths [0 0 500]",
         {{11, desc}, {12, "", type1.c_str()}, {13, "", "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <43> <0043> endbfchar"}},
         {{65, 0}, {66, 0}}, "the map covers every code with a width: the program is not read"},
        {T1 + "/BaseFont /X /FontDescriptor 11 0 R /ToUnicode 13 0 R /FirstChar 65 /Widths [0 600 500]",
         {{11, desc}, {12, "", type1.c_str()}, {13, "", "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <43> <0043> endbfchar"}},
         {{65, 0xFB03}, {66, 0x2022}}, "the map leaves code 66, which has a width, open: the program is read (the map still wins where it has a code)"},
    };
    // Codes not listed in a row are not compared.
    for (const row& r : rows) {
        font_guard g;
        parse("<< " + r.dict + " >>", r.extra, &g.f);
        for (const auto& c : r.codes) {
            // A record without a differences table reads as 0, open, for every code.
            uint32_t got = g.f.differences ? g.f.differences[c.first] : 0;
            EXPECT_EQ(got, c.second) << r.why << ": code " << c.first;
        }
    }
}

// Composite fonts without ToUnicode: predefined CMaps read codes of one or
// two bytes to CIDs of a character collection, whose tables give the text.
TEST(FontText, PredefinedCMapsAndCollections) {
    struct row {
        std::string encoding, ordering, content;
        std::string want;
        const char* why;
    } rows[] = {
        {"/90ms-RKSJ-H", "Japan1", "<82A04182A2>", "\xE3\x81\x82" "A" "\xE3\x81\x84",
         "Shift-JIS: two-byte \xE3\x81\x82 (CID 843), one-byte A (CID 264), \xE3\x81\x84"},
        {"/Identity-H", "Japan1", "<034B>", "\xE3\x81\x82", "Identity: the code is the CID of Adobe-Japan1"},
        {"/GB-EUC-H", "GB1", "<B0A1>", "\xE5\x95\x8A", "GB-EUC: \xE5\x95\x8A"},
        {"/KSC-EUC-H", "Korea1", "<B0A1>", "\xEA\xB0\x80", "KSC-EUC: \xEA\xB0\x80"},
        {"/Identity-H", "Identity", "<034B>", "\xEF\xBF\xBD", "no collection, no map, no program: U+FFFD"},
    };
    for (const row& r : rows) {
        // Each row builds a one-page file whose content shows the row's hex string in font F1, a
        // Type0 font whose descendant names the row's Adobe ordering.
        testpdf::builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
        // The content stream has an empty dictionary; the row's hex string is shown in a single Tj
        // at size 12.
        b.stream(4, "", "BT /F1 12 Tf 72 700 Td " + r.content + " Tj ET");
        b.obj(5, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding " + r.encoding +
                     " /DescendantFonts [6 0 R] >>");
        // /CIDSystemInfo picks the character collection whose tables turn CIDs into text; the
        // ordering "Identity" names none.
        b.obj(6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (" + r.ordering + ") /Supplement 0 >> >>");
        std::string pdf = b.finish();
        // The document is read from memory, not a file path.
        pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
        ASSERT_NE(d, nullptr) << r.why;
        size_t len = 0;
        // Page 1's text, with its length in `len`; the expected text has no trailing newline.
        char* t = pdftext_doc_page_text(d, 1, &len);
        ASSERT_NE(t, nullptr) << r.why;
        EXPECT_EQ(std::string(t, len), r.want) << r.why;
        pdftext_free(t);
        pdftext_close(d);
    }
}

// Vertical writing: an Identity-V font's glyphs go down the page by /DW2
// (default 1 em), one line in raw and clean text alike; a second column
// 1.5 em to the left is a line of its own.
TEST(FontText, VerticalLine) {
    testpdf::builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
    // Two text objects: the first shows CIDs 0x034B, 0x034D and 0x034F at x 300 over two Tj, and
    // the second shows 0x0351 at x 282, 18 units left, which is 1.5 em at size 12.
    b.stream(4, "", "BT /F1 12 Tf 300 700 Td <034B034D> Tj <034F> Tj ET BT /F1 12 Tf 282 700 Td <0351> Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-V /DescendantFonts [6 0 R] >>");
    // /DW2 [880 -1000] gives each glyph a vertical advance of -1000 thousandths, one em down the
    // page.
    b.obj(6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X /DW2 [880 -1000] /CIDSystemInfo "
             "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 0 >> >>");
    std::string pdf = b.finish();
    pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
    ASSERT_NE(d, nullptr);
    // Adobe-Japan1 CIDs 843, 845, 847, 849: あいうえ.
    const std::string column = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", next = "\xE3\x81\x88";
    // Raw and clean modes must both join the first column into one line.
    for (int mode : {PDFTEXT_MODE_RAW, PDFTEXT_MODE_CLEAN}) {
        size_t len = 0;
        char* t = pdftext_doc_page_text_mode(d, 1, mode, 0, &len);
        ASSERT_NE(t, nullptr);
        // Both modes put the second column on a line after the first, and only clean mode adds a
        // final newline after it.
        EXPECT_EQ(std::string(t, len), column + "\n" + next + (mode == PDFTEXT_MODE_CLEAN ? "\n" : "")) << mode;
        pdftext_free(t);
    }
    pdftext_close(d);
}
