// The generated tables checked against the source files in data/ and
// against values the library's behaviour depends on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/tables.h"
#include "font/font.h"

using namespace pdftext;

namespace {

// data/ at the top of the tree, found from tests/data by name so that the
// path works even when tests/data itself does not exist.
std::string data_dir() {
    // TEST_DATA_DIR comes from the build. When it ends in /tests/data, such as /src/tests/data,
    // that tail is replaced to give /src/data. Otherwise /../../data is appended.
    std::string d = TEST_DATA_DIR;
    const std::string tail = "/tests/data";
    if (d.size() >= tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0)
        return d.substr(0, d.size() - tail.size()) + "/data";
    return d + "/../../data";
}
// Computed once, when the test binary's statics are initialised, and shared by every test below.
const std::string kDataDir = data_dir();

// Splits on LF only, so a CR before an LF stays in the line, and a last line without LF is kept
// unless it is empty. A file that cannot be opened gives an empty vector, as an empty file does,
// and every caller asserts against that.
std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return lines;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(f);
    return lines;
}

// Pairs a generated width table, indexed by byte code 0 to 255, with the AFM file under data/afm
// it is rebuilt from.
struct named_table {
    const char* name;
    const int16_t* widths;
    const char* afm;
};

// Order matters. The first kLatinTables rows are the Latin tables, and rows 0 to 3 are the Courier
// tables used by the monospace check. symbol comes before zapfdingbats at the end.
const named_table kTables[] = {
    {"courier", courier_widths, "n022003l.afm"},
    {"courier_bold", courier_bold_widths, "n022004l.afm"},
    {"courier_oblique", courier_oblique_widths, "n022023l.afm"},
    {"courier_boldoblique", courier_boldoblique_widths, "n022024l.afm"},
    {"helvetica", helvetica_widths, "n019003l.afm"},
    {"helvetica_bold", helvetica_bold_widths, "n019004l.afm"},
    {"helvetica_oblique", helvetica_oblique_widths, "n019023l.afm"},
    {"helvetica_boldoblique", helvetica_boldoblique_widths, "n019024l.afm"},
    {"times_roman", times_roman_widths, "n021003l.afm"},
    {"times_bold", times_bold_widths, "n021004l.afm"},
    {"times_italic", times_italic_widths, "n021023l.afm"},
    {"times_bolditalic", times_bolditalic_widths, "n021024l.afm"},
    {"symbol", symbol_widths, "s050000l.afm"},
    {"zapfdingbats", zapfdingbats_widths, "d050000l.afm"},
};
constexpr int kLatinTables = 12;  // the first twelve are Windows-1252 indexed

}  // namespace

// Spot checks agl_tab rows by index. The indexes hold only for this table of 2972 rows in strcmp
// order.
TEST(GlyphTable, NamedRows) {
    struct row {
        int index;
        const char* name;
        uint64_t cp;
    };
    // The middle row is (0 + 2972 - 1) / 2 = 1485, and musicsharpsign's U+266F is the upper bound
    // checked in the next test.
    const row rows[] = {
        {0, "A", 0x0041},        {1, "AE", 0x00C6},
        {153, "Euro", 0x20AC},   {358, "Omega", 0x2126},
        {668, "afii10017", 0x0410},
        {1081, "bullet", 0x2022},
        // The middle entry, the first one a lookup compares against.
        {(0 + AGL_COUNT - 1) / 2, "fiveinferior", 0x2085},
        {1957, "musicsharpsign", 0x266F},  // the highest code point kept
        {2294, "quotesingle", 0x0027},
        {2526, "space", 0x0020},
        {2971, "zstroke", 0x01B6},
    };
    // A compile-time check ties the indexes above to the table's length.
    static_assert(sizeof(agl_tab) / sizeof(agl_tab[0]) == 2972, "row count");
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(agl_tab[r.index].name, r.name);
        EXPECT_EQ(agl_tab[r.index].cp, r.cp);
    }
}

