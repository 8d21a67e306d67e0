// Scanning primitives, byte buffers and string decoders.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "syntax/dict.h"
#include "syntax/syntax.h"

using namespace pdftext;

namespace {
// Views a string's bytes as the uint8_t pointer the scanners take. The pointer lives only as long
// as the string and is valid for N(s) bytes. So a row holding a NUL must build its string with an
// explicit length, as the first SkipWs row does.
const uint8_t* B(const std::string& s) { return (const uint8_t*)s.data(); }
int N(const std::string& s) { return (int)s.size(); }
}  // namespace

TEST(Scan, SkipWs) {
    // Each row gives the input, the start position, the expected index and the reason printed on
    // failure. The first row is seven bytes: NUL, tab, LF, FF, CR, space and x. Skipping therefore
    // stops at 6, on the x.
    struct { std::string in; int pos, want; const char* why; } cases[] = {
        {std::string("\0\t\n\f\r x", 7), 0, 6, "all six white-space bytes, NUL included"},
        {"\vx", 0, 0, "vertical tab is not white space"},
        {"   ", 0, 3, "white space to the end gives end"},
        {"ab", 5, 5, "a position beyond the end is returned as it is"},
    };
    // skip_ws takes the data, a start and the size. It gives the first index at or after the start
    // that is not white space, or the size when only white space remains.
    for (auto& c : cases) EXPECT_EQ(skip_ws(B(c.in), c.pos, N(c.in)), c.want) << c.why;
}

TEST(Scan, FindKw) {
    // find_kw rejects a match when a regular byte sits before or after it, while a delimiter such
    // as < does not reject it. The start only limits where a match may begin. So in "xobj obj"
    // from 1, the x at 0 still rejects the obj at 1, and the answer is 5.
    struct { std::string in; int start; const char* kw; int want; const char* why; } cases[] = {
        {"endobj", 0, "obj", -1, "not inside endobj"},
        {"objx 1 0 obj<<", 0, "obj", 9, "not before a letter; fine before <<"},
        {"1 0 obj", 0, "obj", 4, "at the very end of the range"},
        {"xobj obj", 1, "obj", 5, "the byte before the start still counts"},
        {"1 0 obj\n", -5, "obj", 4, "a negative start counts as 0"},
        {"stream", 0, "streams", -1, "longer than the range"},
        {"stream data xobj ob j endobj o-j 12 0 obj", 0, "obj", 38, "sixteen places at a time: false starts skipped"},
        {"0123456789abcdef0123456789 endstream", 0, "endstream", 27, "ends at the range's end, past the blocks"},
    };
    // The arguments are data, size, start and keyword, and -1 means no delimited match. In the
    // long row, xobj at 12, ob j, endobj at 22 and o-j at 29 all come before the real obj at 38 of
    // 41 bytes. In the last row, endstream occupies 27 to 35, so the match ends exactly at the
    // size 36.
    for (auto& c : cases) EXPECT_EQ(find_kw(B(c.in), N(c.in), c.start, c.kw), c.want) << c.why;
}

TEST(Scan, KwAt) {
    // kw_at takes data, position, size and keyword, and answers 1 or 0 rather than an index. Here
    // stream sits at 1, 8 and 16. The first follows x, the second is followed by 1, and only the
    // third, ending at the size 22, is delimited.
    std::string s = "xstream stream1 stream";
    EXPECT_EQ(kw_at(B(s), 1, N(s), "stream"), 0) << "preceded by a letter";
    EXPECT_EQ(kw_at(B(s), 8, N(s), "stream"), 0) << "followed by a digit";
    EXPECT_EQ(kw_at(B(s), 16, N(s), "stream"), 1) << "ends the range";
    EXPECT_EQ(kw_at(B(s), -1, N(s), "stream"), 0) << "negative position";
    // With the size cut to 20, the six bytes from 16 would need 22, so the keyword does not fit.
    EXPECT_EQ(kw_at(B(s), 16, 20, "stream"), 0) << "does not fit before end";
}

TEST(Scan, FindName) {
    // A match needs the slash, then the name, then a byte that ends the name. /FontDescriptor at 0
    // fails because D follows. /Font at 22 succeeds because a space follows.
    struct { std::string in; const char* name; int want; const char* why; } cases[] = {
        {"/FontDescriptor 5 0 R /Font 7 0 R", "Font", 22, "a longer name does not match"},
        {"/Type/Page", "Type", 0, "followed by a slash"},
        {"/Font-x /Font_y /Font<<", "Font", 16, "- and _ are name characters"},
        {"(a/Font)", "Font", 2, "inside a string too: the byte before is not examined"},
        {"/Fon", "Font", -1, "too short"},
    };
    // The arguments are data, total size, start, end and name, and each row searches the whole
    // string.
    for (auto& c : cases) EXPECT_EQ(find_name(B(c.in), N(c.in), 0, N(c.in), c.name), c.want) << c.why;
    std::string s = "/Font";
    EXPECT_EQ(find_name(B(s), 3, 0, 100, "Fo"), 0) << "the total size bounds the search, and the end of it ends the name";
}

