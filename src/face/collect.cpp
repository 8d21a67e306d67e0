// The work the one-call exports and the document handles share: the text
// of all pages of a loaded document, and the page search.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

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

// What the caller of each_page does with a page's text.
enum class step { go, stop, no_memory };

// The pages of one call: each page's budget, within the call's.
struct call_pages {
    work_budget call, page;
    call_report* report;
    call_pages(const doc_context& c, call_report* r)
        : call(work_budget::for_call(c.d.size, c.d.pages.size()).at_most(c.max_work)),
          page(work_budget::for_file(c.d.size).at_most(c.max_work)),
          report(r) {}
    // Takes over what page i spent and how it ended: ok (cut or not) or
    // no_memory.
    status add(size_t i, const work_budget& w, status s) {
        call.add(w);
        if (s == status::cut_short && report) report->cut(i);
        return s == status::no_memory ? s : status::ok;
    }
    // Text of page i into t, as the next page of the call.
    status text(doc_context& c, size_t i, buf* t, text_mode mode) {
        work_budget w = call.next_page(page);
        status s = extract_page(c, (int)i, t, &w, mode);
        return add(i, w, s);
    }
};

// A page read ahead by a thread, waiting for its turn.
struct page_done {
    buf text;
    work_budget w{0};
    status s = status::ok;
    bool ready = false;
};

// Hands the text of each page, in page order, to take(i, text) while
// more(i) asks for it.  With the context's threads above 1, pages are read
// on that many threads (the caller's among them), at most PAGES_AHEAD per
// thread ahead of the page whose turn it is, and taken in turn on one
// thread at a time; every page has the budget it would have had read
// after the one before, so the answer is the same.  ok, or no_memory.
template <typename More, typename Take>
status each_page(doc_context& c, text_mode mode, call_report* report, More more, Take take) {
    call_pages pages(c, report);
    const size_t n = c.d.pages.size();
    const size_t threads = std::min<size_t>((size_t)std::max(1, (int)c.threads), n);
    if (threads <= 1) {
        buf t;
        for (size_t i = 0; i < n && more(i); i++) {
            if (pages.text(c, i, &t, mode) != status::ok) return status::no_memory;
            step k = take(i, t);
            t.reset();
            if (k == step::no_memory) return status::no_memory;
            if (k == step::stop) break;
        }
        return status::ok;
    }
    const size_t ahead = threads * PAGES_AHEAD;
    std::unique_ptr<page_done[]> done(new (std::nothrow) page_done[ahead]);
    if (!done) return status::no_memory;
    std::mutex m;
    std::condition_variable turn;
    size_t next = 0, taken = 0;  // the next page to read, the next to take
    bool stop = false;
    status failed = status::ok;

    // Takes, under m, the pages read so far in their turn.
    auto take_ready = [&] {
        while (!stop && taken < n && done[taken % ahead].ready) {
            page_done& p = done[taken % ahead];
            p.ready = false;
            if (!more(taken)) {
                stop = true;
                break;
            }
            // Near the end of the call's budget the page gets less than a
            // page's budget: it is read again with what one thread would
            // have given it.
            work_budget w = pages.call.next_page(pages.page);
            if (w.limit < pages.page.limit) {
                p.text.reset();
                p.s = extract_page(c, (int)taken, &p.text, &w, mode);
                p.w = w;
            }
            step k = pages.add(taken, p.w, p.s) == status::ok ? take(taken, p.text) : step::no_memory;
            p.text.reset();
            taken++;
            if (k != step::go) {
                stop = true;
                if (k == step::no_memory) failed = status::no_memory;
            }
        }
        if (taken == n) stop = true;
    };
    auto work = [&] {
        try {
            for (;;) {
                size_t i;
                {
                    std::unique_lock<std::mutex> g(m);
                    turn.wait(g, [&] { return stop || next >= n || next < taken + ahead; });
                    if (stop || next >= n) return;
                    i = next++;
                }
                page_done got;
                got.w = pages.page;
                got.s = extract_page(c, (int)i, &got.text, &got.w, mode);
                std::lock_guard<std::mutex> g(m);
                page_done& p = done[i % ahead];
                p.text = std::move(got.text);
                p.w = got.w;
                p.s = got.s;
                p.ready = true;
                take_ready();
                turn.notify_all();
            }
        } catch (...) {
            // Only memory can run out here (the phrase search's strings).
            std::lock_guard<std::mutex> g(m);
            stop = true;
            failed = status::no_memory;
            turn.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (size_t k = 1; k < threads; k++) helpers.emplace_back(work);
    } catch (...) {
        // Fewer threads than asked for: those that started do the work.
    }
    work();
    for (std::thread& h : helpers) h.join();
    return failed;
}

}  // namespace

// A form feed follows every page but the last, except, in raw text, while
// nothing has been written yet, so that leading empty pages leave no form
// feeds there.  A page
// whose text would take the whole past the limit counts as empty.
status join_pages(doc_context& c, c_ptr<char>* text, size_t* len, size_t limit, text_mode mode,
                  call_report* report) {
    if (limit > DOC_TEXT_LIMIT) limit = DOC_TEXT_LIMIT;
    const uint64_t cap = c.max_memory;
    if (cap && cap < limit) limit = (size_t)cap;
    block all;
    if (!all.append("", 0)) return status::no_memory;
    const size_t n = c.d.pages.size();
    auto more = [&](size_t i) {
        if (all.len < limit) return true;
        if (report) report->cut(i);  // a full text takes nothing more
        return false;
    };
    auto take = [&](size_t i, const buf& t) {
        if (t.len > limit - all.len) {
            if (report) report->cut(i);
        } else if (!all.append((const char*)t.data, t.len)) {
            return step::no_memory;
        }
        // Raw text keeps the exports' rule; other modes separate every two
        // pages, so that the i-th piece of the text is the i-th page.
        bool sep = i != n - 1 && all.len < limit && (all.len || mode != text_mode::raw);
        if (sep && !all.append("\f", 1)) return step::no_memory;
        return step::go;
    };
    if (each_page(c, mode, report, more, take) != status::ok) return status::no_memory;
    *len = all.len;
    *text = std::move(all.data);
    return status::ok;
}

status search_pages(doc_context& c, const char* query, size_t max_hits, std::vector<int>* hits,
                    text_mode mode, call_report* report) {
    return no_throw([&] {
        hits->clear();
        std::string phrase;
        normalise(query, std::min<size_t>(strlen(query), SEARCH_PHRASE_LIMIT), &phrase);
        if (phrase.empty() || max_hits == 0) return status::ok;
        std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher(phrase.begin(), phrase.end());
        std::string norm;
        auto more = [](size_t) { return true; };
        auto take = [&](size_t i, const buf& t) {
            normalise((const char*)t.data, (size_t)t.len, &norm);
            if (std::search(norm.cbegin(), norm.cend(), searcher) != norm.cend()) {
                hits->push_back((int)i + 1);
                if (hits->size() == max_hits) return step::stop;
            }
            return step::go;
        };
        return each_page(c, mode, report, more, take);
    });
}

}  // namespace pdftext
