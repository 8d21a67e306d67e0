// Constants of the hashes and the cipher the security handler uses,
// generated into crypto_tab.cpp by tools/gen_tables.py from their
// definitions.
#pragma once

#include <cstdint>

namespace pdftext {

extern const uint32_t md5_t[64];       // MD5's sine table
extern const uint32_t sha256_k[64];    // SHA-256 round constants
extern const uint32_t sha256_h[8];     // SHA-256 initial value
extern const uint64_t sha512_k[80];    // SHA-384/512 round constants
extern const uint64_t sha512_h[8];     // SHA-512 initial value
extern const uint64_t sha384_h[8];     // SHA-384 initial value
extern const uint8_t aes_sbox[256];
extern const uint8_t aes_inv_sbox[256];
extern const uint32_t saslprep_nothing[27];  // RFC 3454 B.1: mapped to nothing
extern const uint32_t saslprep_space[17];    // RFC 3454 C.1.2: non-ASCII spaces

}  // namespace pdftext
