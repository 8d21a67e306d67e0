// Stream decoding: raw bytes through a chain of filters.  The decoders know
// nothing of documents: they take a byte range, the filter names and a
// budget; the loader turns a stream object into those.
#pragma once

#include <string>
#include <vector>

#include "base/base.h"
#include "syntax/syntax.h"

namespace pdftext {

// The filters of a stream, first to last, by name ("FlateDecode", "Fl",
// ...).  No decoder here takes parameters, so /DecodeParms is not read;
// unknown names pass their input on.
using filter_list = std::vector<std::string>;

// Decodes raw[0..n) through `filters` into `out` (replacing what it held).
// ok with the bytes, NUL-terminated, in a block of their own size plus one;
// failed (out empty) when a filter fails or a stage's output would pass
// `limit` (at most STREAM_LIMIT, which also bounds n); no_memory when
// memory ran out.  Every byte a decoder wrote, failed and retried attempts
// included, is charged to `work`, as is the copy of a stream no filter
// decoded, so that callers bound the decoding one call does.
status decode_filters(const uint8_t* raw, uint64_t n, const filter_list& filters, buf* out,
                      work_budget* work, uint64_t limit = STREAM_LIMIT);

// Runs one named filter over in[0..n) into `out`, charging `work`: ok,
// failed, or no_memory.  An unknown name decodes nothing, fails and sets
// *known to false.
status run_filter(const char* name, const uint8_t* in, uint64_t n, buf* out, bool* known,
                  work_budget* work, uint64_t limit = STREAM_LIMIT);

// A decoder that writes into one block of a given size: *out_len bytes and
// DEC_OK, or DEC_FULL when the block was too small (anything else fails).
// inflate_decompress and lzw_decompress have this shape.
enum { DEC_OK = 0, DEC_FULL = -1 };
using block_decoder = int (*)(const uint8_t* in, uint64_t n, uint8_t* out, uint64_t cap,
                              uint64_t* out_len);

// Runs `dec` into a block of `first` bytes, retrying with `growth` times
// the block while it comes back full, up to `limit`.  The block of the
// last attempt is in `out` (trimmed to its length plus a NUL); each full
// attempt is charged to `work` in full, the last one by what it wrote.
status decode_growing(block_decoder dec, const uint8_t* in, uint64_t n, uint64_t first,
                      unsigned growth, uint64_t limit, buf* out, work_budget* work);

// Inflates into a block of `first` bytes that doubles whenever it fills,
// up to `limit`, decoding every byte once: ok with the data in `out`
// (with a NUL after it when there is room), failed when the data is
// refused or needs more than `limit`, or no_memory.  What was written is
// charged to `work`.
status inflate_growing(const uint8_t* in, uint64_t n, uint64_t first, uint64_t limit, buf* out,
                       work_budget* work);

}  // namespace pdftext
