// The standard security handler: the file key from a password (revisions 2
// to 6), the crypt filters that say how streams and strings are encrypted,
// and the decryption of a stream's raw data with its object's key.
//
// Revisions 2 to 4 hash the password padded to 32 bytes with MD5, with
// the /O entry, /P and the first /ID string (algorithm 2 of the PDF
// standard); the user password is right when RC4 of the padding (or of its
// hash with the /ID) gives /U; the owner password opens /O into the user
// password.  Revisions 5 and 6 hash the password with the salts in /U and
// /O (SHA-256, or revision 6's iterated hash) and decrypt /UE or /OE into
// the file key with AES-256.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "decode/crypt.h"
#include "loader/load.h"

namespace pdftext {

namespace {

// The 32 bytes that pad a password of revisions 2 to 4 (from the PDF
// standard's algorithm 2).
const uint8_t PAD[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                         0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                         0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// A PDF string value at d[p] (literal or hex), at most `max` bytes, into out.
// Returns its length, or -1 when there is no string.
int read_string(const uint8_t* d, int end, int p, uint8_t* out, int max) {
    if (p < 0 || p >= end) return -1;
    int n = 0;
    if (d[p] == '<') {
        int hi = -1;
        for (p++; p < end && d[p] != '>'; p++) {
            int v = hex_val(d[p]);
            if (v < 0) continue;
            if (hi < 0) {
                hi = v;
            } else {
                if (n < max) out[n] = (uint8_t)(hi << 4 | v);
                n++;
                hi = -1;
            }
        }
        if (hi >= 0) {
            if (n < max) out[n] = (uint8_t)(hi << 4);
            n++;
        }
        return n < max ? n : max;
    }
    if (d[p] != '(') return -1;
    buf s;
    int resume = 0;
    parse_literal_string2(d, end, p, &s, &resume);
    n = s.len < (uint64_t)max ? (int)s.len : max;
    if (n) memcpy(out, s.data, (size_t)n);
    return n;
}

// The value of /name in the dictionary [lo, hi), or -1.
int value_in(const uint8_t* d, int size, int lo, int hi, const char* name) {
    int at = find_name(d, size, lo, hi, name);
    if (at < 0) return -1;
    int p = skip_ws(d, at + 1 + (int)strlen(name), hi);
    return p < hi ? p : -1;
}

int int_in(const uint8_t* d, int size, int lo, int hi, const char* name, int dflt) {
    int p = value_in(d, size, lo, hi, name);
    if (p < 0 || !(is_digit(d[p]) || d[p] == '-' || d[p] == '+')) return dflt;
    return parse_int_at(d, hi, &p);
}

// A name value of /key in [lo, hi) equals `want`.
bool name_is(const uint8_t* d, int size, int lo, int hi, const char* key, const char* want) {
    int p = value_in(d, size, lo, hi, key);
    size_t n = strlen(want);
    return p >= 0 && d[p] == '/' && (int64_t)p + 1 + (int64_t)n <= hi && memcmp(d + p + 1, want, n) == 0 &&
           (p + 1 + (int)n >= hi || !is_namech(d[p + 1 + n]));
}

// The method of crypt filter /name (the value at d[p]) in the /CF
// dictionary [cf_lo, cf_hi): /Identity is none; a filter's /CFM says.
// -1 for a filter that is not there or a method this reader lacks.
int filter_method(const uint8_t* d, int size, int p, int end, int cf_lo, int cf_hi) {
    if (p < 0 || d[p] != '/') return CRYPT_NONE;  // absent: Identity
    int q = p + 1;
    while (q < end && is_namech(d[q])) q++;
    std::string name((const char*)d + p + 1, (size_t)(q - p - 1));
    if (name == "Identity") return CRYPT_NONE;
    if (cf_lo < 0) return -1;
    int at = value_in(d, size, cf_lo, cf_hi, name.c_str());
    if (at < 0 || d[at] != '<') return -1;
    int lo = at, hi = cf_hi;  // the filter's dictionary runs to its ">>"
    for (int depth = 0, i = at; i + 1 < cf_hi; i++) {
        if (d[i] == '<' && d[i + 1] == '<') depth++, i++;
        else if (d[i] == '>' && d[i + 1] == '>' && --depth == 0) {
            hi = i;
            break;
        }
    }
    if (name_is(d, size, lo, hi, "CFM", "V2")) return CRYPT_RC4;
    if (name_is(d, size, lo, hi, "CFM", "AESV2")) return CRYPT_AESV2;
    if (name_is(d, size, lo, hi, "CFM", "AESV3")) return CRYPT_AESV3;
    if (name_is(d, size, lo, hi, "CFM", "None")) return CRYPT_NONE;
    return -1;
}

// What the /Encrypt dictionary says.
struct params {
    int v = 0, r = 0, length = 40;
    uint8_t o[48], u[48], oe[32], ue[32];
    int o_len = 0, u_len = 0, oe_len = 0, ue_len = 0;
    uint8_t id[64];
    int id_len = 0;
    uint32_t p = 0;
    bool metadata = true;
};

// Revisions 2 to 4: the file key from a password padded to 32 bytes.
void key_r4(const params& e, const uint8_t pw[32], uint8_t* key, int n) {
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, pw, 32);
    md5_update(&c, e.o, 32);
    const uint8_t pb[4] = {(uint8_t)e.p, (uint8_t)(e.p >> 8), (uint8_t)(e.p >> 16), (uint8_t)(e.p >> 24)};
    md5_update(&c, pb, 4);
    md5_update(&c, e.id, (size_t)e.id_len);
    if (e.r >= 4 && !e.metadata) {
        const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        md5_update(&c, ff, 4);
    }
    uint8_t h[16];
    md5_final(&c, h);
    if (e.r >= 3)
        for (int i = 0; i < 50; i++) {
            md5_init(&c);
            md5_update(&c, h, (size_t)n);
            md5_final(&c, h);
        }
    memcpy(key, h, (size_t)n);
}

// Revisions 2 to 4: whether `key` opens /U (the user password's check).
bool user_ok_r4(const params& e, const uint8_t* key, int n) {
    uint8_t x[32];
    if (e.r == 2) {
        rc4(key, (size_t)n, PAD, 32, x);
        return memcmp(x, e.u, 32) == 0;
    }
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, PAD, 32);
    md5_update(&c, e.id, (size_t)e.id_len);
    md5_final(&c, x);
    for (int i = 0; i < 20; i++) {
        uint8_t k[16];
        for (int j = 0; j < n; j++) k[j] = (uint8_t)(key[j] ^ i);
        rc4(k, (size_t)n, x, 16, x);
    }
    return memcmp(x, e.u, 16) == 0;
}

// Pads a password (its Latin-1 form; longer ones cut) to 32 bytes.
void pad_password(const uint8_t* pw, size_t n, uint8_t out[32]) {
    size_t k = 0;
    for (size_t i = 0; i < n && k < 32; i++) {
        uint8_t c = pw[i];
        if (c >= 0xC2 && c <= 0xC3 && i + 1 < n && (pw[i + 1] & 0xC0) == 0x80) {
            // Two-byte UTF-8 of U+0080-U+00FF: its Latin-1 byte.
            out[k++] = (uint8_t)((c & 0x1F) << 6 | (pw[i + 1] & 0x3F));
            i++;
        } else {
            out[k++] = c;
        }
    }
    for (size_t i = 0; k < 32; i++) out[k++] = PAD[i];
}

// Revision 6's hash of a password with a salt and, for the owner, /U's 48
// bytes: SHA-256, then rounds of AES-128 over 64 copies of password, hash
// and user bytes, each hashed by SHA-256, -384 or -512 as the sum of its
// first 16 bytes mod 3 says, until at least 64 rounds and the last byte
// of the last round is at most the round count less 32.  Revision 5 stops
// after the first SHA-256.
void hash_r6(int r, const uint8_t* pw, size_t pn, const uint8_t* salt, const uint8_t* udata, size_t un,
             uint8_t out[32]) {
    uint8_t k[64];
    std::vector<uint8_t> m(pn + 8 + un);
    memcpy(m.data(), pw, pn);
    memcpy(m.data() + pn, salt, 8);
    if (un) memcpy(m.data() + pn + 8, udata, un);
    sha2(256, m.data(), m.size(), k);
    if (r == 5) {
        memcpy(out, k, 32);
        return;
    }
    size_t klen = 32;
    std::vector<uint8_t> k1, e;
    for (int round = 0;; round++) {
        const size_t one = pn + klen + un;
        k1.resize(one * 64);
        for (int i = 0; i < 64; i++) {
            uint8_t* q = k1.data() + one * (size_t)i;
            memcpy(q, pw, pn);
            memcpy(q + pn, k, klen);
            if (un) memcpy(q + pn + klen, udata, un);
        }
        e.resize(k1.size());
        aes_key ak;
        aes_set_key(&ak, k, 16);
        aes_cbc_encrypt(ak, k + 16, k1.data(), k1.size(), e.data());
        unsigned sum = 0;
        for (int i = 0; i < 16; i++) sum += e[(size_t)i];
        const int bits = sum % 3 == 0 ? 256 : sum % 3 == 1 ? 384 : 512;
        sha2(bits, e.data(), e.size(), k);
        klen = (size_t)bits / 8;
        if (round >= 63 && e.back() <= (unsigned)(round + 1 - 32)) break;
    }
    memcpy(out, k, 32);
}

// Revisions 5 and 6: the file key when `pw` is the user or the owner
// password.
bool key_r6(const params& e, const uint8_t* pw, size_t pn, uint8_t key[32]) {
    if (pn > 127) pn = 127;
    if (e.u_len < 48 || e.o_len < 48 || e.ue_len < 32 || e.oe_len < 32) return false;
    uint8_t h[32];
    const uint8_t zero_iv[16] = {};
    auto unwrap = [&](const uint8_t* wrapped) {
        aes_key ak;
        aes_set_key(&ak, h, 32);
        // CBC with a zero IV and no padding over two blocks.
        uint8_t prev[16];
        memcpy(prev, zero_iv, 16);
        for (int b = 0; b < 2; b++) {
            uint8_t x[16];
            aes_decrypt_block(ak, wrapped + 16 * b, x);
            for (int j = 0; j < 16; j++) key[16 * b + j] = x[j] ^ prev[j];
            memcpy(prev, wrapped + 16 * b, 16);
        }
    };
    hash_r6(e.r, pw, pn, e.o + 32, e.u, 48, h);
    if (memcmp(h, e.o, 32) == 0) {
        hash_r6(e.r, pw, pn, e.o + 40, e.u, 48, h);
        unwrap(e.oe);
        return true;
    }
    hash_r6(e.r, pw, pn, e.u + 32, nullptr, 0, h);
    if (memcmp(h, e.u, 32) == 0) {
        hash_r6(e.r, pw, pn, e.u + 40, nullptr, 0, h);
        unwrap(e.ue);
        return true;
    }
    return false;
}

// Revisions 2 to 4: the file key when `pw` is the user password or, its
// check failing, the owner password (which /O turns into the user's).
bool key_r2_4(const params& e, const uint8_t* pw, size_t pn, uint8_t* key, int n) {
    uint8_t padded[32];
    pad_password(pw, pn, padded);
    key_r4(e, padded, key, n);
    if (user_ok_r4(e, key, n)) return true;
    // The owner password: its hash is the RC4 key that decrypts /O.
    uint8_t h[16];
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, padded, 32);
    md5_final(&c, h);
    if (e.r >= 3)
        for (int i = 0; i < 50; i++) {
            md5_init(&c);
            md5_update(&c, h, 16);
            md5_final(&c, h);
        }
    uint8_t user[32];
    memcpy(user, e.o, 32);
    if (e.r == 2) {
        rc4(h, (size_t)n, user, 32, user);
    } else {
        for (int i = 19; i >= 0; i--) {
            uint8_t k[16];
            for (int j = 0; j < n; j++) k[j] = (uint8_t)(h[j] ^ i);
            rc4(k, (size_t)n, user, 32, user);
        }
    }
    key_r4(e, user, key, n);
    return user_ok_r4(e, key, n);
}

