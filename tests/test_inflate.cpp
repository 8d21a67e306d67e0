// Inflate decoder: hand-built streams for the format's corner cases and for
// damaged data, and (with zlib) a differential test against zlib's inflate.

#include "decode/inflate.h"
#include "inflate_bitserial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

namespace pdftext {
namespace {

using bytes = std::vector<uint8_t>;

// Turns decoded bytes into a string so that a failed EXPECT_EQ prints readable text on both sides.
std::string as_text(const bytes& b) { return std::string(b.begin(), b.end()); }

// The result of one decode: the return code and, through inflate_into, the output bytes, which are
// empty whenever rc is not INF_OK.
struct decoded {
    int rc;
    bytes out;
};

// Decodes `src` into a block of exactly `cap` bytes.  Input and output are
// heap blocks of exactly their size, so that the sanitizer build catches any
// access past either.
decoded inflate_into(const bytes& src, uint64_t cap) {
    // An empty source still gets a zero-length heap block; the copy is skipped then, since
    // src.data() may be null for an empty vector.
    std::unique_ptr<uint8_t[]> in(new uint8_t[src.size()]);
    if (!src.empty()) std::memcpy(in.get(), src.data(), src.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[cap]);
    // A nonzero sentinel, so a failing decode that leaves the length untouched is caught by the
    // check below.
    uint64_t len = 0xdead;
    int rc = inflate_decompress(in.get(), src.size(), out.get(), cap, &len);
    // On failure the reported length must already be 0; forcing it to 0 afterwards keeps the copy
    // below from reading output that does not count.
    if (rc != INF_OK) {
        EXPECT_EQ(len, 0u) << "only a successful decode reports output";
        len = 0;
    }
    // A length above cap would point past the output block; it is recorded as a failure and then
    // dropped, so the copy never reads out of bounds.
    EXPECT_LE(len, cap);
    if (len > cap) len = 0;
    return {rc, bytes(out.get(), out.get() + len)};
}

// Builds a zlib stream bit by bit: header fields least significant bit
// first, Huffman codes most significant bit first (RFC 1951, 3.1.1).
struct bit_writer {
    // data holds the finished bytes, starting with the two header bytes; acc gathers the bits of
    // the byte being filled, and n counts them (0..7).
    bytes data;
    uint32_t acc = 0;
    unsigned n = 0;

    // The default header pair is the one the HeaderChecks table calls default compression; tests
    // pass other pairs to check header handling.
    explicit bit_writer(uint8_t cmf = 0x78, uint8_t flg = 0x9c) : data{cmf, flg} {}

    // Appends count bits of v, low bit first, at bit position n of acc; the eighth bit flushes the
    // byte. For example, put(6, 3) stores the bits 0, 1, 1 in that order.
    void put(unsigned v, unsigned count) {
        for (unsigned i = 0; i < count; i++) {
            acc |= ((v >> i) & 1u) << n;
            if (++n == 8) align();
        }
    }
    // Huffman codes go out high bit first, so each bit is put singly from the top. For example,
    // code(0b110, 3) emits 1, 1, 0.
    void code(unsigned c, unsigned len) {
        for (unsigned i = len; i-- > 0;) put((c >> i) & 1u, 1);
    }
    // Pads the partial byte with zero bits. It does nothing on a byte boundary, so an extra call
    // never adds an empty byte.
    void align() {
        if (n == 0) return;
        data.push_back(uint8_t(acc));
        acc = 0;
        n = 0;
    }
    // Raw bytes always start on a byte boundary, as stored-block data and trailing bytes after a
    // stream do.
    void raw(const std::string& s) {
        align();
        data.insert(data.end(), s.begin(), s.end());
    }
    // Pads the last byte and returns a copy of the bytes; a partial byte still in acc would
    // otherwise be lost.
    bytes finish() {
        align();
        return data;
    }

    // The 3-bit block header: BFINAL, then BTYPE in two bits (0 stored, 1 fixed, 2 dynamic, 3
    // reserved).
    void header(bool last, unsigned type) {
        put(last ? 1 : 0, 1);
        put(type, 2);
    }
    // LEN and NLEN are taken separately so that a test can write a pair that does not match. The
    // align after the header skips the rest of that byte, as stored blocks require.
    void stored_raw(bool last, unsigned len, unsigned nlen, const std::string& s) {
        header(last, 0);
        align();
        put(len, 16);
        put(nlen, 16);
        raw(s);
    }
    // NLEN is the 16-bit ones' complement of LEN. For "hello", LEN is 5 and NLEN is 0xfffa.
    void stored(bool last, const std::string& s) {
        stored_raw(last, unsigned(s.size()), ~unsigned(s.size()) & 0xffffu, s);
    }
    // A literal/length symbol (0..287) of the fixed code.
    void fixed_sym(unsigned s) {
        // The fixed literal/length code: 0..143 take 8 bits from 0x30, 144..255 take 9 bits from
        // 0x190, 256..279 take 7 bits from 0, and 280..287 take 8 bits from 0xc0. For example, 'a'
        // (97) is 0x91 in 8 bits and 285 is 0xc5. Extra bits are not written here.
        if (s < 144)
            code(0x30 + s, 8);
        else if (s < 256)
            code(0x190 + s - 144, 9);
        else if (s < 280)
            code(s - 256, 7);
        else
            code(0xc0 + s - 280, 8);
    }
    // Fixed distance codes are the 5-bit symbol itself; any extra bits must follow through put.
    void fixed_dist(unsigned d) { code(d, 5); }
    // Each byte becomes one literal. unsigned char keeps bytes above 127 from turning into
    // negative symbols.
    void fixed_text(const std::string& s) {
        for (unsigned char c : s) fixed_sym(c);
    }
};

// Canonical codes for the given lengths (RFC 1951, 3.2.2).
std::vector<unsigned> canonical(const std::vector<int>& lengths) {
    // Counts codes per length, takes the first code of each length from the counts of the shorter
    // ones, then hands out codes in symbol order. Zero lengths are not counted, so bl_count[0]
    // stays 0. For example, lengths 'a'=1, 256=2, 257=2 give 'a'=0, 256=10 and 257=11. Lengths
    // must be below 16.
    int bl_count[16] = {0};
    for (int l : lengths)
        if (l) bl_count[l]++;
    unsigned next_code[16] = {0};
    unsigned c = 0;
    for (int bits = 1; bits < 16; bits++) {
        c = (c + unsigned(bl_count[bits - 1])) << 1;
        next_code[bits] = c;
    }
    std::vector<unsigned> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); i++)
        if (lengths[i]) codes[i] = next_code[lengths[i]]++;
    return codes;
}

