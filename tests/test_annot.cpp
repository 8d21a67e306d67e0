// Annotations and form fields: their text after the page's in clean text,
// none in raw text.  Each row of files made byte by byte gives the text the
// rules of text/annot.cpp give; the real files are compared with what
// pdftotext prints of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf_builder.h"
#include "pdftext.h"

namespace {

// Opens the PDF from memory and returns page 1's text in `mode`. Failures come back as the markers
// "(open failed)" and "(no text)" rather than an empty string, so a broken file shows up in the
// EXPECT_EQ message and is never mistaken for a page without text.
std::string page_text(const std::string& pdf, int mode) {
    pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
    if (!d) return "(open failed)";
    size_t len = 0;
    char* t = pdftext_doc_page_text_mode(d, 1, mode, 0, &len);
    std::string s = t ? std::string(t, len) : "(no text)";
    pdftext_free(t);
    pdftext_close(d);
    return s;
}

// An annotation whose appearance's text (drawn at 2 5 in a 100 by 20 box)
// lands 12 points under line `slot` - 1 of the page's, at x 74.
std::string annot(int slot, const std::string& entries, const char* subtype = "FreeText") {
    // The /Rect's bottom edge, from which the form's text is drawn 5 up. For slot 1 this gives y
    // 683: a Rect of [72 683 172 703], and the text sits at 74 688, 12 points below the page's
    // "Page" line at 700. Slot 2 puts it at 676, the next line down.
    const int y = 700 - 12 * slot - 5;
    return "<< /Type /Annot /Subtype /" + std::string(subtype) + " /Rect [72 " + std::to_string(y) + " 172 " +
           std::to_string(y + 20) + "] " + entries + " >>";
}

// A stream object: dictionary entries and data.
std::string stream_obj(const std::string& dict, const std::string& data) {
    // /Length counts only `data`. The newline before "endstream" is left out, which is why it is
    // written separately from the data.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// An appearance stream showing `text` at 2 5 in Helvetica 10.
std::string form(const std::string& text, const std::string& dict = "/BBox [0 0 100 20]",
                 const std::string& more = "") {
    // With `more` set, the resources gain /Me as a reference to object 11 and `more` is appended
    // to the content. So " /Me Do" makes the form draw itself only when the form is stored as
    // object 11.
    return stream_obj("/Type /XObject /Subtype /Form " + dict + " /Resources << /Font << /F1 5 0 R >> " +
                          (more.empty() ? "" : "/XObject << /Me 11 0 R >> ") + ">>",
                      "BT /F1 10 Tf 2 5 Td (" + text + ") Tj ET" + more);
}

// One built file: its annotations, extra objects, optional /AcroForm and expected clean text.
// `why` is printed with any failure.
struct row {
    std::string annots;                            // the page's /Annots value
    std::vector<std::pair<int, std::string>> objs;  // objects 9 and up
    std::string acroform;                          // the catalog's /AcroForm, if any
    std::string want;                              // clean text
    const char* why;
};

// Objects 1 to 5 are always the catalog, the page tree, the single page, its content and the
// Helvetica font, so row objects must use other numbers. /Annots is pasted in verbatim, so a row
// can give an array, a reference or an array of direct dictionaries. /AcroForm is written only
// when the row has one.
std::string make(const row& r) {
    testpdf::builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R " + (r.acroform.empty() ? "" : "/AcroForm " + r.acroform) + " >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
             "/Contents 4 0 R /Annots " + r.annots + " >>");
    // The page's own text: "Page" at 72 700 in size 12. annot() places each annotation's text
    // relative to this line.
    b.stream(4, "", "BT /F1 12 Tf 72 700 Td (Page) Tj ET");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const auto& o : r.objs) b.obj(o.first, o.second);
    return b.finish();
}

}  // namespace