// The "N G obj" generation of a direct object, 0 when it cannot be read.
int generation(const doc* d, const obj_entry& e) {
    if (e.in_objstm || e.hdr_off < 0) return 0;
    int p = e.hdr_off;
    while (p < d->size && is_digit(d->data[p])) p++;
    p = skip_ws(d->data, p, d->size);
    int g = parse_int_at(d->data, d->size, &p);
    return g > 0 && g <= 0xFFFF ? g : 0;
}

}  // namespace

status crypt_setup(doc* dc, const char* name, const char* password, const char* prepared) {
    const uint8_t* d = dc->data;
    const int size = dc->size;
    doc_crypt& cr = dc->crypt;
    cr = doc_crypt();
    auto unsupported = [&] {
        set_error("unsupported encryption: %s", name);
        return status::failed;
    };
    if (dc->trailer_lo < 0) return unsupported();
    // The /Encrypt dictionary: inline, or the object a reference names.
    int at = value_in(d, size, dc->trailer_lo, dc->trailer_hi, "Encrypt");
    if (at < 0) return unsupported();
    int lo = -1, hi = -1;
    if (d[at] == '<') {
        lo = at;
        hi = dc->trailer_hi;
    } else if (is_digit(d[at])) {
        int num = obj_num_at(d, dc->trailer_hi, at);
        for (const obj_entry& e : dc->objs)
            if (e.num == num && !e.in_objstm && e.dict_off >= 0) {
                byte_range r = dict_range(d, size, e);
                lo = r.start, hi = r.end;
                cr.encrypt_num = num;
            }
    }
    if (lo < 0) return unsupported();
    if (!name_is(d, size, lo, hi, "Filter", "Standard")) return unsupported();

    params e;
    e.v = int_in(d, size, lo, hi, "V", 0);
    e.r = int_in(d, size, lo, hi, "R", 0);
    e.length = int_in(d, size, lo, hi, "Length", 40);
    e.p = (uint32_t)int_in(d, size, lo, hi, "P", 0);
    e.o_len = read_string(d, hi, value_in(d, size, lo, hi, "O"), e.o, 48);
    e.u_len = read_string(d, hi, value_in(d, size, lo, hi, "U"), e.u, 48);
    e.oe_len = read_string(d, hi, value_in(d, size, lo, hi, "OE"), e.oe, 32);
    e.ue_len = read_string(d, hi, value_in(d, size, lo, hi, "UE"), e.ue, 32);
    const int em = value_in(d, size, lo, hi, "EncryptMetadata");
    e.metadata = !(em >= 0 && em + 5 <= hi && memcmp(d + em, "false", 5) == 0);
    int idp = value_in(d, size, dc->trailer_lo, dc->trailer_hi, "ID");
    if (idp >= 0 && d[idp] == '[') e.id_len = read_string(d, dc->trailer_hi, skip_ws(d, idp + 1, dc->trailer_hi), e.id, 64);
    if (e.id_len < 0) e.id_len = 0;
    if (e.r < 2 || e.r > 6 || e.v < 1 || e.v > 5 || e.o_len < 32 || e.u_len < 32) return unsupported();
    if (e.r >= 5 && (e.o_len < 48 || e.u_len < 48 || e.oe_len < 32 || e.ue_len < 32)) return unsupported();

    // How streams and strings are encrypted.
    int stm = CRYPT_RC4, str = CRYPT_RC4;
    if (e.v >= 4) {
        int cf = value_in(d, size, lo, hi, "CF");
        int cf_lo = cf >= 0 && d[cf] == '<' ? cf : -1;
        stm = filter_method(d, size, value_in(d, size, lo, hi, "StmF"), hi, cf_lo, hi);
        str = filter_method(d, size, value_in(d, size, lo, hi, "StrF"), hi, cf_lo, hi);
        if (stm < 0 || str < 0) return unsupported();
    }
    int n = e.v == 1 ? 5 : e.length / 8;
    if (e.v >= 4) n = 16;
    if (e.r >= 5) n = 32;
    if (n < 5 || n > 16) {
        if (e.r < 5) return unsupported();
    }

    const char* given = password ? password : "";
    const size_t pn = strlen(given);
    bool ok;
    if (e.r >= 5) {
        // The prepared password, then, as writers that skip SASLprep made
        // it, the password as given.
        std::string pw = prepared ? prepared : given;
        if (pw.size() > 127) pw.resize(127);
        ok = key_r6(e, (const uint8_t*)pw.data(), pw.size(), cr.key);
        if (!ok && pw != given) ok = key_r6(e, (const uint8_t*)given, pn, cr.key);
    } else {
        ok = key_r2_4(e, (const uint8_t*)given, pn, cr.key, n);
    }
    if (!ok) {
        if (pn == 0) set_error("a password is needed: %s", name);
        else set_error("incorrect password: %s", name);
        return status::failed;
    }
    cr.on = true;
    cr.revision = e.r;
    cr.key_len = n;
    cr.stm = (crypt_method)stm;
    cr.str = (crypt_method)str;
    cr.metadata = e.metadata;
    cr.permissions = e.p;
    return status::ok;
}

