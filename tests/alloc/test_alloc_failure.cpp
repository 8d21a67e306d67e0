// Allocation failures along real extractions: the library's objects are
// linked with every allocation function wrapped (-Wl,--wrap, see
// tests/CMakeLists.txt), so that the Nth allocation the library makes can
// be made to fail.  At every N an export gives either the whole answer or
// its failure value with "out of memory", never a partial text as
// success; the sanitizer build checks that nothing leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "pdftext.h"

namespace {

// 0: no failure armed; else the allocation that fails, counted down.
long g_countdown = 0;
// Allocations seen while armed.
long g_seen = 0;

// Where an injected failure happens (a place for a debugger's breakpoint).
__attribute__((noinline)) bool injected() {
    asm volatile("");
    return true;
}

bool fail_now() {
    if (g_countdown <= 0) return false;
    g_seen++;
    return --g_countdown == 0 && injected();
}

}  // namespace

extern "C" {
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __real__Znwm(size_t);
void* __real__Znam(size_t);

void* __wrap_malloc(size_t n) { return fail_now() ? nullptr : __real_malloc(n); }
void* __wrap_calloc(size_t n, size_t k) { return fail_now() ? nullptr : __real_calloc(n, k); }
void* __wrap_realloc(void* p, size_t n) { return fail_now() ? nullptr : __real_realloc(p, n); }
void* __wrap__Znwm(size_t n) {
    if (fail_now()) throw std::bad_alloc();
    return __real__Znwm(n);
}
void* __wrap__Znam(size_t n) {
    if (fail_now()) throw std::bad_alloc();
    return __real__Znam(n);
}
void* __wrap__ZnwmRKSt9nothrow_t(size_t n, const std::nothrow_t&) {
    return fail_now() ? nullptr : __real__Znwm(n);
}
void* __wrap__ZnamRKSt9nothrow_t(size_t n, const std::nothrow_t&) {
    return fail_now() ? nullptr : __real__Znam(n);
}
}

namespace {

std::string data(const char* name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// One export over one file: the text it gives, or null with the message.
struct call {
    const char* what;
    std::string (*run)(const std::string& path, bool* ok);
};

std::string take(char* p, size_t len, bool* ok) {
    *ok = p != nullptr;
    std::string s = p ? std::string(p, len) : std::string(pdftext_last_error());
    pdftext_free(p);
    return s;
}

const call calls[] = {
    {"pdftext_extract_all",
     [](const std::string& path, bool* ok) {
         const char* t = pdftext_extract_all(path.c_str());
         *ok = t != nullptr;
         return std::string(t ? t : pdftext_last_error());
     }},
    {"pdftext_extract_page 1",
     [](const std::string& path, bool* ok) {
         const char* t = pdftext_extract_page(path.c_str(), 1);
         *ok = t != nullptr;
         return std::string(t ? t : pdftext_last_error());
     }},
    {"pdftext_page_count",
     [](const std::string& path, bool* ok) {
         int n = pdftext_page_count(path.c_str());
         *ok = n >= 0;
         return n >= 0 ? std::to_string(n) : std::string(pdftext_last_error());
     }},
    {"pdftext_search",
     [](const std::string& path, bool* ok) {
         const char* t = pdftext_search(path.c_str(), "the");
         *ok = pdftext_last_error()[0] == 0;
         return std::string(*ok ? t : pdftext_last_error());
     }},
    {"pdftext_doc_text clean",
     [](const std::string& path, bool* ok) {
         pdftext_doc* d = pdftext_open(path.c_str());
         if (!d) {
             *ok = false;
             return std::string(pdftext_last_error());
         }
         size_t len = 0;
         std::string s = take(pdftext_doc_text_mode(d, PDFTEXT_MODE_CLEAN, 0, &len), len, ok);
         pdftext_close(d);
         return s;
     }},
};

}  // namespace

TEST(AllocationFailure, EveryAllocationAlongAnExtraction) {
    // Small real files: a word processor's page, a file of object streams,
    // a CJK file whose fonts are not embedded.
    const char* files[] = {"word_like_winansi.pdf", "latex_objstm.pdf", "mutool_cjk_noembed.pdf"};
    for (const char* file : files) {
        const std::string path = data(file);
        for (const call& c : calls) {
            // ALLOC_FAIL_CASE=TEXT keeps the cases whose "file, call" holds TEXT.
            const char* only_case = getenv("ALLOC_FAIL_CASE");
            if (only_case && (std::string(file) + ", " + c.what).find(only_case) == std::string::npos) continue;
            bool ok = false;
            pdftext_init();
            const std::string whole = c.run(path, &ok);
            ASSERT_TRUE(ok) << file << ", " << c.what << ": " << whole;
            long failures = 0;
            // ALLOC_FAIL_AT=N tries allocation N alone (for a debugger).
            const long only = getenv("ALLOC_FAIL_AT") ? atol(getenv("ALLOC_FAIL_AT")) : 0;
            for (long n = only > 0 ? only : 1; !only || n == only; n++) {
                pdftext_init();
                g_seen = 0;
                g_countdown = n;
                const std::string got = c.run(path, &ok);
                const bool injected = g_countdown == 0;
                g_countdown = 0;
                if (!injected) break;  // the call made fewer than n allocations
                failures++;
                if (ok) {
                    EXPECT_EQ(got, whole) << file << ", " << c.what << ", allocation " << n << " failed";
                } else {
                    EXPECT_EQ(got, "out of memory") << file << ", " << c.what << ", allocation " << n << " failed";
                }
                if (::testing::Test::HasFailure()) return;  // the first is enough to go on
            }
            EXPECT_GT(failures, 0) << file << ", " << c.what << ": no allocation was seen";
            pdftext_cleanup();
        }
    }
}
