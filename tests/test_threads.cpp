// Eight threads at once, each on its own file through both APIs: every
// text, count, search answer and message equals the single-threaded
// answer.  CI also runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pdf_builder.h"
#include "pdftext.h"

namespace {

struct answers {
    std::string path;
    int count = 0;
    std::string count_err;
    std::vector<std::string> pages;
    std::string all;
    std::string search;
    std::string missing_err;  // message for a path that does not exist
};

std::string missing_path(const std::string& path) { return path + ".missing"; }

// What one thread computes through the one-call exports and a handle;
// mismatches between the two are reported as "!" entries.
answers compute(const std::string& path) {
    answers a;
    a.path = path;
    a.count = pdftext_page_count(path.c_str());
    a.count_err = a.count < 0 ? pdftext_last_error() : "";
    // Only files the exports read (a handle also opens encrypted ones).
    pdftext_doc* d = a.count >= 0 ? pdftext_open(path.c_str()) : nullptr;
    if (a.count >= 0 && !d) a.pages.push_back("! open failed");
    for (int p = 1; p <= a.count; p++) {
        const char* t = pdftext_extract_page(path.c_str(), p);
        a.pages.push_back(t ? t : "! null");
        size_t len = 0;
        char* h = d ? pdftext_doc_page_text(d, p, &len) : nullptr;
        if (!h || std::string(h, len) != a.pages.back()) a.pages.push_back("! handle differs");
        pdftext_free(h);
    }
    const char* all = pdftext_extract_all(path.c_str());
    a.all = all ? all : std::string("! ") + pdftext_last_error();
    a.search = pdftext_search(path.c_str(), "the");
    int* hits = nullptr;
    int n = d ? pdftext_doc_search(d, "the", &hits) : 0;
    std::string json = "{\"found\":" + std::string(n > 0 ? "true" : "false") + ",\"pages\":[";
    for (int i = 0; i < n; i++) json += (i ? "," : "") + std::to_string(hits[i]);
    json += "],\"count\":" + std::to_string(n) + "}";
    pdftext_free(hits);
    if (d && json != a.search) a.search += " ! handle differs";
    pdftext_close(d);
    pdftext_page_count(missing_path(path).c_str());
    a.missing_err = pdftext_last_error();
    return a;
}

bool same(const answers& x, const answers& y) {
    return x.count == y.count && x.count_err == y.count_err && x.pages == y.pages && x.all == y.all &&
           x.search == y.search && x.missing_err == y.missing_err;
}

}  // namespace

TEST(Threads, EightThreadsMatchSingleThreadedAnswers) {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(TEST_DATA_DIR))
        if (e.path().extension() == ".pdf") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 8u);

    std::vector<answers> want;
    for (auto& f : files) want.push_back(compute(f));
    for (auto& w : want) {
        EXPECT_EQ(w.missing_err, "cannot open " + missing_path(w.path));
        for (auto& p : w.pages) EXPECT_NE(p.rfind("! ", 0), 0u) << w.path << ": " << p;
        EXPECT_EQ(w.search.find("!"), std::string::npos) << w.path;
    }

    const int THREADS = 8, ROUNDS = 2;
    std::vector<int> mismatches(THREADS, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < THREADS; t++) {
        pool.emplace_back([&, t]() {
            // Thread t walks the files from its own starting point, so at
            // any moment the threads work on different files.
            for (int r = 0; r < ROUNDS; r++)
                for (size_t k = 0; k < files.size(); k++) {
                    size_t i = (k + (size_t)t * files.size() / THREADS) % files.size();
                    if (!same(compute(files[i]), want[i])) mismatches[(size_t)t]++;
                }
            pdftext_cleanup();
        });
    }
    for (auto& th : pool) th.join();
    for (int t = 0; t < THREADS; t++) EXPECT_EQ(mismatches[(size_t)t], 0) << "thread " << t;
}

// A thread's result and message are its own: another thread's calls
// neither free nor overwrite them.
TEST(Threads, ResultsAndMessagesArePerThread) {
    std::string path = std::string(TEST_DATA_DIR) + "/latex_article.pdf";
    const char* mine = pdftext_extract_page(path.c_str(), 1);
    ASSERT_NE(mine, nullptr);
    std::string copy = mine;
    pdftext_page_count("/nonexistent/main.pdf");
    std::thread other([&]() {
        pdftext_extract_page(path.c_str(), 2);
        pdftext_page_count("/nonexistent/other.pdf");
        pdftext_cleanup();
    });
    other.join();
    EXPECT_EQ(std::string(mine), copy);
    EXPECT_STREQ(pdftext_last_error(), "cannot open /nonexistent/main.pdf");
}

// ---- one handle, many threads ----------------------------------------------

