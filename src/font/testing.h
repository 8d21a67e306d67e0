// Entry points of the font subsystem that only tests and fuzzing call.
#pragma once

#include "font/font.h"

namespace pdftext {

// Maps `code` (0..0xFFFF) to cps[0..n); dropped when it cannot be stored.
void tu_set(font* f, uint32_t code, const int32_t* cps, int n);
// Reads the hexadecimal string whose '<' is at pos into out[0..max), the
// count in *count; returns the index after its '>'.
int cm_hex(const uint8_t* d, int end, int pos, uint8_t* out, int max, int* count);
// UTF-16BE bytes b[0..n) to at most 16 code points in out; their count.
int cm_utf16(const uint8_t* b, int n, int32_t* out);
// First occurrence of pattern in text ignoring ASCII case, or null.
const char* tw_strcasestr(const char* text, const char* pattern);

}  // namespace pdftext
