// The page model (text/words.h): page frames, word boxes, the layout and
// reading order texts, fed with glyph records as producers place them.
// Expected texts and boxes follow from the rules beside each row.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "pdf_builder.h"
#include "font/font.h"
#include "pdftext.h"
#include "text/words.h"

using namespace pdftext;

namespace {

// A run of text: its characters 0.5 em wide from (x, y) along the
// direction (ux, uy) in device space; a space character only moves on.
struct run {
    const char* text;
    double x, y, size = 10;
    double ux = 1, uy = 0;
    const font* f = nullptr;  // none: sizes and boxes by default, text as given
};

// Feeds the runs to a page model of the frame and finishes it.
struct model {
    page_builder b;
    std::deque<glyph_run> runs;
    std::deque<std::vector<int32_t>> texts;

    model(const std::vector<run>& rs, const page_frame& f) : b(f) {
        for (const run& r : rs) {
            glyph_run gr{};
            gr.font_size = r.size;
            gr.sx = gr.sy = 1;
            gr.ux = r.ux;
            gr.uy = r.uy;
            gr.f = r.f;
            gr.axis = r.ux == 1;
            runs.push_back(gr);
            double x = r.x, y = r.y;
            const unsigned char* p = (const unsigned char*)r.text;
            while (*p) {
                uint32_t c = *p++;
                int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
                c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
                while (more-- > 0 && *p) c = c << 6 | (*p++ & 0x3F);
                const double adv = 0.5 * r.size;
                if (c != ' ') {
                    texts.push_back({(int32_t)c});
                    glyph_rec g{};
                    g.kind = GLYPH;
                    g.run = &runs.back();
                    g.x = x;
                    g.y = y;
                    g.adv = adv;
                    g.cps = texts.back().data();
                    g.n = 1;
                    b.glyphs(&g, 1);
                }
                x += adv * r.ux;
                y += adv * r.uy;
            }
        }
        b.finish();
    }
    std::string text(text_mode m) const {
        buf out;
        if (m == text_mode::layout) b.layout_text(&out);
        else b.reading_text(&out);
        return out.data ? std::string((const char*)out.data, (size_t)out.len) : "";
    }
};

const page_frame LETTER = make_frame(0, 0, 600, 800, 0);

// A font whose text comes from glyph names (no ToUnicode map), two such
// fonts, and one with a ToUnicode map.
const font NAMED_A, NAMED_B;
const font MAPPED = [] {
    font f;
    f.tu_index.reset((int32_t*)calloc(1, sizeof(int32_t)));
    return f;
}();

// n spaces.
std::string sp(int n) { return std::string((size_t)n, ' '); }

}  // namespace

// A crop box [50 100 400 800] turned by each /Rotate: where the device
// point (60, 700) lands and the size shown.  pdftotext -cropbox -bbox puts
// the same glyph there on qpdf --rotate copies of a page.
TEST(PageFrame, RotationsAndCrop) {
    struct row {
        int rotate;
        double x, y, w, h;
        const char* why;
    } rows[] = {
        {0, 10, 100, 350, 700, "x from the crop box's left, y down from its top"},
        {90, 600, 10, 700, 350, "a quarter turn clockwise: x from the bottom, y from the left"},
        {180, 340, 600, 350, 700, "a half turn: x from the right, y from the bottom"},
        {270, 100, 340, 700, 350, "three quarters: x from the top, y from the right"},
        {-90, 100, 340, 700, 350, "-90 is 270"},
        {450, 600, 10, 700, 350, "450 is 90"},
    };
    for (const row& r : rows) {
        page_frame f = make_frame(50, 100, 400, 800, r.rotate);
        const matrix& m = f.to;
        EXPECT_DOUBLE_EQ(m.a * 60 + m.c * 700 + m.e, r.x) << r.why;
        EXPECT_DOUBLE_EQ(m.b * 60 + m.d * 700 + m.f, r.y) << r.why;
        EXPECT_DOUBLE_EQ(f.width, r.w) << r.why;
        EXPECT_DOUBLE_EQ(f.height, r.h) << r.why;
    }
}

