// Inflate: zlib-wrapped DEFLATE (RFC 1950 header, RFC 1951 blocks).
#pragma once

#include <cstdint>

namespace pdftext {

// Results of inflate_decompress.
enum {
    INF_OK = 0,      // *out_len bytes decoded: the final block was reached,
                     // or the input ended, or the data was damaged (its
                     // intact prefix)
    INF_FULL = -1,   // the output block filled up before the data ended:
                     // retry with a larger one
    INF_BAD = -2,    // refused: source under 2 bytes, capacity above
                     // INFLATE_CAP_LIMIT (1 GiB, base/limits.h), compression
                     // method not 8, or a preset dictionary
};

// Called when the output block cannot take the next `need` bytes after
// the `used` it holds: returns a larger block holding the same `used`
// bytes (the old one is then the callee's to free) with its capacity in
// *cap, or null to end decoding with INF_FULL.
using inflate_grow = uint8_t* (*)(void* ctx, uint8_t* out, uint64_t used, uint64_t need, uint64_t* cap);

// Decodes src[0..src_len) into out[0..out_cap).  Allocates nothing
// itself; with `grow`, a full block is handed to it and decoding goes on
// in the block it returns, so nothing is decoded twice.  *out_len is 0
// unless the result is INF_OK.
int inflate_decompress(const uint8_t* src, uint64_t src_len, uint8_t* out,
                       uint64_t out_cap, uint64_t* out_len);
int inflate_decompress(const uint8_t* src, uint64_t src_len, uint8_t* out,
                       uint64_t out_cap, uint64_t* out_len, inflate_grow grow, void* ctx);

}  // namespace pdftext
