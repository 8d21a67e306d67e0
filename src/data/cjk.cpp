// Lookups in the CJK tables of cjk_tab.cpp: binary searches over the
// segments of a map, a CMap falling back to its base where it has no
// segment value.

#include <cstring>

#include "data/cjk.h"

namespace pdftext {

namespace {

uint32_t seg_first(const cjk_seg& s) { return uint32_t{s.key} | uint32_t{s.bits & 0x1Fu} << 16; }
unsigned seg_kind(const cjk_seg& s) { return s.bits >> 5 & 3u; }
uint32_t seg_value(const cjk_seg& s) { return uint32_t{static_cast<uint16_t>(s.bits >> 7)} << 16 | s.value; }

// The value of key in map m in *v; false when the key is in a gap.
bool map_get(cjk_map m, uint32_t key, uint32_t* v) {
    if (m.end > static_cast<uint32_t>(CJK_SEG_COUNT) || m.first >= m.end) return false;
    uint32_t lo = m.first, hi = m.end;  // the first segment after key is in [lo, hi]
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (seg_first(cjk_segs[mid]) <= key)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m.first) return false;
    const cjk_seg& s = cjk_segs[lo - 1];
    const uint32_t d = key - seg_first(s), value = seg_value(s);  // value < 2^25, d < 2^32 - 2^21
    switch (seg_kind(s)) {
    case CJK_SEG_CONST: *v = value; return true;
    case CJK_SEG_RUN: *v = value + d; return true;
    case CJK_SEG_LIT:
        *v = value < static_cast<uint32_t>(CJK_LIT_COUNT) && d < CJK_LIT_COUNT - value ? cjk_lit[value + d] : 0;
        return true;
    default: return false;
    }
}

const cjk_collection_tab* collection_tab(cjk_collection c) {
    if (c < CJK_JAPAN1 || c > CJK_KOREA1) return nullptr;
    static_assert(CJK_KOREA1 - CJK_JAPAN1 + 1 == CJK_COLLECTION_COUNT, "one table per collection");
    return &cjk_collections[c - CJK_JAPAN1];
}

// The CID of collection c whose code point is cp (the one the collection's
// UTF-16 CMap gives when there are several), 0 when none.
uint32_t cid_of_unicode(cjk_collection c, uint32_t cp) {
    const cjk_collection_tab* t = collection_tab(c);
    if (t == nullptr || cp == 0) return 0;
    uint32_t lo = 0, hi = t->by_unicode_count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2, cid = 0;
        map_get(t->by_unicode, mid, &cid);
        const uint32_t u = cjk_cid_unicode(c, cid);
        if (u == cp) return cid;
        if (u < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// The CID of key in m: its own value, else its base's that is at most the
// limits of the CMaps passed through.
uint32_t cmap_cid(const cjk_cmap* m, uint32_t key) {
    uint32_t limit = UINT32_MAX;
    // Bases come earlier in the table, so a chain is shorter than the table.
    for (int depth = 0; depth < CJK_CMAP_COUNT; ++depth) {
        uint32_t v = 0;
        if (map_get(m->map, key, &v)) return v <= limit ? v : 0;
        if (m->cid_limit < limit) limit = m->cid_limit;
        if (m->base == CJK_BASE_INVERSE) {
            v = cid_of_unicode(m->collection, key);
            return v <= limit ? v : 0;
        }
        if (m->base < 0 || m->base >= CJK_CMAP_COUNT) return 0;
        m = &cjk_cmaps[m->base];
    }
    return 0;
}

// The key of an n-byte code: its bytes big-endian, a 4-byte surrogate pair
// its code point.  False for codes the tables cannot hold.
bool code_key(const uint8_t* s, int n, uint32_t* key) {
    if (n == 4) {
        const uint32_t hi = uint32_t{s[0]} << 8 | s[1], lo = uint32_t{s[2]} << 8 | s[3];
        if (hi < 0xD800 || hi > 0xDBFF || lo < 0xDC00 || lo > 0xDFFF) return false;
        *key = 0x10000 + ((hi - 0xD800) << 10 | (lo - 0xDC00));
        return true;
    }
    if (n < 1 || n > 2) return false;
    *key = n == 1 ? s[0] : uint32_t{s[0]} << 8 | s[1];
    return true;
}

}  // namespace

const cjk_cmap* cjk_cmap_find(const char* name, size_t n) {
    if (name == nullptr || n == 0 || n > CJK_NAME_MAX) return nullptr;
    for (const cjk_cmap& m : cjk_cmaps)
        if (std::memcmp(m.name, name, n) == 0 && m.name[n] == '\0') return &m;
    return nullptr;
}

cjk_collection cjk_cmap_collection(const cjk_cmap* m) { return m ? m->collection : CJK_NONE; }

bool cjk_cmap_vertical(const cjk_cmap* m) { return m && m->vertical; }

int cjk_cmap_code(const cjk_cmap* m, const uint8_t* s, int n, uint32_t* cid) {
    uint32_t ignored = 0;
    if (cid == nullptr) cid = &ignored;
    *cid = 0;
    if (s == nullptr || n < 1) return 0;
    if (m == nullptr || m->cs_first + m->cs_count > CJK_CODESPACE_COUNT) return 1;
    const cjk_codespace* ranges = cjk_codespaces + m->cs_first;
    for (int r = 0; r < m->cs_count; ++r) {
        const cjk_codespace& cs = ranges[r];
        if (cs.n < 1 || cs.n > 4 || cs.n > n) continue;
        int i = 0;
        while (i < cs.n && cs.lo[i] <= s[i] && s[i] <= cs.hi[i]) ++i;
        if (i < cs.n) continue;
        uint32_t key = 0;
        if (code_key(s, cs.n, &key)) *cid = cmap_cid(m, key);
        return cs.n;
    }
    // No range matches: the shortest range whose first byte fits, else 1.
    int len = 0;
    for (int r = 0; r < m->cs_count; ++r) {
        const cjk_codespace& cs = ranges[r];
        if (cs.lo[0] <= s[0] && s[0] <= cs.hi[0] && cs.n >= 1 && (len == 0 || cs.n < len)) len = cs.n;
    }
    if (len == 0) len = 1;
    return len < n ? len : n;
}

uint32_t cjk_cid_unicode(cjk_collection c, uint32_t cid) {
    const cjk_collection_tab* t = collection_tab(c);
    uint32_t v = 0;
    if (t == nullptr || cid >= t->cid_count || !map_get(t->to_unicode, cid, &v)) return 0;
    if (v >= CJK_SUP_ESCAPE && v <= 0xDFFF) {
        const uint32_t i = v - CJK_SUP_ESCAPE;
        return i < static_cast<uint32_t>(CJK_SUP_COUNT) ? CJK_SUP_PLANE | cjk_sup[i] : 0;
    }
    return v;
}

cjk_collection cjk_collection_of(const char* ordering, size_t n) {
    static const struct {
        char name[7];
        cjk_collection c;
    } names[] = {{"Japan1", CJK_JAPAN1}, {"GB1", CJK_GB1}, {"CNS1", CJK_CNS1}, {"Korea1", CJK_KOREA1}};
    if (ordering == nullptr) return CJK_NONE;
    for (const auto& e : names)
        if (std::strlen(e.name) == n && std::memcmp(e.name, ordering, n) == 0) return e.c;
    return CJK_NONE;
}

}  // namespace pdftext