// One symbol of the code-length alphabet with its repeat bits.
struct cl_step {
    // sym is 0..18; extra is used only by the repeat symbols: 16 repeats the previous length 3..6
    // times (2 bits), 17 writes 3..10 zeros (3 bits), and 18 writes 11..138 zeros (7 bits). extra
    // is the count minus the base.
    unsigned sym;
    unsigned extra;
};

// Complete code-length code in which every symbol 0..18 has a code.
const std::vector<int> all_cl = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5};

// Dynamic block header with the given counts, code-length code and
// code-length symbols.
void dyn_header(bit_writer& w, bool last, unsigned hlit, unsigned hdist, const std::vector<int>& cl,
                const std::vector<cl_step>& steps) {
    // The order in which the 19 code-length code lengths are sent.
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.header(last, 2);
    // HLIT-257 and HDIST-1 in 5 bits each; HCLEN is always 15, so all 19 lengths are sent, 3 bits
    // each, and every entry of cl must fit in 3 bits.
    w.put(hlit - 257, 5);
    w.put(hdist - 1, 5);
    w.put(19 - 4, 4);
    for (int i = 0; i < 19; i++) w.put(unsigned(cl[order[i]]), 3);
    std::vector<unsigned> codes = canonical(cl);
    // The steps are written as given, with no check that they cover HLIT+HDIST lengths; the
    // damaged-data tests rely on this to send too few, too many or misplaced repeats.
    for (const cl_step& s : steps) {
        w.code(codes[s.sym], unsigned(cl[s.sym]));
        if (s.sym == 16) w.put(s.extra, 2);
        if (s.sym == 17) w.put(s.extra, 3);
        if (s.sym == 18) w.put(s.extra, 7);
    }
}

// The codes of a hand-built dynamic block, for writing its symbols.
struct dyn_code {
    // Lengths and canonical codes of both alphabets, kept together so symbols can be written after
    // the header.
    std::vector<int> lit_len, dist_len;
    std::vector<unsigned> lit, dist;
    // A symbol whose length is 0 writes no bits at all, so only symbols given a length are valid
    // here.
    void sym(bit_writer& w, unsigned s) const { w.code(lit[s], unsigned(lit_len[s])); }
    void dsym(bit_writer& w, unsigned d) const { w.code(dist[d], unsigned(dist_len[d])); }
};

// Dynamic block header sending every length as itself.  `lit` maps
// literal/length symbols to lengths (HLIT = lit.size()).
dyn_code dynamic(bit_writer& w, bool last, std::vector<int> lit, std::vector<int> dist) {
    // Each length is sent as the code-length symbol equal to itself, with no repeat codes, which
    // all_cl allows because it gives every symbol 0..18 a code; lengths must therefore be 0..15.
    std::vector<cl_step> steps;
    for (int l : lit) steps.push_back({unsigned(l), 0});
    for (int l : dist) steps.push_back({unsigned(l), 0});
    dyn_header(w, last, unsigned(lit.size()), unsigned(dist.size()), all_cl, steps);
    // The returned codes are computed from the same lengths the header sent, so the symbols
    // written afterwards match what the decoder builds.
    dyn_code c;
    c.lit_len = lit;
    c.dist_len = dist;
    c.lit = canonical(lit);
    c.dist = canonical(dist);
    return c;
}

// Literal/length lengths with the given ones set: symbols 0..256, or up
// to the highest symbol set.
std::vector<int> lit_lengths(std::initializer_list<std::pair<int, int>> set) {
    // The result always reaches 256, so end-of-block has a slot. For example,
    // {{'a',1},{256,2},{257,2}} gives 258 entries, all zero except those three.
    size_t n = 257;
    for (auto& p : set) n = std::max(n, size_t(p.first) + 1);
    std::vector<int> l(n, 0);
    for (auto& p : set) l[size_t(p.first)] = p.second;
    return l;
}

// Source lengths of 0 and 1 cannot hold the two-byte header; capacity is limited to 1 GiB. The 1
// GiB row passes the 16-byte block, which works only because the empty block writes no byte.
TEST(Inflate, RefusesWhatItCannotDecode) {
    uint8_t out[16];
    const uint8_t src[] = {0x78, 0x9c, 0x03, 0x00};  // empty final fixed block
    struct row {
        const char* why;
        uint64_t src_len;
        uint64_t cap;
        int rc;
    } rows[] = {
        {"no source bytes", 0, 16, INF_BAD},
        {"a single source byte", 1, 16, INF_BAD},
        {"capacity above 1 GiB", 4, (uint64_t(1) << 30) + 1, INF_BAD},
        {"capacity of exactly 1 GiB", 4, uint64_t(1) << 30, INF_OK},
    };
    // Even the accepted row reports length 0, since an empty final block produces no output.
    for (const row& r : rows) {
        uint64_t len = 99;
        EXPECT_EQ(inflate_decompress(src, r.src_len, out, r.cap, &len), r.rc) << r.why;
        EXPECT_EQ(len, 0u) << r.why;
    }
}

// Each header pair is followed by a stored "hello"; accepted headers must give exactly that,
// refused ones no bytes.
TEST(Inflate, HeaderChecks) {
    struct row {
        uint8_t cmf, flg;
        int rc;
        const char* why;
    } rows[] = {
        {0x78, 0x9c, INF_OK, "default compression"},
        {0x78, 0x01, INF_OK, "fastest"},
        {0x78, 0xda, INF_OK, "best"},
        {0x08, 0x1d, INF_OK, "256-byte window"},
        {0x78, 0x00, INF_OK, "the check value is not examined"},
        {0x78, 0xbb, INF_BAD, "preset dictionary"},
        {0x79, 0x9c, INF_BAD, "compression method 9"},
        {0x7f, 0x9c, INF_BAD, "compression method 15"},
    };
    for (const row& r : rows) {
        bit_writer w(r.cmf, r.flg);
        w.stored(true, "hello");
        // 64 bytes leaves room for "hello", so only the header decides the result.
        decoded d = inflate_into(w.finish(), 64);
        EXPECT_EQ(d.rc, r.rc) << r.why;
        EXPECT_EQ(as_text(d.out), r.rc == INF_OK ? "hello" : "") << r.why;
    }
}

