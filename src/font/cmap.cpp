// ToUnicode CMaps: the per-font code-to-text store and the readers of
// decoded CMap streams (bfchar/bfrange blocks and the first codespace
// range of an encoding CMap).
#include <cstdlib>
#include <cstring>

#include "font/testing.h"
#include "data/cjk.h"
#include "syntax/syntax.h"

namespace pdftext {

namespace {

bool has_bytes(const uint8_t* d, int len, int i, const char* kw, int n) {
    return (int64_t)i + n <= len && memcmp(d + i, kw, (size_t)n) == 0;
}

int skip_cspace(const uint8_t* d, int i, int len) {
    while (i < len && is_cspace(d[i])) i++;
    return i;
}

// Big-endian value of the first four bytes of a source code.
uint32_t code_value(const uint8_t* b, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n && k < 4; k++) v = (v << 8) | b[k];
    return v;
}

}  // namespace

void tu_set(font* f, uint32_t code, const int32_t* cps, int n) {
    if (n <= 0 || code > 0xFFFF) return;
    if ((int64_t)code >= f->tu_index_size) {
        int64_t size;
        if (f->tu_index_size == 0) {
            size = code <= 255 ? 256 : 512;
        } else {
            size = (int64_t)f->tu_index_size * 2;
        }
        while (size <= (int64_t)code) size *= 2;
        int32_t* p = (int32_t*)realloc(f->tu_index.get(), (size_t)size * sizeof(int32_t));
        if (!p) return note_no_memory();
        memset(p + f->tu_index_size, 0, (size_t)(size - f->tu_index_size) * sizeof(int32_t));
        f->tu_index.release();
        f->tu_index.reset(p);
        f->tu_index_size = (int32_t)size;
    }
    if (n == 1 && cps[0] > 0) {
        f->tu_index[code] = cps[0];
        return;
    }
    if (n > 16) n = 16;
    int64_t need = (int64_t)f->tu_pool_len + n;  // last slot written
    if (need >= TU_POOL_MAX) return;             // pool full: dropped
    if (need >= f->tu_pool_cap) {
        int64_t cap = f->tu_pool_cap == 0 ? 256 : (int64_t)f->tu_pool_cap * 2;
        while (cap <= need) cap *= 2;
        if (cap > TU_POOL_MAX) cap = TU_POOL_MAX;
        int32_t* p = (int32_t*)realloc(f->tu_pool.get(), (size_t)cap * sizeof(int32_t));
        if (!p) return note_no_memory();
        f->tu_pool.release();
        f->tu_pool.reset(p);
        f->tu_pool_cap = (int32_t)cap;
    }
    int32_t pos = f->tu_pool_len;
    f->tu_pool[pos] = n;
    memcpy(f->tu_pool.get() + pos + 1, cps, (size_t)n * sizeof(int32_t));
    f->tu_pool_len = pos + n + 1;
    f->tu_index[code] = (int32_t)((uint32_t)pos | 0x80000000u);
}

int cm_hex(const uint8_t* d, int end, int pos, uint8_t* out, int max, int* count) {
    *count = 0;
    int i = pos + 1;
    if (pos < 0 || i >= end) return end;
    int written = 0;
    int hi = -1;  // pending high nibble
    for (; i < end; i++) {
        uint8_t c = d[i];
        if (c == '>') break;
        int v = hex_val(c);
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            if (written < max) out[written++] = (uint8_t)(hi << 4 | v);
            hi = -1;
        }
    }
    if (hi >= 0 && written < max) out[written++] = (uint8_t)(hi << 4);
    *count = written;
    return i < end ? i + 1 : end;
}

int cm_utf16(const uint8_t* b, int n, int32_t* out) {
    if (n < 1) return 0;
    if (n == 1) {
        out[0] = b[0];
        return 1;
    }
    int k = 0;
    int i = 0;
    while (i + 1 < n && k < 16) {
        uint32_t u = (uint32_t)b[i] << 8 | b[i + 1];
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= n) {
                out[k++] = 0xFFFD;
                break;
            }
            uint32_t lo = (uint32_t)b[i] << 8 | b[i + 1];
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out[k++] = (int32_t)(0x10000 + (u - 0xD800) * 0x400 + (lo - 0xDC00));
                i += 2;
            } else {
                out[k++] = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out[k++] = 0xFFFD;
        } else {
            out[k++] = (int32_t)u;
        }
    }
    return k;
}