// The binary search needs strict strcmp order; code points stay in range.
TEST(GlyphTable, SortedUniqueAndInRange) {
    // Each name is compared strictly with the one before, so both misordered and repeated names
    // fail. ASSERT stops the test at a null name before strcmp would read it.
    for (int i = 0; i < AGL_COUNT; i++) {
        ASSERT_NE(agl_tab[i].name, nullptr) << i;
        EXPECT_GE(agl_tab[i].cp, 1u) << agl_tab[i].name;
        EXPECT_LE(agl_tab[i].cp, 0x266Fu) << agl_tab[i].name;
        if (i > 0) {
            EXPECT_LT(std::strcmp(agl_tab[i - 1].name, agl_tab[i].name), 0) << i;
        }
    }
}

// Every row is the glyph list's own entry: the single-valued entries up to
// U+266F, in byte order.  Multi-valued and higher entries stay out (the
// ligatures are answered beside the table, not in it).
TEST(GlyphTable, MatchesGlyphList) {
    // glyphlist.txt lines are a name, a semicolon and hex values, and # starts a comment line. The
    // expected rows are rebuilt from them without using the table.
    std::vector<std::string> lines = read_lines(kDataDir + "/glyphlist.txt");
    ASSERT_FALSE(lines.empty()) << "cannot read " << kDataDir << "/glyphlist.txt";
    std::vector<std::pair<std::string, unsigned long>> want;
    int entries = 0;
    for (const std::string& l : lines) {
        if (l.empty() || l[0] == '#') continue;
        entries++;
        size_t semi = l.find(';');
        ASSERT_NE(semi, std::string::npos) << l;
        std::string value = l.substr(semi + 1);
        if (value.find(' ') != std::string::npos) continue;  // several values
        unsigned long cp = std::strtoul(value.c_str(), nullptr, 16);
        // Entries above U+266F are dropped, matching the bound in SortedUniqueAndInRange.
        if (cp > 0x266F) continue;
        want.emplace_back(l.substr(0, semi), cp);
    }
    // 4281 counts every entry, kept or dropped, so a changed source file shows up here.
    EXPECT_EQ(entries, 4281);
    // Sorting by strcmp gives the same order the previous test requires of the table.
    std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    // ASSERT, so the indexed comparison below never reads past the end of want.
    ASSERT_EQ(want.size(), static_cast<size_t>(AGL_COUNT));
    for (int i = 0; i < AGL_COUNT; i++) {
        EXPECT_EQ(want[i].first, agl_tab[i].name) << i;
        EXPECT_EQ(want[i].second, agl_tab[i].cp) << agl_tab[i].name;
    }
}