// One Streams case: make builds the source afresh, cap is the output block size, and rc and out
// are the expected code and bytes.
struct stream_case {
    const char* why;
    std::function<bytes()> make;
    uint64_t cap;
    int rc;
    std::string out;
};

// Valid streams, streams that end early, and output blocks that are too
// small.  Input that ends early delivers the bytes decoded before the end.
TEST(Inflate, Streams) {
    // The expected result of one 'x' followed by a copy of length 258 at distance 1.
    const std::string x259(259, 'x');
    const std::vector<stream_case> cases = {
        {"stored block",
         [] {
             bit_writer w;
             w.stored(true, "hello");
             return w.finish();
         },
         64, INF_OK, "hello"},
        {"stored block of LEN 0 adds nothing",
         [] {
             bit_writer w;
             w.stored(false, "");
             w.stored(true, "ab");
             return w.finish();
         },
         64, INF_OK, "ab"},
        {"trailer missing or wrong, bytes after the final block: ignored",
         [] {
             bit_writer w;
             w.stored(true, "ab");
             // Written after the final block on a byte boundary; none of it may reach the output.
             w.raw("\xff\xff\xff\xff garbage");
             return w.finish();
         },
         64, INF_OK, "ab"},
        {"stored block into a block one byte too small",
         [] {
             bit_writer w;
             w.stored(true, "hello");
             // With INF_FULL the helper keeps no output, so the expected bytes are empty, not
             // "hell".
             return w.finish();
         },
         4, INF_FULL, ""},
        {"stored block into a block of exactly its size",
         [] {
             bit_writer w;
             w.stored(true, "hello");
             return w.finish();
         },
         5, INF_OK, "hello"},
        {"fixed block of literals",
         [] {
             bit_writer w;
             w.header(true, 1);
             w.fixed_text("abc");
             w.fixed_sym(256);
             return w.finish();
         },
         64, INF_OK, "abc"},
        {"literal into a full block",
         [] {
             bit_writer w;
             w.header(true, 1);
             w.fixed_text("abc");
             w.fixed_sym(256);
             return w.finish();
         },
         2, INF_FULL, ""},
        {"distance 1, length 258 after one literal repeats it",
         [] {
             bit_writer w;
             w.header(true, 1);
             w.fixed_text("x");
             // Symbol 285 is length 258 with no extra bits and distance symbol 0 is distance 1, so
             // one 'x' becomes 259.
             w.fixed_sym(285);
             w.fixed_dist(0);
             w.fixed_sym(256);
             return w.finish();
         },
         259, INF_OK, x259},
        {"a copy that does not fit the block",
         [] {
             bit_writer w;
             w.header(true, 1);
             w.fixed_text("x");
             w.fixed_sym(285);
             w.fixed_dist(0);
             w.fixed_sym(256);
             return w.finish();
         },
         258, INF_FULL, ""},
        {"copies across blocks: the distance counts from the whole output",
         [] {
             bit_writer w;
             w.stored(false, "abc");
             w.header(true, 1);
             w.fixed_sym(257);  // length 3
             w.fixed_dist(2);   // distance 3
             w.fixed_sym(256);
             return w.finish();
         },
         64, INF_OK, "abcabc"},
        {"sync flush without a final block",
         [] {
             bit_writer w;
             w.header(false, 1);
             w.fixed_text("abc");
             w.fixed_sym(256);
             // An empty non-final stored block is what a sync flush emits; the stream stops there
             // without a final block, and the exact-size output block still gives INF_OK.
             w.stored(false, "");
             return w.finish();
         },
         3, INF_OK, "abc"},
        {"input ends inside stored data: the bytes present",
         [] {
             bit_writer w;
             w.stored(true, "hello world");
             bytes b = w.finish();
             // Two header bytes, one byte for the block header bits, four for LEN and NLEN, and
             // five data bytes: the cut leaves "hello" of "hello world".
             b.resize(2 + 1 + 4 + 5);
             return b;
         },
         64, INF_OK, "hello"},
        {"input ends inside LEN/NLEN",
         [] {
             bit_writer w;
             w.stored(false, "ab");
             w.stored(true, "cd");
             bytes b = w.finish();
             // The second stored block takes 7 bytes (header byte, LEN, NLEN, "cd"); dropping the
             // last 3 ends the input inside NLEN.
             b.resize(b.size() - 3);
             return b;
         },
         64, INF_OK, "ab"},
        {"input ends inside a literal code",
         [] {
             bit_writer w;
             w.header(true, 1);
             w.fixed_text("abcdef");
             w.fixed_sym(256);
             bytes b = w.finish();
             b.resize(2 + 3);  // 24 bits: header and two literals, 5 bits of the third
             return b;
         },
         64, INF_OK, "ab"},
        {"input ends inside a distance's extra bits",
         [] {
             bit_writer w;
             w.header(true, 1);
             w.fixed_text("x");
             w.fixed_sym(285);
             w.fixed_dist(4);  // distance 5..6: one extra bit, beyond the cut
             w.put(0, 1);
             w.fixed_sym(256);
             bytes b = w.finish();
             b.resize(2 + 3);  // 3 + 8 + 8 + 5 = 24 bits
             return b;
         },
         300, INF_OK, "x"},
        {"dynamic block with a single distance code of length 1",
         [] {
             bit_writer w;
             // The lengths give 'a'=0, 256=10, 257=11; one distance code of length 1 is the single
             // incomplete code the format allows. 'a' then a copy of 3 at distance 1 gives "aaaa".
             dyn_code c = dynamic(w, true, lit_lengths({{'a', 1}, {256, 2}, {257, 2}}), {1});
             c.sym(w, 'a');
             c.sym(w, 257);  // length 3
             c.dsym(w, 0);   // distance 1
             c.sym(w, 256);
             return w.finish();
         },
         64, INF_OK, "aaaa"},
        {"dynamic block without distance codes",
         [] {
             bit_writer w;
             // A single distance length of 0 means the block has no distance codes; as the block
             // is not final, a stored "!" follows.
             dyn_code c = dynamic(w, false, lit_lengths({{'a', 1}, {'b', 2}, {256, 2}}), {0});
             c.sym(w, 'a');
             c.sym(w, 'b');
             c.sym(w, 256);
             w.stored(true, "!");
             return w.finish();
         },
         64, INF_OK, "ab!"},
        {"dynamic block whose only code is end-of-block",
         [] {
             bit_writer w;
             // End-of-block alone with length 1 is an incomplete literal/length code the decoder
             // must still accept.
             dyn_code c = dynamic(w, false, lit_lengths({{256, 1}}), {0});
             c.sym(w, 256);
             w.stored(true, "ok");
             return w.finish();
         },
         64, INF_OK, "ok"},
        {"dynamic block whose lengths use the repeat codes 16, 17 and 18",
         [] {
             // 'a'..'d' length 3 and end-of-block length 1: a complete code.
             bit_writer w;
             // The repeat counts cover 97+1+3+138+10+7+1 = 257 literal/length lengths. The code is
             // complete: four codes of length 3 and one of length 1 fill exactly the code space.
             dyn_header(w, true, 257, 1, all_cl,
                        {{18, 97 - 11},           // 0..96: 97 zeros
                         {3, 0},                  // 'a'
                         {16, 0},                 // 'b'..'d': the previous length 3 times
                         {18, 138 - 11},          // 101..238: 138 zeros
                         {17, 10 - 3},            // 239..248: 10 zeros
                         {17, 7 - 3},             // 249..255: 7 zeros
                         {1, 0},                  // end-of-block
                         {0, 0}});                // no distance code
             // dyn_header returns no codes, so the literal codes are rebuilt from the same
             // lengths; no distance code is needed since no copy is written.
             dyn_code c;
             c.lit_len = lit_lengths({{'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {256, 1}});
             c.lit = canonical(c.lit_len);
             // Writing the letters out of order checks each 3-bit code separately rather than a
             // run of consecutive codes.
             for (char ch : std::string("adcb")) c.sym(w, unsigned(ch));
             c.sym(w, 256);
             return w.finish();
         },
         64, INF_OK, "adcb"},
    };
    // Each case builds its stream once and compares both the code and the bytes.
    for (const stream_case& c : cases) {
        decoded d = inflate_into(c.make(), c.cap);
        EXPECT_EQ(d.rc, c.rc) << c.why;
        EXPECT_EQ(as_text(d.out), c.out) << c.why;
    }
}

// Damaged data ends decoding with the bytes decoded before it.  Each stream
// starts with a stored block "abc", then the damaged block, then more data
// that must not be reached.  Where a lenient decoder could read on, the
// damaged header is followed by what it would decode as "x".
TEST(Inflate, DamagedDataGivesTheIntactPrefix) {
    // 'x' and end-of-block of a code in which both have length 1.
    auto x_then_end = [](bit_writer& w) {
        // With 'x' and 256 both of length 1, the canonical codes are 'x'=0 and 256=1.
        w.code(0, 1);
        w.code(1, 1);
    };
    struct row {
        const char* why;
        std::function<void(bit_writer&)> damage;
        std::string out;
    };
    // One distance code of length 1, a valid code, so only the literal/length part of those rows
    // is damaged.
    const std::vector<int> dist1 = {1};
    const std::vector<row> rows = {
        {"block type 3", [](bit_writer& w) { w.header(true, 3); }, "abc"},
        {"NLEN not the complement of LEN", [](bit_writer& w) { w.stored_raw(true, 2, 0x1234, "zz"); },
         "abc"},
        {"distance reaching before the start of the output",
         [](bit_writer& w) {
             w.header(true, 1);
             w.fixed_text("x");
             w.fixed_sym(257);
             // Symbol 257 is length 3 and distance symbol 5 has one extra bit; the 0 bit makes
             // distance 7 while the output holds only 4 bytes.
             w.fixed_dist(5);  // 7..8
             w.put(0, 1);      // distance 7, output holds 4 bytes
         },
         "abcx"},
        {"fixed literal/length symbol 286",
         [](bit_writer& w) {
             w.header(true, 1);
             w.fixed_text("x");
             // 286 has a fixed code but is not a valid symbol, so the literal before it is kept
             // and decoding stops.
             w.fixed_sym(286);
         },
         "abcx"},
        {"fixed distance code 30",
         [](bit_writer& w) {
             w.header(true, 1);
             w.fixed_text("x");
             w.fixed_sym(257);
             w.fixed_dist(30);
         },
         "abcx"},
        {"HLIT 287", [](bit_writer& w) { dyn_header(w, true, 287, 1, all_cl, {}); }, "abc"},
        {"HDIST 31", [](bit_writer& w) { dyn_header(w, true, 257, 31, all_cl, {}); }, "abc"},
        {"incomplete code-length code",
         [&](bit_writer& w) {
             // Only codes 0 and 10 exist and 11 is unused. The 258 steps give 'x' and 256 length
             // 1, everything else 0, so a decoder that accepted the code would read on into
             // x_then_end.
             std::vector<int> cl(19, 0);  // "0" and "10" only
             cl[0] = 1;
             cl[1] = 2;
             std::vector<cl_step> steps(258, {0, 0});
             steps['x'] = steps[256] = {1, 0};
             dyn_header(w, true, 257, 1, cl, steps);
             x_then_end(w);
         },
         "abc"},
        {"over-subscribed code-length code",
         [](bit_writer& w) {
             // Three codes of length 1 ask for more than the code space holds.
             std::vector<int> cl(19, 0);
             cl[0] = cl[1] = cl[2] = 1;
             dyn_header(w, true, 257, 1, cl, {});
         },
         "abc"},
        {"repeat code 16 without a previous length",
         [&](bit_writer& w) {
             // Symbol 16 comes first, with no previous length to repeat. If the decoder took it as
             // three zeros, the rest would place 'x' and 256 at length 1 and decode "x".
             dyn_header(w, true, 257, 1, all_cl,
                        {{16, 0}, {18, 'x' - 3 - 11}, {1, 0}, {18, 255 - 'x' - 11}, {1, 0}, {0, 0}});
             x_then_end(w);
         },
         "abc"},
        {"repeat running past the last length",
         [&](bit_writer& w) {
             // 'x' zeros, 'x', 255-'x' zeros and 256 fill the 257 literal/length lengths; the
             // final 17 asks for 3 zeros where one distance length remains.
             dyn_header(w, true, 257, 1, all_cl,
                        {{18, 'x' - 11}, {1, 0}, {18, 255 - 'x' - 11}, {1, 0}, {17, 0}});
             x_then_end(w);
         },
         "abc"},
        {"no code for end-of-block",
         [&](bit_writer& w) {
             // 'a' and 'b' fill the code space but end-of-block has no code, so the block cannot
             // end.
             dyn_code c = dynamic(w, true, lit_lengths({{'a', 1}, {'b', 1}}), dist1);
             c.sym(w, 'a');
         },
         "abc"},
        {"over-subscribed literal/length code",
         [&](bit_writer& w) {
             dyn_code c = dynamic(w, true, lit_lengths({{'a', 1}, {'b', 1}, {256, 1}}), dist1);
             c.sym(w, 'a');
         },
         "abc"},
        {"incomplete literal/length code of two codes",
         [&](bit_writer& w) {
             // Two codes of length 2 use half the code space; the incomplete exception covers only
             // a single code of length 1.
             dyn_code c = dynamic(w, true, lit_lengths({{'a', 2}, {256, 2}}), dist1);
             c.sym(w, 'a');
         },
         "abc"},
        {"incomplete distance code of two codes",
         [&](bit_writer& w) {
             dyn_code c = dynamic(w, true, lit_lengths({{'a', 1}, {256, 1}}), {2, 2});
             c.sym(w, 'a');
         },
         "abc"},
    };
    // Each row is framed by the same good blocks. The long final stored block makes sure the
    // decoder stops at the damage, not because the input ran out, and 256 bytes leave room for all
    // of it.
    for (const row& r : rows) {
        bit_writer w;
        w.stored(false, "abc");
        r.damage(w);
        w.stored(true, "must not be reached; padding so that no read runs out first");
        decoded d = inflate_into(w.finish(), 256);
        EXPECT_EQ(d.rc, INF_OK) << r.why;
        EXPECT_EQ(as_text(d.out), r.out) << r.why;
    }
}

// The fixed code is built on first use; threads that meet their first
// fixed block at the same time all decode correctly.
TEST(Inflate, FixedBlocksFromSeveralThreads) {
    // "fixed", then symbol 258 (length 4) at distance 5 (symbol 4 with extra bit 0), copies
    // "fixe", so every run must give "fixedfixe".
    bit_writer w;
    w.header(true, 1);
    w.fixed_text("fixed");
    w.fixed_sym(258);  // length 4
    w.fixed_dist(4);   // distance 5..6
    w.put(0, 1);
    w.fixed_sym(256);
    const bytes src = w.finish();
    std::vector<std::thread> threads;
    // Each thread counts only into its own slot, so the counts need no locking.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; i++) {
                uint8_t out[32];
                uint64_t len = 0;
                // Each call gets its own output block; only the fixed code is shared between
                // threads.
                if (inflate_decompress(src.data(), src.size(), out, sizeof out, &len) == INF_OK &&
                    std::string(out, out + len) == "fixedfixe")
                    good[size_t(t)]++;
            }
        });
    for (auto& th : threads) th.join();
    for (int g : good) EXPECT_EQ(g, 200);
}


