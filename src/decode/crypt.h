// The hashes and ciphers of PDF's standard security handler: MD5, SHA-256,
// SHA-384, SHA-512, RC4 and AES (128 and 256 bits, CBC).  They know nothing
// of documents; the loader derives keys and decrypts objects with them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdftext {

// MD5 (RFC 1321), fed in pieces.
struct md5_ctx {
    uint32_t h[4];
    uint64_t len;      // bytes fed
    uint8_t block[64];
};
void md5_init(md5_ctx* c);
void md5_update(md5_ctx* c, const uint8_t* p, size_t n);
void md5_final(md5_ctx* c, uint8_t out[16]);

// SHA-256, SHA-384 and SHA-512 (FIPS 180-4) of p[0..n): `bits` is 256, 384
// or 512 and out has bits / 8 bytes.
void sha2(int bits, const uint8_t* p, size_t n, uint8_t* out);

// RC4: in[0..n) to out[0..n) (which may be in) with a key of 1 to 256 bytes.
void rc4(const uint8_t* key, size_t key_len, const uint8_t* in, size_t n, uint8_t* out);

// AES with a 16- or 32-byte key.
struct aes_key {
    uint8_t rk[240];   // the round keys, 16 bytes per round
    uint32_t dk[60];   // decryption's round keys, in its order, as words
    int rounds;        // 10 or 14
};
// False for a key length other than 16 or 32.
bool aes_set_key(aes_key* k, const uint8_t* key, size_t len);
void aes_encrypt_block(const aes_key& k, const uint8_t in[16], uint8_t out[16]);
void aes_decrypt_block(const aes_key& k, const uint8_t in[16], uint8_t out[16]);
// CBC encryption of n bytes (a multiple of 16) from `iv`, without padding
// (what the revision 6 password hash needs); out may be in.
void aes_cbc_encrypt(const aes_key& k, const uint8_t iv[16], const uint8_t* in, size_t n, uint8_t* out);
// PDF's AES decryption of a string or stream: the first 16 bytes are the
// IV, the rest CBC blocks ending in PKCS#5 padding.  Writes the plain
// bytes to out (room for n bytes; may be in) and returns their count.  A
// length that is not whole blocks decrypts the whole blocks; bad padding
// keeps the last block whole (readers are lenient about both).
size_t aes_cbc_decrypt(const aes_key& k, const uint8_t* in, size_t n, uint8_t* out);

}  // namespace pdftext