namespace {

// Pages that share two fonts and a form (each parsed or decoded by
// whichever thread comes first), text in two columns, and pages of
// different lengths so that threads finish out of order.
std::string shared_doc(int pages) {
    testpdf::builder b;
    const int first = 10;
    std::string kids;
    for (int i = 0; i < pages; i++) kids += std::to_string(first + 2 * i) + " 0 R ";
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                 " /Resources << /Font << /F1 3 0 R /F2 4 0 R >> /XObject << /X1 5 0 R >> >> >>");
    b.obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.obj(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [65 /alpha /beta] >> >>");
    b.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>",
             "BT /F1 9 Tf 72 760 Td (Letterhead of the shared form) Tj ET");
    for (int i = 0; i < pages; i++) {
        std::string c = "/X1 Do\n";
        for (int line = 0; line <= i % 7 * 6; line++) {
            const std::string y = std::to_string(700 - 12 * line);
            c += "BT /F1 10 Tf 72 " + y + " Td (Page " + std::to_string(i + 1) + " left line " +
                 std::to_string(line) + ") Tj ET\n";
            c += "BT /F2 10 Tf 320 " + y + " Td (right AB " + std::to_string(line) + ") Tj ET\n";
        }
        b.obj(first + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                                 std::to_string(first + 2 * i + 1) + " 0 R >>");
        b.stream(first + 2 * i + 1, "", c);
    }
    return b.finish();
}

// Modes 0..3 and, as mode 4, the words with their boxes in one line each.
constexpr int MODES = 5;

std::string ask(pdftext_doc* d, int page, int mode) {
    size_t n = 0;
    if (mode < 4) {
        char* t = pdftext_doc_page_text_mode(d, page, mode, 0, &n);
        std::string s = t ? std::string(t, n) : "! " + std::string(pdftext_last_error());
        pdftext_free(t);
        return s;
    }
    pdftext_word* w = pdftext_doc_page_words(d, page, 0, &n);
    std::string s = w ? "" : "! " + std::string(pdftext_last_error());
    char line[160];
    for (size_t i = 0; i < n; i++) {
        snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f %.2f %d %d %d ", w[i].x0, w[i].y0, w[i].x1, w[i].y1,
                 w[i].font_size, w[i].block, w[i].line, w[i].word);
        s += line + std::string(w[i].text) + "\n";
    }
    pdftext_free(w);
    return s;
}

std::string whole(pdftext_doc* d, int mode) {
    size_t n = 0;
    char* t = pdftext_doc_text_mode(d, mode, 0, &n);
    std::string s = t ? std::string(t, n) : "! " + std::string(pdftext_last_error());
    pdftext_free(t);
    int page = 0;
    s += " status " + std::to_string(pdftext_doc_last_status(d, &page)) + " page " + std::to_string(page);
    return s;
}

std::string hits(pdftext_doc* d, const char* phrase) {
    int* p = nullptr;
    int n = pdftext_doc_search(d, phrase, &p);
    std::string s = std::to_string(n) + ":";
    for (int i = 0; i < n; i++) s += " " + std::to_string(p[i]);
    pdftext_free(p);
    return s;
}

}  // namespace

// Eight threads read random pages of one handle in every mode, and the
// calls over all pages run on threads of their own meanwhile: every answer
// is the single-threaded one.  Each round opens the handle afresh, so the
// threads race to fill its font, form and page-tree caches.
TEST(Threads, OneHandleManyThreadsMatchOneThread) {
    testpdf::temp_file gen(shared_doc(40));
    const std::string files[] = {gen.path, std::string(TEST_DATA_DIR) + "/latex_article.pdf",
                                 std::string(TEST_DATA_DIR) + "/lo_japanese.pdf"};
    for (const std::string& path : files) {
        pdftext_doc* d = pdftext_open(path.c_str());
        ASSERT_NE(d, nullptr) << path;
        const int pages = pdftext_doc_page_count(d);
        std::vector<std::string> want((size_t)(pages * MODES));
        for (int p = 1; p <= pages; p++)
            for (int m = 0; m < MODES; m++) want[(size_t)((p - 1) * MODES + m)] = ask(d, p, m);
        std::string want_all[4];
        for (int m = 0; m < 4; m++) want_all[m] = whole(d, m);
        const std::string want_hits = hits(d, "line 3");
        pdftext_close(d);
        for (const std::string& w : want) ASSERT_NE(w.rfind("! ", 0), 0u) << path << ": " << w;

        constexpr int THREADS = 8, ROUNDS = 20, ASKS = 12;
        for (int round = 0; round < ROUNDS; round++) {
            d = pdftext_open(path.c_str());
            ASSERT_NE(d, nullptr);
            pdftext_doc_set_threads(d, 1 + round % 4);
            std::vector<int> bad(THREADS, 0);
            std::vector<std::thread> ts;
            for (int t = 0; t < THREADS; t++)
                ts.emplace_back([&, t] {
                    unsigned seed = (unsigned)(round * THREADS + t) * 2654435761u + 1;
                    for (int k = 0; k < ASKS; k++) {
                        seed = seed * 1103515245u + 12345u;
                        const int p = 1 + (int)((seed >> 8) % (unsigned)pages);
                        const int m = (int)((seed >> 20) % MODES);
                        if (t == 0 && k % 4 == 0) {
                            bad[t] += whole(d, m % 4) != want_all[m % 4];
                            bad[t] += hits(d, "line 3") != want_hits;
                        } else {
                            bad[t] += ask(d, p, m) != want[(size_t)((p - 1) * MODES + m)];
                            bad[t] += pdftext_doc_last_status(d, nullptr) != PDFTEXT_COMPLETE;
                        }
                    }
                });
            for (auto& th : ts) th.join();
            pdftext_close(d);
            for (int t = 0; t < THREADS; t++) EXPECT_EQ(bad[(size_t)t], 0) << path << " round " << round << " thread " << t;
        }
    }
}