// splitmix64: a fixed-seed generator whose sequence is the same everywhere.
struct prng {
    // The whole state; the same seed always gives the same sequence, so a failure seen with one
    // seed can be replayed.
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // below(0) returns 0 instead of dividing by zero, which callers rely on for empty sizes.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
};

// KINDS is the number of kinds and the bound passed to below; kind_name is indexed by the same
// values.
enum data_kind { TEXT, RANDOM, RUNS, SKEWED, MIXED, KINDS };
const char* const kind_name[] = {"text", "random", "runs", "skewed", "mixed"};

// Appends exactly n bytes of the given kind: whole words or runs may overshoot, and the final
// resize trims to end.
void append(bytes& out, prng& r, int kind, size_t n) {
    static const char* const vocab[] = {
        "the ",  "of ",     "and ", "stream ", "page ", "font ",  "text ", "object ", "0 ",  "1 ",
        "obj\n", "endobj\n", "BT ", "ET\n",    "Tj ",   "TJ\n",   "/F1 ",  "12 ",     "Tf ", "(Hello) ",
        "[",     "] ",       "<< ", ">>\n",    "q ",    "Q\n",    "cm ",   "re ",     "f\n", "Widths "};
    size_t end = out.size() + n;
    while (out.size() < end) {
        switch (kind) {
        case TEXT: {
            const char* w = vocab[r.below(sizeof vocab / sizeof vocab[0])];
            out.insert(out.end(), w, w + std::strlen(w));
            break;
        }
        case RANDOM:
            out.push_back(uint8_t(r.next()));
            break;
        case RUNS:
            // A run of one of four byte values: 1..600 bytes one time in eight, otherwise 1..12.
            out.insert(out.end(), size_t(1 + r.below(r.below(8) == 0 ? 600 : 12)), uint8_t(r.below(4)));
            break;
        case SKEWED: {
            // Symbol k with probability about 2^-(k+1): Huffman codes of
            // every length up to the 15-bit limit.
            uint64_t v = r.next();
            // k is the index of the lowest set bit of v; the cap at 63 ends the loop when v is 0.
            int k = 0;
            while (k < 63 && (v & (uint64_t(1) << k)) == 0) k++;
            out.push_back(uint8_t('A' + k));
            break;
        }
        default:
            // MIXED appends a chunk of 1..2000 bytes of a kind below MIXED, so the recursion is
            // only one level deep.
            append(out, r, int(r.below(MIXED)), size_t(1 + r.below(2000)));
            break;
        }
    }
    out.resize(end);
}

