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

// Bytes of work a call may spend: what stream decoders write (retries and
// failed attempts included), resource dictionaries scanned and page text
// made (the limits header says why).  Once spent, no more streams are
// decoded and no more resources read, so later pages come out empty.
struct work_budget {
    uint64_t spent = 0;
    uint64_t limit;
    explicit work_budget(uint64_t l) : limit(l) {}
    // The budget of one call on a file of `size` bytes.
    static work_budget for_file(int64_t size) {
        return work_budget(WORK_BASE + WORK_PER_FILE_BYTE * (uint64_t)(size > 0 ? size : 0));
    }
    bool left() const { return spent < limit; }
    void charge(uint64_t n) { spent += n; }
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