// The calls over all pages give one thread's answer with any number of
// threads: when the work budget or the memory cap cuts the text too (the
// same pages cut, the same first page named), and when a search stops at
// its last hit.
TEST(Threads, AllPagesCallsAnswerAsOneThread) {
    testpdf::temp_file gen(shared_doc(30));
    struct {
        unsigned long long max_memory, max_work;
        const char* why;
    } caps[] = {
        {0, 0, "no cap"},
        {0, 300000, "the call's budget runs out at page 5 (clean text), pages after it read ahead by other threads"},
        {3000, 0, "the joined text reaches the memory cap"},
        {0, 1, "every page cut"},
    };
    pdftext_doc* d = pdftext_open(gen.c_str());
    ASSERT_NE(d, nullptr);
    for (const auto& c : caps) {
        pdftext_doc_set_limits(d, c.max_memory, c.max_work);
        pdftext_doc_set_threads(d, 1);
        std::string want[4];
        for (int m = 0; m < 4; m++) want[m] = whole(d, m);
        const std::string want_hits = hits(d, "left line 4");
        for (int threads : {2, 3, 8, 0}) {
            EXPECT_GE(pdftext_doc_set_threads(d, threads), 1);
            for (int m = 0; m < 4; m++) EXPECT_EQ(whole(d, m), want[m]) << c.why << ", mode " << m << ", " << threads;
            EXPECT_EQ(hits(d, "left line 4"), want_hits) << c.why << ", " << threads;
        }
    }
    EXPECT_EQ(pdftext_doc_set_threads(d, -1), 0);
    EXPECT_STREQ(pdftext_last_error(), "threads must be >= 0 (got -1)");
    EXPECT_EQ(pdftext_doc_set_threads(nullptr, 2), 0);
    pdftext_close(d);
}

// Pages handed one at a time, in order, on the calling thread, however
// many threads read them; a range, a stop, and ranges refused.
TEST(Threads, EachPageHandsPagesInOrder) {
    testpdf::temp_file gen(shared_doc(12));
    pdftext_doc* d = pdftext_open(gen.c_str());
    ASSERT_NE(d, nullptr);
    struct seen {
        std::thread::id caller = std::this_thread::get_id();
        std::string pages;
        int stop_at = 0;
        bool other_thread = false;
    };
    auto fn = [](void* ctx, int page, const char* text, size_t len) -> int {
        seen* s = (seen*)ctx;
        s->other_thread |= std::this_thread::get_id() != s->caller;
        s->pages += "[" + std::to_string(page) + "]" + std::string(text, len);
        return page == s->stop_at;
    };
    std::string want;
    for (int p = 3; p <= 7; p++) want += "[" + std::to_string(p) + "]" + ask(d, p, PDFTEXT_MODE_CLEAN);
    for (int threads : {1, 4}) {
        pdftext_doc_set_threads(d, threads);
        seen s;
        EXPECT_EQ(pdftext_doc_each_page(d, 3, 7, PDFTEXT_MODE_CLEAN, 0, fn, &s), 5) << threads;
        EXPECT_EQ(s.pages, want) << threads;
        EXPECT_FALSE(s.other_thread) << threads;
        seen stopped;
        stopped.stop_at = 5;
        EXPECT_EQ(pdftext_doc_each_page(d, 3, 0, PDFTEXT_MODE_CLEAN, 0, fn, &stopped), 3) << "stops after page 5";
        EXPECT_EQ(stopped.pages, want.substr(0, want.find("[6]")));
    }
    struct {
        int first, last;
        const char* error;
    } bad[] = {
        {0, 3, "page number must be >= 1 (got 0)"},
        {2, 13, "page 13 out of range (document has 12 pages)"},
        {5, 4, "last page 4 before first page 5"},
    };
    for (const auto& b : bad) {
        seen s;
        EXPECT_EQ(pdftext_doc_each_page(d, b.first, b.last, PDFTEXT_MODE_RAW, 0, fn, &s), -1);
        EXPECT_STREQ(pdftext_last_error(), b.error);
        EXPECT_EQ(s.pages, "");
    }
    pdftext_close(d);
}