TEST(Annotations, BuiltFiles) {
    // Two appearance states, Off as object 11 and On as object 12, shared by the button rows. Each
    // of those rows defines 11 and 12 with form().
    const std::string on_off = "/AP << /N << /Off 11 0 R /On 12 0 R >> >>";
    const row rows[] = {
        {"[10 0 R 12 0 R]", {{10, annot(1, "/AP << /N 11 0 R >>")}, {11, form("Note")},
                             {12, annot(2, "/AP << /N 13 0 R >>", "Link")}, {13, form("Linked")}},
         "", "Page\nNote\nLinked\n",
         "a FreeText's appearance under the page's line; a Link with an appearance shows too (pdftotext alike)"},
        {"[10 0 R]", {{10, annot(1, "/FT /Btn /AS /On " + on_off, "Widget")}, {11, form("Off")}, {12, form("On")}},
         "", "Page\nOn\n", "/AS chooses the state"},
        {"[10 0 R 13 0 R]",
         {{10, annot(1, "/FT /Btn " + on_off, "Widget")}, {11, form("Off")}, {12, form("On")},
          {13, annot(2, "/AP << /N << /Yes 12 0 R /No 11 0 R >> >>", "Widget")}},
         "", "Page\nOff\n", "without /AS: Off, and nothing when two states have no Off (pdftotext alike)"},
        {"[10 0 R 12 0 R 14 0 R]",
         {{10, annot(2, "/F 2 /AP << /N 11 0 R >>")}, {11, form("Hidden")},
          {12, annot(3, "/F 32 /AP << /N 13 0 R >>")}, {13, form("NoView")},
          {14, annot(1, "/F 4 /AP << /N 15 0 R >>")}, {15, form("Printed")}},
         "", "Page\nPrinted\n", "the Hidden and NoView flags hide, the Print flag does not"},
        {"[10 0 R]",
         {{10, "<< /Type /Annot /Subtype /Stamp /Rect [110 690 120 740] /AP << /N 11 0 R >> >>"},
          {11, stream_obj("/Subtype /Form /BBox [0 0 50 10] /Matrix [0 1 -1 0 0 0] /Resources << /Font << /F1 5 0 R >> >>",
                          "BT /F1 10 Tf 0 -1 1 0 10 10 Tm (Turned) Tj ET")}},
         "", "Page Turned\n",
         "/Matrix turns the box a quarter to 10 by 50 on a 10 by 50 /Rect, the text matrix turns back: "
         "10 10 goes to 110 700, on the page's line (no /Type either)"},
        {"[10 0 R]",
         {{10, "<< /Type /Annot /Subtype /FreeText /Rect [110 695 210 715] /AP << /N 11 0 R >> >>"},
          {11, stream_obj("/Subtype /Form /BBox [0 0 50 10] /Resources << /Font << /F1 5 0 R >> >>",
                          "BT /F1 10 Tf 0.5 2.5 Td (Big) Tj ET")}},
         "", "Page Big\n",
         "a 50 by 10 box on a 100 by 20 /Rect is scaled by 2: 0.5 2.5 goes to 111 700 (pdftotext: a line of "
         "its own for the bigger size)"},
        {"[10 0 R 12 0 R 14 0 R 16 0 R 17 0 R]",
         {{10, annot(1, "/AP << /D 11 0 R >>")}, {11, form("Down")},
          {12, annot(2, "/AP << /N 13 0 R >>")}, {13, "<< /Foo 1 >>"},
          {14, annot(3, "/AP 15 0 R")}, {15, "[1 2 3]"},
          {16, annot(4, "/AP << /N 99 0 R >> /Contents (Contents)")},
          {17, annot(5, "/AP << /N 18 0 R >>")},
          {18, stream_obj("/Type /XObject /Subtype /Form /Resources << /Font << /F1 5 0 R >> >>",
                          "BT /F1 10 Tf (NoBox) Tj ET")}},
         "", "Page\n",
         "no /N, /N neither a stream nor a state of one, /AP an array, /N missing (no /Contents instead), "
         "an appearance without /BBox: nothing (pdftotext alike)"},
        {"20 0 R",
         {{20, "[20 0 R 21 0 R 10 0 R 12 0 R]"}, {21, "21 0 R"},
          {10, annot(1, "/AP << /N 11 0 R >>")}, {11, form("Once", "/BBox [0 0 100 20]", " /Me Do")},
          {12, annot(2, "/Parent 12 0 R /V (Loop)", "Widget")}},
         "", "Page\nOnce\n",
         "an /Annots array holding itself and a reference to itself, an appearance drawing itself, a field its "
         "own parent: each followed once"},
        {"[10 0 R 11 0 R 12 0 R]",
         {{10, annot(1, "/FT /Tx /V (Filled in) /DA (/Helv 12 Tf 0 g)", "Widget")},
          {11, annot(2, "/FT /Tx /V (No font)", "Widget")},
          {12, annot(3, "/FT /Btn /V /Yes /AS /Yes /DA (/ZaDb 12 Tf 0 g)", "Widget")}},
         "", "Page\nFilled in\n",
         "fields without an appearance: a text field's value; none without a /DA font, none for a check box "
         "(pdftotext: the same, and a check mark)"},
        {"[10 0 R 11 0 R 13 0 R 14 0 R 15 0 R]",
         {{10, annot(1, "/Parent 12 0 R", "Widget")}, {12, "<< /FT /Tx /V <FEFF00C9006C00E8007600650020> /Kids [10 0 R] >>"},
          {11, "<< /Type /Annot /Subtype /Widget /FT /Tx /V (one\\rtwo) /Rect [72 640 272 691] >>"},
          {13, "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 8192 /V (secret) /Rect [72 600 272 620] >>"},
          {14, "<< /Type /Annot /Subtype /Widget /FT /Ch /V (Listed) /Opt [(Listed)] /Rect [72 580 272 600] >>"},
          {15, "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /V (Combo) /Opt [(Combo)] "
               "/Rect [72 551 272 571] >>"}},
         "<< /DA (/Helv 0 Tf 0 g) >>", "Page\n\xC3\x89l\xC3\xA8ve\none\ntwo\n\nCombo\n",
         "a value inherited from the parent, in UTF-16; the /AcroForm's /DA (size 0: 12 in a 20 pt box); "
         "a value of two lines; a password left out (pdftotext: asterisks), a list box too (pdftotext: its "
         "options); a combo box's value (pdftotext alike, but for the two lines, which it breaks only in "
         "multi-line fields)"},
        {"[10 0 R 12 0 R]",
         {{10, annot(1, "/FT /Tx /V (Value) /DA (/Helv 12 Tf 0 g) /AP << /N 11 0 R >>", "Widget")}, {11, form("Stale")},
          {12, annot(2, "/FT /Btn /AS /On /AP << /N << /On 13 0 R >> >>", "Widget")}, {13, form("Ticked")}},
         "<< /NeedAppearances true >>", "Page\nValue\nTicked\n",
         "/NeedAppearances: a text field's value rather than its appearance, a button's appearance (pdftotext "
         "draws buttons anew: here nothing)"},
        {"[<< /Type /Annot /Subtype /Stamp /Rect [72 683 172 703] /AP << /N 11 0 R >> >>]", {{11, form("Direct")}},
         "", "Page\nDirect\n", "an annotation written in the array"},
    };
    // Each file is read twice: its clean text must equal the row's `want`, and its raw text must
    // be just the page's word.
    for (const row& r : rows) {
        const std::string pdf = make(r);
        EXPECT_EQ(page_text(pdf, PDFTEXT_MODE_CLEAN), r.want) << r.why;
        // Raw text is compared with "Page" exactly, with no trailing newline, unlike the clean
        // texts above, which all end in "\n".
        EXPECT_EQ(page_text(pdf, PDFTEXT_MODE_RAW), "Page") << "raw text never shows annotations: " << r.why;
    }
}

