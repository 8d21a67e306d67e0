// Forms shared by many pages, the budgets of pages and calls, and what a
// handle tells of text that a limit or a caller's cap cut.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdftext.h"
#include "text/testing.h"
#include "hostile_files.h"

using namespace pdftext;

namespace {

struct closer {
    void operator()(pdftext_doc* d) const { pdftext_close(d); }
};
using handle = std::unique_ptr<pdftext_doc, closer>;

handle open_bytes(const std::string& pdf) { return handle(pdftext_open_memory(pdf.data(), pdf.size())); }

// The whole text in `mode`, its status and first cut page as " [status
// page]" after it ("<null>" on failure).
std::string text_of(pdftext_doc* d, int mode = PDFTEXT_MODE_RAW) {
    size_t len = 0;
    char* t = pdftext_doc_text_mode(d, mode, 0, &len);
    int page = -1;
    int st = pdftext_doc_last_status(d, &page);
    std::string s = t ? std::string(t, len) : "<null>";
    pdftext_free(t);
    return s + " [" + std::to_string(st) + " " + std::to_string(page) + "]";
}

// Nine forms, each showing its number and drawing the next.
std::string nine_nested_forms() {
    testpdf::builder b;
    std::string names;
    for (int i = 1; i <= 9; i++) names += "/X" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R ";
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    const std::string res = "/Resources << /Font << /F1 5 0 R >> /XObject << " + names + ">> >>";
    b.obj(3, "<< /Type /Page /Parent 2 0 R " + res + " /Contents 6 0 R >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R " + res + " /Contents 7 0 R >>");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.stream(6, "", "BT /F1 12 Tf (p) Tj ET");
    b.stream(7, "", "BT /F1 12 Tf /X1 Do ET");
    for (int i = 1; i <= 9; i++)
        b.stream(10 + i, "/Type /XObject /Subtype /Form",
                 "(" + std::to_string(i) + ") Tj" + (i < 9 ? " /X" + std::to_string(i + 1) + " Do" : ""));
    return b.finish();
}

}  // namespace

TEST(FormCache, WhichFormsCannotChangeTheText) {
    struct row {
        const char* content;
        bool inert;
        const char* why;
    } rows[] = {
        {"", true, "nothing at all"},
        {"0 0 m 10 10 l S 1 0 0 rg 0 0 5 5 re f", true, "paths and colours only"},
        {"q 2 0 0 2 5 5 cm 0 0 m 10 10 l S Q", true, "the matrix is changed inside its own q and Q"},
        {"q q 1 0 0 1 5 5 cm Q 0 0 m S Q", true, "nested saves, all undone"},
        {"(x) BI /W 1 /H 1 ID x EI ET", true, "a string never shown, an inline image, ET"},
        {"2 0 0 2 5 5 cm 0 0 m S", false, "a matrix that outlives the form moves later text"},
        {"Q q", false, "Q restores a state saved before the form"},
        {"q 0 0 m S", false, "a q left open changes what the page's next Q restores"},
        {"(x) Tj", false, "shows text"},
        {"[(x) 5] TJ", false, "a TJ array shows text"},
        {"[3 2] 0 d", false, "any array moves the pen like a TJ's numbers"},
        {"(x) '", false, "a quote shows text"},
        {"/F1 9 Tf", false, "selects a font for later text"},
        {"BT ET", false, "BT resets the text matrix"},
        {"10 TL", false, "changes the leading"},
        {"/X Do", false, "draws a form, which may show text"},
        {"/Artifact BMC EMC", false, "marked content, which the clean text reads"},
    };
    for (const row& r : rows)
        EXPECT_EQ(content_is_inert((const uint8_t*)r.content, (int)strlen(r.content)), r.inert) << r.why;
}

TEST(FormCache, FormsReadFromTheCacheShowTheirText) {
    // Three pages draw one form that shows "Logo" twice each; pages 1 and
    // 3 read it from the cache.  The form draws at the page's logo place
    // (400, 700) below and right of "Page N of 3" at (72, 720): raw text
    // starts a line there, and the second drawing continues it with no
    // gap.
    testpdf::builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Resources << /Font << /F1 5 0 R >> /XObject << /Logo 6 0 R >> >> "
             "/Kids [10 0 R 12 0 R 14 0 R] /Count 3 >>");
    b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.stream(6, "/Type /XObject /Subtype /Form", "BT /F1 12 Tf 400 700 Td (Logo) Tj ET");
    for (int i = 0; i < 3; i++) {
        b.obj(10 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(11 + 2 * i) + " 0 R >>");
        b.stream(11 + 2 * i, "", "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i + 1) +
                                     " of 3) Tj ET /Logo Do /Logo Do");
    }
    handle d = open_bytes(b.finish());
    ASSERT_TRUE(d);
    EXPECT_EQ(text_of(d.get()),
              "Page 1 of 3\nLogoLogo\fPage 2 of 3\nLogoLogo\fPage 3 of 3\nLogoLogo [0 0]");
}

