// The stream filter chain: /Filter names applied first to last.  Flate and
// LZW have modules of their own; ASCIIHex, ASCII85 and RunLength are here.
// Every stage's output is bounded by STREAM_LIMIT: a stage that would pass
// it fails the stream.
#include "decode/decode.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "decode/inflate.h"
#include "decode/lzw.h"

namespace pdftext {

static_assert((int)INF_OK == DEC_OK && (int)INF_FULL == DEC_FULL && (int)LZW_OK == DEC_OK && (int)LZW_FULL == DEC_FULL,
              "inflate and LZW report a full block as decode_growing expects");

namespace {

// A stage's growing output, bounded by `limit` (at most STREAM_LIMIT).
struct sink {
    c_ptr<uint8_t> data;
    uint64_t len = 0, cap = 0;
    uint64_t limit;
    bool ok = true;
    bool no_mem = false;  // memory ran out (ok is false too)

    sink(uint64_t first, uint64_t most) : limit(most) { grow_to(first < 16 ? 16 : first); }
    bool grow_to(uint64_t c) {
        if (c > limit) c = limit;
        if (c <= cap) return false;
        uint8_t* p = (uint8_t*)realloc(data.get(), (size_t)c);
        if (!p) {
            no_mem = true;
            return false;
        }
        (void)data.release();
        data.reset(p);
        cap = c;
        return true;
    }
    // Makes room for n more bytes, doubling; false (and ok = false) when
    // the limit or memory is reached.
    bool room(uint64_t n) {
        if (len + n <= cap) return true;
        if (len + n > limit) return ok = false;
        uint64_t c = cap * 2;
        while (c < len + n) c *= 2;
        if (!grow_to(c)) return ok = false;
        return true;
    }
    void put(uint8_t c) {
        if (room(1)) data.get()[len++] = c;
    }
};

// ASCIIHex: digit pairs up to '>', other bytes ignored; a lone last digit
// before '>' gets a 0 low digit, one at the end of the data is dropped.
bool ahx(const uint8_t* in, uint64_t n, sink* s) {
    int pend = -1;
    for (uint64_t i = 0; i < n && s->ok; i++) {
        if (in[i] == '>') {
            if (pend >= 0) s->put((uint8_t)(pend << 4));
            break;
        }
        int v = hex_val(in[i]);
        if (v < 0) continue;
        if (pend < 0) pend = v;
        else {
            s->put((uint8_t)(pend * 16 + v));
            pend = -1;
        }
    }
    return s->ok;
}

// ASCII85: groups of five digits '!'..'u' into four bytes, 'z' for four
// zeros, up to '~'.  A final group of 2-4 digits is padded with 'u'.
bool a85(const uint8_t* in, uint64_t n, sink* s) {
    uint32_t acc = 0;
    int cnt = 0;
    for (uint64_t i = 0; i < n && s->ok; i++) {
        // Five digits in a row, the common case: the group at once (the
        // same sum, wrapping alike, as digit by digit).
        if (cnt == 0 && n - i >= 5) {
            const uint32_t d0 = in[i] - 33u, d1 = in[i + 1] - 33u, d2 = in[i + 2] - 33u, d3 = in[i + 3] - 33u,
                           d4 = in[i + 4] - 33u;
            if (d0 < 85 && d1 < 85 && d2 < 85 && d3 < 85 && d4 < 85) {
                const uint32_t v = (((d0 * 85u + d1) * 85u + d2) * 85u + d3) * 85u + d4;
                if (s->room(4)) {
                    uint8_t* o = s->data.get() + s->len;
                    o[0] = (uint8_t)(v >> 24);
                    o[1] = (uint8_t)(v >> 16);
                    o[2] = (uint8_t)(v >> 8);
                    o[3] = (uint8_t)v;
                    s->len += 4;
                }
                i += 4;
                continue;
            }
        }
        uint8_t c = in[i];
        if (c == '~') break;
        if (c == 'z' && cnt == 0) {
            for (int k = 0; k < 4; k++) s->put(0);
        } else if (c >= '!' && c <= 'u') {
            acc = acc * 85u + (uint32_t)(c - 33);
            if (++cnt == 5) {
                for (int k = 3; k >= 0; k--) s->put((uint8_t)(acc >> (8 * k)));
                acc = 0;
                cnt = 0;
            }
        }
    }
    if (cnt >= 2 && s->ok) {
        for (int k = cnt; k < 5; k++) acc = acc * 85u + 84u;
        for (int k = 0; k < cnt - 1; k++) s->put((uint8_t)(acc >> (24 - 8 * k)));
    }
    return s->ok;
}

// RunLength: a length byte 0-127 copies the next b+1 bytes, 129-255
// repeats the next byte 257-b times, 128 ends the data.
bool rle(const uint8_t* in, uint64_t n, sink* s) {
    uint64_t i = 0;
    while (i < n && s->ok) {
        uint8_t b = in[i];
        if (b == 128) break;
        if (b < 128) {
            uint64_t k = (uint64_t)b + 1;
            if (k > n - i - 1) k = n - i - 1;
            if (s->room(k)) {
                memcpy(s->data.get() + s->len, in + i + 1, (size_t)k);
                s->len += k;
            }
            if (k < (uint64_t)b + 1) break;
            i += (uint64_t)b + 2;
        } else {
            if (i + 1 >= n) break;
            uint64_t k = 257u - b;
            if (s->room(k)) {
                memset(s->data.get() + s->len, in[i + 1], (size_t)k);
                s->len += k;
            }
            i += 2;
        }
    }
    return s->ok;
}

bool is(const char* name, const char* a, const char* b, const char* c = nullptr) {
    return !strcmp(name, a) || !strcmp(name, b) || (c && !strcmp(name, c));
}

}  // namespace

status decode_growing(block_decoder dec, const uint8_t* in, uint64_t n, uint64_t first, unsigned growth,
                      uint64_t limit, buf* out, work_budget* work) {
    out->reset();
    uint64_t cap = first > limit ? limit : first;
    for (;;) {
        c_ptr<uint8_t> b((uint8_t*)malloc((size_t)(cap ? cap : 1)));
        if (!b) return status::no_memory;
        uint64_t len = 0;
        int r = dec(in, n, b.get(), cap, &len);
        if (r == DEC_OK) {
            if (work) work->charge(len);
            if (len < cap) b.get()[len] = 0;
            out->data = b.release();
            out->len = len;
            out->cap = cap;
            return status::ok;
        }
        // Only a full block is retried; anything else fails at once.
        if (r != DEC_FULL) return status::failed;
        if (work) work->charge(cap);  // a full block: every byte was written
        if (cap >= limit) return status::failed;
        cap = cap > limit / growth ? limit : cap * growth;
    }
}

namespace {

// The block inflate_growing decodes into, and what stops its growth.
struct growing_block {
    c_ptr<uint8_t> data;
    uint64_t cap = 0;
    uint64_t limit = 0;
    uint64_t written = 0;  // bytes decoded when the block could grow no more
    bool no_memory = false;
};

// Doubles the block (or more, as `need` asks), up to the limit; null when
// the limit or memory does not allow it.
uint8_t* grow_block(void* ctx, uint8_t* out, uint64_t used, uint64_t need, uint64_t* cap) {
    growing_block* g = (growing_block*)ctx;
    g->written = used;
    if (used > g->limit || need > g->limit - used) return nullptr;
    uint64_t want = *cap > g->limit / 2 ? g->limit : *cap * 2;
    if (want < used + need) want = used + need;
    uint8_t* p = (uint8_t*)realloc(out, (size_t)want);
    if (!p) {
        g->no_memory = true;
        return nullptr;
    }
    g->data.release();  // realloc took the old block
    g->data.reset(p);
    g->cap = *cap = want;
    return p;
}

}  // namespace

status inflate_growing(const uint8_t* in, uint64_t n, uint64_t first, uint64_t limit, buf* out,
                       work_budget* work) {
    out->reset();
    growing_block g;
    g.limit = limit;
    g.cap = first > limit ? limit : first;
    g.data.reset((uint8_t*)malloc((size_t)(g.cap ? g.cap : 1)));
    if (!g.data) return status::no_memory;
    uint64_t len = 0;
    int r = inflate_decompress(in, n, g.data.get(), g.cap, &len, grow_block, &g);
    if (r == INF_OK) {
        if (work) work->charge(len);
        uint8_t* b = g.data.release();
        if (len < g.cap) b[len] = 0;
        out->data = b;
        out->len = len;
        out->cap = g.cap;
        return status::ok;
    }
    if (g.no_memory) return status::no_memory;
    if (r == INF_FULL && work) work->charge(g.written);
    return status::failed;
}

status run_filter(const char* name, const uint8_t* in, uint64_t n, buf* out, bool* known, work_budget* work,
                  uint64_t limit) {
    *known = true;
    out->reset();
    if (is(name, "FlateDecode", "Fl")) {
        // The first block is 16 times the input (bounded), doubled on
        // demand while decoding goes on.
        return inflate_growing(in, n, (n + 64) * 16, limit, out, work);
    }
    if (is(name, "LZWDecode", "LZW")) return decode_growing(lzw_decompress, in, n, 8 * n + 1024, 2, limit, out, work);
    bool (*stage)(const uint8_t*, uint64_t, sink*) = nullptr;
    uint64_t first = 0;
    if (is(name, "ASCIIHexDecode", "AHx")) { stage = ahx; first = n / 2 + 2; }
    else if (is(name, "ASCII85Decode", "A85")) { stage = a85; first = 4 * n / 5 + 16; }
    else if (is(name, "RunLengthDecode", "RL", "RunLeng")) { stage = rle; first = 2 * n + 1024; }
    if (!stage) {
        *known = false;
        return status::failed;
    }
    sink s(n ? first : 16, limit);
    if (!s.data) return status::no_memory;
    bool ok = !n || stage(in, n, &s);
    if (work) work->charge(s.len);
    if (s.no_mem) return status::no_memory;
    if (!ok) return status::failed;
    out->len = s.len;
    out->cap = s.cap;
    out->data = s.data.release();
    return status::ok;
}

status decode_filters(const uint8_t* raw, uint64_t n, const filter_list& filters, buf* out, work_budget* work,
                      uint64_t limit) {
    out->reset();
    if (limit > STREAM_LIMIT) limit = STREAM_LIMIT;
    const uint8_t* cur = raw;  // the raw data is read in place
    uint64_t len = n;
    buf stage;
    for (const std::string& name : filters) {
        buf next;
        bool known = true;
        status s = run_filter(name.c_str(), cur, len, &next, &known, work, limit);
        if (!known) continue;  // unknown filters pass their input on
        if (s != status::ok) return s;
        stage = std::move(next);
        cur = stage.data;
        len = stage.len;
    }
    if (len > limit) return status::failed;
    // The result is sized to itself plus the NUL: a decoded block is handed
    // over, raw bytes are copied once.  (A buffer's usual 1 MiB first block
    // would cost every small stream, page after page, 1 MiB.)
    if (!stage.data) {
        // Copying a stream no filter decoded is work too (decoders count
        // their own output).
        if (work) work->charge(len);
        uint8_t* p = (uint8_t*)malloc((size_t)len + 1);
        if (!p) return status::no_memory;
        if (len) memcpy(p, cur, (size_t)len);
        p[len] = 0;
        out->data = p;
        out->len = len;
        out->cap = len + 1;
        return status::ok;
    }
    uint8_t* p = (uint8_t*)realloc(stage.data, (size_t)len + 1);
    if (!p) return status::no_memory;  // `stage` still holds the decoded block and frees it
    stage.release();
    p[len] = 0;
    out->data = p;
    out->len = len;
    out->cap = len + 1;
    return status::ok;
}

}  // namespace pdftext