// Word boxes: x along origins and advances, y from the baseline by the
// default ascent (0.95 em) and descent (0.35 em) of a font without a
// descriptor; words split at gaps above 0.1 em.
TEST(PageModel, WordBoxes) {
    struct row {
        std::vector<run> runs;
        page_frame frame;
        std::vector<std::string> words;
        double box[4];  // of the first word
        const char* why;
    } rows[] = {
        {{{"ab cd", 100, 700}}, LETTER, {"ab", "cd"}, {100, 90.5, 110, 103.5}, "a space splits; y = 800 - 700 -/+ em"},
        {{{"ab", 100, 700}, {"c", 111.5, 700}}, LETTER, {"ab", "c"}, {100, 90.5, 110, 103.5}, "a gap of 0.15 em splits"},
        {{{"ab", 100, 700}, {"c", 110.5, 700}}, LETTER, {"abc"}, {100, 90.5, 115.5, 103.5}, "0.05 em is kerning"},
        {{{"ab", 100, 100, 10, 0, 1}}, LETTER, {"ab"}, {90.5, 690, 103.5, 700},
         "text going up the page: its ascent to the left"},
        {{{"ab", 100, 700}}, make_frame(0, 0, 600, 800, 90), {"ab"}, {696.5, 100, 709.5, 110},
         "a page turned a quarter: the line runs down, its ascent to the right"},
        {{{"x", 100, 700}, {"2", 105, 704, 7}}, LETTER, {"x", "2"}, {100, 90.5, 105, 103.5},
         "a superscript (another size) is a word of its own, as in pdftotext -bbox"},
        {{{"ab", 100, 700}, {"ab", 100.3, 700}}, LETTER, {"ab"}, {100, 90.5, 110, 103.5},
         "a word drawn twice (fake bold) counts once"},
        {{{"e", 100, 700}, {"\xC2\xB4", 101, 703, 10}}, LETTER, {"\xC3\xA9"}, {100, 87.5, 105, 103.5},
         "an accent drawn over its letter composes with it"},
        {{{"\xEF\xAC\x81", 100, 700, 10, 1, 0, &MAPPED}}, LETTER, {"\xEF\xAC\x81"}, {100, 90.5, 105, 103.5},
         "a ligature a ToUnicode map gives stays as drawn, as in pdftotext -bbox"},
        {{{"\xEF\xAC\x81", 100, 700, 10, 1, 0, &NAMED_A}}, LETTER, {"fi"}, {100, 90.5, 105, 103.5},
         "a ligature named by its glyph (\"fi\", no map) is its letters, as in pdftotext -bbox"},
        {{{"ab", 100, 700, 10, 1, 0, &NAMED_A}, {".", 110, 700, 10, 1, 0, &NAMED_B}}, LETTER, {"ab."},
         {100, 90.5, 115, 103.5}, "another font of the same size goes on the word (pdftotext -bbox: \"x_y\" in Times, Courier, Times)"},
        {{{"\xD7\x90", 100, 700, 10, 1, 0, &NAMED_A}, {".", 105, 700, 10, 1, 0, &NAMED_B}}, LETTER, {"\xD7\x90", "."},
         {100, 90.5, 105, 103.5},
         "on a line with right-to-left letters another font starts a word (pdftotext -bbox: a Latin \".\" beside a "
         "Hebrew word)"},
        {{{"ab", 100, 700}, {"c", 110, 700, 9.6}}, LETTER, {"abc"}, {100, 90.5, 114.8, 103.5},
         "a size 4% smaller goes on the word (pdftotext -bbox: 10 and 9.6 one word)"},
        {{{"ab", 100, 700}, {"c", 110, 700, 9.5}}, LETTER, {"ab", "c"}, {100, 90.5, 110, 103.5},
         "a size 5% smaller starts a word (pdftotext -bbox: 10 and 9.5 two words)"},
        {{{"00A0", 56, 695}, {"N", 82, 695, 12}, {"uni00A0", 186, 700}, {"nbspace", 186, 692.3}},
         LETTER,
         {"00A0", "N", "uni00A0", "nbspace"},
         {56, 95.5, 76, 108.5},
         "two names 0.77 em apart in a table cell, a code and a larger sample between their baselines: two lines, not one of interleaved "
         "letters (pdftotext -layout: uni00A0 and nbspace on lines of their own); the code's column first"},
        {{{"x", 100, 700}, {"1", 105, 697.5, 7}, {"2", 105, 703.6, 7}}, LETTER, {"x", "21"}, {100, 90.5, 105, 103.5},
         "a sub- and a superscript stacked after x overlap by a glyph: one row, the upper first"},
    };
    for (const row& r : rows) {
        model m(r.runs, r.frame);
        const auto& w = m.b.words();
        ASSERT_EQ(w.size(), r.words.size()) << r.why;
        for (size_t i = 0; i < w.size(); i++) EXPECT_EQ(m.b.pool().c_str() + w[i].text_at, r.words[i]) << r.why;
        EXPECT_NEAR(w[0].x0, r.box[0], 1e-9) << r.why;
        EXPECT_NEAR(w[0].y0, r.box[1], 1e-9) << r.why;
        EXPECT_NEAR(w[0].x1, r.box[2], 1e-9) << r.why;
        EXPECT_NEAR(w[0].y1, r.box[3], 1e-9) << r.why;
    }
}

