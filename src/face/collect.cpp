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
    return s == status::ok || s == status::cut_short;
}

namespace {

// The pages of one call: each page's budget, within the call's.
struct call_pages {
    work_budget call, page;
    call_report* report;
    call_pages(const doc_context& c, call_report* r)
        : call(work_budget::for_call(c.d.size, c.d.pages.size()).at_most(c.max_work)),
          page(work_budget::for_file(c.d.size).at_most(c.max_work)),
          report(r) {}
    // Text of page i into t: ok (cut or not) or no_memory.
    status text(doc_context& c, size_t i, buf* t, text_mode mode) {
        work_budget w = call.next_page(page);
        status s = extract_page(c, (int)i, t, &w, mode);
        call.add(w);
        if (s == status::cut_short && report) report->cut(i);
        return s == status::no_memory ? s : status::ok;
    }
};

}  // namespace

// A form feed follows every page but the last, except, in raw text, while
// nothing has been written yet, so that leading empty pages leave no form
// feeds there.  A page
// whose text would take the whole past the limit counts as empty.
status join_pages(doc_context& c, c_ptr<char>* text, size_t* len, size_t limit, text_mode mode,
                  call_report* report) {
    if (limit > DOC_TEXT_LIMIT) limit = DOC_TEXT_LIMIT;
    if (c.max_memory && c.max_memory < limit) limit = (size_t)c.max_memory;
    block all;
    if (!all.append("", 0)) return status::no_memory;
    call_pages pages(c, report);
    size_t n = c.d.pages.size();
    buf t;
    for (size_t i = 0; i < n; i++) {
        if (all.len >= limit) {  // a full text takes nothing more
            if (report) report->cut(i);
            break;
        }
        if (pages.text(c, i, &t, mode) != status::ok) return status::no_memory;
        if (t.len > limit - all.len) {
            if (report) report->cut(i);
        } else if (!all.append((const char*)t.data, t.len)) {
            return status::no_memory;
        }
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
                    text_mode mode, call_report* report) {
    return no_throw([&] {
        hits->clear();
        std::string phrase, norm;
        normalise(query, std::min<size_t>(strlen(query), SEARCH_PHRASE_LIMIT), &phrase);
        if (phrase.empty() || max_hits == 0) return status::ok;
        std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher(phrase.begin(), phrase.end());
        call_pages pages(c, report);
        size_t n = c.d.pages.size();
        buf t;
        for (size_t i = 0; i < n; i++) {
            if (pages.text(c, i, &t, mode) != status::ok) return status::no_memory;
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
