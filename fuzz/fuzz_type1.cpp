// Fuzz target: the built-in encoding of a Type 1 program's cleartext.
//
// The input is read as a whole program, and once more behind a PFB
// segment header whose length, taken from the input's first byte, may cut
// it short.  Checks, besides crashes: the result is -1 with no names
// (StandardEncoding) or the count of named codes, and every name is 1 to
// 255 bytes inside the bytes the reader was given (within the segment).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "font/program.h"

using namespace pdftext;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_type1: %s\n", what);
        abort();
    }
}

void run(const uint8_t* p, size_t n, const uint8_t* lo, const uint8_t* hi) {
    code_names cn;
    const int r = type1_encoding(p, n, &cn);
    int named = 0;
    for (int c = 0; c < 256; c++) {
        if (!cn.name[c]) {
            check(cn.len[c] == 0, "a length without a name");
            continue;
        }
        named++;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(cn.name[c]);
        check(cn.len[c] > 0 && s >= lo && s + cn.len[c] <= hi, "a name outside the cleartext");
    }
    check(r == -1 ? named == 0 : r == named, "the result is not the count of named codes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    run(data, size, data, data + size);
    if (size == 0) return 0;
    // Behind a PFB header: the segment is the input less its first byte, cut
    // to data[0] * 64 bytes.
    const uint32_t seg = uint32_t(data[0]) * 64;
    std::vector<uint8_t> pfb = {0x80, 0x01, uint8_t(seg), uint8_t(seg >> 8), 0, 0};
    pfb.insert(pfb.end(), data + 1, data + size);
    const size_t body = size - 1 < seg ? size - 1 : seg;
    run(pfb.data(), pfb.size(), pfb.data() + 6, pfb.data() + 6 + body);
    return 0;
}
