// The hashes and ciphers of the security handler against published test
// vectors (FIPS 197 appendix C, RFC 6229) and against Python's hashlib and
// the cryptography package for the rest (values computed once, beside).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/crypt.h"
#include "pdftext.h"

using namespace pdftext;

namespace {

std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) s += d[p[i] >> 4], s += d[p[i] & 15];
    return s;
}
std::vector<uint8_t> unhex(const std::string& h) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back((uint8_t)std::stoi(h.substr(i, 2), nullptr, 16));
    return v;
}
const uint8_t* u8(const std::string& s) { return (const uint8_t*)s.data(); }

}  // namespace

// hashlib's digests (first 8 bytes of the SHA-2 ones); "a" * 200 crosses
// block boundaries and, for MD5, is fed in two pieces.
TEST(Crypt, Hashes) {
    struct row {
        std::string msg, md5, sha256, sha384, sha512;
    } rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c14", "38b060a751ac9638", "cf83e1357eefb8bd"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea", "cb00753f45a35e8b", "ddaf35a193617aba"},
        {std::string(200, 'a'), "887f30b43b2867f4a9accceee7d16e6c", "c2a908d98f5df987", "0691b6e978614b67",
         "4b11459c33f52a22"},
    };
    for (const row& r : rows) {
        md5_ctx c;
        md5_init(&c);
        size_t half = r.msg.size() / 3;
        md5_update(&c, u8(r.msg), half);
        md5_update(&c, u8(r.msg) + half, r.msg.size() - half);
        uint8_t out[64];
        md5_final(&c, out);
        EXPECT_EQ(hex(out, 16), r.md5) << r.msg.size();
        sha2(256, u8(r.msg), r.msg.size(), out);
        EXPECT_EQ(hex(out, 8), r.sha256) << r.msg.size();
        sha2(384, u8(r.msg), r.msg.size(), out);
        EXPECT_EQ(hex(out, 8), r.sha384) << r.msg.size();
        sha2(512, u8(r.msg), r.msg.size(), out);
        EXPECT_EQ(hex(out, 8), r.sha512) << r.msg.size();
    }
}

