// The hashes and ciphers of the security handler against published test
// vectors (FIPS 197 appendix C, RFC 6229) and against Python's hashlib and
// the cryptography package for the rest (values computed once, beside).

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#ifdef HAVE_OPENSSL
#include <openssl/evp.h>
#include <openssl/provider.h>
#endif

#include "decode/crypt.h"
#include "pdf_builder.h"
#include "pdftext.h"

using namespace pdftext;

namespace {

// Builds lowercase hex, two digits per byte with the high nibble first, so byte 0xA5 gives "a5"
// and n of 0 gives an empty string; the comma expression appends both digits in one statement.
std::string hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) s += d[p[i] >> 4], s += d[p[i] & 15];
    return s;
}
std::vector<uint8_t> unhex(const std::string& h) {
    std::vector<uint8_t> v;
    // Reads two characters at a time; an odd last character is dropped because the loop needs i +
    // 1 < size, so "abc" gives the single byte 0xab; std::stoi throws on a pair that is not hex.
    for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back((uint8_t)std::stoi(h.substr(i, 2), nullptr, 16));
    return v;
}
// Views a string's bytes as uint8_t without copying; the pointer lives only as long as the string,
// which is why temporaries passed to it are used within the same call.
const uint8_t* u8(const std::string& s) { return (const uint8_t*)s.data(); }

}  // namespace