namespace {

// The key of object e's strings or streams decrypted by `m`.
size_t object_key(const doc* d, const obj_entry& e, crypt_method m, uint8_t key[32]) {
    const doc_crypt& cr = d->crypt;
    if (m == CRYPT_AESV3) {
        memcpy(key, cr.key, 32);
        return 32;
    }
    const int g = generation(d, e);
    const uint8_t ng[5] = {(uint8_t)e.num, (uint8_t)(e.num >> 8), (uint8_t)(e.num >> 16), (uint8_t)g,
                           (uint8_t)(g >> 8)};
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, cr.key, (size_t)cr.key_len);
    md5_update(&c, ng, 5);
    if (m == CRYPT_AESV2) md5_update(&c, (const uint8_t*)"sAlT", 4);
    uint8_t h[16];
    md5_final(&c, h);
    const size_t n = (size_t)cr.key_len + 5 < 16 ? (size_t)cr.key_len + 5 : 16;
    memcpy(key, h, n);
    return n;
}

// Decrypts in[0..n) by method m with `key` into out (room for n bytes; may
// be in); the plain length.
size_t decrypt(crypt_method m, const uint8_t* key, size_t klen, const uint8_t* in, size_t n, uint8_t* out) {
    if (m == CRYPT_RC4) {
        rc4(key, klen, in, n, out);
        return n;
    }
    aes_key ak;
    aes_set_key(&ak, key, klen);
    return aes_cbc_decrypt(ak, in, n, out);
}

}  // namespace