TEST(Crypt, Ciphers) {
    // RC4: RFC 6229's 40-bit key 0102030405 (keystream over zeros), and a
    // 128-bit key against the cryptography package.
    uint8_t zero[16] = {}, out[64];
    const uint8_t k40[] = {1, 2, 3, 4, 5};
    rc4(k40, 5, zero, 16, out);
    EXPECT_EQ(hex(out, 16), "b2396305f03dc027ccc3524a0a1118a8");
    rc4(u8("Key12Key12Key12!"), 16, u8("Plaintext"), 9, out);
    EXPECT_EQ(hex(out, 9), "4c6c138001aa9339dd");

    // AES blocks: FIPS 197 appendix C.1 and C.3, and back.
    const std::vector<uint8_t> pt = unhex("00112233445566778899aabbccddeeff");
    std::vector<uint8_t> key(32);
    for (int i = 0; i < 32; i++) key[(size_t)i] = (uint8_t)i;
    aes_key k;
    ASSERT_TRUE(aes_set_key(&k, key.data(), 16));
    aes_encrypt_block(k, pt.data(), out);
    EXPECT_EQ(hex(out, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    aes_decrypt_block(k, out, out + 16);
    EXPECT_EQ(hex(out + 16, 16), hex(pt.data(), 16));
    ASSERT_TRUE(aes_set_key(&k, key.data(), 32));
    aes_encrypt_block(k, pt.data(), out);
    EXPECT_EQ(hex(out, 16), "8ea2b7ca516745bfeafc49904b496089");
    EXPECT_FALSE(aes_set_key(&k, key.data(), 24)) << "only 128 and 256 bits";

    // CBC against the cryptography package: AES-256 with PKCS#7 padding,
    // IV first (as PDF stores it), and AES-128 without padding.
    const std::string plain = "sixteen byte blksixteen byte blktail";
    std::vector<uint8_t> ct = unhex(
        "101112131415161718191a1b1c1d1e1f3fef784f56314e551bc6d3d47537eee1d89ffee4230aa2d282cc034ddebf16e32c65d0b59ae30d"
        "49e8069d2d1a74e32d");
    ASSERT_TRUE(aes_set_key(&k, key.data(), 32));
    size_t n = aes_cbc_decrypt(k, ct.data(), ct.size(), ct.data());
    EXPECT_EQ(std::string((const char*)ct.data(), n), plain) << "in place, padding removed";
    EXPECT_EQ(aes_cbc_decrypt(k, ct.data(), 20, out), 0u) << "no whole block after the IV";
    ASSERT_TRUE(aes_set_key(&k, key.data(), 16));
    aes_cbc_encrypt(k, key.data() + 16, u8(plain), 32, out);
    EXPECT_EQ(hex(out, 32), "c01d870d23e0e93b4bb2ee6dd79a7a5390ff3294165e6065aa72913b1c6b3fca");
}

// Encrypted variants of one real file (tests/data/crypt, made by qpdf with
// make_crypt_cases.sh): with the right password, user's or owner's, each
// gives the plain file's text; otherwise the message says what is wrong.
TEST(Crypt, EncryptedFiles) {
    const std::string dir = std::string(TEST_DATA_DIR) + "/crypt/";
    // Clean text, which holds annotations and form fields too.
    auto text_of = [](pdftext_doc* d) {
        size_t n = 0;
        char* t = pdftext_doc_text_mode(d, PDFTEXT_MODE_CLEAN, 0, &n);
        std::string s = t ? std::string(t, n) : "<null>";
        pdftext_free(t);
        return s;
    };
    auto plain_text = [&](const char* name) {
        pdftext_doc* plain = pdftext_open((std::string(TEST_DATA_DIR) + "/" + name).c_str());
        EXPECT_NE(plain, nullptr) << name;
        EXPECT_EQ(pdftext_doc_encryption(plain, nullptr), 0);
        std::string s = plain ? text_of(plain) : "";
        pdftext_close(plain);
        return s;
    };
    const std::string want = plain_text("word_like_winansi.pdf"), form = plain_text("annot/lo_form.pdf");
    ASSERT_NE(form.find("Ada Lovelace"), std::string::npos) << "a field value";
    struct row {
        const char* file;
        const char* password;  // null: pdftext_open
        int revision;          // 0: fails with `error`
        const char* error;
        const char* why;
        const std::string* plain = nullptr;  // the text it has; null: word_like_winansi's
    } rows[] = {
        {"r2_rc4_40.pdf", nullptr, 2, "", "RC4 40 bits, the empty user password"},
        {"r2_rc4_40.pdf", "owner", 2, "", "the owner password opens /O"},
        {"r3_rc4_128_latin1.pdf", "p\xC3\xA4sse", 3, "", "a user password in its Latin-1 form"},
        {"r3_rc4_128_latin1.pdf", nullptr, 0, "a password is needed: ", "no password given"},
        {"r4_aes128_meta.pdf", "", 4, "", "AES-128 crypt filters, metadata in clear"},
        {"r5_aes256.pdf", "user", 5, "", "AES-256, revision 5"},
        {"r5_aes256.pdf", "wrong", 0, "incorrect password: ", "a wrong password"},
        {"r6_aes256_objstm.pdf", "owner", 6, "", "revision 6's hash; object streams decrypted once"},
        {"r6_aes256_objstm.pdf", "user", 6, "", "the user password"},
        {"r4_aes128_form.pdf", nullptr, 4, "", "field values are strings, decrypted with their object's key", &form},
    };
    for (const row& r : rows) {
        const std::string path = dir + r.file;
        pdftext_doc* d = r.password ? pdftext_open_password(path.c_str(), r.password) : pdftext_open(path.c_str());
        if (!r.revision) {
            EXPECT_EQ(d, nullptr) << r.why;
            EXPECT_EQ(std::string(pdftext_last_error()), r.error + path) << r.why;
            pdftext_close(d);
            continue;
        }
        ASSERT_NE(d, nullptr) << r.why << ": " << pdftext_last_error();
        unsigned perms = 0;
        EXPECT_EQ(pdftext_doc_encryption(d, &perms), r.revision) << r.why;
        EXPECT_EQ(perms, 0xFFFFFFFCu) << r.why << " (qpdf's /P -4)";
        EXPECT_EQ(text_of(d), r.plain ? *r.plain : want) << r.why;
        pdftext_close(d);
    }
    // The one-call functions refuse encrypted files as they always have.
    const std::string path = dir + "r2_rc4_40.pdf";
    EXPECT_EQ(pdftext_extract_all(path.c_str()), nullptr);
    EXPECT_EQ(std::string(pdftext_last_error()), "encrypted PDFs are not supported: " + path);
}