TEST(WidthTables, NamedEntries) {
    struct row {
        const int16_t* table;
        const char* what;
        int code;
        int width;
    };
    // Each row names a table, the glyph at that Windows-1252 code and its expected width. 0 marks
    // a code with no glyph in that font.
    const row rows[] = {
        {helvetica_widths, "space", 0x20, 278},
        {helvetica_widths, "quotesingle, not quoteright", 0x27, 191},
        {helvetica_widths, "hyphen", 0x2D, 333},
        {helvetica_widths, "at", 0x40, 1015},
        {helvetica_widths, "A", 0x41, 667},
        {helvetica_widths, "a", 0x61, 556},
        {helvetica_widths, "Euro (C -1 in the AFM)", 0x80, 556},
        {helvetica_widths, "quoteright, URW value", 0x92, 221},
        {helvetica_widths, "minus, not the hyphen", 0xAD, 584},
        {helvetica_widths, "degree, URW value", 0xB0, 606},
        {helvetica_widths, "twosuperior, URW value", 0xB2, 351},
        {helvetica_widths, "onequarter, URW value", 0xBC, 869},
        {helvetica_widths, "Yacute", 0xDD, 666},
        {helvetica_widths, "thorn", 0xFE, 555},
        {helvetica_widths, "unassigned 0x81", 0x81, 0},
        {helvetica_bold_widths, "space", 0x20, 278},
        {helvetica_bold_widths, "A", 0x41, 722},
        {helvetica_bold_widths, "a", 0x61, 556},
        {helvetica_oblique_widths, "A", 0x41, 667},
        {helvetica_oblique_widths, "twosuperior, own style value", 0xB2, 390},
        {helvetica_oblique_widths, "onequarter, own style value", 0xBC, 947},
        {helvetica_oblique_widths, "quoteright differs from Regular", 0x92, 222},
        {helvetica_boldoblique_widths, "A", 0x41, 722},
        {helvetica_boldoblique_widths, "twosuperior", 0xB2, 444},
        {helvetica_boldoblique_widths, "onequarter", 0xBC, 1055},
        {times_roman_widths, "space", 0x20, 250},
        {times_roman_widths, "quotesingle", 0x27, 180},
        {times_roman_widths, "A", 0x41, 722},
        {times_roman_widths, "a", 0x61, 444},
        {times_roman_widths, "trademark", 0x99, 980},
        {times_roman_widths, "minus", 0xAD, 564},
        {times_bold_widths, "A", 0x41, 722},
        {times_bold_widths, "a", 0x61, 500},
        {times_bold_widths, "minus", 0xAD, 570},
        {times_italic_widths, "A", 0x41, 611},
        {times_italic_widths, "a", 0x61, 500},
        {times_italic_widths, "minus", 0xAD, 675},
        {times_bolditalic_widths, "A", 0x41, 667},
        {times_bolditalic_widths, "a", 0x61, 500},
        {times_bolditalic_widths, "minus", 0xAD, 606},
        {courier_widths, "minus", 0xAD, 600},
        {symbol_widths, "space", 0x20, 250},
        {symbol_widths, "Alpha", 0x41, 722},
        {symbol_widths, "alpha", 0x61, 631},
        {symbol_widths, "Euro at its own code", 0xA0, 762},
        {symbol_widths, "arrowboth", 0xAB, 1042},
        {symbol_widths, "apple is absent", 0xF0, 0},
        {zapfdingbats_widths, "space", 0x20, 278},
        {zapfdingbats_widths, "a1", 0x21, 974},
        {zapfdingbats_widths, "no glyph at 0xA0", 0xA0, 0},
        {zapfdingbats_widths, "a160", 0xD6, 1016},
        {zapfdingbats_widths, "a191", 0xFE, 918},
        {zapfdingbats_widths, "no glyph at 0xFF", 0xFF, 0},
        {zapfdingbats_widths, "a85 is unencoded (C -1)", 0x80, 0},
    };
    for (const row& r : rows) {
        // The tables are indexed directly by the byte code.
        EXPECT_EQ(r.table[r.code], r.width) << r.what << " at 0x" << std::hex << r.code;
    }
}

// The Latin tables are zero exactly at the control codes, the five
// unassigned Windows-1252 positions and 0xA0; the symbolic fonts have
// their own glyph counts.
TEST(WidthTables, NonZeroPositions) {
    // The zero set is 32 control codes, DEL, the five unassigned codes and 0xA0, 39 codes in all.
    // That leaves 256 - 39 = 217 non-zero entries, the Latin count expected below.
    auto latin_zero = [](int c) {
        return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 ||
               c == 0x9D || c == 0xA0;
    };
    // 14 is the number of rows in kTables, Latin first.
    for (int t = 0; t < 14; t++) {
        SCOPED_TRACE(kTables[t].name);
        int nonzero = 0;
        for (int c = 0; c < 256; c++) {
            int w = kTables[t].widths[c];
            EXPECT_GE(w, 0) << c;
            if (w != 0) nonzero++;
            if (t < kLatinTables) {
                EXPECT_EQ(w == 0, latin_zero(c)) << "code " << c;
            }
            // Indexes 0 to 3 are the Courier tables, where every glyph present is 600 wide.
            if (t < 4 && w != 0) {
                EXPECT_EQ(w, 600) << "monospaced, code " << c;
            }
        }
        // Symbol has 189 codes with widths and ZapfDingbats 188. The two are told apart by
        // comparing the table pointer.
        int want = t < kLatinTables ? 217 : (kTables[t].widths == symbol_widths ? 189 : 188);
        EXPECT_EQ(nonzero, want);
    }
}