// Pages as producers lay them out, read in reading order and laid out on
// the character grid (cells 5 points wide: the glyphs' average width, the
// grid starting at the leftmost word).
TEST(PageModel, ReadingAndLayout) {
    // Two columns of three lines, 12 points apart.
    const std::vector<run> left = {{"left one", 50, 700}, {"left two", 50, 688}, {"left three", 50, 676}};
    const std::vector<run> right = {{"right one", 320, 700}, {"right two", 320, 688}, {"right three", 320, 676}};
    auto with = [](std::vector<run> a, std::initializer_list<run> more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // A column of text from 700 down to 520 beside a figure.
    static const char* const lines[] = {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh",
                                        "ii", "jj", "kk", "ll", "mm", "nn", "oo", "pp"};
    std::vector<run> column;
    std::string column_text;
    for (int i = 0; i < 16; i++) {
        column.push_back({lines[i], 320, 700.0 - 12 * i});
        column_text += std::string(lines[i]) + "\n";
    }
    std::vector<run> two = left;
    two.insert(two.end(), right.begin(), right.end());
    // An OCR layer: words narrower than the image's, so that every gap of
    // a row is 1.4 em, and the rows' gaps not one above the other.
    std::vector<run> ocr;
    static const char* const ocr_words[] = {"aa", "bb", "cc", "dd", "ee", "ff", "gg"};
    for (int r = 0; r < 3; r++)
        for (int w = 0; w < 7; w++) ocr.push_back({ocr_words[w], 50.0 + 7 * r + 24 * w, 700.0 - 12 * r});
    const std::string ocr_line = "aa bb cc dd ee ff gg\n";
    // A table of three rows and three columns, rows `step` points apart;
    // with `tall`, the middle cell a line 12 points under its row too.
    static const char* const cells[] = {"a1", "b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3"};
    auto table = [](double step, bool tall) {
        std::vector<run> t;
        for (int i = 0; i < 9; i++) t.push_back({cells[i], 50.0 + 100 * (i % 3), 700 - step * (i / 3)});
        if (tall) t.push_back({"b2x", 150, 700 - step - 12});
        return t;
    };
    struct row {
        std::vector<run> runs;
        text_mode mode;
        std::string want;
        const char* why;
    } rows[] = {
        {two, text_mode::reading, "left one\nleft two\nleft three\n\nright one\nright two\nright three\n",
         "columns one after the other"},
        {with(two, {{"Title of it", 50, 740, 14}, {"page 4", 280, 40}}), text_mode::reading,
         "Title of it\n\nleft one\nleft two\nleft three\n\nright one\nright two\nright three\n\npage 4\n",
         "a header above both columns, a footer below"},
        {with(column, {{"text above", 50, 700}, {"text above", 50, 688}, {"Figure 1: a map", 50, 560},
                       {"text below", 50, 530}, {"text below", 50, 518}}),
         text_mode::reading,
         "text above\ntext above\n\nFigure 1: a map\n\ntext below\ntext below\n\n" + column_text,
         "a caption under a figure stays in its column"},
        // A table: cells at x 50, 200 and 300 are grid columns 0, 30 and 50.
        {{{"Name", 50, 700}, {"Qty", 200, 700}, {"Price", 300, 700}, {"Apples", 50, 688}, {"12", 200, 688},
          {"3.50", 300, 688}},
         text_mode::layout, "Name" + sp(26) + "Qty" + sp(17) + "Price\nApples" + sp(24) + "12" + sp(18) + "3.50\n",
         "table cells at the columns of their x"},
        {two, text_mode::layout,
         "left one" + sp(46) + "right one\nleft two" + sp(46) + "right two\nleft three" + sp(44) + "right three\n",
         "the layout keeps both columns on each line"},
        {{{"ab", 100, 100, 10, 0, 1}, {"cd", 100, 120, 10, 0, 1}, {"main text", 200, 700}}, text_mode::reading,
         "main text\n\nab cd\n", "text going up the page after the page's own direction"},
        // Hebrew drawn left to right: each line in logical order, the
        // right column first on a right-to-left page.
        {{{"\xD7\x91\xD7\x90", 320, 700}, {"\xD7\x93\xD7\x92", 50, 700}}, text_mode::reading,
         "\xD7\x90\xD7\x91\n\n\xD7\x92\xD7\x93\n", "right-to-left columns from the right"},
        {{{"x", 50, 700}, {"2", 55, 704, 7}, {"y", 61, 700}}, text_mode::reading, "x2 y\n",
         "a superscript joins its word in the text"},
        {ocr, text_mode::reading, ocr_line + ocr_line + ocr_line, "evenly wide gaps of a row are word spaces"},
        {{{"one two three", 50, 700}, {"X", 200, 690, 30, 0.8, 0.6}, {"four five six", 50, 688}}, text_mode::layout,
         "one two three\n" + sp(28) + "X\nfour five six\n",  // cell 145 / 27 points: X at 150 / 5.37
         "a big letter of a diagonal watermark is a row of its own, not a bridge between lines"},
        {{{"one two three four five", 50, 700}, {"CONFIDENTIAL", 160, 708, 20}}, text_mode::reading,
         "CONFIDENTIAL\n\none two three four five\n",
         "a stamp over a line's end, closer than its own size: two rows, though not a glyph over"},
        {{{"aa", 50, 700}, {"bb", 74, 700}}, text_mode::reading, "aa\n\nbb\n",
         "one wide gap in a row is not a word space"},
        {{{"1.1", 50, 700}, {"General notes", 80, 700}, {"1.2", 50, 688}, {"Portability", 80, 688}, {"1.3", 50, 676},
          {"Bug reports", 80, 676}},
         text_mode::reading, "1.1 General notes\n1.2 Portability\n1.3 Bug reports\n",
         "section numbers of a table of contents stay with their titles, though aligned like a gutter"},
        {table(16, false), text_mode::reading, "a1\n\nb1\n\nc1\n\na2\n\nb2\n\nc2\n\na3\n\nb3\n\nc3\n",
         "rows 1.6 sizes apart: each cell a block, read row by row (pdftotext too)"},
        {table(14, false), text_mode::reading, "a1\na2\na3\n\nb1\nb2\nb3\n\nc1\nc2\nc3\n",
         "rows 1.4 sizes apart: each column a block, read column by column (pdftotext too)"},
        {table(30, true), text_mode::reading,
         "a1\n\nb1\n\nc1\n\na2\n\nb2\nb2x\n\nc2\n\na3\n\nb3\n\nc3\n",
         "a cell of two lines among one-line cells: still row by row (pdftotext too)"},
        {{{"Booking", 50, 740}, {"Passenger:", 50, 716}, {"Grace", 150, 716}, {"Cabin:", 50, 692}, {"Dogs:", 50, 668},
          {"Bikes:", 50, 644}, {"Notes:", 50, 620}, {"none", 150, 620}, {"Thanks", 50, 596}},
         text_mode::reading,
         "Booking\n\nPassenger:\n\nGrace\n\nCabin:\n\nDogs:\n\nBikes:\n\nNotes:\n\nnone\n\nThanks\n",
         "a form: two rows of five with a value beside their label are enough to read it by rows, each value after its "
         "label (pdftotext reads the last value after the labels under it)"},
        {{{"\xD7\x93\xD7\x92 \xD7\x91\xD7\x90", 50, 700}}, text_mode::reading, "\xD7\x90\xD7\x91 \xD7\x92\xD7\x93\n",
         "a right-to-left line in logical order"},
    };
    for (const row& r : rows) {
        model m(r.runs, LETTER);
        EXPECT_EQ(m.text(r.mode), r.want) << r.why;
    }
}

// Through the handle: a page with a crop box and /Rotate 90 inherited from
// the page tree gives boxes on the page as shown, as pdftotext -cropbox
// -bbox gives them (Helvetica without a descriptor: its URW AFM's
// Ascender 729 and Descender -218 here, where pdftotext has 718 and -207).
TEST(PageModel, HandleWords) {
    testpdf::builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate 90 /MediaBox [0 0 600 800] >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /CropBox [50 100 400 900] /Resources << /Font << /F1 5 0 R >> >> "
             "/Contents 4 0 R >>");
    b.stream(4, "", "BT /F1 10 Tf 60 700 Td (Hi there) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    testpdf::temp_file f(b.finish());
    pdftext_doc* d = pdftext_open(f.c_str());
    ASSERT_TRUE(d);
    double w = 0, h = 0;
    EXPECT_EQ(pdftext_doc_page_size(d, 1, &w, &h), 1);
    EXPECT_DOUBLE_EQ(w, 700);  // the crop box cut to the media box: 350 x 700, turned
    EXPECT_DOUBLE_EQ(h, 350);
    size_t n = 9;
    pdftext_word* words = pdftext_doc_page_words(d, 1, 0, &n);
    ASSERT_TRUE(words);
    ASSERT_EQ(n, 2u);
    EXPECT_STREQ(words[0].text, "Hi");
    EXPECT_STREQ(words[1].text, "there");
    // Baseline y 700 is x 600 shown; "Hi" runs down from y 10 by its
    // widths (H 722, i 222 thousandths).
    EXPECT_NEAR(words[0].x0, 600 - 2.18, 1e-9);
    EXPECT_NEAR(words[0].x1, 600 + 7.29, 1e-9);
    EXPECT_NEAR(words[0].y0, 10, 1e-9);
    EXPECT_NEAR(words[0].y1, 10 + 9.44, 1e-9);
    EXPECT_EQ(words[1].block, 0);
    EXPECT_EQ(words[1].line, 0);
    EXPECT_EQ(words[1].word, 1);
    EXPECT_DOUBLE_EQ(words[1].font_size, 10);
    pdftext_free(words);
    EXPECT_EQ(pdftext_doc_page_words(d, 2, 0, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_STREQ(pdftext_last_error(), "page 2 out of range (document has 1 pages)");
    EXPECT_EQ(pdftext_doc_page_words(d, 1, 1, &n), nullptr);
    EXPECT_STREQ(pdftext_last_error(), "unknown flags 0x1");
    pdftext_close(d);
}

// TJ arrays through the handle: a number moves the pen back by its
// thousandths of the font size along the text matrix's first row, before
// the array's first string as between two.  Boxes by Helvetica's widths
// (H 722, i 222, e 556, l 222, o 556, y 500, t 278, h 556, r 333
// thousandths) and its reach (0.729 em up, 0.218 down, as in HandleWords)
// at 10 points on a 612 x 792 page: x from the origin, y down from the top
// (the baseline 700 is at 92).
TEST(PageModel, KernedArrays) {
    struct row {
        const char* content;
        std::vector<std::string> words;
        double last[4];  // box of the last word
        const char* why;
    } rows[] = {
        {"60 700 Td [(Hi) -3000 (there)] TJ", {"Hi", "there"}, {99.44, 84.71, 99.44 + 22.79, 94.18},
         "a move of 3 ems parts the words: 60 + 9.44 + 30"},
        {"60 700 Td [(Hel) 20 (lo)] TJ", {"Hello"}, {60, 84.71, 60 + 22.78 - 0.2, 94.18},
         "a kern of 0.02 em back stays in the word"},
        {"60 700 Td [-1000 (Hi)] TJ", {"Hi"}, {70, 84.71, 79.44, 94.18}, "a move before the first string"},
        {"0 1 -1 0 300 100 Tm [(Hi) -2000 (yo)] TJ", {"Hi", "yo"}, {292.71, 652, 302.18, 662.56},
         "text up the page: the move goes up, 100 + 9.44 + 20 to 140; the ascent to the left"},
    };
    for (const row& r : rows) {
        testpdf::builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
        b.stream(4, "", std::string("BT /F1 10 Tf ") + r.content + " ET");
        b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        testpdf::temp_file f(b.finish());
        pdftext_doc* d = pdftext_open(f.c_str());
        ASSERT_TRUE(d) << r.why;
        size_t n = 0;
        pdftext_word* w = pdftext_doc_page_words(d, 1, 0, &n);
        ASSERT_TRUE(w) << r.why;
        ASSERT_EQ(n, r.words.size()) << r.why;
        for (size_t i = 0; i < n; i++) EXPECT_STREQ(w[i].text, r.words[i].c_str()) << r.why;
        EXPECT_NEAR(w[n - 1].x0, r.last[0], 1e-9) << r.why;
        EXPECT_NEAR(w[n - 1].y0, r.last[1], 1e-9) << r.why;
        EXPECT_NEAR(w[n - 1].x1, r.last[2], 1e-9) << r.why;
        EXPECT_NEAR(w[n - 1].y1, r.last[3], 1e-9) << r.why;
        pdftext_free(w);
        pdftext_close(d);
    }
}

namespace {

std::string slurp(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
    return s;
}

// The words of each non-blank line, one space between them; controls
// (pdftotext writes a ligature no map covers as its code, 0x1E) and form
// feeds left out.
std::vector<std::string> line_words(const std::string& t) {
    std::vector<std::string> lines;
    std::string cur;
    bool gap = false;
    for (size_t i = 0; i <= t.size(); i++) {
        const unsigned char c = i < t.size() ? (unsigned char)t[i] : '\n';
        if (c == '\n') {
            if (!cur.empty()) lines.push_back(cur);
            cur.clear();
            gap = false;
        } else if (c == ' ') {
            gap = !cur.empty();
        } else if (c >= 0x20) {
            if (gap) cur += ' ';
            gap = false;
            cur += (char)c;
        }
    }
    return lines;
}

}  // namespace

// Real files (tests/data/make_layout_cases.sh): the layout text has
// pdftotext -layout's lines, word for word; the reading order text has
// pdftotext's words in its order, but where the reason column says why not.
TEST(PageModel, RealFiles) {
    struct row {
        const char* file;
        int mode;
        const char* extra;  // a last line of ours that pdftotext leaves out
        const char* want;   // the reading text by the rules, where pdftotext reads otherwise
        const char* why;
    } rows[] = {
        {"writer_table", PDFTEXT_MODE_LAYOUT, nullptr, nullptr, "LibreOffice's table: the cells apart"},
        {"writer_table", PDFTEXT_MODE_READING, nullptr, nullptr, "the table row by row"},
        {"pdftex_twocol", PDFTEXT_MODE_LAYOUT, "1", nullptr,
         "two columns side by side; pdftotext leaves out the page number"},
        {"pdftex_twocol", PDFTEXT_MODE_READING, "1", nullptr,
         "title, left column, right column, hyphenated words joined"},
        {"reportlab_cols", PDFTEXT_MODE_LAYOUT, nullptr, nullptr, "header, two columns, caption, footer"},
        {"reportlab_cols", PDFTEXT_MODE_READING, nullptr,
         "Northfield Survey Notes Spring 2024\n"
         "The team walked the eastern bank\nevery morning and noted the level\nof the river at each marker post.\n"
         "Figure 1: the marker posts.\nThe posts were set in 1990 and\nrenewed after the flood.\n"
         "At the northern station the gauge\nwas read twice a day and the two\nreadings were written side by "
         "side.\nThe boat took the sheets to the\nharbour office every Friday, where\nthe clerk copied them into "
         "the book.\npage 1\n",
         "pdftotext reads the header's right half as the top of the right column and the caption after the "
         "right column; the header is read first, the left column down to its end, then the right one"},
    };
    for (const row& r : rows) {
        const std::string base = std::string(TEST_DATA_DIR) + "/layout/" + r.file;
        pdftext_doc* d = pdftext_open((base + ".pdf").c_str());
        ASSERT_TRUE(d) << r.file;
        size_t len = 0;
        char* t = pdftext_doc_text_mode(d, r.mode, 0, &len);
        ASSERT_TRUE(t) << r.file;
        std::vector<std::string> got = line_words(std::string(t, len));
        pdftext_free(t);
        pdftext_close(d);
        std::string ref = r.want ? r.want : slurp(base + (r.mode == PDFTEXT_MODE_LAYOUT ? ".layout.txt" : ".reading.txt"));
        std::vector<std::string> want = line_words(ref);
        if (r.extra) want.push_back(r.extra);
        if (r.mode == PDFTEXT_MODE_LAYOUT) {
            EXPECT_EQ(got, want) << r.why;
        } else {
            // Reading order: the words in order (lines may break apart
            // elsewhere: pdftotext joins a block's lines differently).
            auto words = [](const std::vector<std::string>& lines) {
                std::string all;
                for (const std::string& l : lines) all += (all.empty() ? "" : " ") + l;
                return all;
            };
            EXPECT_EQ(words(got), words(want)) << r.why;
        }
    }
}

// A string's glyphs after its first take a shorter way into the model
// when its font is simple and its row unrotated (glyphs_along); the same
// glyphs shown one string each take the general one.  Both must give the
// same words to the bit, whatever the frame, the spacings and the text.
TEST(PageModel, StringsAsGlyphs) {
    struct row {
        const char* setup;  // before the text
        const char* text;   // shown as one string, and one string per byte
        const char* font;   // font 5's dictionary
        const char* rotate;
        const char* why;
    } rows[] = {
        {"", "Hello there, world", "/BaseFont /Helvetica", "0", "plain text, the identity frame"},
        {"0.5 Tc 4 Tw 80 Tz", "spaced out words", "/BaseFont /Helvetica", "0",
         "spacings and a horizontal scale join the pen's sum"},
        {"2 0 0 1.5 30 40 cm", "scaled frame", "/BaseFont /Times-Roman", "0",
         "a scaled CTM: the advance along the row is not the frame's"},
        {"", "turned page", "/BaseFont /Helvetica", "90", "a turned page: the cells in its frame"},
        {"", "ABAB", "/BaseFont /Custom /ToUnicode 6 0 R", "0",
         "codes of two code points and of none go the general way within the string"},
        {"", "ax\x01y", "/BaseFont /Helvetica /Encoding << /Differences [1 /fi] >>", "0",
         "a ligature by glyph name and a code of no text"},
    };
    auto words_of = [](const row& r, bool split) {
        std::string text;
        if (!split) {
            text = std::string("(") + r.text + ") Tj";
        } else {
            for (const char* p = r.text; *p; p++) text += std::string("(") + *p + ") Tj ";
        }
        testpdf::builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] /Rotate ") + r.rotate +
                     " >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
        b.stream(4, "", std::string(r.setup) + " BT /F1 10 Tf 60 700 Td " + text + " ET");
        b.obj(5, std::string("<< /Type /Font /Subtype /Type1 ") + r.font + " >>");
        b.stream(6, "", "2 beginbfchar <41> <00660066> <42> <> endbfchar");
        testpdf::temp_file f(b.finish());
        std::string out;
        pdftext_doc* d = pdftext_open(f.c_str());
        if (!d) return out;
        size_t n = 0;
        pdftext_word* w = pdftext_doc_page_words(d, 1, 0, &n);
        char tmp[200];
        for (size_t i = 0; w && i < n; i++) {
            snprintf(tmp, sizeof tmp, "%s %a %a %a %a %a %d %d %d\n", w[i].text, w[i].x0, w[i].y0, w[i].x1, w[i].y1,
                     w[i].font_size, w[i].block, w[i].line, w[i].word);
            out += tmp;
        }
        pdftext_free(w);
        pdftext_close(d);
        return out;
    };
    for (const row& r : rows) {
        const std::string whole = words_of(r, false);
        EXPECT_FALSE(whole.empty()) << r.why;
        EXPECT_EQ(whole, words_of(r, true)) << r.why;
    }
}
