// Fuzz target: the TrueType reader (table directory, cmap, post, maxp).
//
// The input is read as a font program through all three functions.
// Checks, besides crashes: every answer is a code point (not a surrogate,
// at most U+10FFFF) or 0; the counts returned agree with what was filled
// (codes mapped, glyphs looked at = min(glyph count, max), nothing written
// past them, glyph 0 never mapped); and a smaller max gives the same
// answers for the glyphs it covers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "font/program.h"

using namespace pdftext;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_truetype: %s\n", what);
        abort();
    }
}

bool code_point(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    // An exact copy, so that the sanitizers see a read past the end.
    std::vector<uint8_t> font(data, data + size);
    const uint8_t* p = font.data();

    for (bool symbolic : {true, false}) {
        uint32_t out[256];
        int mapped = truetype_codes(p, size, symbolic, out);
        int nonzero = 0;
        for (uint32_t cp : out) {
            check(code_point(cp), "a code maps to no code point");
            nonzero += cp != 0;
        }
        check(mapped == nonzero, "codes mapped is not the count of codes filled");
    }

    const int count = truetype_glyph_count(p, size);
    check(count >= 0 && count <= 0xFFFF, "glyph count beyond 16 bits");

    const int max = 0x10000 + 2;
    std::vector<uint32_t> all(max, 0xFFFFFFFF);
    int looked = truetype_glyph_unicode(p, size, all.data(), max);
    check(looked == count, "glyphs looked at is not the glyph count");
    check(all[0] == 0, "glyph 0 mapped");
    for (int g = 0; g < max; g++) {
        check(code_point(all[g]), "a glyph maps to no code point");
        check(g < looked || all[g] == 0, "a glyph past the count mapped");
    }

    const int small = (size > 0 ? data[0] : 0) + 1;
    std::vector<uint32_t> part(small, 0xFFFFFFFF);
    int looked_small = truetype_glyph_unicode(p, size, part.data(), small);
    check(looked_small == (count < small ? count : small), "glyphs looked at is not min(count, max)");
    for (int g = 0; g < small; g++) check(part[g] == all[g], "a smaller max answers differently");
    return 0;
}
