// The growable byte buffer.  An empty buffer's first block is 1 MiB and
// growth doubles; buffers given a smaller block first (buf_reserve, and
// decoded streams held at their own size) double from that.
#include "syntax.h"

#include <cstdlib>
#include <cstring>

namespace pdftext {

static const uint64_t FIRST_BLOCK = 0x100000;

// Doubles cap (starting from `from`) until it holds need; 0 on overflow.
static uint64_t grown(uint64_t from, uint64_t need) {
    uint64_t c = from;
    while (c < need) {
        if (c > UINT64_MAX / 2) return 0;
        c *= 2;
    }
    return c;
}

// Empties b and marks it failed.
static uint8_t* lost(buf* b) {
    b->reset();
    b->failed = true;
    return nullptr;
}

uint8_t* buf_grow_bytes(buf* b, const void* src, uint64_t n) {
    if (b->failed) return nullptr;
    if (!b->data) {
        b->data = (uint8_t*)malloc(FIRST_BLOCK);
        b->len = 0;
        if (!b->data) { b->cap = 0; return lost(b); }
        b->cap = FIRST_BLOCK;
    }
    if (n > UINT64_MAX - b->len - 1) return lost(b);
    uint64_t need = b->len + n + 1;
    if (b->cap < need) {
        uint64_t c = grown(b->cap, need);
        uint8_t* p = c && c <= SIZE_MAX ? (uint8_t*)realloc(b->data, (size_t)c) : nullptr;
        if (!p) return lost(b);
        b->data = p;
        b->cap = c;
    }
    if (n) memcpy(b->data + b->len, src, (size_t)n);
    b->len += n;
    b->data[b->len] = 0;
    return b->data;
}

bool dec_bytes(buf* b, const void* src, uint64_t n) {
    if (n > UINT64_MAX - b->len - 1) return false;
    uint64_t need = b->len + n + 1;
    if (!b->data || b->cap < need) {
        uint64_t c = grown(b->cap ? b->cap : FIRST_BLOCK, need);
        uint8_t* p = c && c <= SIZE_MAX ? (uint8_t*)realloc(b->data, (size_t)c) : nullptr;
        if (!p) return false;
        b->data = p;
        b->cap = c;
    }
    if (n) memcpy(b->data + b->len, src, (size_t)n);
    b->len += n;
    b->data[b->len] = 0;
    return true;
}

bool buf_reserve(buf* b, uint64_t need) {
    if (b->data && b->cap >= need) return true;
    uint64_t c = b->cap ? b->cap : 64;
    while (c < need) {
        if (c > UINT64_MAX / 2) return false;
        c *= 2;
    }
    uint8_t* p = c <= SIZE_MAX ? (uint8_t*)realloc(b->data, (size_t)c) : nullptr;
    if (!p) return false;
    b->data = p;
    b->cap = c;
    return true;
}

void buf::reset() {
    free(data);
    data = nullptr;
    len = 0;
    cap = 0;
    failed = false;
}

}  // namespace pdftext
