// The work the one-call exports and the document handles share: the text
// of all pages of a loaded document, and the page search.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "face/api.h"

namespace pdftext {

namespace {

// A malloc'ed block that doubles as it grows, handed over at the end.
struct block {
    c_ptr<char> data;
    size_t len = 0, cap = 0;

    bool append(const char* s, size_t n) {
        if (cap - len < n + 1) {
            // Doubling stops at the limit the joined text keeps to.
            size_t want = std::max(len + n + 1, std::min(cap * 2, DOC_TEXT_LIMIT + 1));
            char* p = (char*)realloc(data.get(), want);
            if (!p) return false;
            data.release();
            data.reset(p);
            cap = want;
        }
        memcpy(data.get() + len, s, n);
        len += n;
        data.get()[len] = 0;
        return true;
    }
};

// Search normalisation: white space, form feeds and the UTF-8 no-break
// space (C2 A0) are removed, ASCII letters lower-cased.
void normalise(const char* s, size_t n, std::string* r) {
    r->clear();
    r->reserve(n);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c == 9 || c == 10 || c == 12 || c == 13 || c == 32) continue;
        if (c == 0xC2 && i + 1 < n && (unsigned char)s[i + 1] == 0xA0) {
            i++;
            continue;
        }
        if (c >= 'A' && c <= 'Z') c = (unsigned char)(c + 32);
        *r += (char)c;
    }
}

}  // namespace

bool face_ok(status s) {
    if (s == status::no_memory) set_error("out of memory");
    return s == status::ok;
}

// A form feed follows every page but the last, except, in raw text, while
// nothing has been written yet, so that leading empty pages leave no form
// feeds there.  A page
// whose text would take the whole past the limit counts as empty.
status join_pages(doc_context& c, c_ptr<char>* text, size_t* len, size_t limit, text_mode mode) {
    if (limit > DOC_TEXT_LIMIT) limit = DOC_TEXT_LIMIT;
    block all;
    if (!all.append("", 0)) return status::no_memory;
    work_budget w = work_budget::for_file(c.d.size);
    size_t n = c.d.pages.size();
    buf t;
    for (size_t i = 0; i < n && all.len < limit; i++) {  // a full text takes nothing more
        if (extract_page(c, (int)i, &t, &w, mode) != status::ok) return status::no_memory;
        if (t.len <= limit - all.len && !all.append((const char*)t.data, t.len)) return status::no_memory;
        t.reset();
        // Raw text keeps the exports' rule; other modes separate every two
        // pages, so that the i-th piece of the text is the i-th page.
        bool sep = i != n - 1 && all.len < limit && (all.len || mode != text_mode::raw);
        if (sep && !all.append("\f", 1)) return status::no_memory;
    }
    *len = all.len;
    *text = std::move(all.data);
    return status::ok;
}

status search_pages(doc_context& c, const char* query, size_t max_hits, std::vector<int>* hits,
                    text_mode mode) {
    return no_throw([&] {
        hits->clear();
        std::string phrase, norm;
        normalise(query, std::min<size_t>(strlen(query), SEARCH_PHRASE_LIMIT), &phrase);
        if (phrase.empty() || max_hits == 0) return status::ok;
        std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher(phrase.begin(), phrase.end());
        work_budget w = work_budget::for_file(c.d.size);
        size_t n = c.d.pages.size();
        buf t;
        for (size_t i = 0; i < n; i++) {
            status s = extract_page(c, (int)i, &t, &w, mode);
            if (s == status::no_memory) return s;
            if (s != status::ok) continue;
            normalise((const char*)t.data, (size_t)t.len, &norm);
            if (std::search(norm.cbegin(), norm.cend(), searcher) != norm.cend()) {
                hits->push_back((int)i + 1);
                if (hits->size() == max_hits) break;
            }
        }
        return status::ok;
    });
}

}  // namespace pdftext