namespace {

// Splits on whitespace and sorts, so two texts compare equal when they hold the same words the
// same number of times, whatever their order, spacing or line breaks.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    std::sort(w.begin(), w.end());
    return w;
}

}  // namespace

// Files of real producers (tests/data/annot, made by make_annot_cases.sh)
// against pdftotext's text of them, kept beside them: the same words, but
// for the differences each row names.  The order differs by design: clean
// text puts the annotations after the page's content, pdftotext places
// each by its position.
TEST(Annotations, RealFiles) {
    // One real file: the words our clean text has beyond pdftotext's, and the words that must be
    // absent from raw text.
    struct file_row {
        const char* file;
        std::vector<std::string> only_ours;  // words pdftotext leaves out
        std::vector<std::string> not_raw;    // words raw text must not have
        const char* why;
    };
    const file_row rows[] = {
        {"lo_form", {"\xE2\x9C\x93"}, {"Ada", "Kirkwall", "Trawler"},
         "LibreOffice: empty appearances and /NeedAppearances, so the values; the check box keeps the check mark of "
         "its appearance, where pdftotext draws its own with a font the form lacks"},
        {"reportlab_form", {}, {"Grace", "Stromness", "bicycles"},
         "reportlab: appearances with the values (its multi-line one moves its second line up out of the box)"},
        {"mutool_freetext", {}, {"Checked", "APPROVED"},
         "mutool: a FreeText, a stamp with its word, a sticky note without text"},
    };
    for (const file_row& r : rows) {
        // Each case is a pair of files under the data directory: <name>.pdf and
        // <name>.pdftotext.txt.
        const std::string base = std::string(TEST_DATA_DIR) + "/annot/" + r.file;
        std::ifstream ref(base + ".pdftotext.txt");
        // ASSERT rather than EXPECT: without the reference file there is nothing to compare, so
        // the test stops here.
        ASSERT_TRUE(ref.good()) << r.file;
        std::stringstream refs;
        refs << ref.rdbuf();
        std::vector<std::string> want = words(refs.str());
        // The reference plus the words only we print, sorted again so that it lines up with
        // words() of our text.
        for (const std::string& w : r.only_ours) want.push_back(w);
        std::sort(want.begin(), want.end());

        // Unlike the built files, these are opened from disk by path. A null document ends the
        // test rather than letting it continue.
        pdftext_doc* d = pdftext_open((base + ".pdf").c_str());
        ASSERT_NE(d, nullptr) << r.file;
        size_t len = 0;
        char* t = pdftext_doc_page_text_mode(d, 1, PDFTEXT_MODE_CLEAN, 0, &len);
        ASSERT_NE(t, nullptr) << r.file;
        // Clean text must hold exactly the expected words. Extra or missing words, or a word
        // appearing a different number of times, all fail.
        EXPECT_EQ(words(std::string(t, len)), want) << r.file << ": " << r.why;
        pdftext_free(t);
        // `len` is reused for the raw text of the same page of the same open document.
        t = pdftext_doc_page_text_mode(d, 1, PDFTEXT_MODE_RAW, 0, &len);
        ASSERT_NE(t, nullptr) << r.file;
        const std::string raw(t, len);
        // A substring search, not a word match: each listed word must not occur anywhere in the
        // raw text, even inside a longer word.
        for (const std::string& w : r.not_raw) EXPECT_EQ(raw.find(w), std::string::npos) << r.file << ": " << w;
        pdftext_free(t);
        // The document is closed only after both texts have been freed.
        pdftext_close(d);
    }
}