namespace {

enum cmap_block { NONE, CHAR, RANGE };

// Steps over the block keyword at d[i] ("beginbfchar" ... "endbfrange"),
// setting *mode; returns the index after it, or i + 1 when none is there.
int block_keyword(const uint8_t* d, int len, int i, cmap_block* mode) {
    static const struct {
        const char* kw;
        int n;
        cmap_block mode;
    } kws[] = {
        {"beginbfchar", 11, CHAR}, {"beginbfrange", 12, RANGE}, {"endbfchar", 9, NONE}, {"endbfrange", 10, NONE},
    };
    for (const auto& k : kws) {
        if (k.kw[0] == d[i] && has_bytes(d, len, i, k.kw, k.n)) {
            *mode = k.mode;
            return i + k.n;
        }
    }
    return i + 1;
}

// One bfchar entry after its source code `lo`, from d[p]: a destination
// string (or a glyph name, stepped over).  Returns where to go on.
int bfchar_entry(font* f, const uint8_t* d, int len, int p, uint32_t lo) {
    uint8_t dst[64];
    int32_t cps[16];
    if (d[p] == '<') {
        int m = 0;
        p = cm_hex(d, len, p, dst, 64, &m);
        tu_set(f, lo, cps, cm_utf16(dst, m, cps));
    } else if (d[p] == '/') {
        while (p < len && !is_cspace(d[p])) p++;
    }
    return p;
}

// One bfrange entry after its low code `lo`, from d[p] (its high code):
// then one destination string, incremented through the range (at most
// *budget codes in all), or an array of strings, one per code.  Returns
// where to go on, or -1 when the data ends first.
int bfrange_entry(font* f, const uint8_t* d, int len, int p, uint32_t lo, int64_t* budget) {
    uint8_t src[8];
    uint8_t dst[64];
    int32_t cps[16];
    int n = 0;
    p = cm_hex(d, len, p, src, 8, &n);
    uint32_t hi = n == 0 ? lo : code_value(src, n);
    if (hi < lo || hi - lo >= 0x10000u) hi = lo;
    p = skip_cspace(d, p, len);
    if (p >= len) return -1;
    if (d[p] == '<') {
        int m = 0;
        p = cm_hex(d, len, p, dst, 64, &m);
        int k = cm_utf16(dst, m, cps);
        uint32_t last = hi < 0xFFFFu ? hi : 0xFFFFu;
        if (k > 0 && lo <= last) {
            int64_t count = (int64_t)last - lo + 1;
            if (count > *budget) count = *budget;
            *budget -= count;
            for (int64_t j = 0; j < count; j++) {
                tu_set(f, lo + (uint32_t)j, cps, k);
                cps[k - 1]++;
            }
        }
    } else if (d[p] == '[') {
        uint64_t cur = lo;
        p++;
        while (p < len && d[p] != ']') {
            if (d[p] != '<') {
                p++;
                continue;
            }
            int m = 0;
            p = cm_hex(d, len, p, dst, 64, &m);
            int k = cm_utf16(dst, m, cps);
            if (cur <= hi) tu_set(f, (uint32_t)cur, cps, k);
            cur++;
        }
        if (p < len) p++;  // the ']'
    }
    return p;
}

}  // namespace

// One forward pass over the decoded CMap.  Only the four bfchar/bfrange
// block keywords are known; everything else is stepped over.
void read_tounicode(font* f, const uint8_t* d, int len) {
    cmap_block mode = NONE;
    int64_t budget = RANGE_BUDGET;
    int i = 0;
    while (i < len) {
        uint8_t c = d[i];
        if (c == '%') {
            while (i < len && d[i] != '\r' && d[i] != '\n') i++;
            continue;
        }
        if (c == 'b' || c == 'e') {
            i = block_keyword(d, len, i, &mode);
            continue;
        }
        if (c != '<' || mode == NONE) {
            i++;
            continue;
        }
        // One entry: the source code, then the rest of a bfchar or bfrange.
        uint8_t src[8];
        int n = 0;
        int p = cm_hex(d, len, i, src, 8, &n);
        uint32_t lo = code_value(src, n);
        p = skip_cspace(d, p, len);
        if (p >= len) return;
        if (mode == CHAR) {
            i = bfchar_entry(f, d, len, p, lo);
        } else if (d[p] != '<') {
            i = p;
        } else {
            i = bfrange_entry(f, d, len, p, lo, &budget);
            if (i < 0) return;
        }
    }
}

