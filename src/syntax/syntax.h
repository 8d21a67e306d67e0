// Syntax scanning: byte-level reading of PDF syntax in memory.
//
// Every function works on a byte array and int indices into it, with an
// exclusive end index.  None reads a byte at or beyond the end it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/limits.h"
#include "syntax/dict.h"

namespace pdftext {

// --- character classes -----------------------------------------------------

// PDF white space: NUL, HT, LF, FF, CR, SP (not VT).
inline bool is_ws(uint8_t c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
// The C library's isspace set in the default locale: HT, LF, VT, FF, CR, SP.
inline bool is_cspace(uint8_t c) { return c == 32 || (c >= 9 && c <= 13); }
inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
// Keyword neighbour: ASCII letter or digit.
inline bool is_alnum(uint8_t c) { return is_digit(c) || is_alpha(c); }
// Name character: ASCII letter, digit, '+', '-', '_'.
inline bool is_namech(uint8_t c) { return is_alnum(c) || c == '+' || c == '-' || c == '_'; }
// PDF delimiters: ( ) < > [ ] { } / %.
inline bool is_delim(uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}' || c == '/' || c == '%';
}
// PDF regular character: neither white space nor a delimiter.  Resource
// names run over these ("/F1.0", "/TT2.1").
inline bool is_regular(uint8_t c) { return !is_ws(c) && !is_delim(c); }
inline int hex_val(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// --- scanning primitives ------------------------------------------------------

int skip_ws(const uint8_t* d, int pos, int end);
// Index after the literal string whose '(' is at p (nested parentheses
// counted, escaped ones passed over), or end when it does not close.
int literal_end(const uint8_t* d, int end, int p);
int find_kw(const uint8_t* d, int end, int start, const char* kw);
int kw_at(const uint8_t* d, int pos, int end, const char* kw);
int find_name(const uint8_t* d, int size, int start, int end, const char* name);
int parse_int_at(const uint8_t* d, int end, int* pos);
int read_int_adv(const uint8_t* d, int end, int* pos);
// As read_int_adv, but a real number ("600.09766") is read whole and
// rounded to the nearest integer (held within int range), so that its
// fraction is not taken for the next number of the list.
int read_num_adv(const uint8_t* d, int end, int* pos);
double parse_double_at(const uint8_t* d, int end, int* pos);

// --- references ----------------------------------------------------------------

// Reads the reference "N G R" at d[p]: N and G unsigned decimals separated
// by white space, then white space and an R that no letter or digit
// follows.  True with the object number (held at INT32_MAX when larger,
// which no object has) in *num and the index after the R in *after.
bool read_ref(const uint8_t* d, int end, int p, int32_t* num, int* after);
// The object number a value at d[p] names, read leniently as its first
// integer (after white space; "N G R" and a bare "N" alike): the number
// when positive, else -1.
int obj_num_at(const uint8_t* d, int end, int p);

// --- growable byte buffer -----------------------------------------------------

// Owns a malloc'ed block of bytes; an empty buffer holds nothing.  After
// every successful append data[len] is 0.  Moving hands the block over;
// reset() frees it early.
struct buf {
    uint8_t* data = nullptr;
    uint64_t len = 0;
    uint64_t cap = 0;
    // Set when an append found no memory (its contents were lost); later
    // appends fail at once, until reset().
    bool failed = false;

    buf() = default;
    buf(const buf&) = delete;
    buf& operator=(const buf&) = delete;
    buf(buf&& o) noexcept : data(o.data), len(o.len), cap(o.cap), failed(o.failed) {
        o.data = nullptr, o.len = o.cap = 0, o.failed = false;
    }
    buf& operator=(buf&& o) noexcept {
        if (this != &o) {
            reset();
            data = o.data, len = o.len, cap = o.cap, failed = o.failed;
            o.data = nullptr, o.len = o.cap = 0, o.failed = false;
        }
        return *this;
    }
    ~buf() { reset(); }
    // Frees the block; the buffer is empty again.
    void reset();
    // Hands the block over to the caller, who frees it; the buffer is empty.
    uint8_t* release() {
        uint8_t* p = data;
        data = nullptr, len = cap = 0;
        return p;
    }
    // Empties the buffer but keeps its block.
    void clear() {
        len = 0;
        if (data) data[0] = 0;
    }
};

// Appends n bytes.  Growth doubles from a first block of 1 MiB.  On
// failure the buffer is emptied (contents lost), marked failed, and null
// is returned.
// Appends that fit the block are done inline (the text is built a few
// bytes at a time); the rest go through buf_grow_bytes.
uint8_t* buf_grow_bytes(buf* b, const void* src, uint64_t n);
inline uint8_t* buf_bytes(buf* b, const void* src, uint64_t n) {
    if (b->data && b->cap > b->len && n < b->cap - b->len) {
        if (n) std::memcpy(b->data + b->len, src, (size_t)n);
        b->len += n;
        b->data[b->len] = 0;
        return b->data;
    }
    return buf_grow_bytes(b, src, n);
}
// One byte, the same as buf_bytes(b, &c, 1).
inline void buf_byte(buf* b, uint8_t c) {
    if (b->data && b->cap > b->len && b->cap - b->len > 1) {
        b->data[b->len++] = c;
        b->data[b->len] = 0;
        return;
    }
    buf_grow_bytes(b, &c, 1);
}
// Appends n bytes for decoded stream data; on failure returns false and
// leaves the buffer exactly as it was.
bool dec_bytes(buf* b, const void* src, uint64_t n);

// Makes room for `need` bytes, doubling from 64 (or the current capacity)
// instead of the 1 MiB first block: for scratch buffers and page texts,
// which are made many times per call (the growth policy does not change
// what is stored).  Returns false when memory ran out (buffer unchanged).
bool buf_reserve(buf* b, uint64_t need);

// --- strings --------------------------------------------------------------

// Decodes the literal string whose '(' is at `open`, appending to `out`.
// Returns 1 when the closing ')' was found; *resume is the index to go on at.
int parse_literal_string2(const uint8_t* d, int end, int open, buf* out, int* resume);
// Decodes the hexadecimal string whose '<' is at `open`.
void parse_hex_string2(const uint8_t* d, int end, int open, buf* out, int* resume);

// --- resource name tables ----------------------------------------------------

struct name_table {
    char names[NAME_SLOTS][NAME_LEN];
    int nums[NAME_SLOTS];
};
// Collects the /Name N ... pairs of the dictionary that starts at s.
int parse_name_refs(const uint8_t* d, int end, int s, name_table* t);

}  // namespace pdftext
