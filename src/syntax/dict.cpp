// Dictionary extents: one scanner for the close of a "<<", with an optional
// memo of closing positions for scans that share their bytes.
#include "syntax/dict.h"

#include "syntax.h"

namespace pdftext {

namespace {

// Bytes a scan stops at: OUT outside strings, COMMENT for '%' (a stop only
// with DICT_COMMENTS), IN inside strings.  Runs of other bytes are passed
// over by a table test alone.
enum : uint8_t { OUT = 1, COMMENT = 2, IN = 4 };

struct stop_table {
    uint8_t v[256];
};

constexpr stop_table make_stops() {
    stop_table t{};
    t.v[(uint8_t)'<'] = OUT;
    t.v[(uint8_t)'>'] = OUT;
    t.v[(uint8_t)'('] = OUT | IN;
    t.v[(uint8_t)'%'] = COMMENT;
    t.v[(uint8_t)')'] = IN;
    t.v[(uint8_t)'\\'] = IN;
    return t;
}

constexpr stop_table stops = make_stops();

enum { UNKNOWN = -2 };

// The recorded close of the construct opened at i (-1: it never closes),
// or UNKNOWN, after which it is on the stack until its close is met.
inline int known_close(dict_memo* m, int i) {
    int32_t hit = m->close.get(i);
    if (hit != pos_map::ABSENT) return hit;
    m->open.push_back(i);
    return UNKNOWN;
}

// Records the close of the construct on top of the memo's stack.
inline void close_top(dict_memo* m, int32_t at) {
    m->close.set(m->open.back(), at);
    m->open.pop_back();
}

// The scan, with (Memo) or without a memo and with or without comments.
// One body for all: the memo steps compile away in the plain scans, which
// allocate nothing and stay as fast as the loops they replace.  With a
// memo, every "<<" met at depth 0 or more and every "(" is looked up: a
// known close is jumped over (at depth 0 it is the answer), an unknown one
// is put on the stack and its close recorded when the scan reaches it.
// When the bytes end, everything still open is recorded as never closing.
template <bool Memo, bool Comments>
int scan_close(const uint8_t* d, int end, int pos, dict_memo* m) {
    const uint8_t out = Comments ? (OUT | COMMENT) : OUT;
    int depth = 0;
    int i = pos < 0 ? 0 : pos;
    for (;;) {
        while (i < end && !(stops.v[d[i]] & out)) i++;
        if (i >= end) break;
        uint8_t c = d[i];
        if (c == '<') {
            if (i + 1 >= end) break;
            if (d[i + 1] != '<') {
                i++;
                continue;
            }
            if (Memo && depth >= 0) {
                int k = known_close(m, i);
                if (k == -1) break;
                if (k >= 0) {
                    if (depth == 0) return k;
                    i = k + 2;
                    continue;
                }
            }
            depth++;
            i += 2;
        } else if (c == '>') {
            if (i + 1 >= end) break;
            if (d[i + 1] != '>') {
                i++;
                continue;
            }
            depth--;
            // A ">>" that leaves the depth at 0 or more closes the "<<" on
            // top of the stack: only "<<" opened below 0 have no entry.
            if (Memo && depth >= 0) close_top(m, i);
            if (depth == 0) return i;
            i += 2;
        } else if (c == '(') {
            if (Memo) {
                int k = known_close(m, i);
                if (k == -1) break;
                if (k >= 0) {
                    i = k;
                    continue;
                }
            }
            int nest = 1;
            i++;
            while (nest > 0) {
                while (i < end && !(stops.v[d[i]] & IN)) i++;
                if (i >= end) break;
                uint8_t e = d[i];
                if (e == '\\') {
                    if (i + 1 >= end) break;
                    i += 2;
                } else if (e == '(') {
                    if (Memo) {
                        int k = known_close(m, i);
                        if (k == -1) break;
                        if (k >= 0) {
                            i = k;
                            continue;
                        }
                    }
                    nest++;
                    i++;
                } else {
                    // A ')' that is the last byte leaves nothing after the
                    // string, so the scan ends without a close.
                    nest--;
                    i++;
                    if (Memo) close_top(m, i);
                }
            }
            if (nest > 0) break;
        } else {
            // A comment: the scan goes on at the CR or LF that ends it.
            while (i < end && d[i] != '\r' && d[i] != '\n') i++;
        }
    }
    if (Memo) {
        for (int32_t q : m->open) m->close.set(q, -1);
        m->open.clear();
    }
    return -1;
}

}  // namespace

void pos_map::reset(int32_t span) {
    std::vector<int32_t>().swap(cells_);
    count_ = 0;
    bits_ = 0;
    array_ = false;
    span_ = span;
}

namespace {

inline uint32_t slot_of(int32_t key, uint32_t bits) {
    return ((uint32_t)key * 0x9E3779B1u) >> (32 - bits);
}

}  // namespace

int32_t pos_map::get(int32_t key) const {
    if (key < 0 || key >= span_) return ABSENT;
    if (array_) return cells_[(size_t)key];
    if (bits_ == 0) return ABSENT;
    const uint32_t mask = (1u << bits_) - 1;
    for (uint32_t s = slot_of(key, bits_);; s = (s + 1) & mask) {
        int32_t k = cells_[2 * (size_t)s];
        if (k == key) return cells_[2 * (size_t)s + 1];
        if (k == -1) return ABSENT;
    }
}

void pos_map::set(int32_t key, int32_t value) {
    if (key < 0 || key >= span_) return;
    if (!array_ && (count_ + 1) * 4 > ((size_t)3 << bits_)) grow();
    if (array_) {
        int32_t& v = cells_[(size_t)key];
        if (v == ABSENT) count_++;
        v = value;
        return;
    }
    const uint32_t mask = (1u << bits_) - 1;
    for (uint32_t s = slot_of(key, bits_);; s = (s + 1) & mask) {
        int32_t& k = cells_[2 * (size_t)s];
        if (k == key || k == -1) {
            if (k == -1) count_++;
            k = key;
            cells_[2 * (size_t)s + 1] = value;
            return;
        }
    }
}

// Doubles the table, or turns it into the array once the doubled table
// (8 bytes a pair) would pass the array's 4 bytes per position.
void pos_map::grow() {
    uint32_t bits = bits_ == 0 ? 6 : bits_ + 1;
    std::vector<int32_t> old;
    old.swap(cells_);
    const size_t pairs = old.size() / 2;
    if (((uint64_t)1 << bits) * 2 >= (uint64_t)span_) {
        cells_.assign((size_t)span_, ABSENT);
        array_ = true;
        for (size_t s = 0; s < pairs; s++)
            if (old[2 * s] != -1) cells_[(size_t)old[2 * s]] = old[2 * s + 1];
        return;
    }
    cells_.assign((size_t)2 << bits, -1);
    bits_ = bits;
    const uint32_t mask = (1u << bits) - 1;
    for (size_t s = 0; s < pairs; s++) {
        int32_t k = old[2 * s];
        if (k == -1) continue;
        uint32_t t = slot_of(k, bits);
        while (cells_[2 * (size_t)t] != -1) t = (t + 1) & mask;
        cells_[2 * (size_t)t] = k;
        cells_[2 * (size_t)t + 1] = old[2 * s + 1];
    }
}

int dict_close(const uint8_t* d, int end, int pos, unsigned flags, dict_memo* memo) {
    const bool comments = flags & DICT_COMMENTS;
    if (!memo)
        return comments ? scan_close<false, true>(d, end, pos, nullptr) : scan_close<false, false>(d, end, pos, nullptr);
    if (memo->d != d || memo->end != end || memo->flags != flags) {
        memo->clear();
        memo->close.reset(end > 0 ? end : 0);
        memo->d = d;
        memo->end = end;
        memo->flags = flags;
    }
    memo->open.clear();
    return comments ? scan_close<true, true>(d, end, pos, memo) : scan_close<true, false>(d, end, pos, memo);
}

int stream_after_dict(const uint8_t* d, int end, int pos, dict_memo* memo) {
    int c = dict_close(d, end, pos, 0, memo);
    if (c < 0) return -1;
    int s = skip_ws(d, c + 2, end);
    return kw_at(d, s, end, "stream") ? s : -1;
}

int skip_inline_dict(const uint8_t* d, int end, int pos) {
    if (pos >= end) return pos;
    int c = dict_close(d, end, pos, DICT_COMMENTS);
    return c < 0 ? end : c + 2;
}

}  // namespace pdftext
