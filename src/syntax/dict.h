// Dictionary extents: the ">>" that closes a "<<", found by one scanner for
// the loader (stream keywords), resource name tables and content streams.
//
// The grammar, from a start position: a depth counter starts at 0; "<<"
// adds one, ">>" takes one away, and the ">>" that brings it from 1 to 0
// closes (a ">>" at depth 0 takes it below 0 and the scan goes on).
// Literal strings "( ... )" are stepped over, nested parentheses counted
// and a backslash passing over the byte after it.  There is no close when
// the bytes end inside a string or dictionary, on a '<' or '>' that is the
// last byte, or with a ')' that is the last byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdftext {

// Values by byte position, for positions 0 .. span - 1: an open-addressing
// table of (position, value) pairs, 8 bytes a pair and at most 3/4 full,
// which turns into a plain array of one value per position once the table
// would take more bytes than that array (4 per position).  So it holds at
// most about 16 bytes per entry and never more than 4 bytes per position
// (8 while it turns).
struct pos_map {
    static constexpr int32_t ABSENT = INT32_MIN;

    // Empties the map for positions 0 .. span - 1.
    void reset(int32_t span);
    // The value at `key`, or ABSENT.
    int32_t get(int32_t key) const;
    // Sets the value at `key` (0 <= key < span; value != ABSENT).  Throws
    // std::bad_alloc when memory runs out.
    void set(int32_t key, int32_t value);
    size_t size() const { return count_; }

private:
    std::vector<int32_t> cells_;  // table: key, value pairs (key -1 free); array: values
    size_t count_ = 0;
    uint32_t bits_ = 0;           // the table has 2^bits_ pairs
    bool array_ = false;
    int32_t span_ = 0;
    void grow();
};

// Closing positions found by dict_close over one byte array, kept across
// calls.  A scan that meets a "<<" or "(" whose close is known jumps over
// it, so scans from many starts inside one dictionary (a file made of a
// million "1 0 obj <<", none closed) read each byte a bounded number of
// times instead of once per start.
//
// Cost: an entry of `close` (see pos_map: at most 4 bytes per byte of the
// array) for every "<<" a scan opens at depth 0 or more and every "(" it
// opens, nested ones included, kept until clear(); plus a stack of 4 bytes
// per construct still open, as deep as the nesting.  Only useful when many
// scans share the bytes.  Entries hold for one byte array, end and flags;
// a call with others empties the memo first.
struct dict_memo {
    // "<<" at q -> index of its closing ">>"; "(" at q -> index after its
    // ")"; -1 when the bytes end first.
    pos_map close;
    std::vector<int32_t> open;  // where the constructs the scan is inside open
    const uint8_t* d = nullptr;
    int end = -1;
    unsigned flags = 0;

    void clear() {
        close.reset(0);
        open.clear();
        d = nullptr;
        end = -1;
        flags = 0;
    }
};

enum {
    DICT_COMMENTS = 1,  // '%' outside strings starts a comment up to CR or LF
};

// Index of the first '>' of the ">>" that closes the dictionary at or after
// pos (pos need not be at "<<"; a negative pos counts as 0), or -1 when
// nothing closes.  Without a memo nothing is allocated.
int dict_close(const uint8_t* d, int end, int pos, unsigned flags = 0, dict_memo* memo = nullptr);

// Index of the "stream" keyword that follows, after white space, the
// dictionary at or after pos; -1 when there is none.
int stream_after_dict(const uint8_t* d, int end, int pos, dict_memo* memo = nullptr);

// Steps over an inline dictionary of a content stream (comments skipped):
// the index after its closing ">>", end when nothing closes, and pos when
// pos >= end.
int skip_inline_dict(const uint8_t* d, int end, int pos);

}  // namespace pdftext
