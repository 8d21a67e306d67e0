// AES (FIPS 197) with 128- and 256-bit keys.  Encryption, which only the
// revision 6 password hash uses, goes byte by byte: the state is 16 bytes
// in column order; a round is SubBytes, ShiftRows, MixColumns (not in the
// last round) and AddRoundKey.  Decryption, which every encrypted stream
// takes, runs the equivalent inverse cipher on 32-bit columns through four
// tables that join InvSubBytes and InvMixColumns (built once from the
// inverse S-box), with round keys passed through InvMixColumns.  CBC
// chains blocks through the previous ciphertext.
#include <cstring>

#include "decode/crypto_tab.h"
#include "decode/crypt.h"

namespace pdftext {

namespace {

inline uint8_t xt(uint8_t a) { return (uint8_t)(a << 1 ^ (a & 0x80 ? 0x1B : 0)); }

// a times b in GF(2^8).
inline uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    for (; b; b >>= 1, a = xt(a))
        if (b & 1) r ^= a;
    return r;
}

void add_key(uint8_t s[16], const uint8_t* k) {
    for (int i = 0; i < 16; i++) s[i] ^= k[i];
}

// Row r of the state (bytes r, r + 4, r + 8, r + 12) turns left by r.
void shift_rows(uint8_t s[16]) {
    uint8_t t[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) t[4 * c + r] = s[4 * ((c + r) & 3) + r];
    memcpy(s, t, 16);
}

void mix_columns(uint8_t s[16]) {
    for (int c = 0; c < 4; c++) {
        uint8_t* col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = (uint8_t)(xt(a0) ^ xt(a1) ^ a1 ^ a2 ^ a3);
        col[1] = (uint8_t)(a0 ^ xt(a1) ^ xt(a2) ^ a2 ^ a3);
        col[2] = (uint8_t)(a0 ^ a1 ^ xt(a2) ^ xt(a3) ^ a3);
        col[3] = (uint8_t)(xt(a0) ^ a0 ^ a1 ^ a2 ^ xt(a3));
    }
}

inline uint32_t ror8(uint32_t x) { return x >> 8 | x << 24; }

// Td[0][x] is the column InvMixColumns makes of (Si[x], 0, 0, 0): Si[x]
// times 0e, 09, 0d, 0b, first byte highest; Td[k] is it turned right by
// 8k bits.
struct inv_tables {
    uint32_t td[4][256];
    inv_tables() {
        for (int x = 0; x < 256; x++) {
            const uint8_t v = aes_inv_sbox[x];
            uint32_t w = (uint32_t)gmul(v, 14) << 24 | (uint32_t)gmul(v, 9) << 16 | (uint32_t)gmul(v, 13) << 8 |
                         gmul(v, 11);
            for (int k = 0; k < 4; k++, w = ror8(w)) td[k][x] = w;
        }
    }
};
const inv_tables& tables() {
    static const inv_tables t;  // built on first use; thread-safe
    return t;
}

inline uint32_t load32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
inline void store32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24), p[1] = (uint8_t)(v >> 16), p[2] = (uint8_t)(v >> 8), p[3] = (uint8_t)v;
}

// InvMixColumns of one column.
uint32_t inv_mix(uint32_t w) {
    uint8_t c[4] = {(uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w};
    uint8_t o[4];
    for (int r = 0; r < 4; r++)
        o[r] = (uint8_t)(gmul(c[r], 14) ^ gmul(c[(r + 1) & 3], 11) ^ gmul(c[(r + 2) & 3], 13) ^
                         gmul(c[(r + 3) & 3], 9));
    return (uint32_t)o[0] << 24 | (uint32_t)o[1] << 16 | (uint32_t)o[2] << 8 | o[3];
}

}  // namespace

