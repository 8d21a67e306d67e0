// Library interface internals: the guard of the C boundary, the turning of
// outcomes into results and messages, and the work the two APIs share.
#pragma once

#include <cstddef>
#include <vector>

#include "base/base.h"
#include "text/text.h"

struct pdftext_doc;

namespace pdftext {

// Runs body and turns any escaping exception into the library's message
// and the failure value, so that nothing crosses the C boundary.  Inside
// the library nothing throws on purpose; this is the last line.
template <typename T, typename F>
T guarded(T fail, F body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        set_error("out of memory");
    } catch (...) {
        set_error("internal error");
    }
    return fail;
}

// True when s is ok or cut_short (an answer, if not all of it).
// Otherwise the export fails: a failed step wrote its own message; for
// no_memory the message is written here.
bool face_ok(status s);

// What a call that reads pages tells besides its answer: the first page
// (1-based) that a limit, the work budget or the caller's caps cut, 0 when
// none was.
struct call_report {
    int first_cut = 0;
    void cut(size_t index) {
        if (!first_cut) first_cut = (int)index + 1;
    }
};

// A loaded document and what page extraction keeps beside it: what a
// handle holds, and what a one-call export makes and drops.
struct loaded_doc {
    doc d;
    doc_context ctx{d};
};

// What a sink does after a page's text.
enum class step { go, stop, no_memory };

// Receives the pages of a call over many pages, in page order, on the
// calling thread.
struct page_sink {
    virtual ~page_sink() = default;
    // Whether page i (0-based) is wanted; false ends the call before it.
    virtual bool more(size_t) { return true; }
    // Page i's text, valid during the call.
    virtual step take(size_t i, const buf& text) = 0;
};

// Reads pages first..end-1 (0-based) of c's document in `mode` and hands
// them to `sink` in order, on the calling thread.  With c.threads above 1
// the pages are read on that many threads (this one and helpers of the
// call's own), at most PAGES_AHEAD each past the page whose turn it is; every page has
// the budget it would have had read after the one before (within the
// call's, work_budget::for_call of the pages asked for), so the pages
// and what is cut are those of one thread.  ok, or no_memory; pages cut
// go to `report`.
status each_page(doc_context& c, size_t first, size_t end, text_mode mode, call_report* report, page_sink& sink);

// Text of all pages of a loaded document joined by form feeds, as a
// malloc'ed NUL-terminated block in *text (the caller frees it), its
// length in *len.  Pages past `limit` (DOC_TEXT_LIMIT, or the context's
// max_memory; lower in tests) count as empty.  Each page has a budget of
// its own within the call's (work_budget::for_call).  ok, or no_memory;
// pages cut go to `report`.
status join_pages(doc_context& c, c_ptr<char>* text, size_t* len, size_t limit = DOC_TEXT_LIMIT,
                  text_mode mode = text_mode::raw, call_report* report = nullptr);

// 1-based numbers of the pages whose normalised text holds the normalised
// query (white space, form feeds and no-break spaces removed, ASCII letters
// lower-cased; the query cut to SEARCH_PHRASE_LIMIT bytes), at most
// max_hits of them, into *hits.  A query that normalises to nothing
// matches no page.  Budgets as for join_pages; ok or no_memory, pages
// cut go to `report`.
status search_pages(doc_context& c, const char* query, size_t max_hits, std::vector<int>* hits,
                    text_mode mode = text_mode::raw, call_report* report = nullptr);

// The document a handle holds (face/handle.cpp), for the exports of the
// face's other files; it stays loaded until pdftext_close.
const doc* handle_doc(const pdftext_doc* h);

}  // namespace pdftext
