// The calling thread's message: kept per thread, so that threads working on
// their own documents never see each other's messages.
#include <cstdarg>
#include <cstdio>

#include "base/base.h"

namespace pdftext {

namespace {
thread_local char g_err[1024];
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
