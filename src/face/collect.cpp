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

// The pages of one call: each page's budget, within the call's.
struct call_pages {
    work_budget call, page;
    call_report* report;
    call_pages(const doc_context& c, size_t pages, call_report* r)
        : call(work_budget::for_call(c.d.size, pages).at_most(c.max_work)),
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

}  // namespace

status each_page(doc_context& c, size_t first, size_t end, text_mode mode, call_report* report, page_sink& sink) {
    if (end > c.d.pages.size()) end = c.d.pages.size();
    if (first >= end) return status::ok;
    const size_t n = end - first;
    call_pages pages(c, n, report);
    const size_t threads = std::min<size_t>((size_t)std::max(1, (int)c.threads), n);
    auto one_thread = [&] {
        buf t;
        for (size_t i = first; i < end && sink.more(i); i++) {
            if (pages.text(c, i, &t, mode) != status::ok) return status::no_memory;
            step k = sink.take(i, t);
            t.reset();
            if (k == step::no_memory) return status::no_memory;
            if (k == step::stop) break;
        }
        return status::ok;
    };
    if (threads <= 1) return one_thread();
    // Pages are read by this thread and threads - 1 helpers, each taking the
    // next page not yet taken, at most PAGES_AHEAD per thread past the page
    // whose turn it is.  Only this thread hands pages to the sink: after
    // each page it reads it takes those ready in turn, and it waits only
    // when no page is left to read.  A page's slot is its reader's until it
    // is ready, then this thread's.  Waking a thread costs more than a
    // short page, so helpers are woken only when half the room is free, and
    // this thread only when the page it waits for is ready.
    const size_t ahead = threads * PAGES_AHEAD;
    std::unique_ptr<page_done[]> done(new (std::nothrow) page_done[ahead]);
    if (!done) return status::no_memory;
    std::mutex m;
    std::condition_variable room, ready;  // helpers wait for room, this thread for its page
    size_t next = first, taken = first;     // the next page to read, the next to take
    int helpers_waiting = 0;
    uint64_t held = 0;  // bytes of the texts read ahead and not yet taken
    // Room for one more page: within the pages ahead, and the texts read
    // ahead (a text bomb makes pages of 1 GiB) below PAGES_AHEAD_BYTES.
    auto room_for_more = [&] { return next < taken + ahead && held < PAGES_AHEAD_BYTES; };
    // Helpers waiting for room are woken when half the pages ahead are
    // free, not after every page taken: a helper woken for one page reads
    // it and sleeps again, two thread switches per page.
    auto room_to_wake = [&] { return next + ahead / 2 <= taken + ahead && held < PAGES_AHEAD_BYTES / 2; };
    bool waiting = false, stop = false;
    auto slot = [&](size_t i) -> page_done& { return done[(i - first) % ahead]; };
    // Claims the next page and reads it into its slot, under no lock (g is
    // held on entry and on return), with what the call has left now: no
    // more than the page will have when its turn comes, so read-ahead
    // never spends past the call.  Nothing may escape a helper (or this
    // thread while helpers run): memory that runs out fails the page.
    auto read_next = [&](std::unique_lock<std::mutex>& g) {
        const size_t i = next++;
        page_done& p = slot(i);
        p.w = pages.call.next_page(pages.page);
        g.unlock();
        try {
            p.s = extract_page(c, (int)i, &p.text, &p.w, mode);
        } catch (...) {
            p.s = status::no_memory;
        }
        g.lock();
        p.ready = true;
        held += p.text.len;
        return i;
    };
    auto help = [&] {
        std::unique_lock<std::mutex> g(m);
        for (;;) {
            while (!stop && next < end && !room_for_more()) {
                helpers_waiting++;
                room.wait(g);
                helpers_waiting--;
            }
            if (stop || next >= end) return;
            if (read_next(g) == taken && waiting) ready.notify_one();
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (size_t k = 1; k < threads; k++) helpers.emplace_back(help);
    } catch (...) {
        // Fewer threads than asked for: those that started help.
    }
    status result = status::ok;
    std::unique_lock<std::mutex> g(m);
    while (!stop) {
        if (slot(taken).ready) {
            page_done& p = slot(taken);
            p.ready = false;
            held -= p.text.len;
            // The budget one thread would give the page now.  It was read
            // with at least that; when with more, and it spent less than
            // this without being refused, it came out as it would have with
            // this; else it is read again with this, so that the same pages
            // are cut as by one thread.
            work_budget w = pages.call.next_page(pages.page);
            const bool same = p.w.limit == w.limit || (!p.w.refused && p.w.spent < w.limit);
            g.unlock();
            step k = step::stop;
            try {
                if (sink.more(taken)) {
                    if (!same) {
                        p.text.reset();
                        p.s = extract_page(c, (int)taken, &p.text, &w, mode);
                        p.w = w;
                    }
                    g.lock();
                    const status added = pages.add(taken, p.w, p.s);
                    g.unlock();
                    k = added == status::ok ? sink.take(taken, p.text) : step::no_memory;
                }
            } catch (...) {
                k = step::no_memory;
            }
            p.text.reset();
            g.lock();
            taken++;
            if (k != step::go || taken == end) stop = true;
            if (k == step::no_memory) result = status::no_memory;
            if (helpers_waiting && (stop || room_to_wake())) room.notify_all();
        } else if (next < end && room_for_more()) {
            read_next(g);
        } else {
            waiting = true;
            ready.wait(g);
            waiting = false;
        }
    }
    if (helpers_waiting) room.notify_all();
    g.unlock();
    for (std::thread& h : helpers) h.join();
    return result;
}

// A form feed follows every page but the last, except, in raw text, while
// nothing has been written yet, so that leading empty pages leave no form
// feeds there.  A page
// whose text would take the whole past the limit counts as empty.
status join_pages(doc_context& c, c_ptr<char>* text, size_t* len, size_t limit, text_mode mode,
                  call_report* report) {
    if (limit > DOC_TEXT_LIMIT) limit = DOC_TEXT_LIMIT;
    const uint64_t cap = c.max_memory;
    if (cap && cap < limit) limit = (size_t)cap;
    struct joined : page_sink {
        block all;
        size_t limit, n;
        text_mode mode;
        call_report* report;
        bool more(size_t i) override {
            if (all.len < limit) return true;
            if (report) report->cut(i);  // a full text takes nothing more
            return false;
        }
        step take(size_t i, const buf& t) override {
            if (t.len > limit - all.len) {
                if (report) report->cut(i);
            } else if (!all.append((const char*)t.data, t.len)) {
                return step::no_memory;
            }
            // Raw text keeps the exports' rule; other modes separate every
            // two pages, so that the i-th piece of the text is the i-th page.
            bool sep = i != n - 1 && all.len < limit && (all.len || mode != text_mode::raw);
            if (sep && !all.append("\f", 1)) return step::no_memory;
            return step::go;
        }
    } j;
    j.limit = limit;
    j.n = c.d.pages.size();
    j.mode = mode;
    j.report = report;
    if (!j.all.append("", 0)) return status::no_memory;
    if (each_page(c, 0, j.n, mode, report, j) != status::ok) return status::no_memory;
    *len = j.all.len;
    *text = std::move(j.all.data);
    return status::ok;
}

status search_pages(doc_context& c, const char* query, size_t max_hits, std::vector<int>* hits,
                    text_mode mode, call_report* report) {
    return no_throw([&] {
        hits->clear();
        std::string phrase;
        normalise(query, std::min<size_t>(strlen(query), SEARCH_PHRASE_LIMIT), &phrase);
        if (phrase.empty() || max_hits == 0) return status::ok;
        struct finder : page_sink {
            std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher;
            std::string norm;
            std::vector<int>* hits;
            size_t max_hits;
            explicit finder(const std::string& p) : searcher(p.begin(), p.end()) {}
            step take(size_t i, const buf& t) override {
                step k = step::go;
                status s = no_throw([&] {
                    normalise((const char*)t.data, (size_t)t.len, &norm);
                    if (std::search(norm.cbegin(), norm.cend(), searcher) != norm.cend()) {
                        hits->push_back((int)i + 1);
                        if (hits->size() == max_hits) k = step::stop;
                    }
                    return status::ok;
                });
                return s == status::ok ? k : step::no_memory;
            }
        } f(phrase);
        f.hits = hits;
        f.max_hits = max_hits;
        return each_page(c, 0, c.d.pages.size(), mode, report, f);
    });
}

}  // namespace pdftext
