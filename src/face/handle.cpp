// Document handles: a document loaded once and asked for many pages.  The
// answers are those of the one-call exports, byte for byte, with the same
// messages; the fonts parsed for one page serve every later page.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "data/tables.h"
#include "decode/crypto_tab.h"
#include "face/api.h"
#include "text/words.h"
#include "pdftext.h"

// The name quoted in the messages about a document opened from memory.
static const char MEMORY_NAME[] = "<memory>";

// The handle behind the C API. It holds the loaded document with its extraction context and, per
// calling thread, how that thread's last page-reading call ended, so pdftext_doc_last_status
// answers each thread about its own call. Several threads may share one handle only as far as
// last_lock covers: record and recorded take it, while the other members are read or set without
// it.
struct pdftext_doc {
    pdftext::loaded_doc l;
    std::string name;  // the path, or MEMORY_NAME
    // How the last call that reads pages ended, and the first page it cut,
    // for each of the last LAST_THREADS threads that made one; the entry
    // used longest ago gives way to a new thread.
    enum { LAST_THREADS = 64 };
    // One thread's entry. who is compared only while when is nonzero, so a zeroed entry never
    // matches any thread.
    struct last_call {
        std::thread::id who;
        uint64_t when = 0;  // 0: unused
        int status = PDFTEXT_COMPLETE;
        int cut_page = 0;
    };
    std::mutex last_lock;
    last_call last[LAST_THREADS];
    // Stamp counter for record. Each call stores ++calls, so a used entry's when is never 0 and a
    // larger when means a more recent call.
    uint64_t calls = 0;

    // Picks this thread's entry if it has one, or else the entry with the smallest stamp. Unused
    // entries have stamp 0, so they are taken before any used one. For example, with stamps 5, 0
    // and 3 and no match, the entry with stamp 0 is overwritten. A match ends the scan at once,
    // even if an older entry was seen before it.
    void record(int status, int page) {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard<std::mutex> g(last_lock);
        last_call* slot = &last[0];
        for (last_call& e : last) {
            if (e.when && e.who == me) {
                slot = &e;
                break;
            }
            if (e.when < slot->when) slot = &e;
        }
        *slot = {me, ++calls, status, page};
    }
    // Looks up only this thread's entry. A thread that never made a call, or whose entry was given
    // to a newer thread after LAST_THREADS others made calls, reads PDFTEXT_COMPLETE with page 0.
    int recorded(int* page) {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard<std::mutex> g(last_lock);
        for (const last_call& e : last)
            if (e.when && e.who == me) {
                if (page) *page = e.cut_page;
                return e.status;
            }
        if (page) *page = 0;
        return PDFTEXT_COMPLETE;
    }
};

using pdftext::face_ok;
using pdftext::guarded;
using pdftext::set_error;

