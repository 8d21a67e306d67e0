// Fuzz target: the built-in encoding and the CIDs of a bare CFF program.
//
// The input is read by cff_encoding and by cff_cids, the latter into a
// block of exactly `max` entries (max from the input's last byte, then
// 65536 when that block was filled) so that the sanitizers see any write
// past it.  Checks, besides crashes:
//  - cff_encoding returns the count of named codes, and every name is 1
//    to 255 bytes inside the program or inside the standard strings;
//  - cff_cids returns at most max, gives glyph 0 CID 0 and leaves the
//    entries past its count 0;
//  - no program is both CID-keyed (CIDs given) and named (codes named);
//  - cff_glyph_names names only glyph ids below the count it returns,
//    each once at most, in order, with names of 1 to 255 bytes inside the
//    program or the standard strings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/tables.h"
#include "font/program.h"

using namespace pdftext;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_cff: %s\n", what);
        abort();
    }
}

bool inside(const char* s, size_t len, const char* lo, const char* hi) {
    return s >= lo && s <= hi && len <= size_t(hi - s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    code_names cn;
    const int named = cff_encoding(data, size, &cn);
    const char* lo = reinterpret_cast<const char*>(data);
    const char* pool_end = cff_std_pool + cff_std_off[CFF_STD_STRING_COUNT];
    int count = 0;
    for (int c = 0; c < 256; c++) {
        if (!cn.name[c]) {
            check(cn.len[c] == 0, "a length without a name");
            continue;
        }
        count++;
        check(cn.len[c] > 0, "an empty name");
        check(inside(cn.name[c], cn.len[c], lo, lo + size) ||
                  inside(cn.name[c], cn.len[c], cff_std_pool, pool_end),
              "a name outside the program and the standard strings");
    }
    check(named == count, "the result is not the count of named codes");

    // Again with room for every glyph only when the first block was filled.
    for (int max = size ? int(data[size - 1]) + 1 : 1;; max = 65536) {
        std::vector<uint16_t> cids(size_t(max), 0xEEEE);
        const int n = cff_cids(data, size, cids.data(), max);
        check(n >= 0 && n <= max, "a CID count outside 0..max");
        check(n == 0 || cids[0] == 0, "glyph 0 is not CID 0");
        for (int g = n; g < max; g++) check(cids[size_t(g)] == 0, "an entry past the count is not 0");
        check(n == 0 || named == 0, "CIDs and named codes from one program");
        if (n < max || max == 65536) break;
    }

    struct walk {
        const char *lo, *hi, *pool_end;
        int64_t last = 0;
    } w{lo, lo + size, pool_end};
    const int glyphs = cff_glyph_names(data, size, [](void* ctx, uint32_t gid, const char* nm, uint8_t len) {
        walk* k = static_cast<walk*>(ctx);
        check(int64_t(gid) > k->last, "glyph ids out of order or glyph 0 named");
        k->last = gid;
        check(len > 0, "an empty glyph name");
        check(inside(nm, len, k->lo, k->hi) || inside(nm, len, cff_std_pool, k->pool_end),
              "a glyph name outside the program and the standard strings");
    }, &w);
    check(w.last < (glyphs > 0 ? glyphs : 1), "a glyph id past the count");
    uint16_t one;
    check(glyphs == 0 || cff_cids(data, size, &one, 1) == 0, "glyph names from a CID-keyed program");
    return 0;
}