bool aes_set_key(aes_key* k, const uint8_t* key, size_t len) {
    if (len != 16 && len != 32) return false;
    const int nk = (int)len / 4;
    k->rounds = nk + 6;
    const int words = 4 * (k->rounds + 1);
    memcpy(k->rk, key, len);
    uint8_t rcon = 1;
    for (int i = nk; i < words; i++) {
        uint8_t t[4];
        memcpy(t, k->rk + 4 * (i - 1), 4);
        if (i % nk == 0) {
            uint8_t f = t[0];
            t[0] = (uint8_t)(aes_sbox[t[1]] ^ rcon);
            t[1] = aes_sbox[t[2]];
            t[2] = aes_sbox[t[3]];
            t[3] = aes_sbox[f];
            rcon = xt(rcon);
        } else if (nk > 6 && i % nk == 4) {
            for (int j = 0; j < 4; j++) t[j] = aes_sbox[t[j]];
        }
        for (int j = 0; j < 4; j++) k->rk[4 * i + j] = (uint8_t)(k->rk[4 * (i - nk) + j] ^ t[j]);
    }
    // Decryption takes the round keys last first, the middle ones through
    // InvMixColumns.
    for (int r = 0; r <= k->rounds; r++)
        for (int c = 0; c < 4; c++) {
            uint32_t w = load32(k->rk + 16 * (k->rounds - r) + 4 * c);
            k->dk[4 * r + c] = r == 0 || r == k->rounds ? w : inv_mix(w);
        }
    tables();
    return true;
}

void aes_encrypt_block(const aes_key& k, const uint8_t in[16], uint8_t out[16]) {
    uint8_t s[16];
    memcpy(s, in, 16);
    add_key(s, k.rk);
    for (int r = 1; r <= k.rounds; r++) {
        for (int i = 0; i < 16; i++) s[i] = aes_sbox[s[i]];
        shift_rows(s);
        if (r < k.rounds) mix_columns(s);
        add_key(s, k.rk + 16 * r);
    }
    memcpy(out, s, 16);
}

void aes_decrypt_block(const aes_key& k, const uint8_t in[16], uint8_t out[16]) {
    const auto& td = tables().td;
    const uint32_t* dk = k.dk;
    uint32_t s0 = load32(in) ^ dk[0], s1 = load32(in + 4) ^ dk[1], s2 = load32(in + 8) ^ dk[2],
             s3 = load32(in + 12) ^ dk[3];
    for (int r = 1; r < k.rounds; r++) {
        dk += 4;
        const uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^ td[3][s1 & 0xFF] ^ dk[0];
        const uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^ td[3][s2 & 0xFF] ^ dk[1];
        const uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^ td[3][s3 & 0xFF] ^ dk[2];
        const uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^ td[3][s0 & 0xFF] ^ dk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    dk += 4;
    // The last round: InvShiftRows and InvSubBytes only.
    const uint8_t* si = aes_inv_sbox;
    auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t key) {
        return ((uint32_t)si[a >> 24] << 24 | (uint32_t)si[(b >> 16) & 0xFF] << 16 | (uint32_t)si[(c >> 8) & 0xFF] << 8 |
                si[d & 0xFF]) ^ key;
    };
    store32(out, last(s0, s3, s2, s1, dk[0]));
    store32(out + 4, last(s1, s0, s3, s2, dk[1]));
    store32(out + 8, last(s2, s1, s0, s3, dk[2]));
    store32(out + 12, last(s3, s2, s1, s0, dk[3]));
}

void aes_cbc_encrypt(const aes_key& k, const uint8_t iv[16], const uint8_t* in, size_t n, uint8_t* out) {
    uint8_t chain[16];
    memcpy(chain, iv, 16);
    for (size_t i = 0; i + 16 <= n; i += 16) {
        uint8_t b[16];
        for (int j = 0; j < 16; j++) b[j] = in[i + j] ^ chain[j];
        aes_encrypt_block(k, b, chain);
        memcpy(out + i, chain, 16);
    }
}

size_t aes_cbc_decrypt(const aes_key& k, const uint8_t* in, size_t n, uint8_t* out) {
    if (n < 32) return 0;  // an IV and at least one block
    uint8_t chain[16], next[16];
    memcpy(chain, in, 16);
    size_t len = 0;
    for (size_t i = 16; i + 16 <= n; i += 16) {
        uint8_t b[16];
        memcpy(next, in + i, 16);
        aes_decrypt_block(k, next, b);
        for (int j = 0; j < 16; j++) out[len + j] = b[j] ^ chain[j];
        memcpy(chain, next, 16);
        len += 16;
    }
    // PKCS#5 padding: the last byte says how many bytes, all alike.
    uint8_t pad = out[len - 1];
    if (pad >= 1 && pad <= 16) {
        bool same = true;
        for (size_t j = len - pad; j < len; j++) same &= out[j] == pad;
        if (same) len -= pad;
    }
    return len;
}

}  // namespace pdftext
