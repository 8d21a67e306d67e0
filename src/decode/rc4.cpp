// RC4: a 256-byte permutation keyed by the key's bytes in turn, then one
// keystream byte per input byte, XORed in.
#include "decode/crypt.h"

namespace pdftext {

void rc4(const uint8_t* key, size_t key_len, const uint8_t* in, size_t n, uint8_t* out) {
    uint8_t s[256];
    for (int i = 0; i < 256; i++) s[i] = (uint8_t)i;
    const uint8_t zero = 0;
    if (!key || key_len == 0) key = &zero, key_len = 1;  // callers never pass none; one zero byte then
    uint8_t j = 0;
    for (int i = 0; i < 256; i++) {
        j = (uint8_t)(j + s[i] + key[(size_t)i % key_len]);
        uint8_t t = s[i];
        s[i] = s[j], s[j] = t;
    }
    uint8_t a = 0, b = 0;
    for (size_t k = 0; k < n; k++) {
        a = (uint8_t)(a + 1);
        b = (uint8_t)(b + s[a]);
        uint8_t t = s[a];
        s[a] = s[b], s[b] = t;
        out[k] = in[k] ^ s[(uint8_t)(s[a] + s[b])];
    }
}

}  // namespace pdftext