bytes generate(prng& r, int kind, size_t n) {
    bytes out;
    out.reserve(n);
    append(out, r, kind, n);
    return out;
}

// Arguments for deflateInit2, plus an optional change of parameters and the flushing pattern used
// by zdeflate.
struct zparams {
    int level = 6;
    int strategy = Z_DEFAULT_STRATEGY;
    int wbits = 15;
    int mem = 8;
    int level2 = -2;  // when not -2: deflateParams to these halfway
    int strategy2 = Z_DEFAULT_STRATEGY;
    int flush = Z_FINISH;    // the last flush; anything else leaves no final block
    size_t flush_every = 0;  // also flush (with `flush`) after this many bytes
};

// Parallel arrays: strategy_name[i] names strategies[i].
const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
const char* const strategy_name[] = {"default", "fixed", "huffman", "rle", "filtered"};

// A failure message holds everything needed to rebuild the deflate settings except the flushing.
std::string describe(const zparams& p) {
    auto sname = [](int s) {
        for (size_t i = 0; i < 5; i++)
            if (strategies[i] == s) return strategy_name[i];
        return "?";
    };
    std::string d = "level " + std::to_string(p.level) + " " + sname(p.strategy) + " wbits " +
                    std::to_string(p.wbits) + " mem " + std::to_string(p.mem);
    if (p.level2 != -2) d += " then level " + std::to_string(p.level2) + " " + sname(p.strategy2);
    return d;
}

