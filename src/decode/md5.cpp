// MD5 (RFC 1321): 64-byte blocks, four rounds of sixteen steps over four
// 32-bit words, little-endian throughout.
#include <cstring>

#include "decode/crypto_tab.h"
#include "decode/crypt.h"

namespace pdftext {

namespace {

inline uint32_t rol(uint32_t x, int s) { return x << s | x >> (32 - s); }

// One block into the state.
void md5_block(uint32_t h[4], const uint8_t* b) {
    // Left-rotation counts, one row per round (i >> 4), cycling through the row every four steps
    // (i & 3).
    static const int shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = (uint32_t)b[4 * i] | (uint32_t)b[4 * i + 1] << 8 | (uint32_t)b[4 * i + 2] << 16 |
               (uint32_t)b[4 * i + 3] << 24;
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        // Each round of sixteen steps has its own mixing function and its own order for the
        // message words; for example, step 17 in round 1 reads x[(5*17+1) & 15] = x[6].
        switch (i >> 4) {
        case 0: f = (bb & c) | (~bb & d); g = i; break;
        case 1: f = (d & bb) | (~d & c); g = (5 * i + 1) & 15; break;
        case 2: f = bb ^ c ^ d; g = (3 * i + 5) & 15; break;
        default: f = c ^ (bb | ~d); g = (7 * i) & 15; break;
        }
        // Only bb takes a new value; the other three words move down one place.
        uint32_t t = d;
        d = c;
        c = bb;
        bb = bb + rol(a + f + md5_t[i] + x[g], shift[i >> 4][i & 3]);
        a = t;
    }
    h[0] += a, h[1] += bb, h[2] += c, h[3] += d;
}

}  // namespace

void md5_init(md5_ctx* c) {
    c->h[0] = 0x67452301, c->h[1] = 0xEFCDAB89, c->h[2] = 0x98BADCFE, c->h[3] = 0x10325476;
    c->len = 0;
}

void md5_update(md5_ctx* c, const uint8_t* p, size_t n) {
    // Bytes already held in c->block are c->len mod 64.
    size_t have = (size_t)(c->len & 63);
    c->len += n;
    if (have) {
        size_t take = 64 - have < n ? 64 - have : n;
        memcpy(c->block + have, p, take);
        p += take, n -= take, have += take;
        if (have < 64) return;
        md5_block(c->h, c->block);
    }
    for (; n >= 64; p += 64, n -= 64) md5_block(c->h, p);
    if (n) memcpy(c->block, p, n);
}

void md5_final(md5_ctx* c, uint8_t out[16]) {
    const uint64_t bits = c->len * 8;
    uint8_t pad[72] = {0x80};
    size_t have = (size_t)(c->len & 63);
    // Pads to 56 mod 64 before the 8-byte length; with have = 60, padn = 60, so 60 + 60 + 8 = 128.
    size_t padn = (have < 56 ? 56 : 120) - have;
    for (int i = 0; i < 8; i++) pad[padn + i] = (uint8_t)(bits >> (8 * i));
    // This call also adds to c->len, but bits was read before it.
    md5_update(c, pad, padn + 8);
    for (int i = 0; i < 16; i++) out[i] = (uint8_t)(c->h[i >> 2] >> (8 * (i & 3)));
}

}  // namespace pdftext
