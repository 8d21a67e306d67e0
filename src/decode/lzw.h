// LZW as used by the PDF LZWDecode filter (variable width 9-12, early change).
#pragma once

#include <cstdint>

namespace pdftext {

// Results of lzw_decompress.
enum {
    LZW_OK = 0,     // *out_len (if given) bytes decoded: the data ended
                    // (end-of-data code, end of input, a last code cut
                    // short) or a code could not be decoded (the bytes
                    // before it)
    LZW_FULL = -1,  // the output block was too small: retry with a larger one
};

// Decodes src[0..n) into out[0..cap).  Allocates nothing.  *out_len (may
// be null) is set only when the result is LZW_OK.
int lzw_decompress(const uint8_t* src, uint64_t n, uint8_t* out, uint64_t cap,
                   uint64_t* out_len);

}  // namespace pdftext