// Level 0..9, window bits 9..15, memory level 1..9, and one time in five a second level and
// strategy used from halfway on.
zparams random_params(prng& r) {
    zparams p;
    p.level = int(r.below(10));
    p.strategy = strategies[r.below(5)];
    p.wbits = 9 + int(r.below(7));
    p.mem = 1 + int(r.below(9));
    if (r.below(5) == 0) {
        p.level2 = int(r.below(10));
        p.strategy2 = strategies[r.below(5)];
    }
    return p;
}

// Compresses `in` with zlib.
bytes zdeflate(const bytes& in, const zparams& p) {
    // The return of deflateInit2 is only checked, not acted on; the stream is ended after use.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, p.level, Z_DEFLATED, p.wbits, p.mem, p.strategy), Z_OK);
    bytes out;
    // Feeds in[from, to) with the given flush, adding 64 KiB of output room per round. Z_FINISH
    // stops at Z_STREAM_END; other flushes stop once deflate leaves room unused, which means it
    // has emitted everything.
    auto pump = [&](size_t from, size_t to, int flush) {
        z.next_in = const_cast<Bytef*>(in.data() + from);
        z.avail_in = uInt(to - from);
        for (;;) {
            size_t old = out.size();
            out.resize(old + 65536);
            z.next_out = out.data() + old;
            z.avail_out = 65536;
            int rc = deflate(&z, flush);
            out.resize(old + 65536 - z.avail_out);
            if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_out != 0) break;
            EXPECT_TRUE(rc == Z_OK || rc == Z_BUF_ERROR) << rc;
        }
    };
    size_t half = in.size() / 2;
    // Without flush_every, one step covers the whole input, so there is a single chunk.
    size_t step = p.flush_every ? p.flush_every : in.size() + 1;
    size_t pos = 0;
    while (pos < in.size()) {
        size_t to = std::min(in.size(), pos + step);
        // When the halfway point falls inside this chunk, input up to half is fed unflushed and
        // then deflateParams switches settings, which may emit pending output; the room reserved
        // from deflateBound is for that output.
        if (p.level2 != -2 && pos <= half && half < to) {
            pump(pos, half, Z_NO_FLUSH);
            size_t old = out.size();
            size_t room = deflateBound(&z, uLong(half)) + 1024;
            out.resize(old + room);
            z.next_out = out.data() + old;
            z.avail_out = uInt(room);
            EXPECT_EQ(deflateParams(&z, p.level2, p.strategy2), Z_OK);
            out.resize(old + room - z.avail_out);
            pos = half;
        }
        // The last chunk ends with p.flush; earlier chunks flush only when flush_every is set.
        pump(pos, to, to == in.size() ? p.flush : (p.flush_every ? p.flush : Z_NO_FLUSH));
        pos = to;
    }
    // Empty input never enters the loop, so one call still produces the header and closing blocks.
    if (in.empty()) pump(0, 0, p.flush);
    deflateEnd(&z);
    return out;
}

struct zresult {
    int rc;
    bytes out;
};

// What zlib's inflate makes of `src` with an output block of `cap` bytes.
zresult zinflate(const bytes& src, size_t cap) {
    // Decodes into a single block of cap bytes with no flush, looping while zlib makes progress
    // and both input and room remain; the output is whatever zlib wrote, with its last code.
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::unique_ptr<uint8_t[]> out(new uint8_t[cap]);
    z.next_in = const_cast<Bytef*>(src.data());
    z.avail_in = uInt(src.size());
    z.next_out = out.get();
    z.avail_out = uInt(cap);
    int rc;
    do {
        rc = inflate(&z, Z_NO_FLUSH);
    } while (rc == Z_OK && z.avail_in > 0 && z.avail_out > 0);
    zresult res{rc, bytes(out.get(), out.get() + (cap - z.avail_out))};
    inflateEnd(&z);
    return res;
}

// True when p equals the start of `of`; an empty p is a prefix of anything.
bool is_prefix(const bytes& p, const bytes& of) {
    return p.size() <= of.size() && std::equal(p.begin(), p.end(), of.begin());
}

// A stream decodes into a block of exactly its size, fails with INF_FULL
// in a block one byte smaller, and decodes into a larger block.
void check_sizes(const bytes& data, const bytes& z, prng& r, const std::string& what) {
    // Exact size first: a decoder that needs spare room at the end would fail here.
    decoded exact = inflate_into(z, data.size());
    EXPECT_EQ(exact.rc, INF_OK) << what;
    EXPECT_TRUE(exact.out == data) << what;
    // Skipped for empty data, where size - 1 would wrap to a huge capacity.
    if (!data.empty()) {
        EXPECT_EQ(inflate_into(z, data.size() - 1).rc, INF_FULL) << what;
    }
    // A larger block of n+1 up to 2n+64 bytes must give the same bytes and not write past the
    // data.
    decoded roomy = inflate_into(z, data.size() + 1 + r.below(data.size() + 64));
    EXPECT_EQ(roomy.rc, INF_OK) << what;
    EXPECT_TRUE(roomy.out == data) << what;
}

// A stream cut at `cut` bytes gives INF_OK with exactly the bytes zlib
// decodes from the same bytes, which are a prefix of the data.
void check_cut(const bytes& data, const bytes& z, size_t cut, const std::string& what) {
    // A stream under 2 bytes has no complete header, so it must be refused; any longer cut must
    // match what zlib makes of the same bytes.
    bytes t(z.begin(), z.begin() + long(cut));
    decoded d = inflate_into(t, data.size() + 64);
    if (cut < 2) {
        EXPECT_EQ(d.rc, INF_BAD) << what << " cut " << cut;
        return;
    }
    EXPECT_EQ(d.rc, INF_OK) << what << " cut " << cut;
    zresult zr = zinflate(t, data.size() + 64);
    EXPECT_TRUE(d.out == zr.out) << what << " cut " << cut << ": " << d.out.size() << " bytes, zlib "
                                 << zr.out.size();
    EXPECT_TRUE(is_prefix(d.out, data)) << what << " cut " << cut;
}

// 45% below 300 bytes, 35% from 300 to 8299, 19% from 8000 to 64999, and 1% from 65536 up.
size_t random_size(prng& r) {
    uint64_t b = r.below(100);
    if (b < 45) return size_t(r.below(300));
    if (b < 80) return size_t(300 + r.below(8000));
    if (b < 99) return size_t(8000 + r.below(57000));
    return size_t(65536 + r.below(250000));
}