namespace {

// A new handle named `name`, or null with the message written.
pdftext_doc* new_handle(const char* name) {
    // The nothrow new fails only by returning null. The name copy can still throw, so no_throw
    // takes it. face_ok then writes "out of memory" for either failure, and the unique_ptr frees a
    // half-made handle.
    std::unique_ptr<pdftext_doc> h(new (std::nothrow) pdftext_doc());
    pdftext::status s = pdftext::status::no_memory;
    if (h) s = pdftext::no_throw([&] {
            h->name = name;
            return pdftext::status::ok;
        });
    return face_ok(s) ? h.release() : nullptr;
}

bool check(const pdftext_doc* h) {
    if (h) return true;
    set_error("NULL document handle");
    return false;
}

// The page number checked against the handle's document; false with the
// message written.
bool check_page(pdftext_doc* doc, int page) {
    if (page < 1) {
        set_error("page number must be >= 1 (got %d)", page);
        return false;
    }
    // A document without a page tree counts as having 0 pages, so every page number is out of
    // range and the message reports 0 pages.
    int n = doc->l.d.has_pages ? (int)doc->l.d.pages.size() : 0;
    if (page > n) {
        set_error("page %d out of range (document has %d pages)", page, n);
        return false;
    }
    return true;
}

// The text mode a caller asked for, or false with the message written.
bool check_mode(int mode, unsigned flags, pdftext::text_mode* m) {
    // Modes are accepted only within the contiguous range from PDFTEXT_MODE_RAW to
    // PDFTEXT_MODE_READING.
    if (mode < PDFTEXT_MODE_RAW || mode > PDFTEXT_MODE_READING) {
        set_error("unknown text mode %d", mode);
        return false;
    }
    // No flags are defined yet, so any nonzero value is refused.
    if (flags) {
        set_error("unknown flags %#x", flags);
        return false;
    }
    *m = (pdftext::text_mode)mode;
    return true;
}

// Runs a call that reads pages and records how it ended: its result, or
// `fail` after a failure; `report` is filled by the call.
template <typename T, typename F>
T recorded(pdftext_doc* doc, T fail, F body) {
    // Wraps body so the call's outcome is stored on the handle. failed starts true and is cleared
    // only when body returns a value other than fail, so an exception caught by guarded counts as
    // a failure. A memory failure is told apart from other failures by the message text: face_ok,
    // guarded and the explicit malloc checks all write exactly "out of memory". With a null doc
    // nothing is recorded.
    pdftext::call_report report;
    bool failed = true;
    T r = guarded<T>(fail, [&]() -> T {
        T v = body(&report);
        failed = v == fail;
        return v;
    });
    if (doc)
        doc->record(!failed ? (report.first_cut ? PDFTEXT_CUT : PDFTEXT_COMPLETE)
                    : !strcmp(pdftext::last_error(), "out of memory") ? PDFTEXT_NO_MEMORY
                                                                    : PDFTEXT_FAILED,
                    failed ? 0 : report.first_cut);
    return r;
}

// *len is zeroed before anything else, so every failure path leaves 0 there. A page cut short
// still returns its partial text, and the page is recorded as the cut one.
char* page_text(pdftext_doc* doc, int page, int mode, unsigned flags, size_t* len) {
    if (len) *len = 0;
    return recorded<char*>(doc, nullptr, [&](pdftext::call_report* report) -> char* {
        pdftext::text_mode m;
        if (!check(doc) || !check_mode(mode, flags, &m)) return nullptr;
        if (!check_page(doc, page)) return nullptr;
        pdftext::buf t;
        pdftext::status s = pdftext::extract_page(doc->l.ctx, page - 1, &t, nullptr, m);
        if (!face_ok(s)) return nullptr;
        if (s == pdftext::status::cut_short) report->cut((size_t)(page - 1));
        if (len) *len = (size_t)t.len;
        return (char*)t.release();
    });
}

// A document without pages is an error here, while doc_search answers 0 hits for it. The text is
// the form-feed join of join_pages, capped at DOC_TEXT_LIMIT or the handle's max_memory.
char* doc_text(pdftext_doc* doc, int mode, unsigned flags, size_t* len) {
    if (len) *len = 0;
    return recorded<char*>(doc, nullptr, [&](pdftext::call_report* report) -> char* {
        pdftext::text_mode m;
        if (!check(doc) || !check_mode(mode, flags, &m)) return nullptr;
        if (!doc->l.d.has_pages) {
            set_error("document has no page tree / pages: %s", doc->name.c_str());
            return nullptr;
        }
        pdftext::c_ptr<char> t;
        size_t n = 0;
        if (!face_ok(pdftext::join_pages(doc->l.ctx, &t, &n, pdftext::DOC_TEXT_LIMIT, m, report))) return nullptr;
        if (len) *len = n;
        return t.release();
    });
}

// (size_t)-1 as max_hits leaves the hits unbounded in practice. With no hits the result is 0 and
// *pages stays null. Otherwise *pages is a malloc'ed array of 1-based page numbers that the caller
// releases with pdftext_free.
int doc_search(pdftext_doc* doc, const char* phrase, int mode, unsigned flags, int** pages) {
    if (pages) *pages = nullptr;
    return recorded(doc, -1, [&](pdftext::call_report* report) -> int {
        pdftext::text_mode m;
        if (!check(doc) || !check_mode(mode, flags, &m)) return -1;
        if (!phrase || !pages) {
            set_error("NULL argument");
            return -1;
        }
        if (!doc->l.d.has_pages) return 0;
        std::vector<int> hits;
        if (!face_ok(pdftext::search_pages(doc->l.ctx, phrase, (size_t)-1, &hits, m, report))) return -1;
        if (hits.empty()) return 0;
        int* out = (int*)malloc(hits.size() * sizeof(int));
        if (!out) {
            set_error("out of memory");
            return -1;
        }
        memcpy(out, hits.data(), hits.size() * sizeof(int));
        *pages = out;
        return (int)hits.size();
    });
}

// last == 0 means through the last page. Both ends go through check_page, and last must not come
// before first. The count includes the page on which fn asked to stop: for pages 2 to 5 with fn
// returning nonzero on page 3, the result is 2.
int each_page(pdftext_doc* doc, int first, int last, int mode, unsigned flags, pdftext_page_fn fn, void* ctx) {
    return recorded(doc, -1, [&](pdftext::call_report* report) -> int {
        pdftext::text_mode m;
        if (!check(doc) || !check_mode(mode, flags, &m)) return -1;
        if (!fn) {
            set_error("NULL argument");
            return -1;
        }
        if (!doc->l.d.has_pages) {
            set_error("document has no page tree / pages: %s", doc->name.c_str());
            return -1;
        }
        const int n = (int)doc->l.d.pages.size();
        if (last == 0) last = n;
        if (!check_page(doc, first) || !check_page(doc, last)) return -1;
        if (last < first) {
            set_error("last page %d before first page %d", last, first);
            return -1;
        }
        struct handed : pdftext::page_sink {
            pdftext_page_fn fn;
            void* ctx;
            int count = 0;
            pdftext::step take(size_t i, const pdftext::buf& t) override {
                count++;
                // A page with no text may have no data block, so fn always receives a valid
                // string, "" in that case.
                const char* text = t.data ? (const char*)t.data : "";
                return fn(ctx, (int)i + 1, text, (size_t)t.len) ? pdftext::step::stop : pdftext::step::go;
            }
        } h;
        h.fn = fn;
        h.ctx = ctx;
        if (!face_ok(pdftext::each_page(doc->l.ctx, (size_t)first - 1, (size_t)last, m, report, h))) return -1;
        return h.count;
    });
}

// The result is one malloc'ed block: n records, then a copy of the word text pool with a NUL
// added. Each record's text points into the same block, so a single pdftext_free releases all of
// it. With no words there is still room for one record, so the pointer is non-null and differs
// from the failure value. For example, 3 words with a 20-byte pool take 3*sizeof(pdftext_word)+21
// bytes.
pdftext_word* page_words(pdftext_doc* doc, int page, unsigned flags, size_t* count) {
    if (count) *count = 0;
    return recorded<pdftext_word*>(doc, nullptr, [&](pdftext::call_report* report) -> pdftext_word* {
        if (!check(doc)) return nullptr;
        if (flags) {
            set_error("unknown flags %#x", flags);
            return nullptr;
        }
        if (!count) {
            set_error("NULL argument");
            return nullptr;
        }
        if (!check_page(doc, page)) return nullptr;
        pdftext::model_lease lease;
        const pdftext::status s = pdftext::extract_words(doc->l.ctx, page - 1, &lease);
        if (!face_ok(s)) return nullptr;
        if (s == pdftext::status::cut_short) report->cut((size_t)(page - 1));
        const pdftext::page_builder* pb = lease.model.get();
        // One block: the records, then the texts they point at.
        const std::vector<pdftext::page_word>& w = pb->words();
        const std::string& pool = pb->pool();
        const size_t n = w.size();
        const size_t head = (n ? n : 1) * sizeof(pdftext_word);
        char* block = (char*)malloc(head + pool.size() + 1);
        if (!block) {
            set_error("out of memory");
            return nullptr;
        }
        pdftext_word* r = (pdftext_word*)block;
        char* texts = block + head;
        memcpy(texts, pool.data(), pool.size());
        texts[pool.size()] = 0;
        for (size_t i = 0; i < n; i++) {
            r[i].x0 = w[i].x0;
            r[i].y0 = w[i].y0;
            r[i].x1 = w[i].x1;
            r[i].y1 = w[i].y1;
            r[i].font_size = w[i].size;
            r[i].block = w[i].block;
            r[i].line = w[i].line;
            r[i].word = w[i].word;
            // text_at is the word's offset within the pool, so the pointer lands inside the copied
            // texts.
            r[i].text = texts + w[i].text_at;
        }
        *count = n;
        return r;
    });
}

// Not wrapped by recorded: asking a page's size leaves the thread's last status as it was.
int page_size(pdftext_doc* doc, int page, double* width, double* height) {
    return guarded(0, [&]() -> int {
        if (!check(doc)) return 0;
        if (!width || !height) {
            set_error("NULL argument");
            return 0;
        }
        if (!check_page(doc, page)) return 0;
        pdftext::page_frame f;
        if (!face_ok(pdftext::page_frame_of(doc->l.ctx, page - 1, &f))) return 0;
        *width = f.width;
        *height = f.height;
        return 1;
    });
}

// A password as SASLprep (RFC 4013) prepares it for revisions 5 and 6:
// characters mapped to nothing dropped, non-ASCII spaces made spaces, then
// NFKC; prohibited characters are kept (a reader opens what it can).  A
// password that is not UTF-8 is left as it is.
std::string sasl_prepare(const char* pw) {
    // Decodes UTF-8 to code points, drops or maps them through the SASLprep tables, runs NFKC,
    // then encodes back to UTF-8. Any malformed byte sequence makes the function return the
    // password unchanged.
    std::vector<uint32_t> cps, norm;
    const uint8_t* p = (const uint8_t*)pw;
    const size_t n = strlen(pw);
    for (size_t i = 0; i < n;) {
        uint32_t c = p[i];
        // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3, 11110xxx gives 4. A continuation byte or a byte from F8 up gives 0 and
        // is refused.
        size_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (k == 0 || i + k > n) return pw;
        // 0x7F>>k keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
        // For example, C3 A9 gives 0x03, then (0x03<<6)|0x29 = 0xE9.
        if (k > 1) c &= 0x7Fu >> k;
        for (size_t j = 1; j < k; j++) {
            if ((p[i + j] & 0xC0) != 0x80) return pw;
            c = c << 6 | (p[i + j] & 0x3F);
        }
        i += k;
        bool drop = false, space = false;
        // Linear scans of the two tables. A code point in both is dropped, since drop is checked
        // first.
        for (uint32_t x : pdftext::saslprep_nothing) drop |= x == c;
        for (uint32_t x : pdftext::saslprep_space) space |= x == c;
        if (!drop) cps.push_back(space ? 0x20 : c);
    }
    pdftext::nfkc(cps.data(), cps.size(), &norm);
    std::string out;
    // Re-encodes by size class, the reverse of the decoding above. For example, 0xE9 is below
    // 0x800, so it gives 0xC0|0x03 = C3 and then 0x80|0x29 = A9.
    for (uint32_t c : norm) {
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6), out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | c >> 12), out += (char)(0x80 | (c >> 6 & 0x3F)), out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | c >> 18), out += (char)(0x80 | (c >> 12 & 0x3F));
            out += (char)(0x80 | (c >> 6 & 0x3F)), out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