TEST(Scan, ParseIntAt) {
    // parse_int_at skips white space, takes an optional minus and decimal digits, and leaves pos
    // after the last digit. On failure it returns -1 and leaves pos at its start, as the +5,
    // lone-minus and blank rows show.
    struct { std::string in; int want; int pos_after; const char* why; } cases[] = {
        {"  -42 0 R", -42, 5, "leaves the position after the digits"},
        {"+5", -1, 0, "no plus sign"},
        {"2147483648", INT32_MIN, 10, "wraps in 32 bits"},
        {"99999999999", (int)(99999999999ULL & 0xFFFFFFFFu), 11, "wraps without undefined behaviour"},
        {"-", -1, 0, "a lone minus"},
        {"   ", -1, 0, "white space only"},
        {"007x", 7, 3, "leading zeros"},
    };
    // pos starts at 0 for each row, so pos_after is also the number of bytes consumed.
    for (auto& c : cases) {
        int pos = 0;
        // The wrap rows expect the value reduced to its low 32 bits. For example, 2147483648 is
        // 2^31 and reads as INT32_MIN.
        EXPECT_EQ(parse_int_at(B(c.in), N(c.in), &pos), c.want) << c.why;
        EXPECT_EQ(pos, c.pos_after) << c.why;
    }
}

TEST(Scan, ReadIntAdv) {
    std::string s = "[ 1 0 R ]";
    // read_int_adv reads one integer from pos and moves pos past it. Starting at 1 skips the [, so
    // the first two calls give 1 and 0.
    int pos = 1;
    EXPECT_EQ(read_int_adv(B(s), N(s), &pos), 1);
    EXPECT_EQ(read_int_adv(B(s), N(s), &pos), 0);
    // At the R it fails with -1 and leaves pos on the R, and a second call does the same. The
    // caller therefore still sees the byte that stopped it.
    EXPECT_EQ(read_int_adv(B(s), N(s), &pos), -1);
    EXPECT_EQ(s[(size_t)pos], 'R') << "stays on the R";
    EXPECT_EQ(read_int_adv(B(s), N(s), &pos), -1);
    EXPECT_EQ(s[(size_t)pos], 'R') << "and again";

    std::string x = "x12";
    pos = 0;
    // Here the failing byte x is consumed instead: pos moves to 1, and the next call reads 12.
    EXPECT_EQ(read_int_adv(B(x), N(x), &pos), -1);
    EXPECT_EQ(pos, 1) << "steps over the offending byte";
    EXPECT_EQ(read_int_adv(B(x), N(x), &pos), 12);

    std::string p = "+7 -";
    pos = 0;
    // Unlike parse_int_at, read_int_adv accepts a leading +.
    EXPECT_EQ(read_int_adv(B(p), N(p), &pos), 7) << "a plus sign is accepted here";
    // A minus with nothing after it fails and leaves pos at the size, 4.
    EXPECT_EQ(read_int_adv(B(p), N(p), &pos), -1);
    EXPECT_EQ(pos, N(p)) << "a sign at the end stores end";
}

TEST(Scan, ParseDoubleAt) {
    // parse_double_at reads an optional sign, integer digits, and an optional point with fraction
    // digits, with no exponent. A point or sign with no digit on either side reads nothing: it
    // returns 0.0 and leaves pos at 0.
    struct { std::string in; double want; int pos_after; const char* why; } cases[] = {
        {"12", 12.0, 2, "integer"},
        {"-3.5 ", -3.5, 4, "negative fraction"},
        {"+.25", 0.25, 4, "plus sign and no integer part"},
        {"4.", 4.0, 2, "the point is consumed"},
        {".5", 0.5, 2, "fraction only"},
        {".", 0.0, 0, "a point alone is no number"},
        {"-.", 0.0, 0, "sign and point are no number"},
        {"1e5", 1.0, 1, "no exponent form"},
        {"0.1", 0.0 + 1 * 0.1, 3, "the scale is multiplied by 0.1"},
    };
    for (auto& c : cases) {
        int pos = 0;
        // Exact equality is compared, so each expected value must come from the same operations in
        // the same order. The 0.1 row's 0.0 + 1 * 0.1 is that sum for a single digit.
        EXPECT_EQ(parse_double_at(B(c.in), N(c.in), &pos), c.want) << c.why;
        EXPECT_EQ(pos, c.pos_after) << c.why;
    }
    std::string pi = "3.14159";
    int pos = 0;
    // The expected value repeats the accumulation. The scale starts at 1 and is multiplied by 0.1
    // before each fraction digit, and digit times scale is added. So 3.14159 is 3 + 1*0.1 + 4*0.01
    // and onward, rounded at each step.
    double v = 3.0, scale = 1.0;
    for (char ch : std::string("14159")) { scale *= 0.1; v += (ch - '0') * scale; }
    EXPECT_EQ(parse_double_at(B(pi), N(pi), &pos), v) << "digit by digit accumulation";
}