void crypt_index(doc* dc) {
    doc_crypt& cr = dc->crypt;
    cr.starts.clear();
    if (!cr.on) return;
    for (size_t i = 0; i < dc->objs.size(); i++)
        if (!dc->objs[i].in_objstm && dc->objs[i].hdr_off >= 0)
            cr.starts.push_back({dc->objs[i].hdr_off, (int32_t)i});
    std::sort(cr.starts.begin(), cr.starts.end());
}

void crypt_string(const doc* d, int pos, buf* s) {
    const doc_crypt& cr = d->crypt;
    if (!cr.on || cr.str == CRYPT_NONE || !s->data || s->len == 0 || cr.starts.empty()) return;
    auto it = std::upper_bound(cr.starts.begin(), cr.starts.end(), std::make_pair((int32_t)pos, INT32_MAX));
    if (it == cr.starts.begin()) return;
    const obj_entry& e = d->objs[(size_t)(it - 1)->second];
    if (e.num == cr.encrypt_num || (e.endobj_off > 0 && pos >= e.endobj_off)) return;
    uint8_t key[32];
    const size_t klen = object_key(d, e, cr.str, key);
    s->len = decrypt(cr.str, key, klen, s->data, (size_t)s->len, s->data);
}

int crypt_stream(const doc* d, const obj_entry& e, buf* out) {
    const doc_crypt& cr = d->crypt;
    if (!cr.on || e.in_objstm || e.num == cr.encrypt_num || cr.stm == CRYPT_NONE) return 0;
    if (!e.has_stream || e.dict_off < 0 || e.data_off < 0 || e.data_end <= e.data_off || e.data_end > d->size)
        return 0;
    // Cross-reference streams are never encrypted, nor a stream with a
    // /Crypt filter of its own (Identity is the only one readers meet),
    // nor metadata when /EncryptMetadata is false.
    const int lim = e.stream_kw_off > 0 ? e.stream_kw_off : d->size;
    if (find_name(d->data, d->size, e.dict_off, lim, "XRef") >= 0) return 0;
    if (find_name(d->data, d->size, e.dict_off, lim, "Crypt") >= 0) return 0;
    if (!cr.metadata && name_is(d->data, d->size, e.dict_off, lim, "Type", "Metadata")) return 0;

    const size_t n = (size_t)(e.data_end - e.data_off);
    if (!buf_reserve(out, n + 1)) return -1;
    const uint8_t* in = d->data + e.data_off;
    // The object's key: the file key, or for RC4 and AES-128 the MD5 of it
    // with the object and generation numbers (and "sAlT" for AES).
    uint8_t key[32];
    const size_t klen = object_key(d, e, cr.stm, key);
    out->len = decrypt(cr.stm, key, klen, in, n, out->data);
    out->data[out->len] = 0;
    return 1;
}

}  // namespace pdftext
