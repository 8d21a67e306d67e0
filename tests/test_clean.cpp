// The clean text builder: glyph records in, text out.  Each row gives the
// glyphs as a producer would place them and the text the rules give.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdftext.h"
#include "text/clean.h"

using namespace pdftext;

namespace {

// One glyph: its text (UTF-8), origin, advance, and the run's size, row
// scale, character spacing and text rise (in device space).
struct gl {
    // For word() glyphs this points into the whole word, and cps_of then reads only its first
    // byte.
    const char* text;
    double x, y, adv;
    // Rows list size, scale, character spacing and rise in that order after the advance, so {"e",
    // 0, 0, 5, 11, 1, 2.75} is an 11 pt glyph with spacing 2.75.
    double size = 10, sx = 1, tc = 0, rise = 0;
};

// Glyphs of `s`, one per character, 0.5 em wide, from x on baseline y.
std::vector<gl> word(const char* s, double x, double y, double size = 10) {
    // Each glyph's text points at its own character in s, so s has to outlive the glyphs; the
    // callers pass literals.
    std::vector<gl> out;
    for (const char* p = s; *p; p++) {
        out.push_back({p, x, y, 0.5 * size, size});  // the glyph's text is the byte at p
        // Glyphs abut: each one starts where the advance of the one before ends.
        x += 0.5 * size;
    }
    return out;
}

// Keeps the parts in order, since the builder is fed glyphs in exactly this order.
std::vector<gl> cat(std::initializer_list<std::vector<gl>> parts) {
    std::vector<gl> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The code points of s: its first byte alone (word()'s glyphs point into
// a word), or all of its UTF-8.
std::vector<int32_t> cps_of(const char* s, bool one_byte) {
    std::vector<int32_t> cps;
    const unsigned char* p = (const unsigned char*)s;
    // A single byte is a whole code point only for ASCII, which is all that word() is given.
    if (one_byte) return {(int32_t)*p};
    while (*p) {
        uint32_t c = *p++;
        // The lead byte gives the number of continuation bytes and the mask for its own bits: for
        // EF AC 83, 0xEF keeps 0xF, then (0xF << 6 | 0x2C) = 0x3EC, then (0x3EC << 6 | 0x03) =
        // 0xFB03.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        while (more-- > 0 && *p) c = c << 6 | (*p++ & 0x3F);
        cps.push_back((int32_t)c);
    }
    return cps;
}

// Gives every glyph a glyph_run of its own from its size, scale, spacing and rise, passes one
// glyph_rec at a time to a clean_builder over out, then calls finish; words_are_bytes picks how
// cps_of reads each glyph's text.
std::string clean_text(const std::vector<gl>& glyphs, bool words_are_bytes) {
    buf out;
    clean_builder b(&out);
    // Deques because push_back on a deque keeps references to earlier elements valid, so the run
    // and code point pointers already handed to the builder still point at live data as later
    // glyphs are added.
    std::deque<glyph_run> runs;
    std::deque<std::vector<int32_t>> texts;
    for (const gl& g : glyphs) {
        glyph_run r{};
        r.font_size = g.size;
        r.serial = (uint32_t)runs.size() + 1;  // each glyph's run is a run of its own
        r.sx = g.sx;
        // sy copies sx, so each run is scaled the same way in both directions.
        r.sy = g.sx;
        r.ux = 1;
        r.axis = true;
        r.char_extra = g.tc;
        r.rise_y = g.rise;
        runs.push_back(r);
        texts.push_back(cps_of(g.text, words_are_bytes));
        glyph_rec rec{};
        rec.kind = GLYPH;
        rec.run = &runs.back();
        rec.x = g.x;
        rec.y = g.y;
        rec.adv = g.adv;
        rec.cps = texts.back().data();
        rec.n = (int)texts.back().size();
        // One record per call, so the builder sees the glyphs in row order; the right-to-left rows
        // and the accents drawn before their letters depend on that order.
        b.glyphs(&rec, 1);
    }
    // finish produces the rest of the text, which is why the expected texts end in a line feed.
    b.finish();
    // If nothing was written out has no data, which gives an empty string.
    return out.data ? std::string((const char*)out.data, (size_t)out.len) : "";
}

}  // namespace

// Glyphs placed one by one (each row's glyph texts are single characters).
TEST(CleanBuilder, PlacedGlyphs) {
    struct row {
        std::vector<gl> glyphs;
        std::string want;
        const char* why;
    };
    // Widths at size 10: a is 5 wide and ends at x = 5, so b at 6 leaves 0.1 em, at 6.4 0.14 em,
    // at 6.6 0.16 em; the word-space cut lies between the last two. For lines, a at y 100 and b at
    // 88 set a 12 pt pitch, and c at 58 is 30 pt, 2.5 pitches, lower, so a blank line comes
    // between them.
    const row rows[] = {
        {{{"a", 0, 0, 5}, {"b", 5, 0, 5}, {" ", 10, 0, 2.5}, {"c", 15, 0, 5}}, "ab c",
         "an explicit space and a gap after it make one space"},
        {{{"a", 0, 0, 5}, {"b", 6, 0, 5}}, "ab", "a gap of 0.1 em is kerning"},
        {{{"a", 0, 0, 5}, {"b", 6.4, 0, 5}}, "ab", "a gap of 0.14 em is not yet a word space"},
        {{{"a", 0, 0, 5}, {"b", 6.6, 0, 5}}, "a b", "a gap of 0.16 em is a word space"},
        {{{"a", 0, 0, 5}, {"b", 45, 0, 5}}, "a b", "a wide gap is still one space"},
        {{{"e", 0, 0, 5, 11, 1, 2.75}, {"y", 7.75, 0, 5, 11, 1, 2.75}}, "e y",
         "character spacing of 0.25 em is a word space (Ghostscript)"},
        {{{"a", 0, 0, 5, 10, 1, 1}, {"b", 6, 0, 5, 10, 1, 1}, {"c", 12, 0, 5, 10, 1, 1}}, "abc",
         "character spacing of 0.1 em is letter spacing"},
        {{{"a", 0, 0, 6, 1, 12}, {"b", 6.6, 0, 6, 1, 12}, {"c", 18, 0, 6, 1, 12}}, "ab c",
         "1 Tf in a text matrix scaled by 12: measured in device space, not as size 10"},
        {{{"x", 0, 100, 5}, {"1", 5, 98, 3.5, 7}, {"=", 12, 100, 5}}, "x1 =",
         "a subscript stays on its line"},
        {{{"x", 0, 100, 5}, {"2", 5, 104, 3.5, 7}}, "x2", "a superscript stays on its line"},
        {{{"x", 0, 100, 5}, {"k", 6.2, 104, 3.5, 7}}, "xk",
         "a superscript 0.12 em of its base after it (0.17 of its own em) is no word of its own"},
        {{{"T", 0, 100, 6}, {"E", 4.5, 97.85, 6}, {"X", 9, 100, 7}}, "TEX",
         "the TeX logo's lowered E"},
        {{{"e", 0, 100, 5}, {"x", 5, 104, 3.5, 7}, {"2", 8.5, 107, 2.5, 5}}, "ex2",
         "a superscript's superscript, 0.7 em above the line but 0.4 of its size above the x"},
        {{{"a", 0, 100, 5}, {"b", 5, 98, 5}, {"c", 10, 96, 5}, {"d", 15, 94, 5}, {"e", 20, 92, 5}}, "abcde",
         "steps of 0.2 em down (a radical's), each near the glyph before"},
        {{{"x", 0, 100, 5}, {"2", 5, 104, 3.5, 7}, {"y", 8.5, 100, 5}}, "x2 y",
         "coming down from a superscript by 0.57 of its size: a word space (pdftotext breaks the line)"},
        {{{"x", 0, 100, 5}, {"2", 5, 100, 3.5, 7, 1, 0, 4}, {"y", 8.5, 100, 5}}, "x2 y",
         "the same superscript raised by the text rise"},
        {{{"h", 0, 100, 5}, {"2", 5, 104, 3.5, 7}, {",", 8.5, 100, 2.5}}, "h2,",
         "a comma after a superscript ends its word (pdftotext: \"h2\" and \",\" on two lines)"},
        {{{"H", 0, 100, 6}, {"2", 6, 98, 3.5, 7}, {"O", 9.5, 100, 6}}, "H2O",
         "back up from a subscript by 0.29 of its size: the same word"},
        {{{"a", 0, 0, 10}, {"b", 7, 0, 5}}, "a b", "b starts 0.3 em before a ends: drawn over it, not after"},
        {{{"a", 0, 0, 5}, {"b", 4, 0, 5}}, "ab", "a kern of 0.1 em back"},
        {{{"\xE2\x8F\x9C", 0.1, 0, 30}, {"a", 0, 0, 5}, {"a", 5, 0, 5}}, "\xE2\x8F\x9C aa",
         "a brace drawn first over the letters under it"},
        {{{"B", 0, 0, 7}, {"B", 0.4, 0, 7}, {"o", 7, 0, 5}, {"o", 7.4, 0, 5}}, "Bo",
         "bold faked by drawing each glyph twice 0.04 em apart: once"},
        {{{"L", 0, 100, 6.2}, {"A", 2.6, 102, 5.9, 7}, {"T", 7, 100, 7.2}}, "LAT",
         "the LaTeX logo: the raised A kerned under the L is on another baseline"},
        {{{"a", 0, 0, 5, 10, 1, -3}, {"b", 2, 0, 5, 10, 1, -3}}, "ab",
         "character spacing of -0.3 em: b starts where the pen went"},
        {{{"a", 0, 100, 5}, {"b", 0, 88, 5}}, "a\nb", "the next line"},
        {{{"a", 0, 100, 5}, {"b", 0, 88, 5}, {"c", 0, 58, 5}}, "a\nb\n\nc",
         "a step of 2.5 lines leaves a blank line"},
        {{{"a", 50, 100, 5}, {"b", 55, 100, 5}, {"c", 20, 100, 5}}, "ab\nc",
         "a move back left by 3 em at the same height starts a line"},
        {{{"\xEF\xAC\x83", 0, 0, 8}, {"c", 8, 0, 4}}, "ffic", "the ligature U+FB03 as its letters"},
        {{{"\xC2\xB4", 1, 2, 3}, {"e", 0, 0, 5}}, "\xC3\xA9", "an acute drawn before its e: é"},
        {{{"e", 0, 0, 5}, {"\xC2\xA8", 1, 0, 3}}, "\xC3\xAB", "a diaeresis drawn after its e: ë"},
        {{{"p", 0, 0, 5}, {"\xCB\x87", 6, 0, 3}, {"r", 5, 0, 4}, {"\xC4\xB1", 9, 0, 3}, {"\xC2\xB4", 9, 0, 3}},
         "p\xC5\x99\xC3\xAD", "TeX's caron over r and acute over a dotless i: pří"},
        {{{"e", 0, 0, 5}, {"\xCC\x81", 1, 0, 0}}, "\xC3\xA9", "a combining acute composes (NFC)"},
        {{{"l", 0, 0, 3}, {"\xC2\xB4", 3.2, 0, 3}}, "l\xC2\xB4", "an accent beside a letter stays"},
        {{{"\xCC\x82", 2, 2, 15}, {"b", 0, 0, 5}, {"c", 5, 0, 5}, {"d", 10, 0, 5}}, "\xCC\x82 bcd",
         "a wide hat drawn first over bcd, its middle over c: apart, no word starts with it"},
        // Hebrew drawn left to right: the word comes out in logical order,
        // the number left to right.
        {{{"1", 0, 0, 5}, {"2", 5, 0, 5}, {" ", 10, 0, 3}, {"\xD7\x9D", 13, 0, 5}, {"\xD7\x95", 18, 0, 3},
          {"\xD7\x9C", 21, 0, 5}, {"\xD7\xA9", 26, 0, 6}},
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12", "a right-to-left line with a number"},
        {{{"s", 0, 0, 5}, {"e", 5, 0, 5}, {"e", 10, 0, 5}, {" ", 15, 0, 3}, {"\xD7\x91", 18, 0, 5},
          {"\xD7\x90", 23, 0, 5}, {" ", 28, 0, 3}, {"o", 31, 0, 5}, {"k", 36, 0, 5}},
         "see \xD7\x90\xD7\x91 ok", "a Hebrew word in a left-to-right line"},
        {{{"\xD7\xA9", 20, 0, 6}, {"\xD7\x9C", 15, 0, 5}, {"\xD7\x95", 12, 0, 3}, {"\xD7\x9D", 7, 0, 5}},
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "drawn right to left already: content order kept"},
        // LibreOffice: the Hebrew run "אב גד" first, then "12" and "." in
        // runs of their own further left, on the same baseline.
        {{{"\xD7\x93", 40, 0, 5}, {"\xD7\x92", 45, 0, 5}, {" ", 50, 0, 3}, {"\xD7\x91", 53, 0, 5},
          {"\xD7\x90", 58, 0, 5}, {"1", 20, 0, 5}, {"2", 25, 0, 5}, {".", 17, 0, 3}},
         "\xD7\x90\xD7\x91 \xD7\x92\xD7\x93 12.", "right-to-left runs drawn one left of the other"},
        {{{"a", 40, 0, 5}, {"b", 0, 0, 5}}, "a\nb", "without right-to-left letters a run further left is a line"},
        // Arabic drawn left to right: the damma (U+064F) after its noon.
        {{{"\xD8\xB1", 0, 0, 4}, {"\xD8\xB4", 4, 0, 6}, {"\xD9\x86", 10, 0, 5}, {"\xD9\x8F", 11, 0, 0}},
         "\xD9\x86\xD9\x8F\xD8\xB4\xD8\xB1", "a mark stays after its letter"},
        // TeX's l-slash: the stroke is code 32, drawn where the l is.
        {{{"o", 0, 0, 5}, {" ", 5, 0, 3}, {"l", 5, 0, 3}, {"c", 8, 0, 4}}, "o\xC5\x82" "c",
         "a space glyph under the next glyph is the stroke of an l-slash"},
    };
    // Every page text ends with a line feed.
    for (const row& r : rows) EXPECT_EQ(clean_text(r.glyphs, false), r.want + "\n") << r.why;
}

// Whole words, 0.5 em a glyph, where only the positions of words matter.
TEST(CleanBuilder, Words) {
    struct row {
        std::vector<gl> glyphs;
        std::string want;
        const char* why;
    };
    // word() glyphs are 0.5 em wide: "one" at 10 pt spans 0 to 15, so "two" at 18 leaves 3 pt, and
    // baselines 14 pt apart are 1.4 sizes.
    const row rows[] = {
        {cat({word("one", 0, 700), word("two", 18, 700)}), "one two", "3 pt apart at 10 pt"},
        {cat({word("one", 0, 700), word("two", 0, 686), word("three", 0, 672)}), "one\ntwo\nthree",
         "lines 1.4 sizes apart"},
        {cat({word("left", 0, 700), word("right", 300, 700), word("next", 0, 686)}), "left right\nnext",
         "two columns on one baseline, one space between"},
        {cat({word("Title", 0, 700, 20), word("body", 0, 680)}), "Title\nbody",
         "body text 2 sizes of its own below a 20 pt heading"},
        {cat({word("a", 0, 700), word("b", 0, 686), word("c", 0, 600)}), "a\nb\n\nc",
         "a wide gap after a pitch of 14 pt"},
    };
    // true because word() glyphs point into whole words, so only the first byte of each is its
    // text.
    for (const row& r : rows) EXPECT_EQ(clean_text(r.glyphs, true), r.want + "\n") << r.why;
}

// Small files of real producers (tests/data/clean, made by
// make_clean_cases.sh).  The texts follow the rules above; where pdftotext
// differs, the row says how.
TEST(CleanText, RealFiles) {
    struct row {
        const char* file;
        std::string want;
        const char* why;
    };
    // The files are read from TEST_DATA_DIR/clean, and only page 1 of each is compared.
    const row rows[] = {
        {"skia_widths.pdf",
         "The official ferry left the fjord at 7:45, and its efficient crew\n"
         "waved to the harbour office while the caf\xC3\xA9 on the quay opened.\n",
         "Chromium: a Td per glyph at fractional widths under a flipped cm (pdftotext -raw alike)"},
        {"tf1_scaled_tm.pdf",
         "Set in a one point font and\nscaled to twelve by the text matrix.\n\n"
         "A smaller line: nine points, official and final.\n",
         "1 Tf in a 12 and a 9 point text matrix; the 30 pt step after a pitch of 15 leaves a blank line "
         "(pdftotext: none)"},
        {"cm_placed.pdf",
         "The harbour office kept the ledgers.\nEach line is moved into place by cm.\n"
         "Then every word of this line gets its own.\n",
         "lines and words placed by cm (pdftotext -raw alike)"},
        {"repeated_form.pdf", "Harbour office, ledger page 12.\n\nOFFICIAL COPY OFFICIAL COPY\nOFFICIAL COPY\n",
         "a form drawn three times, twice on one baseline (pdftotext -raw alike)"},
        {"rtl_hebrew.pdf",
         "\xD7\x94\xD7\xA6\xD7\x95\xD7\x95\xD7\xAA \xD7\x9E\xD7\x93\xD7\x93 \xD7\x90\xD7\xAA "
         "\xD7\x92\xD7\x95\xD7\x91\xD7\x94 \xD7\x94\xD7\x9E\xD7\x99\xD7\x9D \xD7\x91\xD7\xA0\xD7\x94\xD7\xA8 12 "
         "\xD7\xA4\xD7\xA2\xD7\x9E\xD7\x99\xD7\x9D \xD7\x91\xD7\xA9\xD7\xA0\xD7\xAA 2023.\n"
         "\xD7\x94\xD7\x93\xD7\x95\xD7\x97 \xD7\x94\xD7\xA1\xD7\x95\xD7\xA4\xD7\x99 "
         "\xD7\xA4\xD7\x95\xD7\xA8\xD7\xA1\xD7\x9D \xD7\x91\xD7\xA1\xD7\x95\xD7\xA3 "
         "\xD7\x94\xD7\xA7\xD7\x99\xD7\xA5, \xD7\x90\xD7\x97\xD7\xA8\xD7\x99 "
         "\xD7\xA2\xD7\x99\xD7\x9B\xD7\x95\xD7\x91 \xD7\x90\xD7\xA8\xD7\x95\xD7\x9A.\n",
         "LibreOffice: Hebrew, digits and stops in runs drawn right to left, in logical order "
         "(pdftotext alike, without its embedding marks; -raw keeps visual order)"},
        // The source's first line; the second shows its zero-width non-joiners
        // only through /ActualText, which is not read.
        {"rtl_persian.pdf", "\u06AF\u0631\u0648\u0647 \u0633\u0637\u062D \u0622\u0628 "
         "\u0631\u0648\u062F\u062E\u0627\u0646\u0647 \u0631\u0627 \u06F1\u06F2 \u0628\u0627\u0631 "
         "\u062F\u0631 \u0633\u0627\u0644 \u06F1\u06F4\u06F0\u06F2 \u0627\u0646\u062F\u0627\u0632\u0647 "
         "\u06AF\u0631\u0641\u062A.\n",
         "Chromium: Persian drawn left to right in presentation forms, in logical order as letters "
         "(pdftotext alike, with its embedding marks and each number after the word that follows it)"},
        {"tex_logo_subscripts.pdf", "The TEX and LATEX logos, x1 + y2 = z10 and H2O.\n",
         "lowered E, raised A, sub- and superscripts on their line (pdftotext -raw breaks lines there)"},
        {"ligatures_accent.pdf",
         "official efficient fluff affine\nP\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD "
         "k\xC5\xAF\xC5\x88\nna\xC3\xAFve caf\xC3\xA9\n",
         "OT1: ligature glyphs as letters, accents drawn apart composed (pdftotext: i with a dot left)"},
    };
    for (const row& r : rows) {
        std::string path = std::string(TEST_DATA_DIR) + "/clean/" + r.file;
        pdftext_doc* d = pdftext_open(path.c_str());
        ASSERT_NE(d, nullptr) << r.file;
        size_t len = 0;
        // Pages are numbered from 1; len receives the text's length, and the text must be released
        // with pdftext_free.
        char* t = pdftext_doc_page_text_mode(d, 1, PDFTEXT_MODE_CLEAN, 0, &len);
        ASSERT_NE(t, nullptr) << r.file;
        // Rows of one line hold a page's first line.
        std::string got(t, len);
        // When want is one line, that is its only '\n' is its last byte, got is cut after its own
        // first line feed; a page without any line feed becomes "" and fails.
        if (r.want.find('\n') + 1 == r.want.size()) got = got.substr(0, got.find('\n') + 1);
        EXPECT_EQ(got, r.want) << r.file << ": " << r.why;
        pdftext_free(t);
        // The text is freed before the document is closed, each with its own call.
        pdftext_close(d);
    }
}

// A marked-content span with /ActualText stands for its glyphs in clean
// text (its text with the first glyph, none with the others); raw text
// keeps the glyphs' own.
TEST(CleanText, ActualText) {
    // The clean text ends with a line feed and the raw text does not, as the rows show.
    struct row {
        std::string content, clean, raw;
        const char* why;
    } rows[] = {
        {"(ab) Tj /Span << /ActualText (xyz) >> BDC (cd) Tj EMC (ef) Tj", "abxyzef\n", "abcdef",
         "a literal string"},
        {"(da) Tj /Span << /ActualText <FEFF200C> >> BDC ( ) Tj EMC (ha) Tj", "da\xE2\x80\x8Cha\n", "da ha",
         "UTF-16: a zero-width non-joiner drawn as a space glyph (Chromium)"},
        {"/P << /MCID 0 >> BDC /Span << /ActualText (fi) >> BDC (X) Tj EMC (Y) Tj EMC (Z) Tj", "fiYZ\n", "XYZ",
         "nested in a span without ActualText"},
        {"/Span << /ActualText (-) >> BDC EMC (ab) Tj", "ab\n", "ab", "a span without glyphs gives nothing"},
        {"(a\\177 b\\201) Tj", "a\xE2\x80\xA2 b\xE2\x80\xA2\n", "a b\xC2\x81",
         "WinAnsiEncoding names a bullet at its unused codes (reportlab's bullets); raw keeps the codes' values"},
        {"(it's `x') Tj", "it\xE2\x80\x99s \xE2\x80\x98x\xE2\x80\x99\n", "it's `x'",
         "a standard font without /Encoding shows StandardEncoding's quotes, as pdftotext and mutool read them"},
    };
    // Each row becomes a one-page document that shows its content in 10 pt Courier starting at 72
    // 700.
    for (const row& r : rows) {
        testpdf::builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
        b.stream(4, "", "BT /F1 10 Tf 72 700 Td " + r.content + " ET");
        // A standard font with no /Encoding, which the row about quotes depends on.
        b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
        std::string pdf = b.finish();
        pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
        ASSERT_NE(d, nullptr) << r.why;
        // Both modes read the same open document, so the only difference between them is the mode.
        for (int mode : {PDFTEXT_MODE_CLEAN, PDFTEXT_MODE_RAW}) {
            size_t len = 0;
            char* t = pdftext_doc_page_text_mode(d, 1, mode, 0, &len);
            ASSERT_NE(t, nullptr) << r.why;
            // In the first row clean gives "abxyzef\n", because the span's ActualText stands in
            // for "cd", while raw keeps "abcdef".
            EXPECT_EQ(std::string(t, len), mode == PDFTEXT_MODE_CLEAN ? r.clean : r.raw) << r.why;
            pdftext_free(t);
        }
        pdftext_close(d);
    }
}
