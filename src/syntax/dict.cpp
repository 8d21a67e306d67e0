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
    auto hit = m->close.find(i);
    if (hit != m->close.end()) return hit->second;
    m->open.push_back(i);
    return UNKNOWN;
}

// Records the close of the construct on top of the memo's stack.
inline void close_top(dict_memo* m, int32_t at) {
    m->close[m->open.back()] = at;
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
        for (int32_t q : m->open) m->close[q] = -1;
        m->open.clear();
    }
    return -1;
}

}  // namespace

int dict_close(const uint8_t* d, int end, int pos, unsigned flags, dict_memo* memo) {
    const bool comments = flags & DICT_COMMENTS;
    if (!memo)
        return comments ? scan_close<false, true>(d, end, pos, nullptr) : scan_close<false, false>(d, end, pos, nullptr);
    if (memo->d != d || memo->end != end || memo->flags != flags) {
        memo->clear();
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
