// The calling thread's message: kept per thread, so that threads working on
// their own documents never see each other's messages.
#include <cstdarg>
#include <cstdio>

#include "base/base.h"

namespace pdftext {

namespace {
thread_local char g_err[1024];
thread_local bool g_no_memory = false;
}

void note_no_memory() { g_no_memory = true; }

bool take_no_memory_note() {
    bool was = g_no_memory;
    g_no_memory = false;
    return was;
}

void set_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(g_err, sizeof g_err, fmt, ap);
    va_end(ap);
}

void clear_error() { g_err[0] = 0; }

const char* last_error() { return g_err; }

}  // namespace pdftext
