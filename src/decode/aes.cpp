// AES (FIPS 197) with 128- and 256-bit keys, byte by byte: the state is 16
// bytes in column order; a round is SubBytes, ShiftRows, MixColumns (not
// in the last round) and AddRoundKey; decryption runs the inverse steps
// backwards.  CBC chains blocks through the previous ciphertext.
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

// Row r of the state (bytes r, r + 4, r + 8, r + 12) turns left by r, or
// right by r when inverse.
void shift_rows(uint8_t s[16], bool inverse) {
    uint8_t t[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            int from = inverse ? (c - r + 4) & 3 : (c + r) & 3;
            t[4 * c + r] = s[4 * from + r];
        }
    memcpy(s, t, 16);
}

void mix_columns(uint8_t s[16], bool inverse) {
    for (int c = 0; c < 4; c++) {
        uint8_t* col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        if (!inverse) {
            col[0] = (uint8_t)(xt(a0) ^ xt(a1) ^ a1 ^ a2 ^ a3);
            col[1] = (uint8_t)(a0 ^ xt(a1) ^ xt(a2) ^ a2 ^ a3);
            col[2] = (uint8_t)(a0 ^ a1 ^ xt(a2) ^ xt(a3) ^ a3);
            col[3] = (uint8_t)(xt(a0) ^ a0 ^ a1 ^ a2 ^ xt(a3));
        } else {
            col[0] = (uint8_t)(gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9));
            col[1] = (uint8_t)(gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13));
            col[2] = (uint8_t)(gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11));
            col[3] = (uint8_t)(gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14));
        }
    }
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
    return true;
}

void aes_encrypt_block(const aes_key& k, const uint8_t in[16], uint8_t out[16]) {
    uint8_t s[16];
    memcpy(s, in, 16);
    add_key(s, k.rk);
    for (int r = 1; r <= k.rounds; r++) {
        for (int i = 0; i < 16; i++) s[i] = aes_sbox[s[i]];
        shift_rows(s, false);
        if (r < k.rounds) mix_columns(s, false);
        add_key(s, k.rk + 16 * r);
    }
    memcpy(out, s, 16);
}

void aes_decrypt_block(const aes_key& k, const uint8_t in[16], uint8_t out[16]) {
    uint8_t s[16];
    memcpy(s, in, 16);
    add_key(s, k.rk + 16 * k.rounds);
    for (int r = k.rounds - 1; r >= 0; r--) {
        shift_rows(s, true);
        for (int i = 0; i < 16; i++) s[i] = aes_inv_sbox[s[i]];
        add_key(s, k.rk + 16 * r);
        if (r > 0) mix_columns(s, true);
    }
    memcpy(out, s, 16);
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
