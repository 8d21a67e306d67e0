// Library interface internals: the guard of the C boundary, the turning of
// outcomes into results and messages, and the work the two APIs share.
#pragma once

#include <cstddef>
#include <vector>

#include "base/base.h"
#include "text/text.h"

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

// True when s is ok.  Otherwise the export fails: a failed step wrote its
// own message; for no_memory the message is written here.
bool face_ok(status s);

// A loaded document and what page extraction keeps beside it: what a
// handle holds, and what a one-call export makes and drops.
struct loaded_doc {
    doc d;
    doc_context ctx{d};
};

// Text of all pages of a loaded document joined by form feeds, as a
// malloc'ed NUL-terminated block in *text (the caller frees it), its
// length in *len.  Pages past `limit` (DOC_TEXT_LIMIT; lower in tests)
// count as empty.  ok, or no_memory.
status join_pages(doc_context& c, c_ptr<char>* text, size_t* len, size_t limit = DOC_TEXT_LIMIT,
                  text_mode mode = text_mode::raw);

// 1-based numbers of the pages whose normalised text holds the normalised
// query (white space, form feeds and no-break spaces removed, ASCII letters
// lower-cased; the query cut to SEARCH_PHRASE_LIMIT bytes), at most
// max_hits of them, into *hits.  A query that normalises to nothing
// matches no page; a page whose text cannot be made does not match.
status search_pages(doc_context& c, const char* query, size_t max_hits, std::vector<int>* hits,
                    text_mode mode = text_mode::raw);

}  // namespace pdftext