// The loop stops after the first failing input, so one fault does not print thousands of messages;
// the fixed seed replays it.
TEST(InflateZlib, RoundTrips) {
    prng r{1};
    const int inputs = 10000;
    for (int i = 0; i < inputs && !::testing::Test::HasFailure(); i++) {
        int kind = int(r.below(KINDS));
        bytes data = generate(r, kind, random_size(r));
        zparams p = random_params(r);
        bytes z = zdeflate(data, p);
        check_sizes(data, z, r,
                    "input " + std::to_string(i) + ": " + std::to_string(data.size()) + " bytes of " +
                        kind_name[kind] + ", " + describe(p));
    }
}

// A few streams of 1 to 4 MiB, each also cut at three random points between 2 bytes and its end.
TEST(InflateZlib, LargeInputs) {
    struct row {
        int kind;
        size_t size;
        int level, strategy;
    } rows[] = {
        {TEXT, 4 << 20, 6, Z_DEFAULT_STRATEGY}, {TEXT, 3 << 20, 9, Z_FILTERED},
        {RANDOM, 2 << 20, 1, Z_DEFAULT_STRATEGY}, {RUNS, 3 << 20, 6, Z_RLE},
        {SKEWED, 1 << 20, 6, Z_HUFFMAN_ONLY},    {MIXED, 2 << 20, 0, Z_DEFAULT_STRATEGY},
        {MIXED, 2 << 20, 4, Z_FIXED},
    };
    prng r{4};
    for (const row& w : rows) {
        bytes data = generate(r, w.kind, w.size);
        zparams p;
        p.level = w.level;
        p.strategy = w.strategy;
        bytes z = zdeflate(data, p);
        std::string what = std::string(kind_name[w.kind]) + " " + std::to_string(w.size) + ", " + describe(p);
        check_sizes(data, z, r, what);
        for (int k = 0; k < 3; k++) check_cut(data, z, size_t(2 + r.below(z.size() - 2)), what);
    }
}

// Short streams are cut at every length. For longer ones, size-4 removes the 4-byte Adler-32
// trailer and size-5 also cuts into the deflate data; the random cuts may fall below 2 bytes,
// where check_cut expects INF_BAD.
TEST(InflateZlib, TruncatedInputs) {
    prng r{2};
    for (int i = 0; i < 3000 && !::testing::Test::HasFailure(); i++) {
        int kind = int(r.below(KINDS));
        bytes data = generate(r, kind, size_t(r.below(r.below(4) ? 600 : 6000)));
        zparams p = random_params(r);
        bytes z = zdeflate(data, p);
        std::string what = "input " + std::to_string(i) + ": " + std::to_string(data.size()) + " bytes of " +
                           kind_name[kind] + ", " + describe(p);
        if (z.size() <= 48) {
            for (size_t cut = 0; cut < z.size(); cut++) check_cut(data, z, cut, what);
        } else {
            check_cut(data, z, z.size() - 4, what);  // no trailer
            check_cut(data, z, z.size() - 5, what);
            for (int k = 0; k < 6; k++) check_cut(data, z, size_t(r.below(z.size())), what);
        }
    }
}

// Damaged input: the result is INF_OK with exactly zlib's output up to the
// point where zlib finds the damage (or the input ends), or INF_FULL when
// zlib too fills the whole block.  Header damage is only required not to
// misbehave.
void check_damaged(const bytes& t, size_t cap, const bytes& orig_header, const std::string& what) {
    // The header counts as intact when both first bytes equal the original's; with it damaged,
    // only a known return code is required.
    decoded d = inflate_into(t, cap);
    bool header_intact = t.size() >= 2 && t[0] == orig_header[0] && t[1] == orig_header[1];
    if (!header_intact) {
        EXPECT_TRUE(d.rc == INF_OK || d.rc == INF_FULL || d.rc == INF_BAD) << what;
        return;
    }
    zresult zr = zinflate(t, cap);
    // With an intact header, INF_BAD fails the INF_FULL check below, so damage in the data must
    // never refuse the stream.
    if (d.rc == INF_OK) {
        EXPECT_TRUE(d.out == zr.out) << what << ": " << d.out.size() << " bytes, zlib " << zr.out.size()
                                     << " (" << zr.rc << ")";
    } else {
        EXPECT_EQ(d.rc, INF_FULL) << what;
        EXPECT_EQ(zr.out.size(), cap) << what << ": zlib rc " << zr.rc;
    }
}

// One to three bits are flipped anywhere, header included; the output block of twice the data plus
// 256 bytes leaves room for damage that makes the stream decode longer.
TEST(InflateZlib, DamagedInputs) {
    prng r{3};
    for (int i = 0; i < 4000 && !::testing::Test::HasFailure(); i++) {
        int kind = int(r.below(KINDS));
        bytes data = generate(r, kind, size_t(r.below(r.below(4) ? 600 : 6000)));
        zparams p = random_params(r);
        bytes z = zdeflate(data, p);
        for (int k = 0; k < 4; k++) {
            bytes t = z;
            int flips = 1 + int(r.below(3));
            std::string what = "input " + std::to_string(i) + ", " + describe(p) + ", flipped bits";
            for (int f = 0; f < flips; f++) {
                size_t bit = size_t(r.below(t.size() * 8));
                t[bit / 8] ^= uint8_t(1u << (bit % 8));
                what += " " + std::to_string(bit);
            }
            check_damaged(t, 2 * data.size() + 256, z, what);
        }
    }
    // Random bytes behind a valid header.
    const bytes header = {0x78, 0x9c};
    // The first 2000 random streams are under 40 bytes, the rest under 400.
    for (int i = 0; i < 3000 && !::testing::Test::HasFailure(); i++) {
        bytes t = header;
        size_t n = size_t(r.below(i < 2000 ? 40 : 400));
        for (size_t k = 0; k < n; k++) t.push_back(uint8_t(r.next()));
        check_damaged(t, 4096, header, "random stream " + std::to_string(i));
    }
}

