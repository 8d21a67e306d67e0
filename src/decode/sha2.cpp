// SHA-256, SHA-384 and SHA-512 (FIPS 180-4): the message padded with 0x80,
// zeros and its length in bits (big-endian), in blocks of 64 bytes (32-bit
// words, 64 rounds) or 128 bytes (64-bit words, 80 rounds).  Inputs here
// are small (passwords and hashes), so the whole message is hashed in one
// call.
#include <cstring>

#include "decode/crypto_tab.h"
#include "decode/crypt.h"

namespace pdftext {

namespace {

template <class W>
inline W ror(W x, int s) { return x >> s | x << (int(sizeof(W)) * 8 - s); }

template <class W>
W load_be(const uint8_t* p) {
    W v = 0;
    for (size_t i = 0; i < sizeof(W); i++) v = v << 8 | p[i];
    return v;
}

// One block of 16 words into the state.  The rotation counts of the two
// word sizes, in FIPS 180-4's order: Sigma0, Sigma1, sigma0, sigma1.
template <class W, int Rounds>
void sha_block(W h[8], const uint8_t* b, const W* k) {
    constexpr bool big = sizeof(W) == 8;
    constexpr int S0a = big ? 28 : 2, S0b = big ? 34 : 13, S0c = big ? 39 : 22;
    constexpr int S1a = big ? 14 : 6, S1b = big ? 18 : 11, S1c = big ? 41 : 25;
    constexpr int s0a = big ? 1 : 7, s0b = big ? 8 : 18, s0c = big ? 7 : 3;
    constexpr int s1a = big ? 19 : 17, s1b = big ? 61 : 19, s1c = big ? 6 : 10;
    W w[Rounds];
    for (int i = 0; i < 16; i++) w[i] = load_be<W>(b + i * sizeof(W));
    for (int i = 16; i < Rounds; i++) {
        W x = w[i - 15], y = w[i - 2];
        w[i] = w[i - 16] + (ror(x, s0a) ^ ror(x, s0b) ^ (x >> s0c)) + w[i - 7] +
               (ror(y, s1a) ^ ror(y, s1b) ^ (y >> s1c));
    }
    W a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < Rounds; i++) {
        W t1 = hh + (ror(e, S1a) ^ ror(e, S1b) ^ ror(e, S1c)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
        W t2 = (ror(a, S0a) ^ ror(a, S0b) ^ ror(a, S0c)) + ((a & bb) ^ (a & c) ^ (bb & c));
        hh = g, g = f, f = e, e = d + t1, d = c, c = bb, bb = a, a = t1 + t2;
    }
    h[0] += a, h[1] += bb, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
}

template <class W, int Rounds>
void sha_run(W h[8], const W* k, const uint8_t* p, size_t n) {
    constexpr size_t B = 16 * sizeof(W);  // block bytes
    constexpr size_t L = 2 * sizeof(W);   // length field bytes
    size_t full = n - n % B;
    for (size_t i = 0; i < full; i += B) sha_block<W, Rounds>(h, p + i, k);
    uint8_t tail[2 * B] = {};
    size_t rest = n - full;
    if (rest) memcpy(tail, p + full, rest);
    tail[rest] = 0x80;
    size_t end = rest + 1 + L <= B ? B : 2 * B;
    const uint64_t bits = (uint64_t)n * 8;  // inputs here are far below 2^61 bytes
    for (int i = 0; i < 8; i++) tail[end - 1 - i] = (uint8_t)(bits >> (8 * i));
    for (size_t i = 0; i < end; i += B) sha_block<W, Rounds>(h, tail + i, k);
}

}  // namespace

void sha2(int bits, const uint8_t* p, size_t n, uint8_t* out) {
    if (bits == 256) {
        uint32_t h[8];
        memcpy(h, sha256_h, sizeof h);
        sha_run<uint32_t, 64>(h, sha256_k, p, n);
        for (int i = 0; i < 32; i++) out[i] = (uint8_t)(h[i >> 2] >> (24 - 8 * (i & 3)));
        return;
    }
    uint64_t h[8];
    memcpy(h, bits == 384 ? sha384_h : sha512_h, sizeof h);
    sha_run<uint64_t, 80>(h, sha512_k, p, n);
    for (int i = 0; i < bits / 8; i++) out[i] = (uint8_t)(h[i >> 3] >> (56 - 8 * (i & 7)));
}

}  // namespace pdftext