// Each table derived again from its AFM file by a different route: a Latin
// entry must be the width of an AFM glyph whose glyph-list code point is the
// Windows-1252 character at that code (minus at 0xAD); a symbolic entry is
// the width at that AFM code.
TEST(WidthTables, MatchAfmFiles) {
    for (const named_table& t : kTables) {
        SCOPED_TRACE(t.afm);
        std::vector<std::string> lines = read_lines(kDataDir + "/afm/" + t.afm);
        ASSERT_FALSE(lines.empty()) << "cannot read " << t.afm;
        std::map<uint32_t, std::vector<int>> by_cp;  // glyph-list code point -> widths
        int by_code[256] = {};
        for (const std::string& l : lines) {
            int code = 0, wx = 0;
            char name[64] = {};
            // Only character metric lines match this format. %63s stops at the space before the
            // next semicolon and fits name's 64 bytes. A code of -1 marks an unencoded glyph,
            // which reaches only by_cp.
            if (std::sscanf(l.c_str(), "C %d ; WX %d ; N %63s", &code, &wx, name) != 3) continue;
            if (code >= 0 && code < 256) by_code[code] = wx;
            // Names for which glyph_to_unicode gives 0 are left out of by_cp.
            uint32_t cp = glyph_to_unicode(name);
            // One code point collects several widths when several names map to it, and any one of
            // them may match.
            if (cp != 0) by_cp[cp].push_back(wx);
        }
        // A pointer comparison: the rows before kTables + kLatinTables are the Latin ones.
        bool latin = &t < kTables + kLatinTables;
        for (int c = 0; c < 256; c++) {
            int w = t.widths[c];
            if (!latin) {
                // A symbolic table must equal the AFM width at each code, including 0 where no AFM
                // line has that code.
                EXPECT_EQ(w, by_code[c]) << "code " << c;
                continue;
            }
            if (w == 0) continue;  // positions checked by NonZeroPositions
            // 0xAD is checked against U+2212 MINUS rather than the soft hyphen winansi_cp gives,
            // matching the minus rows in NamedEntries.
            uint32_t cp = c == 0xAD ? 0x2212 : winansi_cp(static_cast<uint8_t>(c));
            // operator[] inserts an empty vector for a code point no glyph has, so such an entry
            // fails the find.
            const std::vector<int>& ws = by_cp[cp];
            EXPECT_NE(std::find(ws.begin(), ws.end(), w), ws.end())
                << "code " << c << " width " << w;
        }
    }
}