// hashlib's digests (first 8 bytes of the SHA-2 ones); "a" * 200 crosses
// block boundaries and, for MD5, is fed in two pieces.
TEST(Crypt, Hashes) {
    // The SHA-2 columns hold 16 hex digits, the first 8 bytes of each digest, because only those
    // prefixes are compared below.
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
        // Splits at a third rather than in the middle: for 200 bytes the pieces are 66 and 134,
        // neither a multiple of MD5's 64-byte block, so buffering across updates is exercised; for
        // "" both updates have length zero.
        size_t half = r.msg.size() / 3;
        md5_update(&c, u8(r.msg), half);
        md5_update(&c, u8(r.msg) + half, r.msg.size() - half);
        // 64 bytes fit the largest digest, SHA-512's, and each hash below overwrites the same
        // buffer.
        uint8_t out[64];
        md5_final(&c, out);
        // The message length, streamed on failure, tells the rows apart since each message has a
        // different size.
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
    // Encrypting 16 zero bytes yields the keystream itself, which is what RFC 6229 tabulates.
    const uint8_t k40[] = {1, 2, 3, 4, 5};
    rc4(k40, 5, zero, 16, out);
    EXPECT_EQ(hex(out, 16), "b2396305f03dc027ccc3524a0a1118a8");
    rc4(u8("Key12Key12Key12!"), 16, u8("Plaintext"), 9, out);
    EXPECT_EQ(hex(out, 9), "4c6c138001aa9339dd");

    // AES blocks: FIPS 197 appendix C.1 and C.3, and back.
    const std::vector<uint8_t> pt = unhex("00112233445566778899aabbccddeeff");
    // Key bytes 00 to 1f: the first 16 are the AES-128 key of FIPS 197 C.1, all 32 the AES-256 key
    // of C.3.
    std::vector<uint8_t> key(32);
    for (int i = 0; i < 32; i++) key[(size_t)i] = (uint8_t)i;
    aes_key k;
    ASSERT_TRUE(aes_set_key(&k, key.data(), 16));
    aes_encrypt_block(k, pt.data(), out);
    EXPECT_EQ(hex(out, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    // Decrypts into out + 16 so the ciphertext in out[0..16) stays intact and the round trip can
    // be compared with pt.
    aes_decrypt_block(k, out, out + 16);
    EXPECT_EQ(hex(out + 16, 16), hex(pt.data(), 16));
    ASSERT_TRUE(aes_set_key(&k, key.data(), 32));
    aes_encrypt_block(k, pt.data(), out);
    EXPECT_EQ(hex(out, 16), "8ea2b7ca516745bfeafc49904b496089");
    // A 24-byte key, AES-192, must be refused.
    EXPECT_FALSE(aes_set_key(&k, key.data(), 24)) << "only 128 and 256 bits";

    // CBC against the cryptography package: AES-256 with PKCS#7 padding,
    // IV first (as PDF stores it), and AES-128 without padding.
    const std::string plain = "sixteen byte blksixteen byte blktail";
    // 64 bytes: a 16-byte IV (equal to key bytes 16 to 31) and 48 bytes of ciphertext, the 36-byte
    // plaintext padded by PKCS#7 with 12 bytes.
    std::vector<uint8_t> ct = unhex(
        "101112131415161718191a1b1c1d1e1f3fef784f56314e551bc6d3d47537eee1d89ffee4230aa2d282cc034ddebf16e32c65d0b59ae30d"
        "49e8069d2d1a74e32d");
    ASSERT_TRUE(aes_set_key(&k, key.data(), 32));
    // Input and output are the same buffer; the return value is the plaintext length after padding
    // is stripped, 36 here.
    size_t n = aes_cbc_decrypt(k, ct.data(), ct.size(), ct.data());
    EXPECT_EQ(std::string((const char*)ct.data(), n), plain) << "in place, padding removed";
    // 20 bytes are the 16-byte IV plus 4, less than one block of ciphertext, so the result length
    // is 0.
    EXPECT_EQ(aes_cbc_decrypt(k, ct.data(), 20, out), 0u) << "no whole block after the IV";
    ASSERT_TRUE(aes_set_key(&k, key.data(), 16));
    // Encrypts exactly two blocks of the plaintext with key bytes 16 to 31 as the IV and no
    // padding, giving 32 bytes of output.
    aes_cbc_encrypt(k, key.data() + 16, u8(plain), 32, out);
    EXPECT_EQ(hex(out, 32), "c01d870d23e0e93b4bb2ee6dd79a7a5390ff3294165e6065aa72913b1c6b3fca");
}

// Encrypted files from qpdf, LibreOffice and reportlab (tests/data/crypt,
// made by make_crypt_cases.sh): with the right password, user's or
// owner's, each gives, raw and clean, the text of NAME.plain.pdf, the same
// file decrypted by qpdf --decrypt; otherwise the message says what is
// wrong.  The one-call functions refuse them all.
TEST(Crypt, EncryptedFiles) {
    const std::string dir = std::string(TEST_DATA_DIR) + "/crypt/";
    // A failed call yields "<null>", which differs from any real text, so a failure shows up as a
    // mismatch; each returned buffer is released with pdftext_free.
    auto text_of = [](pdftext_doc* d, int mode) {
        size_t n = 0;
        char* t = pdftext_doc_text_mode(d, mode, 0, &n);
        std::string s = t ? std::string(t, n) : "<null>";
        pdftext_free(t);
        return s;
    };
    // A null password selects pdftext_open; a revision of 0 means opening must fail with error
    // followed by the file's path.
    struct row {
        const char* name;
        const char* password;  // null: pdftext_open
        int revision;          // 0: fails with `error`
        const char* error;
        const char* why;
    } rows[] = {
        {"r2_rc4_40", nullptr, 2, "", "RC4 40 bits, the empty user password"},
        {"r2_rc4_40", "owner", 2, "", "the owner password opens /O"},
        {"r3_rc4_128_latin1", "p\xC3\xA4sse", 3, "", "a user password in its Latin-1 form"},
        {"r3_rc4_128_latin1", nullptr, 0, "a password is needed: ", "no password given"},
        {"r4_aes128_meta", "", 4, "", "AES-128 crypt filters, metadata in clear"},
        {"r4_aes128_form", nullptr, 4, "", "field values are strings, decrypted with their object's key"},
        {"r5_aes256", "user", 5, "", "AES-256, revision 5"},
        {"r5_aes256", "wrong", 0, "incorrect password: ", "a wrong password"},
        {"r6_aes256_objstm", "owner", 6, "", "revision 6's hash; object streams decrypted once"},
        {"r6_aes256_objstm", "user", 6, "", "the user password"},
        {"r6_saslprep", "p\xC3\xA4\xC2\xA0ss\xC2\xAD", 6, "",
         "SASLprep: a no-break space is a space, a soft hyphen nothing"},
        {"r6_nfkc", "\xEF\xAC\x81le", 6, "", "SASLprep's NFKC: the ligature fi is f and i"},
        {"lo_rc4_128_user", "user", 3, "", "LibreOffice with a user password"},
        {"lo_rc4_128_empty", nullptr, 3, "", "LibreOffice with permissions only"},
        {"rl_rc4_40_empty", nullptr, 2, "", "reportlab, 40 bits"},
        {"rl_rc4_128_user", "owner", 3, "", "reportlab, 128 bits, the owner password"},
    };
    for (const row& r : rows) {
        const std::string path = dir + r.name + ".pdf";
        pdftext_doc* d = r.password ? pdftext_open_password(path.c_str(), r.password) : pdftext_open(path.c_str());
        if (!r.revision) {
            EXPECT_EQ(d, nullptr) << r.why;
            EXPECT_EQ(std::string(pdftext_last_error()), r.error + path) << r.why;
            pdftext_close(d);
            continue;
        }
        // ASSERT ends the test at the first file that will not open and prints the library's
        // message with the row's reason.
        ASSERT_NE(d, nullptr) << r.why << ": " << pdftext_last_error();
        pdftext_doc* plain = pdftext_open((dir + r.name + ".plain.pdf").c_str());
        ASSERT_NE(plain, nullptr) << r.why;
        // pdftext_doc_encryption gives the handler revision, and 0 for the unencrypted twin.
        EXPECT_EQ(pdftext_doc_encryption(d, nullptr), r.revision) << r.why;
        EXPECT_EQ(pdftext_doc_encryption(plain, nullptr), 0) << r.why;
        for (int mode : {PDFTEXT_MODE_RAW, PDFTEXT_MODE_CLEAN}) {
            const std::string want = text_of(plain, mode);
            // Requiring more than 100 bytes keeps two empty texts from passing as equal.
            EXPECT_GT(want.size(), 100u) << r.why;
            EXPECT_EQ(text_of(d, mode), want) << r.why << ", mode " << mode;
        }
        pdftext_close(plain);
        pdftext_close(d);
        EXPECT_EQ(pdftext_extract_all(path.c_str()), nullptr) << r.why;
        EXPECT_EQ(std::string(pdftext_last_error()), "encrypted PDFs are not supported: " + path) << r.why;
    }
}

// Random keys and data against OpenSSL's libcrypto (a test-only oracle,
// like zlib for inflate): every hash at lengths around block edges, RC4
// with keys of 5 to 16 bytes, AES-128 and -256 CBC both ways.
TEST(Crypt, AgainstOpenSSL) {
#ifndef HAVE_OPENSSL
    GTEST_SKIP() << "OpenSSL's libcrypto (libssl-dev) is not installed: no differential check";
#else
    // A fixed seed gives the same keys, data and lengths on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(20261213);
    auto random_bytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        // Keeps the low byte of each 32-bit output.
        for (auto& b : v) b = (uint8_t)rng();
        return v;
    };
    // RC4 lives in OpenSSL 3's legacy provider, which may be missing.
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    // Lengths around block edges: with 64-byte blocks and an 8-byte length field, 55 bytes still
    // pad into one block while 56 need two; 111 and 112 are the same edge for SHA-384/512's
    // 128-byte blocks and 16-byte length; 4096 + 17 spans many blocks and leaves a tail.
    for (size_t n : {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000, 4096 + 17}) {
        const std::vector<uint8_t> m = random_bytes(n);
        uint8_t ours[64], theirs[64];
        unsigned len = 0;
        md5_ctx c;
        md5_init(&c);
        md5_update(&c, m.data(), n);
        md5_final(&c, ours);
        // EVP_Digest returns 1 on success and stores the digest size in len, so comparing
        // hex(theirs, len) also checks the length.
        ASSERT_EQ(EVP_Digest(m.data(), n, theirs, &len, EVP_md5(), nullptr), 1);
        EXPECT_EQ(hex(ours, 16), hex(theirs, len)) << "MD5 of " << n;
        const std::pair<int, const EVP_MD*> shas[] = {{256, EVP_sha256()}, {384, EVP_sha384()}, {512, EVP_sha512()}};
        for (auto [bits, md] : shas) {
            sha2(bits, m.data(), n, ours);
            ASSERT_EQ(EVP_Digest(m.data(), n, theirs, &len, md, nullptr), 1);
            // bits / 8 is the digest size in bytes: 32, 48 or 64.
            EXPECT_EQ(hex(ours, (size_t)bits / 8), hex(theirs, len)) << "SHA-" << bits << " of " << n;
        }
    }
    // Ciphers: OpenSSL encrypts, we decrypt (and for AES also encrypt).
    auto run = [](const EVP_CIPHER* ci, const uint8_t* key, int klen, const uint8_t* iv, bool pad,
                  const std::vector<uint8_t>& in) {
        // Output gets 32 spare bytes for padding; a nonzero klen sets RC4's variable key length
        // between the two init calls, because the length must be fixed before the key is given.
        std::vector<uint8_t> out(in.size() + 32);
        EVP_CIPHER_CTX* x = EVP_CIPHER_CTX_new();
        int a = 0, b = 0;
        EVP_EncryptInit_ex(x, ci, nullptr, nullptr, nullptr);
        if (klen) EVP_CIPHER_CTX_set_key_length(x, klen);
        EVP_EncryptInit_ex(x, nullptr, nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(x, pad ? 1 : 0);
        EVP_EncryptUpdate(x, out.data(), &a, in.data(), (int)in.size());
        EVP_EncryptFinal_ex(x, out.data() + a, &b);
        EVP_CIPHER_CTX_free(x);
        // Trims to the bytes written by the update and final steps.
        out.resize((size_t)(a + b));
        return out;
    };
    for (int round = 0; round < 40; round++) {
        // Data lengths of 0 to 299 cover empty input and sizes that are not multiples of 16.
        const std::vector<uint8_t> data = random_bytes(rng() % 300);
        const std::vector<uint8_t> key = random_bytes(32), iv = random_bytes(16);
        if (legacy) {
            // round % 12 runs 0 to 11, so RC4 keys take 5 to 16 bytes of the random key.
            const int klen = 5 + round % 12;
            const std::vector<uint8_t> ct = run(EVP_rc4(), key.data(), klen, nullptr, false, data);
            std::vector<uint8_t> back(ct.size());
            rc4(key.data(), (size_t)klen, ct.data(), ct.size(), back.data());
            EXPECT_EQ(back, data) << "RC4, key of " << klen;
        }
        for (int klen : {16, 32}) {
            std::vector<uint8_t> ct = run(klen == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), key.data(), 0, iv.data(),
                                          true, data);
            // aes_cbc_decrypt expects the IV before the ciphertext, as PDF stores it.
            ct.insert(ct.begin(), iv.begin(), iv.end());  // PDF keeps the IV first
            aes_key k;
            ASSERT_TRUE(aes_set_key(&k, key.data(), (size_t)klen));
            std::vector<uint8_t> back(ct.size());
            // Sized to the whole input first, then cut to the returned length, the plaintext with
            // its padding removed.
            back.resize(aes_cbc_decrypt(k, ct.data(), ct.size(), back.data()));
            EXPECT_EQ(back, data) << "AES-" << klen * 8 << " of " << data.size();
            // Rounds down to whole blocks, e.g. 37 bytes to 32, because aes_cbc_encrypt adds no
            // padding; OpenSSL is run with padding off on the same blocks.
            const size_t whole = data.size() / 16 * 16;
            const std::vector<uint8_t> blocks(data.begin(), data.begin() + (long)whole);
            const std::vector<uint8_t> want = run(klen == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), key.data(), 0,
                                                  iv.data(), false, blocks);
            std::vector<uint8_t> mine(whole);
            aes_cbc_encrypt(k, iv.data(), blocks.data(), whole, mine.data());
            EXPECT_EQ(mine, want) << "AES-" << klen * 8 << " encryption";
        }
    }
    if (!legacy) std::cout << "[ note ] OpenSSL's legacy provider is missing: RC4 not compared\n";
    // Each provider is unloaded only if its load succeeded.
    if (legacy) OSSL_PROVIDER_unload(legacy);
    if (deflt) OSSL_PROVIDER_unload(deflt);
#endif
}

