// The library's one-call C interface: the eight exports, the last error
// message and the ownership of returned text.  No C++ exception leaves an
// exported function; every failure becomes the library's message.
//
// The three globals are per thread, so threads working on their own files
// never see each other's results or messages; a single-threaded caller
// sees what it always did.
#include "pdftext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "face/api.h"

using pdftext::c_ptr;
using pdftext::face_ok;
using pdftext::guarded;
using pdftext::loaded_doc;
using pdftext::set_error;

namespace {

// The search answer: room for the complete JSON of the most hits a search
// collects (SEARCH_HITS_LIMIT numbers of up to 10 digits and their
// commas).  Taken on the thread's first search, freed when the thread ends.
const size_t SEARCH_CAP = 64 + pdftext::SEARCH_HITS_LIMIT * 11;
struct search_slot {
    c_ptr<char> text;
    char* get() {
        if (!text) text.reset((char*)calloc(SEARCH_CAP, 1));
        return text.get();
    }
};

// The last returned text, owned by the library and freed when the next one
// replaces it, at pdftext_cleanup, or when its thread ends.
thread_local c_ptr<char> g_result;
thread_local search_slot g_search;

const char EMPTY_ANSWER[] = "{\"found\":false,\"pages\":[],\"count\":0}";

const char* store_result(c_ptr<char> text) {
    g_result = std::move(text);
    return g_result.get();
}

// Text of all pages, joined by form feeds, into *text.  False on failure
// with the message written.
bool extract_pages_range(const char* path, c_ptr<char>* text) {
    loaded_doc l;
    if (!face_ok(pdftext::doc_load(path, &l.d))) return false;
    if (!l.d.has_pages) {
        set_error("document has no page tree / pages: %s", path);
        return false;
    }
    size_t len = 0;
    return face_ok(pdftext::join_pages(l.ctx, text, &len));
}

void write_answer(char* out, const std::vector<int>& hits) {
    size_t cap = SEARCH_CAP, len = 0;
    int count = (int)hits.size();
    len += (size_t)snprintf(out, cap, "{\"found\":%s,\"pages\":[", count ? "true" : "false");
    for (int i = 0; i < count && len < cap; i++)
        len += (size_t)snprintf(out + len, cap - len, "%s%d", i ? "," : "", hits[(size_t)i]);
    if (len < cap) snprintf(out + len, cap - len, "],\"count\":%d}", count);
}

}  // namespace

extern "C" {

PDFTEXT_API int pdftext_init(void) {
    pdftext::clear_error();
    return 1;
}

PDFTEXT_API void pdftext_cleanup(void) {
    pdftext::clear_error();
    g_result.reset();
}

PDFTEXT_API const char* pdftext_last_error(void) { return pdftext::last_error(); }

PDFTEXT_API int pdftext_page_count(const char* path) {
    return guarded(-1, [&]() -> int {
        pdftext::doc d;
        if (!face_ok(pdftext::doc_load(path, &d))) return -1;
        if (!d.has_pages) {
            set_error("no pages found in %s", path);
            return -1;
        }
        return (int)d.pages.size();
    });
}

PDFTEXT_API const char* pdftext_extract_page(const char* path, int page) {
    return guarded<const char*>(nullptr, [&]() -> const char* {
        if (!path) {
            set_error("NULL path argument");
            return nullptr;
        }
        if (page < 1) {
            set_error("page number must be >= 1 (got %d)", page);
            return nullptr;
        }
        loaded_doc l;
        if (!face_ok(pdftext::doc_load(path, &l.d))) return nullptr;
        int n = l.d.has_pages ? (int)l.d.pages.size() : 0;
        if (page > n) {
            set_error("page %d out of range (document has %d pages)", page, n);
            return nullptr;
        }
        pdftext::buf t;
        if (!face_ok(pdftext::extract_page(l.ctx, page - 1, &t))) return nullptr;
        return store_result(c_ptr<char>((char*)t.release()));
    });
}

PDFTEXT_API const char* pdftext_extract_all(const char* path) {
    return guarded<const char*>(nullptr, [&]() -> const char* {
        if (!path) {
            set_error("NULL path argument");
            return nullptr;
        }
        c_ptr<char> t;
        return extract_pages_range(path, &t) ? store_result(std::move(t)) : nullptr;
    });
}

PDFTEXT_API int pdftext_to_file(const char* path, const char* out_path) {
    return guarded(0, [&]() -> int {
        if (!path || !out_path) {
            set_error("NULL path argument");
            return 0;
        }
        c_ptr<char> t;
        if (!extract_pages_range(path, &t)) return 0;
        FILE* f = pdftext::file_open(out_path, "wb");
        if (!f) {
            set_error("cannot write %s", out_path);
            return 0;
        }
        size_t len = strlen(t.get());
        size_t w = fwrite(t.get(), 1, len, f);
        t.reset();
        // A write that fails only when the data is flushed shows at close.
        int closed = fclose(f);
        if (w != len || closed != 0) {
            set_error("write error on %s", out_path);
            return 0;
        }
        pdftext::clear_error();
        return 1;
    });
}

PDFTEXT_API const char* pdftext_search(const char* path, const char* query) {
    // A message after the call means this call failed.
    pdftext::clear_error();
    char* answer = g_search.get();
    static const char* const empty_static = EMPTY_ANSWER;
    if (!answer) {
        // Without room for the answer buffer the constant answer serves.
        set_error("out of memory");
        return empty_static;
    }
    auto empty = [answer]() -> const char* {
        memcpy(answer, EMPTY_ANSWER, sizeof EMPTY_ANSWER);
        return answer;
    };
    if (!path || !query) {
        set_error("NULL argument");
        return empty();
    }
    if (!*query) return empty();
    const char* r = guarded<const char*>(nullptr, [&]() -> const char* {
        loaded_doc l;
        if (!face_ok(pdftext::doc_load(path, &l.d)) || !l.d.has_pages) return empty();
        std::vector<int> hits;
        if (!face_ok(pdftext::search_pages(l.ctx, query, pdftext::SEARCH_HITS_LIMIT, &hits))) return empty();
        write_answer(answer, hits);
        return answer;
    });
    return r ? r : empty();
}

}  // extern "C"