// Producers that flush without ever finishing leave no final block; the
// whole data decodes anyway.
TEST(InflateZlib, FlushedStreamsWithoutFinalBlock) {
    // Each flush kind ends the stream without a final block; odd inputs also flush after every
    // 1..3000 bytes.
    struct row {
        int flush;
        const char* name;
    } rows[] = {{Z_SYNC_FLUSH, "sync"}, {Z_FULL_FLUSH, "full"}, {Z_PARTIAL_FLUSH, "partial"}};
    prng r{5};
    for (const row& w : rows) {
        for (int i = 0; i < 40; i++) {
            int kind = int(r.below(KINDS));
            bytes data = generate(r, kind, size_t(r.below(20000)));
            zparams p = random_params(r);
            // No change of parameters halfway, so the whole stream uses one setting.
            p.level2 = -2;
            p.flush = w.flush;
            p.flush_every = i % 2 ? size_t(1 + r.below(3000)) : 0;
            bytes z = zdeflate(data, p);
            std::string what = std::string(w.name) + " flush, input " + std::to_string(i) + ", " + describe(p);
            // An output block of exactly the data's size, so any stray byte from the flush blocks
            // would show up as INF_FULL.
            decoded d = inflate_into(z, data.size());
            EXPECT_EQ(d.rc, INF_OK) << what;
            EXPECT_TRUE(d.out == data) << what;
        }
    }
}

// The table-driven decoder against the bit-serial reference: the same
// result code and the same bytes for every input and output block size.
void check_same(const bytes& src, uint64_t cap, const std::string& what) {
    // The same source and capacity go to both decoders; the reference's buffers are allocated one
    // byte larger than the sizes passed to it.
    decoded fast = inflate_into(src, cap);
    std::unique_ptr<uint8_t[]> in(new uint8_t[src.size() + 1]);
    if (!src.empty()) std::memcpy(in.get(), src.data(), src.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[cap + 1]);
    uint64_t len = 0;
    int rc = bitserial::inflate_decompress(in.get(), src.size(), out.get(), cap, &len);
    // The reference's length is used as reported, so both decoders must agree on the bytes even
    // when they fail.
    EXPECT_EQ(fast.rc, rc) << what << ", block " << cap;
    EXPECT_TRUE(fast.out == bytes(out.get(), out.get() + len))
        << what << ", block " << cap << ": " << fast.out.size() << " bytes, reference " << len;
}

// Each family fills z and the list of output sizes; every pair is compared.
TEST(InflateTable, SameAsBitSerial) {
    // Each family makes streams and the output blocks to try them with.
    struct family {
        const char* name;
        int count;
        std::function<void(prng&, bytes& z, std::vector<uint64_t>& caps)> make;
    };
    // Compresses random data of n bytes with random settings and returns the data too, for sizing
    // the blocks.
    auto zstream = [](prng& r, size_t n, bytes& data) {
        data = generate(r, int(r.below(KINDS)), n);
        return zdeflate(data, random_params(r));
    };
    const family families[] = {
        // Whole streams: the exact size, one short (full just at the end),
        // and blocks around the 266 bytes of room the fast loop needs.
        {"intact", 800,
         [&](prng& r, bytes& z, std::vector<uint64_t>& caps) {
             bytes data;
             z = zstream(r, random_size(r), data);
             uint64_t n = data.size();
             // n ? n - 1 : 0 keeps an empty stream from wrapping to a huge capacity.
             caps = {n, n ? n - 1 : 0, n + 1, n + 265, n + 266, n + 300, r.below(n + 1), r.below(600)};
         }},
        // Cut anywhere: the fast loop must stop where the reads begin to
        // need checking.
        {"truncated", 1000,
         [&](prng& r, bytes& z, std::vector<uint64_t>& caps) {
             bytes data;
             z = zstream(r, size_t(r.below(r.below(3) ? 3000 : 40000)), data);
             // Keeps 2 bytes up to the whole stream, so the header is always present.
             z.resize(size_t(2 + r.below(z.size() > 2 ? z.size() - 1 : 1)));
             caps = {data.size() + 300, data.size(), r.below(data.size() + 1)};
         }},
        // Flipped bits: invalid codes, distances too far, bad block types,
        // in the fast loop as well as near the end.
        {"damaged", 1500,
         [&](prng& r, bytes& z, std::vector<uint64_t>& caps) {
             bytes data;
             z = zstream(r, size_t(r.below(r.below(3) ? 3000 : 30000)), data);
             for (int f = 1 + int(r.below(4)); f > 0; f--) {
                 // Bits start at 16, so the two header bytes are never flipped and decoding always
                 // reaches the blocks.
                 size_t bit = size_t(16 + r.below((z.size() - 2) * 8));
                 z[bit / 8] ^= uint8_t(1u << (bit % 8));
             }
             caps = {2 * data.size() + 300, data.size(), r.below(data.size() + 1)};
         }},
        // Random bytes behind a valid header: mostly garbage dynamic and
        // fixed blocks, some decoding for a while.
        {"random", 3000,
         [&](prng& r, bytes& z, std::vector<uint64_t>& caps) {
             z = {0x78, 0x9c};
             for (size_t n = size_t(r.below(r.below(4) ? 64 : 2000)); n > 0; n--) z.push_back(uint8_t(r.next()));
             // A roomy 64 KiB block and a small one that random output often fills.
             caps = {1u << 16, r.below(400)};
         }},
    };
    prng r{6};
    for (const family& f : families) {
        // A family stops at its first failure, like the zlib tests.
        for (int i = 0; i < f.count && !::testing::Test::HasFailure(); i++) {
            bytes z;
            std::vector<uint64_t> caps;
            f.make(r, z, caps);
            for (uint64_t cap : caps) check_same(z, cap, std::string(f.name) + " " + std::to_string(i));
        }
    }
}

// Every output block size from 0 to past the end, so that a full block is
// met in every state of the decoder (literal, copy, stored data, a block
// boundary, inside and outside the fast loop).
TEST(InflateTable, SameAsBitSerialForEveryBlockSize) {
    // Inputs of at most 1500 bytes keep the cost of trying every block size small.
    struct row {
        int kind;
        size_t size;
        int level, strategy;
    } rows[] = {
        {TEXT, 1500, 6, Z_DEFAULT_STRATEGY}, {RUNS, 1500, 6, Z_RLE},  {RANDOM, 700, 0, Z_DEFAULT_STRATEGY},
        {MIXED, 1500, 4, Z_FIXED},          {SKEWED, 1500, 9, Z_HUFFMAN_ONLY},
    };
    prng r{7};
    for (const row& w : rows) {
        bytes data = generate(r, w.kind, w.size);
        zparams p;
        p.level = w.level;
        p.strategy = w.strategy;
        bytes z = zdeflate(data, p);
        // Every capacity from 0 to 300 past the data's size, each compared with the reference.
        for (uint64_t cap = 0; cap <= data.size() + 300; cap++)
            check_same(z, cap, std::string(kind_name[w.kind]) + " " + describe(p));
    }
}


}  // namespace
}  // namespace pdftext