TEST(Scan, StreamAfterDict) {
    // stream_after_dict answers the index where the stream keyword begins after the dictionary
    // closes, or -1. In the first row, the >> at 23 closes, CR LF follow, and stream starts at 27.
    // The >> inside (a>>b) is passed over.
    struct { std::string in; int want; const char* why; } cases[] = {
        {"<< /Length 5 /F (a>>b) >>\r\nstream\r\n", 27, ">> inside a string does not close"},
        {"<< /Length 5 >> endobj", -1, "no stream keyword"},
        {"<< /A << /B 1 >> >>stream", 19, "nested dictionaries"},
        {"<< /A (unterminated >> stream", -1, "a string that runs to the end"},
        {"<< /A (x)", -1, "string closing at the last byte"},
        {"<< /A <4142> >> stream", 16, "a hex string is single brackets"},
    };
    for (auto& c : cases) EXPECT_EQ(stream_after_dict(B(c.in), N(c.in), 0), c.want) << c.why;
}

// dict_close without and with comments, stream_after_dict and
// skip_inline_dict on one row each.  Every row is also run through memos
// shared by the rows with the same bytes (one per flag set), in table
// order, so later rows are answered partly from what earlier rows left.
TEST(Scan, DictClose) {
    struct {
        std::string in;
        int pos;
        int close, close_c;  // dict_close without and with DICT_COMMENTS
        // stream is stream_after_dict's answer. skip is skip_inline_dict's answer: the index just
        // past the closing >>, or the size when nothing closes, with a start at or past the size
        // returned unchanged. skip_inline_dict always treats % as a comment, so in the % row its
        // 17 follows close_c's 15, not close's 12.
        int stream, skip;
        const char* why;
    } cases[] = {
        {"<< /A 1 >>", 0, 8, 8, -1, 10, "the first '>' of the closing >>; a >> at the end still closes"},
        {"<< /A << /B 1 >> /C 2 >>\nstream\n", 0, 22, 22, 25, 24, "the nested >> does not close"},
        {"<< /A << /B 1 >> /C 2 >>\nstream\n", 3, 14, 14, -1, 16, "a start inside: the first << met is the one closed"},
        {"<<<>>>", 0, 3, 3, -1, 5, "<<< is << then <, and >>> closes at its first >"},
        {"<</A<<>>>>", 0, 8, 8, -1, 10, "no white space between nested dictionaries"},
        {"<< /A <4142> >>", 0, 13, 13, -1, 15, "a hex string's single brackets do not count"},
        {">> << << >>", 0, 9, 9, -1, 11, "a >> first takes the depth below 0, so only the >> from 1 to 0 closes"},
        {">> << /A 1 >>", 0, -1, -1, -1, 13, "the >> that takes the depth from 0 to -1 does not close"},
        {"<< /A (x>>y) >>", 0, 13, 13, -1, 15, ">> inside a string does not close"},
        {"<< /A (a(b)>>c) >>", 0, 16, 16, -1, 18, "nested parentheses: the string ends at the balancing )"},
        {"<< /A (a\\) >>) >>", 0, 15, 15, -1, 17, "an escaped ) does not end the string"},
        {"<< /A (a\\\\) >>", 0, 12, 12, -1, 14, "an escaped backslash does not escape the ) after it"},
        {"<< (a(b)) >>", 0, 10, 10, -1, 12, "a string with a nested one"},
        {"<< (a(b)) >>", 5, -1, -1, -1, 12, "from inside the string: (b) is a string, the next ) an ordinary byte, >> goes below 0"},
        {"<< /A <", 0, -1, -1, -1, 7, "a < that is the last byte"},
        {"<< /A >", 0, -1, -1, -1, 7, "a > that is the last byte"},
        {"<< /A (x", 0, -1, -1, -1, 8, "a string that runs to the end"},
        {"<< /A (x)", 0, -1, -1, -1, 9, "a ) that is the last byte leaves nothing to close"},
        {"<< /A (x\\", 0, -1, -1, -1, 9, "a backslash that is the last byte"},
        {"<< /A << /B 1 >>", 0, -1, -1, -1, 16, "only the nested dictionary closes"},
        {"<< /A << /B 1 >>", 6, 14, 14, -1, 16, "which a start at it finds, after the failed scan above"},
        {"<< /A (x) % >>\n>> rest", 0, 12, 15, -1, 17, "% starts a comment only with the flag"},
        {"<< /A (%) >>", 0, 10, 10, -1, 12, "% inside a string is no comment"},
        {"<< % >>", 0, 5, -1, -1, 7, "a comment that runs to the end"},
        {"<< %\r>>", 0, 5, 5, -1, 7, "CR ends a comment as LF does"},
        {"<< /Length 5 >>stream", 0, 13, 13, 15, 15, "the keyword right after >>"},
        {"<< >> streams", 0, 3, 3, -1, 5, "not the keyword when a letter follows"},
        {"<< >>", 5, -1, -1, -1, 5, "a start at the end: skip_inline_dict gives it back"},
        {"<< >>", 7, -1, -1, -1, 7, "and past the end"},
        {"<< >>", -3, 3, 3, -1, 5, "a negative start counts as 0"},
    };
    std::map<std::string, dict_memo> plain, comments;  // keys hold the bytes scanned
    dict_memo any;  // used by every row: emptied whenever the bytes change
    // For each row, the four plain calls come first. Then the same calls go through memos, and
    // every memoized answer must equal the plain one.
    for (auto& c : cases) {
        const uint8_t* d = B(c.in);
        const int n = N(c.in);
        EXPECT_EQ(dict_close(d, n, c.pos), c.close) << c.why;
        EXPECT_EQ(dict_close(d, n, c.pos, DICT_COMMENTS), c.close_c) << c.why;
        EXPECT_EQ(stream_after_dict(d, n, c.pos), c.stream) << c.why;
        EXPECT_EQ(skip_inline_dict(d, n, c.pos), c.skip) << c.why;

        // try_emplace keys the memo by the row's bytes, so rows with identical input share one.
        // For example, "<< /A << /B 1 >>" is scanned from 0 and fails, then from 6 on the same
        // memo, which must still give 14. The map key's bytes are scanned, and they stay put
        // inside the map node.
        auto p = plain.try_emplace(c.in).first;
        auto q = comments.try_emplace(c.in).first;
        EXPECT_EQ(dict_close(B(p->first), n, c.pos, 0, &p->second), c.close) << "memo: " << c.why;
        EXPECT_EQ(stream_after_dict(B(p->first), n, c.pos, &p->second), c.stream) << "memo: " << c.why;
        EXPECT_EQ(dict_close(B(q->first), n, c.pos, DICT_COMMENTS, &q->second), c.close_c) << "memo: " << c.why;
        // any is reused across rows with different bytes and, on the next line, with a different
        // flag set. A memo therefore must not answer from a scan of other bytes or other flags.
        EXPECT_EQ(dict_close(d, n, c.pos, 0, &any), c.close) << "memo of other bytes: " << c.why;
        EXPECT_EQ(dict_close(d, n, c.pos, DICT_COMMENTS, &any), c.close_c) << "memo of other flags: " << c.why;
    }

    // A scan that fails records every construct it was inside as never
    // closing, so that later starts inside them stop at once.
    std::string u = "<< << (";
    // Here the dictionaries at 0 and 3 and the string at 6 are all still open at the end. The memo
    // therefore holds three entries, each -1.
    dict_memo m;
    EXPECT_EQ(dict_close(B(u), N(u), 0, 0, &m), -1);
    EXPECT_EQ(m.close.size(), 3u);
    for (int q : {0, 3, 6}) EXPECT_EQ(m.close.get(q), -1) << "the construct at " << q;
}