TEST(FormCache, PagesSharingABigFormKeepTheirText) {
    // 300 pages each draw one 16 MiB form of paths.  Decoded on every page
    // it would cost 300 x 16 MiB, past the 4 GiB + 16 bytes per byte of
    // the file that a call had for all its pages, and the last forty pages
    // would come out empty; decoded once and known to show no text, each
    // page costs a form's run.
    std::string form = "q 0.2 0 0 rg 2 0 0 2 0 0 cm 0 0 m 300 300 l 300 0 l h f ";
    form.resize(16u << 20, ' ');
    form += "Q";
    handle d = open_bytes(hostile::shared_form_pages(300, form));
    ASSERT_TRUE(d);
    size_t len = 0;
    char* t = pdftext_doc_text(d.get(), &len);
    ASSERT_NE(t, nullptr) << pdftext_last_error();
    std::string want;
    for (int i = 1; i <= 300; i++) want += (i > 1 ? "\f" : "") + ("Page " + std::to_string(i) + " of 300");
    EXPECT_EQ(std::string(t, len), want);
    pdftext_free(t);
    int page = -1;
    EXPECT_EQ(pdftext_doc_last_status(d.get(), &page), PDFTEXT_COMPLETE);
    EXPECT_EQ(page, 0);
    int* hits = nullptr;
    ASSERT_EQ(pdftext_doc_search(d.get(), "Page 300 of", &hits), 1);
    EXPECT_EQ(hits[0], 300);
    pdftext_free(hits);
    EXPECT_EQ(pdftext_doc_last_status(d.get(), nullptr), PDFTEXT_COMPLETE);
}

TEST(WorkBudget, CallCapScalesWithPages) {
    const uint64_t G4 = uint64_t(4) << 30, K256 = uint64_t(256) << 10;
    struct row {
        int64_t size;
        uint64_t pages;
        uint64_t cap;
        const char* why;
    } rows[] = {
        {200, 1, G4 + 3200, "a page's budget: fewer bytes than one counted page"},
        {1000, 1, G4 + 16000 + K256, "one page counts"},
        {100000, 10, G4 + 1600000 + 10 * K256, "ten pages in 100 KB all count"},
        {100000, 5000, G4 + 1600000 + 390 * K256, "at most one page per 256 bytes counts"},
        {-5, 3, G4, "a negative size counts as none"},
    };
    for (const row& r : rows) EXPECT_EQ(work_budget::for_call(r.size, r.pages).limit, r.cap) << r.why;

    // A call's pages: each gets a page's budget or what is left.
    work_budget call(100);
    call.charge(70);
    EXPECT_EQ(call.next_page(work_budget(10)).limit, 10u) << "the page's own budget when more is left";
    EXPECT_EQ(call.next_page(work_budget(50)).limit, 30u) << "what is left of the call";
    call.charge(40);
    EXPECT_EQ(call.next_page(work_budget(50)).limit, 0u) << "nothing once the call is spent";
    EXPECT_EQ(work_budget(50).at_most(0).limit, 50u) << "0 is no cap";
}

