// Type 1 font programs (/FontFile): the built-in encoding of the cleartext
// part, the PostScript before "eexec".  The program may start with a PFB
// segment header (0x80 0x01, then the segment's length as 4 bytes, least
// significant first), which bounds the cleartext; without one the
// cleartext runs to the "eexec" token.
//
// The cleartext is read as PostScript tokens, once, from its start, so
// that a "/Encoding" inside a string or a comment is not taken.  After the
// literal /Encoding comes either StandardEncoding, or a count and the
// array's filling:
//
//     /Encoding 256 array
//     0 1 255 {1 index exch /.notdef put} for
//     dup 32 /space put
//     dup 65/A put
//     readonly def
//
// Each "dup CODE /name put" names a code; the first "def" ends the array.

#include <cstring>

#include "font/program.h"

namespace pdftext {

namespace {

bool ps_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

bool ps_delim(uint8_t c) {
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%':
        return true;
    default:
        return false;
    }
}

enum tok_kind { TOK_END, TOK_WORD, TOK_LITERAL, TOK_OTHER };

struct token {
    tok_kind kind = TOK_END;
    const uint8_t* s = nullptr;  // a word's bytes, or a literal's after the '/'
    size_t len = 0;

    bool is(const char* w) const {
        return kind == TOK_WORD && len == strlen(w) && memcmp(s, w, len) == 0;
    }
};

// PostScript tokens of p[0..n): words (numbers and executable names),
// literal names (/name) and everything else (delimiters, strings, hex
// strings, << and >>) as one "other" token each.  Comments are skipped.
// Strings nest by a counter and honour backslash escapes; an unterminated
// string or hex string runs to the end.  Every byte is looked at once.
struct lexer {
    const uint8_t* p;
    size_t n;
    size_t i = 0;

    token next() {
        token t;
        for (;;) {
            while (i < n && ps_space(p[i])) i++;
            if (i >= n) return t;
            if (p[i] != '%') break;
            while (i < n && p[i] != '\r' && p[i] != '\n') i++;
        }
        const uint8_t c = p[i];
        if (c == '/') {
            size_t s = ++i;
            if (i < n && p[i] == '/') s = ++i;  // an immediately evaluated name
            while (i < n && !ps_space(p[i]) && !ps_delim(p[i])) i++;
            t.kind = TOK_LITERAL;
            t.s = p + s;
            t.len = i - s;
            return t;
        }
        t.kind = TOK_OTHER;
        if (c == '(') {
            size_t depth = 1;
            for (i++; i < n && depth > 0; i++) {
                if (p[i] == '\\')
                    i++;
                else if (p[i] == '(')
                    depth++;
                else if (p[i] == ')')
                    depth--;
            }
            if (i > n) i = n;
            return t;
        }
        if (c == '<' || c == '>') {
            if (i + 1 < n && p[i + 1] == c) {  // << or >>
                i += 2;
                return t;
            }
            if (c == '<')
                while (i < n && p[i] != '>') i++;
            i++;
            if (i > n) i = n;
            return t;
        }
        if (ps_delim(c)) {
            i++;
            return t;
        }
        const size_t s = i;
        while (i < n && !ps_space(p[i]) && !ps_delim(p[i])) i++;
        t.kind = TOK_WORD;
        t.s = p + s;
        t.len = i - s;
        return t;
    }
};

// The value of a word of one to five decimal digits, else -1.
int number_of(const token& t) {
    if (t.kind != TOK_WORD || t.len == 0 || t.len > 5) return -1;
    int v = 0;
    for (size_t k = 0; k < t.len; k++) {
        if (t.s[k] < '0' || t.s[k] > '9') return -1;
        v = v * 10 + (t.s[k] - '0');
    }
    return v;
}

// A code: a number up to 255, else -1.
int code_of(const token& t) {
    const int v = number_of(t);
    return v <= 255 ? v : -1;
}

}  // namespace

int type1_encoding(const uint8_t* p, size_t n, code_names* names) {
    if (!names) return 0;
    *names = code_names{};
    if (!p) return 0;
    if (n >= 1 && p[0] == 0x80) {
        if (n < 6 || p[1] != 1) return 0;
        const uint32_t len = uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 |
                             uint32_t(p[5]) << 24;
        p += 6;
        n -= 6;
        if (len < n) n = len;
    }
    lexer lx{p, n};
    token t;
    do {
        t = lx.next();
        if (t.kind == TOK_END || t.is("eexec")) return 0;
    } while (!(t.kind == TOK_LITERAL && t.len == 8 && memcmp(t.s, "Encoding", 8) == 0));
    t = lx.next();
    if (t.is("StandardEncoding")) return -1;
    if (number_of(t) < 0) return 0;  // the array's size

    // A small machine over the tokens: 0 waits for "dup", 1 for the code,
    // 2 for the name, 3 for "put".  A token that breaks the pattern is
    // looked at again as if waiting for "dup".
    int state = 0, code = 0;
    token name;
    for (t = lx.next(); t.kind != TOK_END; t = lx.next()) {
        if (t.is("def") || t.is("eexec")) break;
        if (t.is("dup")) {
            state = 1;
            continue;
        }
        if (state == 1 && (code = code_of(t)) >= 0) {
            state = 2;
        } else if (state == 2 && t.kind == TOK_LITERAL) {
            name = t;
            state = 3;
        } else if (state == 3 && t.is("put")) {
            // A later entry replaces an earlier one; .notdef unnames.
            const bool notdef = name.len == 7 && memcmp(name.s, ".notdef", 7) == 0;
            if (name.len == 0 || name.len > 255 || notdef) {
                names->name[code] = nullptr;
                names->len[code] = 0;
            } else {
                names->name[code] = reinterpret_cast<const char*>(name.s);
                names->len[code] = static_cast<uint8_t>(name.len);
            }
            state = 0;
        } else {
            state = 0;
        }
    }
    int count = 0;
    for (int c = 0; c < 256; c++) count += names->name[c] != nullptr;
    return count;
}

}  // namespace pdftext