// The character lookups of the clean text builder, each row with its reason.
TEST(UnicodeTables, Lookups) {
    struct bidi_row {
        uint32_t cp;
        bidi_class want;
        const char* why;
    };
    // The rows show bidi_of's folded classes: AL reads as R, and white space and explicit controls
    // read as ON. Unassigned code points take their block's default, and anything outside the
    // ranges, even beyond U+10FFFF, reads as L.
    const bidi_row bidi_rows[] = {
        {'A', BIDI_L, "Latin letter, ASCII table"},
        {0x05D0, BIDI_R, "Hebrew alef"},
        {0x0627, BIDI_R, "Arabic alef: AL folds to R"},
        {'1', BIDI_EN, "European digit"},
        {0x0661, BIDI_AN, "Arabic-Indic digit"},
        {',', BIDI_SEP, "common separator"},
        {0x0301, BIDI_NSM, "combining acute"},
        {' ', BIDI_ON, "white space"},
        {0x202E, BIDI_ON, "override: an explicit control is neutral here"},
        {0x05FF, BIDI_R, "unassigned in the Hebrew block takes its default"},
        {0x20CF, BIDI_SEP, "unassigned currency symbol defaults to ET"},
        {0x4E00, BIDI_L, "ideograph: L by absence from the ranges"},
        {0x110000, BIDI_L, "beyond Unicode"},
    };
    for (const bidi_row& r : bidi_rows) {
        EXPECT_EQ(bidi_of(r.cp), r.want) << r.why << ", U+" << std::hex << r.cp;
    }

    struct pair_row {
        uint32_t a, b, want;
        const char* why;
    };
    const pair_row compose_rows[] = {
        {'e', 0x0301, 0x00E9, "e acute"},
        {'r', 0x030C, 0x0159, "r caron"},
        {0x11099, 0x110BA, 0x1109A, "Kaithi: all three above U+FFFF"},
        {0x0915, 0x093C, 0, "U+0958 is on the exclusion list"},
        {0x0308, 0x0301, 0, "U+0344 starts with a non-starter"},
        {'e', 0x0301 + (1u << 21), 0, "a mark beyond 21 bits does not alias"},
    };
    // compose_pair gives the precomposed character or 0. A mark with bit 21 set must not be cut to
    // its low 21 bits, which would be U+0301 and would compose with e.
    for (const pair_row& r : compose_rows) {
        EXPECT_EQ(compose_pair(r.a, r.b), r.want) << r.why;
    }

    struct cp_row {
        uint32_t cp, want;
        const char* why;
    };
    const cp_row accent_rows[] = {
        {0x02C7, 0x030C, "caron, found by name (Lm)"},
        {0x00B4, 0x0301, "acute, from <compat> 0020 0301"},
        {0x02C6, 0x0302, "circumflex of PDF fonts, name after MODIFIER LETTER"},
        {'~', 0x0303, "ASCII tilde, a math symbol"},
        {'a', 0, "a letter is no accent"},
    };
    // accent_mark maps a spacing accent to its combining mark, and gives 0 for anything else.
    for (const cp_row& r : accent_rows) {
        EXPECT_EQ(accent_mark(r.cp), r.want) << r.why;
    }
    const cp_row ccc_rows[] = {
        {0x0301, 230, "above"},
        {0x0327, 202, "attached below"},
        {'a', 0, "below the first range"},
        {0x0378, 0, "unassigned"},
    };
    for (const cp_row& r : ccc_rows) {
        // combining_class gives the canonical combining class, which is 0 below the first range
        // and for unassigned code points.
        EXPECT_EQ(combining_class(r.cp), r.want) << r.why;
    }

    struct lig_row {
        uint32_t cp;
        std::vector<uint32_t> want;
        const char* why;
    };
    const lig_row lig_rows[] = {
        {0xFB03, {'f', 'f', 'i'}, "three letters"},
        {0xFB05, {0x017F, 't'}, "long s t keeps the long s"},
        {0xFB06, {'s', 't'}, "the last one"},
        {0xFB07, {}, "past the range"},
        {'f', {}, "not a ligature"},
    };
    for (const lig_row& r : lig_rows) {
        uint32_t out[3] = {};
        // ligature_letters writes up to three letters to out and returns their count. std::max
        // keeps a negative return from forming a reversed range.
        int n = ligature_letters(r.cp, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + std::max(n, 0)), r.want) << r.why;
    }
    // The clean builder looks accents up only for ^ ` ~, U+00A8-U+00B8 and
    // from U+02C6 on.
    for (uint32_t cp = 0; cp < 0x2C6; cp++) {
        if (accent_mark(cp)) {
            EXPECT_TRUE(cp == 0x5E || cp == 0x60 || cp == 0x7E || (cp >= 0xA8 && cp <= 0xB8)) << cp;
        }
    }
    const lig_row presentation_rows[] = {
        {0xFEFB, {0x0644, 0x0627}, "lam with alef, isolated"},
        {0xFB8E, {0x06A9}, "keheh, isolated (Persian)"},
        {0xFEE3, {0x0645}, "meem, initial"},
        {0xFB2A, {0x05E9, 0x05C1}, "shin with shin dot: canonical"},
        {0xFDFA, {}, "a phrase of 18 letters stays as it is"},
        {0xFEFF, {}, "the byte order mark has no letters"},
        {0x0627, {}, "a letter itself"},
    };
    for (const lig_row& r : presentation_rows) {
        uint32_t out[4] = {};
        // out has room for four letters. U+FDFA, whose letters would number 18, gives none.
        int n = presentation_letters(r.cp, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + std::max(n, 0)), r.want) << r.why;
    }
}

