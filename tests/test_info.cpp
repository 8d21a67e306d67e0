// pdftext_doc_info: the document information dictionary as UTF-8.  The
// expected texts come from the PDFDocEncoding table (bytes named beside
// each row), UTF-16 and UTF-8 by hand, and from pdfinfo (poppler-utils
// 22.12) for the real files.

#include <gtest/gtest.h>

#include <string>

#include "pdf_builder.h"
#include "pdftext.h"

namespace {

// A one-page document whose trailer names /Info 5 0 R with `info` inside
// its dictionary, and object 6 holding `six` when not empty.
std::string with_info(const std::string& info, const std::string& six = "") {
    // Objects 1 to 3 form the smallest catalog, page tree and page that every row shares, and the
    // info dictionary is always object 5, so the trailer's /Info has to be followed as a
    // reference.
    testpdf::builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    b.obj(5, "<< " + info + " >>");
    // Object 6 is written only when a row needs a value held by reference, so a reference to 9 in
    // another row finds no object.
    if (!six.empty()) b.obj(6, six);
    // finish gets the root number 1 and extra trailer text, which is how /Info 5 0 R lands in the
    // trailer.
    return b.finish(1, "/Info 5 0 R");
}

// The answer of pdftext_doc_info for `key`, "<none>" for 0 and "<failed>"
// for -1.
std::string info(pdftext_doc* d, const char* key) {
    // Starting at null lets the check below pass whether the call writes null or leaves v alone
    // when it answers 0 or -1.
    char* v = nullptr;
    const int r = pdftext_doc_info(d, key, &v);
    // Any result other than 1 or 0, not only -1, prints as <failed>, so a stray return code shows
    // up as a failure rather than as text.
    std::string s = r == 1 ? std::string(v) : r == 0 ? "<none>" : "<failed>";
    if (r != 1) {
        EXPECT_EQ(v, nullptr);
    }
    // The answer is already copied into s, so the library's string can be released before
    // returning.
    pdftext_free(v);
    return s;
}

TEST(Info, TextStrings) {
    struct row {
        std::string info, six;
        const char* key;
        const char* want;
        const char* why;
    } rows[] = {
        {"/Title (Caf\\351 \\200 \\222 \\240)", "", "Title", "Caf\xC3\xA9 \xE2\x80\xA2 \xE2\x84\xA2 \xE2\x82\xAC",
         "PDFDocEncoding: E9 e acute, 80 bullet, 92 trade mark, A0 euro (not Latin-1's C1 controls)"},
        {"/Title (a\\030b\\237c\\177d)", "", "Title", "a\xCB\x98" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d",
         "18 is the breve; 9F and 7F have no character"},
        {"/Title (one\\ntwo\\000)", "", "Title", "one\ntwo", "LF passes, the NUL that ends many strings does not"},
        {"/Author <FEFF004800E9D83DDE00001B656E001B0021>", "", "Author", "H\xC3\xA9\xF0\x9F\x98\x80!",
         "UTF-16BE: a surrogate pair joined, the language mark ESC en ESC left out"},
        {"/Author <FEFFD800 0041>", "", "Author", "\xEF\xBF\xBD" "A", "a lone high surrogate"},
        {"/Subject (\\357\\273\\277Gr\\303\\274\\303\\237e \\377)", "", "Subject", "Gr\xC3\xBC\xC3\x9F" "e \xEF\xBF\xBD",
         "UTF-8 after its byte order mark; an invalid byte U+FFFD"},
        {"/Keywords 6 0 R", "(by reference)", "Keywords", "by reference", "a string in an object of its own"},
        {"/Trapped /True /Odd /A#20B", "", "Odd", "A B", "a name, #20 decoded"},
        {"/Trapped /True", "", "Trapped", "True", "a name without its slash"},
        {"/Title ()", "", "Title", "", "an empty string is there, empty"},
        {"/Title (a /Author \\(b) /Author (x)", "", "Author", "x", "a key inside a string is no key"},
        {"/Sub << /Title (in) /A [/Title (no)] >> /Title (out)", "", "Title", "out", "nor one in a dictionary inside"},
        {"/Ref 6 0 R /Title (t)", "(r)", "Title", "t", "a reference is one value"},
        {"/Title (x)", "", "Author", "<none>", "an entry the dictionary lacks"},
        {"/Pages 7", "", "Pages", "<none>", "a number is no text"},
        {"/Keywords 9 0 R", "", "Keywords", "<none>", "a reference to no object"},
    };
    // Each row builds and opens its own document, so one row's object 6 or info entries never
    // reach another row.
    for (const row& r : rows) {
        const std::string pdf = with_info(r.info, r.six);
        pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
        // An ASSERT inside the loop ends the whole test at the first document that fails to open,
        // labelled with that row's reason.
        ASSERT_NE(d, nullptr) << r.why;
        EXPECT_EQ(info(d, r.key), r.want) << r.why;
        pdftext_close(d);
    }
}

TEST(Info, NewestTrailerAndFiles) {
    // An update appended after the file: its trailer's /Info wins.
    std::string pdf = with_info("/Title (old) /Author (kept)");
    // The appended section has no cross-reference table, and its startxref says 0; the test still
    // expects this later trailer's /Info to be the one read.
    pdf += "8 0 obj\n<< /Title (new) >>\nendobj\ntrailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R >>\n"
           "startxref\n0\n%%EOF\n";
    pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(info(d, "Title"), "new");
    // The newer dictionary replaces the older one whole: Author, present only in the old one, is
    // not merged in.
    EXPECT_EQ(info(d, "Author"), "<none>");
    // A null key gives -1 and leaves a message in the library's last error, checked on the next
    // line.
    EXPECT_EQ(info(d, nullptr), "<failed>");
    EXPECT_STREQ(pdftext_last_error(), "NULL key");
    pdftext_close(d);
    // The document is already closed here; a null handle must fail the same way as a null key.
    EXPECT_EQ(info(nullptr, "Title"), "<failed>");

    struct row {
        const char* file;
        const char* password;
        const char* key;
        const char* want;  // as pdfinfo prints it
        const char* why;
    } rows[] = {
        {"crypt/rl_rc4_128_user.pdf", "owner", "Title", "untitled", "reportlab, RC4 128 bits: strings decrypted"},
        {"crypt/rl_rc4_128_user.pdf", "owner", "Producer", "ReportLab PDF Library - www.reportlab.com", "the same"},
        {"encrypted_aes128.pdf", nullptr, "Producer", "LibreOffice 7.4", "AES-128 with the empty password"},
        {"incremental_update.pdf", nullptr, "Title", "Third Quarter Report, revised", "the updated title"},
        {"latex_article.pdf", nullptr, "Producer", "pdfTeX-1.40.24", "pdfTeX"},
    };
    for (const row& r : rows) {
        // TEST_DATA_DIR comes from the build; a null password is passed for the files the rows
        // expect to open with the empty password or none.
        pdftext_doc* f = pdftext_open_password((std::string(TEST_DATA_DIR) + "/" + r.file).c_str(), r.password);
        // The library's last error is printed so a missing file can be told apart from a failed
        // decryption.
        ASSERT_NE(f, nullptr) << r.why << ": " << pdftext_last_error();
        EXPECT_EQ(info(f, r.key), r.want) << r.why;
        pdftext_close(f);
    }
}

}  // namespace
