// What the font readers share for reading font dictionaries: values by
// name, arrays and streams through references (font.cpp).
#pragma once

#include "font/font.h"

namespace pdftext {

// Position of the value after the first /name of the range (white space
// skipped), or -1 when the name is absent.
int value_of(const byte_range& r, const char* name);
// The array that object `e` holds, from after its '[' and white space.
bool ref_array(const doc* d, const obj_entry& e, byte_range* out);
// An array value at r.bytes[p]: inline (bounded by the range) or through
// an object reference.
bool array_at(const doc* d, const byte_range& r, int p, byte_range* out);
// Decodes the stream of `e` into `out`, charging the decoding to `w` (when
// given) and decoding nothing once it is spent.  False when there are no
// bytes.
bool decode_font_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w);
// Decodes the stream of `e` as decode_font_stream does and hands its bytes
// to `reader`.
void read_stream(const doc* d, const obj_entry& e, font* f, void (*reader)(font*, const uint8_t*, int),
                 work_budget* w);
// The stream named by the reference after /name, when it is a direct
// stream object (with digit_only, only a reference, not a name).
const obj_entry* stream_ref(const doc* d, const byte_range& r, const char* name, bool digit_only);

// The code point of a glyph name of n bytes (not NUL-terminated): the
// glyph list's rules, and a ligature written with underscores ("f_f_i")
// as the ligature character whose letters those are (U+FB03); 0 for none.
uint32_t name_cp(const char* s, int n);

}  // namespace pdftext
