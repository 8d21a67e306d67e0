// Fuzz target: a whole file through every export that reads a document.
//
// The input is written to a temporary file (one per process) and handed to
// page count, extract-all, extract-page 1 and search.  Besides crashes the
// target checks what must hold for any input:
//  - a failed call leaves a message, a successful one returns text;
//  - page count, extract-all and extract-page 1 agree on whether the file
//    has pages;
//  - returned text is valid UTF-8 (the library writes nothing else), page
//    text holds no form feed, and the document text has fewer form feeds
//    than pages;
//  - the document text begins with the text of page 1;
//  - the search answer is the JSON of a hit list;
//  - an encrypted file, which the exports refuse, opens through a handle
//    or fails with a message, and gives UTF-8 text;
//  - a handle over the same bytes (pdftext_open_memory) gives the same page
//    count, document text and search result, and its last page read first
//    and page 1 read after it (through the handle's font cache) equal the
//    one-call texts of those pages.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "fuzz_utf8.h"
#include "pdftext.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_pdf: %s\n", what);
        abort();
    }
}


const std::string& temp_path() {
    static const std::string path = [] {
        const char* dir = getenv("TMPDIR");
        std::string p = dir && *dir ? dir : "/tmp";
        return p + "/fuzz_pdf-" + std::to_string((long)getpid()) + ".pdf";
    }();
    return path;
}

void remove_temp() { remove(temp_path().c_str()); }

// The handle API must answer as the one-call functions do; pages are read
// last first so that page 1 meets fonts the cache already holds.
// An encrypted file through a handle: it opens with the empty password or
// fails with a message; every page's text is UTF-8.
void check_encrypted(const uint8_t* data, size_t size) {
    pdftext_doc* doc = pdftext_open_memory(data, size);
    if (!doc) {
        check(*pdftext_last_error(), "an encrypted file failed to open without a message");
        return;
    }
    const int n = pdftext_doc_page_count(doc);
    for (int p = 1; p <= n && p <= 8; p++) {
        size_t len = 0;
        char* t = pdftext_doc_page_text_mode(doc, p, PDFTEXT_MODE_CLEAN, 0, &len);
        check(!t || valid_utf8((const unsigned char*)t, len), "decrypted page text is not UTF-8");
        pdftext_free(t);
    }
    pdftext_close(doc);
}

void check_handle(const uint8_t* data, size_t size, int pages, const std::string& all,
                  const std::string& first, const std::string& last, bool found) {
    pdftext_doc* doc = pdftext_open_memory(data, size);
    if (!doc) {
        check(pages == -1, "open_memory failed on a file with pages");
        return;
    }
    check(pdftext_doc_page_count(doc) == pages, "handle page count differs");
    if (pages >= 1) {
        size_t n = 0;
        if (pages > 1) {
            char* t = pdftext_doc_page_text(doc, pages, &n);
            check(t && std::string(t, n) == last, "handle text of the last page differs");
            pdftext_free(t);
        }
        char* t = pdftext_doc_page_text(doc, 1, &n);
        check(t && std::string(t, n) == first, "handle text of page 1 differs");
        pdftext_free(t);
        t = pdftext_doc_text(doc, &n);
        check(t && std::string(t, n) == all, "handle document text differs");
        pdftext_free(t);
        int* hits = nullptr;
        int count = pdftext_doc_search(doc, "the", &hits);
        check(count >= 0 && (count > 0) == found, "handle search differs");
        pdftext_free(hits);
    }
    pdftext_close(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = atexit(remove_temp) == 0;
    (void)registered;
    const char* path = temp_path().c_str();
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    size_t w = size ? fwrite(data, 1, size, f) : 0;
    if (fclose(f) != 0 || w != size) return 0;

    pdftext_init();
    int pages = pdftext_page_count(path);
    check(pages == -1 || pages >= 1, "page count below -1 or 0");
    check(pages != -1 || *pdftext_last_error(), "page count failed without a message");
    if (pages == -1 && !strncmp(pdftext_last_error(), "encrypted PDFs", 14)) {
        // The exports refuse encrypted files; a handle decrypts them.
        check_encrypted(data, size);
        pdftext_cleanup();
        return 0;
    }

    pdftext_init();
    std::string all;
    const char* t = pdftext_extract_all(path);
    const bool have_all = t != nullptr;
    if (t) {
        all = t;
        check(valid_utf8((const unsigned char*)t, all.size()), "document text is not UTF-8");
        size_t ff = 0;
        for (char c : all) ff += c == '\f';
        check(pages >= 1 && ff < (size_t)pages, "more form feeds than page breaks");
    } else {
        check(*pdftext_last_error(), "extract_all failed without a message");
        check(pages == -1, "extract_all failed on a file with pages");
    }

    pdftext_init();
    const char* p1 = pdftext_extract_page(path, 1);
    const std::string first = p1 ? p1 : "";
    if (p1) {
        size_t n = first.size();
        check(pages >= 1, "page 1 of a file without pages");
        check(valid_utf8((const unsigned char*)p1, n), "page text is not UTF-8");
        check(memchr(p1, '\f', n) == nullptr, "form feed inside page text");
        check(have_all && all.compare(0, n, p1) == 0, "document text does not begin with page 1");
    } else {
        check(*pdftext_last_error(), "extract_page failed without a message");
        check(pages == -1, "extract_page 1 failed on a file with pages");
    }

    const char* s = pdftext_search(path, "the");
    check(s != nullptr && strncmp(s, "{\"found\":", 9) == 0, "search answer is not JSON");
    bool found = strncmp(s, "{\"found\":true", 13) == 0;
    check(!found || pages >= 1, "search hits in a file without pages");

    std::string last;
    if (pages > 1) {
        pdftext_init();
        const char* pl = pdftext_extract_page(path, pages);
        check(pl != nullptr, "extract_page of the last page failed");
        last = pl;
    }
    check_handle(data, size, pages, all, first, last, found);

    pdftext_cleanup();
    return 0;
}
