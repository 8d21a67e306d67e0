// The bottom of the library, usable from every layer: the thread's message,
// the outcome of fallible steps, owners of malloc'ed blocks, and opening
// files by UTF-8 path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/limits.h"

namespace pdftext {

// Inlines a small function on the per-glyph path, where the compiler's own
// estimate would keep a call.
#if defined(__GNUC__)
#define PDFTEXT_HOT_INLINE inline __attribute__((always_inline))
#else
#define PDFTEXT_HOT_INLINE inline
#endif

// --- outcomes ---------------------------------------------------------------
//
// Every internal step that can fail returns one of these; nothing inside the
// library throws on purpose.  The containers of the standard library throw
// std::bad_alloc, which the step that owns them turns into no_memory with
// no_throw.  Damaged input is not a failure: it reduces the output.
enum class status {
    ok,         // done
    failed,     // refused; the step wrote the thread's message
    no_memory,  // memory ran out; the Face writes "out of memory"
    cut_short,  // done, but a limit dropped part of the result
};

// Runs body (which returns a status) and turns std::bad_alloc into no_memory.
template <typename F>
status no_throw(F body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return status::no_memory;
    }
}

// --- the work of one call ---------------------------------------------------------

// Bytes of work a page or a call may spend: what stream decoders write
// (retries and failed attempts included), resource dictionaries scanned,
// forms run and read again from the document's cache, and page text made
// (the limits header says why).  Once spent, no more streams are decoded
// and no more resources read: the rest of the page comes out empty, and
// `refused` tells that something was left out.
struct work_budget {
    uint64_t spent = 0;
    uint64_t limit;
    mutable bool refused = false;  // a step found the budget spent and left its work undone
    explicit work_budget(uint64_t l) : limit(l) {}
    // The budget of one page of a file of `size` bytes.
    static work_budget for_file(int64_t size) {
        return work_budget(WORK_BASE + WORK_PER_FILE_BYTE * (uint64_t)(size > 0 ? size : 0));
    }
    // The cap of one call that reads `pages` pages of a file of `size`
    // bytes: a page's budget, and WORK_PER_PAGE for each page but counting
    // at most one page per PAGE_MIN_BYTES of the file.
    static work_budget for_call(int64_t size, uint64_t pages) {
        const uint64_t s = (uint64_t)(size > 0 ? size : 0);
        const uint64_t counted = pages < s / PAGE_MIN_BYTES ? pages : s / PAGE_MIN_BYTES;
        return work_budget(for_file(size).limit + WORK_PER_PAGE * counted);
    }
    // At most `cap` (0: no cap of the caller's).
    work_budget& at_most(uint64_t cap) {
        if (cap && cap < limit) limit = cap;
        return *this;
    }
    // The budget of the next page of a call: `page`, within what is left.
    work_budget next_page(work_budget page) const {
        const uint64_t rest = spent < limit ? limit - spent : 0;
        if (page.limit > rest) page.limit = rest;
        return page;
    }
    // Takes over what a page spent and whether it was cut.
    void add(const work_budget& page) {
        spent += page.spent;
        refused |= page.refused;
    }
    bool left() const {
        if (spent < limit) return true;
        refused = true;
        return false;
    }
    void charge(uint64_t n) { spent = n < UINT64_MAX - spent ? spent + n : UINT64_MAX; }
};

// --- the thread's message ----------------------------------------------------

// Formats the message into the calling thread's last-error text (cut to
// 1023 bytes, always NUL-terminated).
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void set_error(const char* fmt, ...);
// Empties the calling thread's last-error text.
void clear_error();
// The calling thread's last-error text (never null).
const char* last_error();

// --- memory that ran out where a step goes on ----------------------------------

// Steps that go on without what they could not allocate (a font read
// without its ToUnicode table) note it for the calling thread; page
// extraction turns the note into no_memory, so that such a text is never
// given as complete.
void note_no_memory();
// Whether memory ran out since the last call; clears the note.
bool take_no_memory_note();

// --- owners of malloc'ed blocks ----------------------------------------------

struct free_deleter {
    void operator()(void* p) const { free(p); }
};
// A malloc'ed block that frees itself.  Blocks leave the library through the
// C interface with release(); the caller frees them with pdftext_free.
template <typename T>
using c_ptr = std::unique_ptr<T, free_deleter>;

// --- files --------------------------------------------------------------------

// fopen for the paths the exports take (UTF-8 byte strings).
FILE* file_open(const char* path, const char* mode);

}  // namespace pdftext