// NFKC against Python's unicodedata.normalize("NFKC", ...) (its Unicode
// 14 and the tables' 15.0 agree on these).
TEST(UnicodeTables, Nfkc) {
    struct row {
        std::vector<uint32_t> in, want;
        const char* why;
    } rows[] = {
        {{0xFB01, 'l', 'e'}, {'f', 'i', 'l', 'e'}, "a compatibility ligature"},
        {{0x2460}, {'1'}, "a circled digit"},
        {{0x212B}, {0xC5}, "a canonical singleton (angstrom sign)"},
        {{'e', 0x301}, {0xE9}, "composed"},
        {{0x1100, 0x1161, 0x11A8}, {0xAC01}, "Hangul jamo compose by arithmetic"},
        {{0xFF76, 0xFF9E}, {0x30AC}, "half-width katakana and voicing mark"},
        {{'s', 0x307, 0x323}, {0x1E69}, "marks put in canonical order, then composed"},
        {{0xC5, 0x323}, {0x1EA0, 0x30A}, "a composite opened, reordered, composed again"},
        {{'x', 0x301, 0x300}, {'x', 0x301, 0x300}, "nothing composes: unchanged"},
        {{0x3000, 'a'}, {' ', 'a'}, "an ideographic space"},
    };
    // nfkc takes a pointer and a count and fills out. For the Hangul row, the arithmetic gives
    // 0xAC00 + (0 * 21 + 0) * 28 + 1 = 0xAC01.
    for (const row& r : rows) {
        std::vector<uint32_t> out;
        nfkc(r.in.data(), r.in.size(), &out);
        EXPECT_EQ(out, r.want) << r.why;
    }
}

TEST(UnicodeEncodings, Anchors) {
    struct row {
        const uint16_t* table;
        int code;
        uint16_t want;
        const char* why;
    };
    // Each encoding table maps a byte code to a Unicode value. 0 stands where the code has no
    // glyph or only a private-use value.
    const row rows[] = {
        {mac_roman_encoding, 0x80, 0x00C4, "Adieresis opens the upper half"},
        {mac_roman_encoding, 0xDB, 0x00A4, "currency, not Euro"},
        {mac_roman_encoding, 0xCA, 0x0020, "the second space"},
        {standard_encoding, 0x27, 0x2019, "quoteright, not quotesingle"},
        {standard_encoding, 0xA1, 0x00A1, "exclamdown"},
        {standard_encoding, 0xAE, 0xFB01, "fi"},
        {mac_expert_encoding, 0x61, 0, "Asmall has only a private-use value"},
        {symbol_encoding, 0x61, 0x03B1, "alpha"},
        {symbol_encoding, 0xD2, 0, "registerserif has only a private-use value"},
        {zapf_dingbats_encoding, 0x34, 0x2714, "a20, heavy check mark"},
        {zapf_dingbats_encoding, 0x80, 0, "not encoded"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.table[r.code], r.want) << r.why;
    }
    // standard_encoding_names gives the glyph name for each code, and null where the encoding has
    // none.
    EXPECT_STREQ(standard_encoding_names[0xA1], "exclamdown");
    EXPECT_EQ(standard_encoding_names[0x80], nullptr);
}