TEST(Handle, StatusOfEachCallAndCallerCaps) {
    // Contents of 41 bytes, texts of 20.
    const std::string three = testpdf::simple_doc({"BT /F1 12 Tf (first page of three.) Tj ET",
                                                   "BT /F1 12 Tf (second page of three) Tj ET",
                                                   "BT /F1 12 Tf (third page of three.) Tj ET"});
    const std::string all = "first page of three.\fsecond page of three\fthird page of three.";
    struct row {
        std::string pdf;
        unsigned long long max_memory, max_work;
        std::string want;
        const char* why;
    } rows[] = {
        {three, 0, 0, all + " [0 0]", "complete"},
        {three, 62, 0, all + " [0 0]", "the joined text fills the memory cap exactly"},
        {three, 45, 0, all.substr(0, 42) + " [1 3]", "page 3 would pass the memory cap: cut, after its form feed"},
        {three, 30, 0, " [1 1]", "no page's content fits in 30 bytes"},
        {three, 0, 1, " [1 1]", "one unit of work reads no page"},
        {nine_nested_forms(), 0, 0, "p\f12345678 [1 2]", "the ninth nested form is not run"},
    };
    for (const row& r : rows) {
        handle d = open_bytes(r.pdf);
        ASSERT_TRUE(d) << r.why;
        EXPECT_EQ(pdftext_doc_last_status(d.get(), nullptr), PDFTEXT_COMPLETE) << "before any call";
        ASSERT_EQ(pdftext_doc_set_limits(d.get(), r.max_memory, r.max_work), 1);
        EXPECT_EQ(text_of(d.get()), r.want) << r.why;
    }

    // Each call sets the status anew.
    handle d = open_bytes(three);
    int page = -1;
    char* t = pdftext_doc_page_text(d.get(), 4, nullptr);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(pdftext_doc_last_status(d.get(), &page), PDFTEXT_FAILED) << "a page out of range";
    EXPECT_EQ(page, 0);
    pdftext_doc_set_limits(d.get(), 0, 1);
    int* hits = nullptr;
    EXPECT_EQ(pdftext_doc_search(d.get(), "second", &hits), 0) << "the search read no text";
    EXPECT_EQ(pdftext_doc_last_status(d.get(), &page), PDFTEXT_CUT) << "and says so";
    EXPECT_EQ(page, 1);
    pdftext_doc_set_limits(d.get(), 0, 0);
    ASSERT_EQ(pdftext_doc_search(d.get(), "second", &hits), 1) << "the caps lifted";
    pdftext_free(hits);
    EXPECT_EQ(pdftext_doc_last_status(d.get(), &page), PDFTEXT_COMPLETE);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(pdftext_doc_last_status(nullptr, &page), PDFTEXT_FAILED);
    EXPECT_EQ(pdftext_doc_set_limits(nullptr, 1, 1), 0);
}

TEST(Handle, PageModelsKeepAtMostTheGlyphLimit) {
    // 140,000 codes that each map to 16 letters: 2,240,000 code points on
    // one line, past MODEL_GLYPH_LIMIT (2^21).  Raw text streams them;
    // the other modes keep a model of the page or of the line and are cut
    // (before, one such page took 7.7 GB in clean text and 9.8 GB in
    // layout).
    const uint64_t codes = 140000;
    static_assert(140000 * 17 > MODEL_GLYPH_LIMIT, "the page passes the limit");
    handle d = open_bytes(hostile::pages_share_text_bomb(1, codes));
    ASSERT_TRUE(d);
    struct row {
        int mode;
        int status;
        const char* why;
    } rows[] = {
        {PDFTEXT_MODE_RAW, PDFTEXT_COMPLETE, "raw text keeps no model: the whole text"},
        {PDFTEXT_MODE_CLEAN, PDFTEXT_CUT, "the clean line stops at the limit"},
        {PDFTEXT_MODE_LAYOUT, PDFTEXT_CUT, "the page model stops at the limit"},
        {PDFTEXT_MODE_READING, PDFTEXT_CUT, "the page model stops at the limit"},
    };
    for (const row& r : rows) {
        size_t len = 0;
        char* t = pdftext_doc_page_text_mode(d.get(), 1, r.mode, 0, &len);
        ASSERT_NE(t, nullptr) << r.why;
        pdftext_free(t);
        int page = -1;
        EXPECT_EQ(pdftext_doc_last_status(d.get(), &page), r.status) << r.why;
        EXPECT_EQ(page, r.status == PDFTEXT_CUT ? 1 : 0) << r.why;
        if (r.status == PDFTEXT_COMPLETE) EXPECT_EQ(len, codes * 16) << r.why;
        else EXPECT_TRUE(len > 0 && len <= MODEL_GLYPH_LIMIT + 1) << r.why << " (and a line feed): " << len;
    }

    // The words call reports how it ended as the text calls do.
    size_t n = 0;
    pdftext_word* w = pdftext_doc_page_words(d.get(), 1, 0, &n);
    ASSERT_NE(w, nullptr);
    pdftext_free(w);
    int page = -1;
    EXPECT_EQ(pdftext_doc_last_status(d.get(), &page), PDFTEXT_CUT) << "a page past the limit";
    EXPECT_EQ(page, 1);
    handle small = open_bytes(testpdf::simple_doc({"BT /F1 12 Tf (two words) Tj ET"}));
    w = pdftext_doc_page_words(small.get(), 1, 0, &n);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(n, 2u);
    pdftext_free(w);
    EXPECT_EQ(pdftext_doc_last_status(small.get(), &page), PDFTEXT_COMPLETE) << "complete";
    pdftext_doc_set_limits(small.get(), 0, 1);
    w = pdftext_doc_page_words(small.get(), 1, 0, &n);
    pdftext_free(w);
    EXPECT_EQ(pdftext_doc_last_status(small.get(), &page), PDFTEXT_CUT) << "one unit of work reads no word";
    EXPECT_EQ(page, 1);
}