TEST(Buf, Growth) {
    // A default buf holds nothing. The first append, even of zero bytes, allocates a block and
    // writes a terminator.
    buf a;
    ASSERT_NE(buf_bytes(&a, "", 0), nullptr);
    EXPECT_EQ(a.len, 0u);
    EXPECT_EQ(a.cap, 0x100000u) << "the first block is 1 MiB even for nothing";
    EXPECT_EQ(a.data[0], 0);

    std::string mib(0x100000, 'x');
    buf b, c;
    // 0x100000 bytes need 0x100001 with the terminator, so the capacity reached is 0x200000, twice
    // the first block.
    buf_bytes(&b, mib.data(), mib.size());
    EXPECT_EQ(b.cap, 0x200000u) << "1 MiB and its terminator do not fit 1 MiB";
    // dec_bytes reports success as true and reaches the same capacity.
    ASSERT_TRUE(dec_bytes(&c, mib.data(), mib.size()));
    EXPECT_EQ(c.cap, 0x200000u);
    EXPECT_EQ(c.data[c.len], 0) << "always terminated";
}

TEST(Strings, Literal) {
    // parse_literal_string2 decodes from the ( at start into o. It returns 1 when the balancing )
    // is found, with resume just past it. It returns 0 when the data ends first, with resume where
    // decoding stopped.
    struct { std::string in; std::string want; int ret; int resume; const char* why; } cases[] = {
        {"(abc)", "abc", 1, 5, "plain"},
        {"()", "", 1, 2, "empty"},
        {"(a\\)b)", "a)b", 1, 6, "escaped parenthesis"},
        {"(a\\\\)", "a\\", 1, 5, "escaped backslash"},
        {"(\\101\\1012)", "AA2", 1, 11, "at most three octal digits"},
        {"(\\8)", "8", 1, 4, "not octal: the byte itself"},
        {"(\\q)", "q", 1, 4, "unknown escape"},
        {"(\\777)", "\xFF", 1, 6, "octal modulo 256"},
        {"(a\\\r\nb)", "ab", 1, 7, "backslash CR LF continues the line"},
        {"(a\\\nb)", "ab", 1, 6, "backslash LF continues the line"},
        {"(a\r\nb)", "a\r\nb", 1, 6, "raw CR LF are kept"},
        {"(a(b)c)", "a(b)c", 1, 7, "balanced parentheses"},
        {"(abc", "abc", 0, 4, "unterminated"},
        {"(ab\\", "ab", 0, 3, "a backslash last: resume on it"},
        {"(a\\\r", "a", 0, 4, "backslash CR at the end: resume after the CR"},
        {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f", 1, 12, "control escapes"},
    };
    for (auto& c : cases) {
        buf o;
        int resume = -1;
        // In the octal rows, \101 is 65, the letter A, and the second \101 takes only three
        // digits, so 2 stays as text. \777 is 511, and 511 mod 256 gives 0xFF.
        EXPECT_EQ(parse_literal_string2(B(c.in), N(c.in), 0, &o, &resume), c.ret) << c.why;
        // o.data is checked before use, so a buf that never allocated reads as empty.
        EXPECT_EQ(std::string((const char*)o.data, o.data ? o.len : 0), c.want) << c.why;
        EXPECT_EQ(resume, c.resume) << c.why;
    }
}

TEST(Strings, Hex) {
    // Only the decoded bytes and resume are checked here, not the return value. "<4>" pairs the 4
    // with an implied 0, giving 0x40. "<g1 2>" skips the g and the space and pairs 1 with 2,
    // giving 0x12. resume lands just past the > or at the size.
    struct { std::string in; std::string want; int resume; const char* why; } cases[] = {
        {"<48 65 6C6C6F>", "Hello", 14, "spaces between digits"},
        {"<4>", "\x40", 3, "lone digit is the high nibble"},
        {"<g1 2>", "\x12", 6, "non-digits are ignored"},
        {"<>", "", 2, "empty"},
        {"<414", "A", 4, "unterminated: the pending digit is dropped"},
    };
    for (auto& c : cases) {
        buf o;
        int resume = -1;
        parse_hex_string2(B(c.in), N(c.in), 0, &o, &resume);
        EXPECT_EQ(std::string((const char*)o.data, o.data ? o.len : 0), c.want) << c.why;
        EXPECT_EQ(resume, c.resume) << c.why;
    }
}

TEST(Strings, SkipInlineDict) {
    std::string s = "<< /A << /B (>>) >> % >>\n>> rest";
    // The (>>) string and the % comment up to LF each hide a >>. The dictionary at 0 closes at the
    // last >>, so the answer is the index of the space before rest.
    EXPECT_EQ(skip_inline_dict(B(s), N(s), 0), (int)s.find(" rest"));
    std::string t = "<< /A 1";
    // An unclosed dictionary, with or without a comment that never ends, skips to the size.
    EXPECT_EQ(skip_inline_dict(B(t), N(t), 0), N(t)) << "runs to the end";
    std::string u = "<< % no line end";
    EXPECT_EQ(skip_inline_dict(B(u), N(u), 0), N(u));
}