// Damaged or foreign /Encrypt dictionaries: a clear failure, never a crash
// and never ciphertext as text.
TEST(Crypt, DamagedEncryptDictionaries) {
    // Each value is 32 bytes written as 64 hex digits, the size /O and /U take in revisions 2 to
    // 4; row three gives /O a single byte instead.
    const std::string o32 = "<" + std::string(64, 'A') + ">", u32 = "<" + std::string(64, 'B') + ">";
    // encrypt is placed after /Encrypt in the trailer, so it can be a reference or an inline
    // dictionary.
    struct row {
        std::string encrypt;  // the trailer's /Encrypt value
        std::string dict;     // object 9, when not empty
        const char* error;
        const char* why;
    } rows[] = {
        {"99 0 R", "", "unsupported encryption: ", "a reference to no object"},
        {"9 0 R", "<< /Filter /Adobe.PubSec /V 4 /R 4 >>", "unsupported encryption: ", "the public-key handler"},
        {"9 0 R", "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <00> /U " + u32 + " >>",
         "unsupported encryption: ", "/O too short"},
        {"9 0 R", "<< /Filter /Standard /V 2 /R 7 /Length 128 /P -4 /O " + o32 + " /U " + u32 + " >>",
         "unsupported encryption: ", "an unknown revision"},
        {"9 0 R", "<< /Filter /Standard /V 4 /R 4 /P -4 /O " + o32 + " /U " + u32 + " /StmF /X /StrF /X >>",
         "unsupported encryption: ", "a crypt filter /CF does not define"},
        {"9 0 R", "<< /Filter /Standard /V 5 /R 6 /P -4 /O " + o32 + " /U " + u32 + " >>",
         "unsupported encryption: ", "revision 6 without /OE and /UE"},
        {"9 0 R", "<< /Filter /Standard /V 2 /R 3 /Length 41 /P -4 /O " + o32 + " /U " + u32 + " >>",
         "a password is needed: ", "sound but /U does not match the empty password"},
        {"<< /Filter /Standard /V 1 /R 2 /P -4 /O " + o32 + " /U " + u32 + " >>", "", "a password is needed: ",
         "an inline dictionary"},
    };
    // Every row builds the same one-page document; only the /Encrypt value and object 9 differ.
    for (const row& r : rows) {
        testpdf::builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
        b.stream(4, "", "BT /F1 12 Tf (ciphertext) Tj ET");
        // An empty dict leaves object 9 undefined, so 99 0 R points at nothing and the inline row
        // needs no object.
        if (!r.dict.empty()) b.obj(9, r.dict);
        // The /ID array is supplied because the standard handler's key computation for revisions 2
        // to 4 reads its first string.
        const std::string pdf = b.finish(1, "/Encrypt " + r.encrypt + " /ID [<0011> <0011>]");
        pdftext_doc* d = pdftext_open_memory(pdf.data(), pdf.size());
        EXPECT_EQ(d, nullptr) << r.why;
        // A document opened from memory names itself "<memory>" where a path would stand in the
        // message.
        EXPECT_EQ(std::string(pdftext_last_error()), std::string(r.error) + "<memory>") << r.why;
        pdftext_close(d);
    }
}
