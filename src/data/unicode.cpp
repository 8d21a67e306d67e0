// Character properties looked up in the tables of unicode_tab.cpp: binary
// searches over sorted arrays, with the common cases answered first.

#include <cstddef>

#include "data/tables.h"

namespace pdftext {

namespace {

constexpr uint32_t MAX_CP = 0x10FFFF;

uint32_t range_first(uint64_t e) { return static_cast<uint32_t>(e >> 32); }
uint32_t range_last(uint64_t e) { return static_cast<uint32_t>(e >> 8) & 0xFFFFFF; }
uint8_t range_value(uint64_t e) { return static_cast<uint8_t>(e & 0xFF); }

// The value of the range of tab that holds cp, or 0 when none does.
template <size_t N>
uint8_t range_lookup(const uint64_t (&tab)[N], uint32_t cp) {
    size_t lo = 0, hi = N;  // the first entry starting after cp is in [lo, hi]
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (range_first(tab[mid]) <= cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return 0;
    uint64_t e = tab[lo - 1];
    return cp <= range_last(e) ? range_value(e) : 0;
}

}  // namespace

bidi_class bidi_of(uint32_t cp) {
    if (cp < 0x80) return bidi_ascii[cp];
    // BIDI_L is 0, the value of code points in no range.
    return static_cast<bidi_class>(range_lookup(bidi_ranges, cp));
}

uint8_t combining_class(uint32_t cp) {
    static_assert(CCC_RANGE_COUNT > 0, "the fast path reads the first range");
    // Everything below the first range (U+0300) is class 0.
    if (cp < range_first(ccc_ranges[0])) return 0;
    return range_lookup(ccc_ranges, cp);
}

uint32_t compose_pair(uint32_t base, uint32_t mark) {
    // Larger values would spill out of their 21 bits of the key.
    if (base > MAX_CP || mark > MAX_CP) return 0;
    const uint64_t key = uint64_t{base} << 21 | mark;
    int lo = 0, hi = COMPOSE_COUNT;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        uint64_t k = compose_tab[mid] >> 21;
        if (k == key) return static_cast<uint32_t>(compose_tab[mid] & 0x1FFFFF);
        if (k < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

uint32_t accent_mark(uint32_t cp) {
    if (cp > 0xFFFF) return 0;
    int lo = 0, hi = ACCENT_COUNT;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (accent_tab[mid].accent == cp) return accent_tab[mid].mark;
        if (accent_tab[mid].accent < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

int ligature_letters(uint32_t cp, uint32_t out[3]) {
    if (cp < 0xFB00 || cp - 0xFB00 >= static_cast<uint32_t>(LIGATURE_COUNT)) return 0;
    const uint16_t* letters = ligature_tab[cp - 0xFB00];
    int n = 0;
    while (n < 3 && letters[n] != 0) {
        out[n] = letters[n];
        n++;
    }
    return n;
}

int presentation_letters(uint32_t cp, uint32_t out[4]) {
    if (cp < presentation_tab[0][0] || cp > presentation_tab[PRESENTATION_COUNT - 1][0]) return 0;
    int lo = 0, hi = PRESENTATION_COUNT - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        uint32_t v = presentation_tab[mid][0];
        if (v == cp) {
            int n = 0;
            while (n < 4 && presentation_tab[mid][n + 1] != 0) {
                out[n] = presentation_tab[mid][n + 1];
                n++;
            }
            return n;
        }
        if (v < cp) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

namespace {

// Hangul syllables decompose and compose by arithmetic (Unicode 3.12).
constexpr uint32_t S_BASE = 0xAC00, L_BASE = 0x1100, V_BASE = 0x1161, T_BASE = 0x11A7;
constexpr uint32_t L_COUNT = 19, V_COUNT = 21, T_COUNT = 28, N_COUNT = V_COUNT * T_COUNT, S_COUNT = L_COUNT * N_COUNT;

// Appends the full compatibility decomposition of cp.
void decompose(uint32_t cp, std::vector<uint32_t>* out) {
    if (cp >= S_BASE && cp < S_BASE + S_COUNT) {
        const uint32_t s = cp - S_BASE;
        out->push_back(L_BASE + s / N_COUNT);
        out->push_back(V_BASE + s % N_COUNT / T_COUNT);
        if (s % T_COUNT) out->push_back(T_BASE + s % T_COUNT);
        return;
    }
    // The last key is a sentinel above every code point.
    int lo = 0, hi = NFKD_COUNT - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if ((nfkd_keys[mid] >> 21) < cp) lo = mid + 1;
        else hi = mid;
    }
    if ((nfkd_keys[lo] >> 21) != cp) {
        out->push_back(cp);
        return;
    }
    const uint32_t from = (uint32_t)(nfkd_keys[lo] & 0x1FFFFF), to = (uint32_t)(nfkd_keys[lo + 1] & 0x1FFFFF);
    for (uint32_t i = from; i < to && i < (uint32_t)NFKD_POOL_COUNT; i++) out->push_back(nfkd_pool[i]);
}

// The composite of a starter and the next character, Hangul included; 0
// for none.
uint32_t compose(uint32_t a, uint32_t b) {
    if (a >= L_BASE && a < L_BASE + L_COUNT && b >= V_BASE && b < V_BASE + V_COUNT)
        return S_BASE + ((a - L_BASE) * V_COUNT + (b - V_BASE)) * T_COUNT;
    if (a >= S_BASE && a < S_BASE + S_COUNT && (a - S_BASE) % T_COUNT == 0 && b > T_BASE && b < T_BASE + T_COUNT)
        return a + (b - T_BASE);
    return compose_pair(a, b);
}

}  // namespace

void nfkc(const uint32_t* in, size_t n, std::vector<uint32_t>* out) {
    std::vector<uint32_t> d;
    for (size_t i = 0; i < n; i++) decompose(in[i], &d);
    // Canonical order: each run of non-starters sorted by class, stably.
    for (size_t i = 1; i < d.size(); i++) {
        const uint8_t c = combining_class(d[i]);
        if (c == 0) continue;
        for (size_t j = i; j > 0 && combining_class(d[j - 1]) > c; j--) std::swap(d[j - 1], d[j]);
    }
    // Composition: a character joins the last starter unless something
    // between them has a class of 0 or not below its own.
    out->clear();
    size_t starter = (size_t)-1;
    uint8_t last = 0;
    for (uint32_t c : d) {
        const uint8_t cc = combining_class(c);
        if (starter != (size_t)-1) {
            const bool adjacent = starter + 1 == out->size();
            if (adjacent || (last != 0 && last < cc)) {
                if (const uint32_t k = compose((*out)[starter], c)) {
                    (*out)[starter] = k;
                    continue;
                }
            }
        }
        if (cc == 0) {
            starter = out->size();
            last = 0;
        } else {
            last = cc;
        }
        out->push_back(c);
    }
}

}  // namespace pdftext