extern "C" {

PDFTEXT_API pdftext_word* pdftext_doc_page_words(pdftext_doc* doc, int page, unsigned flags, size_t* count) {
    return page_words(doc, page, flags, count);
}

PDFTEXT_API int pdftext_doc_page_size(pdftext_doc* doc, int page, double* width, double* height) {
    return page_size(doc, page, width, height);
}


PDFTEXT_API const char* pdftext_version(void) { return PDFTEXT_VERSION_TEXT; }

// Results of this API are malloc'ed, so they are released here with free.
PDFTEXT_API void pdftext_free(void* p) { free(p); }

PDFTEXT_API pdftext_doc* pdftext_open(const char* path) { return pdftext_open_password(path, nullptr); }

PDFTEXT_API pdftext_doc* pdftext_open_memory(const void* data, size_t len) {
    return pdftext_open_memory_password(data, len, nullptr);
}

// A null password is prepared as an empty string. o.prepared points into the local prepared
// string, which lives until doc_load returns. The handle is deleted if loading fails.
PDFTEXT_API pdftext_doc* pdftext_open_password(const char* path, const char* password) {
    return guarded<pdftext_doc*>(nullptr, [&]() -> pdftext_doc* {
        if (!path) {
            set_error("NULL path argument");
            return nullptr;
        }
        pdftext_doc* h = new_handle(path);
        if (!h) return nullptr;
        pdftext::load_options o;
        o.encrypted = true;
        o.password = password;
        const std::string prepared = sasl_prepare(password ? password : "");
        o.prepared = prepared.c_str();
        if (!face_ok(pdftext::doc_load(path, &h->l.d, o))) {
            delete h;
            return nullptr;
        }
        return h;
    });
}

PDFTEXT_API pdftext_doc* pdftext_open_memory_password(const void* data, size_t len, const char* password) {
    return guarded<pdftext_doc*>(nullptr, [&]() -> pdftext_doc* {
        // Null data with len 0 falls through to the empty-input message below.
        if (!data && len) {
            set_error("NULL data argument");
            return nullptr;
        }
        if (len == 0) {
            set_error("empty input file: %s", MEMORY_NAME);
            return nullptr;
        }
        // Offsets are 32-bit, as for files.
        if (len > (size_t)pdftext::FILE_LIMIT) {
            set_error("read error on %s", MEMORY_NAME);
            return nullptr;
        }
        // The bytes are copied, so the caller's buffer need not outlive the handle. If new_handle
        // then fails, c_ptr still frees the copy.
        pdftext::c_ptr<uint8_t> copy((uint8_t*)malloc(len));
        if (!copy) {
            set_error("out of memory");
            return nullptr;
        }
        memcpy(copy.get(), data, len);
        pdftext_doc* h = new_handle(MEMORY_NAME);
        if (!h) return nullptr;
        pdftext::load_options o;
        o.encrypted = true;
        o.password = password;
        const std::string prepared = sasl_prepare(password ? password : "");
        o.prepared = prepared.c_str();
        // The document owns the copy from here, on failure too.
        if (!face_ok(pdftext::doc_load_bytes(copy.release(), (int32_t)len, MEMORY_NAME, &h->l.d, o))) {
            delete h;
            return nullptr;
        }
        return h;
    });
}

// Returns the revision (0 when not encrypted) and reports every permission bit set for a document
// that is not encrypted.
PDFTEXT_API int pdftext_doc_encryption(pdftext_doc* doc, unsigned* permissions) {
    return guarded(-1, [&]() -> int {
        if (!check(doc)) return -1;
        const pdftext::doc_crypt& c = doc->l.d.crypt;
        if (permissions) *permissions = c.on ? c.permissions : 0xFFFFFFFFu;
        return c.on ? c.revision : 0;
    });
}

// Deleting null does nothing, so closing a null handle is harmless.
PDFTEXT_API void pdftext_close(pdftext_doc* doc) { delete doc; }

PDFTEXT_API int pdftext_doc_page_count(pdftext_doc* doc) {
    return guarded(-1, [&]() -> int {
        if (!check(doc)) return -1;
        if (!doc->l.d.has_pages) {
            set_error("no pages found in %s", doc->name.c_str());
            return -1;
        }
        return (int)doc->l.d.pages.size();
    });
}

PDFTEXT_API char* pdftext_doc_page_text(pdftext_doc* doc, int page, size_t* len) {
    return page_text(doc, page, PDFTEXT_MODE_RAW, 0, len);
}

PDFTEXT_API char* pdftext_doc_text(pdftext_doc* doc, size_t* len) {
    return doc_text(doc, PDFTEXT_MODE_RAW, 0, len);
}

PDFTEXT_API int pdftext_doc_search(pdftext_doc* doc, const char* phrase, int** pages) {
    return doc_search(doc, phrase, PDFTEXT_MODE_RAW, 0, pages);
}

PDFTEXT_API char* pdftext_doc_page_text_mode(pdftext_doc* doc, int page, int mode, unsigned flags, size_t* len) {
    return page_text(doc, page, mode, flags, len);
}

PDFTEXT_API char* pdftext_doc_text_mode(pdftext_doc* doc, int mode, unsigned flags, size_t* len) {
    return doc_text(doc, mode, flags, len);
}

PDFTEXT_API int pdftext_doc_search_mode(pdftext_doc* doc, const char* phrase, int mode, unsigned flags,
                                        int** pages) {
    return doc_search(doc, phrase, mode, flags, pages);
}

// A null handle reads as PDFTEXT_FAILED with page 0, and no message is written.
PDFTEXT_API int pdftext_doc_last_status(pdftext_doc* doc, int* page) {
    if (!doc) {
        if (page) *page = 0;
        return PDFTEXT_FAILED;
    }
    return guarded(PDFTEXT_FAILED, [&] { return doc->recorded(page); });
}

// The new values apply to calls made afterwards. A max_memory of 0 sets no cap on the joined text,
// since join_pages lowers its limit only for a nonzero value.
PDFTEXT_API int pdftext_doc_set_limits(pdftext_doc* doc, unsigned long long max_memory,
                                       unsigned long long max_work) {
    if (!check(doc)) return 0;
    doc->l.ctx.max_memory = max_memory;
    doc->l.ctx.max_work = max_work;
    return 1;
}

PDFTEXT_API int pdftext_doc_each_page(pdftext_doc* doc, int first, int last, int mode, unsigned flags,
                                      pdftext_page_fn fn, void* ctx) {
    return each_page(doc, first, last, mode, flags, fn, ctx);
}

// 0 asks for the hardware thread count. That count may itself be 0, which then becomes 1. The
// result is capped at MAX_CALL_THREADS, and the value actually stored is returned.
PDFTEXT_API int pdftext_doc_set_threads(pdftext_doc* doc, int threads) {
    return guarded(0, [&]() -> int {
        if (!check(doc)) return 0;
        if (threads < 0) {
            set_error("threads must be >= 0 (got %d)", threads);
            return 0;
        }
        if (threads == 0) threads = (int)std::thread::hardware_concurrency();
        if (threads < 1) threads = 1;
        if (threads > pdftext::MAX_CALL_THREADS) threads = pdftext::MAX_CALL_THREADS;
        doc->l.ctx.threads = threads;
        return threads;
    });
}

}  // extern "C"

// The pointer points into the handle and stays valid until pdftext_close deletes the handle.
const pdftext::doc* pdftext::handle_doc(const pdftext_doc* h) { return &h->l.d; }