// An encoding CMap stream (a composite font's /Encoding): one-byte codes
// when its first codespace range is of one byte, /WMode 1 for vertical
// writing, a predefined CMap it names with usecmap, and its cidrange and
// cidchar blocks as a code -> CID table.  A map that gives every code its
// own value is not kept: codes are CIDs anyway.
void read_encoding_cmap(font* f, const uint8_t* d, int len) {
    enum { NO_BLOCK, CS, CIDCHAR, CIDRANGE } mode = NO_BLOCK;
    static const struct {
        const char* kw;
        int n;
        int mode;
    } kws[] = {
        {"begincodespacerange", 19, CS}, {"begincidchar", 12, CIDCHAR}, {"begincidrange", 13, CIDRANGE},
        {"endcodespacerange", 17, NO_BLOCK}, {"endcidchar", 10, NO_BLOCK}, {"endcidrange", 11, NO_BLOCK},
    };
    bool first_cs = true, identity = true;  // identity: no code so far maps elsewhere
    int64_t budget = RANGE_BUDGET;
    c_ptr<uint16_t[]> map;
    uint32_t high = 0;  // entries of map in use
    // Sets codes [lo, hi] to CIDs from cid on; false when memory ran out.
    auto put = [&](uint32_t lo, uint32_t hi, int64_t cid) {
        if (lo > 0xFFFF || cid < 0) return true;
        if (hi > 0xFFFF) hi = 0xFFFF;
        for (uint32_t c = lo; c <= hi && budget > 0; c++, cid++, budget--) {
            if (cid != (int64_t)c && !map) {
                identity = false;
                map.reset((uint16_t*)malloc(0x10000 * sizeof(uint16_t)));
                if (!map) {
                    note_no_memory();
                    return false;
                }
                // The codes before were their own CIDs.
                for (uint32_t k = 0; k < 0x10000; k++) map[k] = k < high ? (uint16_t)k : 0;
            }
            if (map) map[c] = cid <= 0xFFFF ? (uint16_t)cid : 0;
            if (c + 1 > high) high = c + 1;
        }
        return true;
    };
    for (int i = 0; i < len;) {
        uint8_t c = d[i];
        if (c == '%') {
            while (i < len && d[i] != '\r' && d[i] != '\n') i++;
            continue;
        }
        if (c == 'b' || c == 'e') {
            int to = i + 1;
            for (const auto& k : kws)
                if (has_bytes(d, len, i, k.kw, k.n)) {
                    mode = (decltype(mode))k.mode;
                    to = i + k.n;
                    break;
                }
            i = to;
            continue;
        }
        if (c == '/' && has_bytes(d, len, i, "/WMode", 6)) {
            int p = skip_cspace(d, i + 6, len);
            if (p < len && d[p] == '1') f->vertical = 1;
            i = p;
            continue;
        }
        if (c == 'u' && has_bytes(d, len, i, "usecmap", 7)) {
            // The name before it: "/90ms-RKSJ-H usecmap".
            int e = i;
            while (e > 0 && is_cspace(d[e - 1])) e--;
            int s = e;
            while (s > 0 && d[s - 1] != '/' && !is_cspace(d[s - 1]) && e - s < 40) s--;
            if (s > 0 && d[s - 1] == '/' && !f->cjk_map) {
                f->cjk_map = cjk_cmap_find((const char*)d + s, (size_t)(e - s));
                if (f->cjk_map) {
                    f->collection = cjk_cmap_collection(f->cjk_map);
                    if (cjk_cmap_vertical(f->cjk_map)) f->vertical = 1;
                }
            }
            i += 7;
            continue;
        }
        if (c != '<' || mode == NO_BLOCK) {
            i++;
            continue;
        }
        uint8_t b[8];
        int n = 0;
        int p = cm_hex(d, len, i, b, 8, &n);
        uint32_t lo = code_value(b, n);
        if (mode == CS) {
            if (first_cs && n == 1) f->one_byte_codes = 1;
            first_cs = false;
            p = skip_cspace(d, p, len);
            if (p < len && d[p] == '<') p = cm_hex(d, len, p, b, 8, &n);
            i = p;
            continue;
        }
        uint32_t hi = lo;
        p = skip_cspace(d, p, len);
        if (mode == CIDRANGE) {
            if (p >= len || d[p] != '<') {
                i = p;
                continue;
            }
            p = cm_hex(d, len, p, b, 8, &n);
            hi = code_value(b, n);
            p = skip_cspace(d, p, len);
        }
        int64_t cid = -1;
        if (p < len && is_digit(d[p])) {
            cid = 0;
            while (p < len && is_digit(d[p]) && cid <= 0xFFFF) cid = cid * 10 + (d[p++] - '0');
        }
        if (hi >= lo && !put(lo, hi, cid)) return;
        i = p > i ? p : i + 1;
    }
    if (map && high && !identity) {
        if (uint16_t* p = (uint16_t*)realloc(map.get(), high * sizeof(uint16_t))) {
            map.release();
            map.reset(p);
        }
        f->code_cid = std::move(map);
        f->code_cid_count = high;
    }
}

}  // namespace pdftext
