// The tokenizer of content streams: numbers, strings, names, operators,
// arrays; comments, inline dictionaries and inline image data are stepped
// over.  Every token moves the position on by at least one byte.  Inline:
// the interpreter's loop runs it once per token.
#pragma once

#include "text/interp.h"

namespace pdftext {

enum { SCRATCH_FIRST = 256 };

// Empties a reused scratch buffer, giving it a small first block so that
// the string decoders grow it from there instead of from 1 MiB.
inline void scratch_reset(buf* b) {
    if (!b->data) buf_reserve(b, SCRATCH_FIRST);
    b->len = 0;
    if (b->data) b->data[0] = 0;
}


inline bool starts_number(uint8_t c) { return c == '+' || c == '-' || c == '.' || is_digit(c); }
inline bool starts_dict(const uint8_t* d, int len, int pos) { return pos + 1 < len && d[pos + 1] == '<'; }
inline bool ends_image(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; }

// Index at which scanning resumes after inline image data starting at p
// (just after "ID"), or -1 when no " EI" ends it.
inline int skip_image(const uint8_t* d, int len, int p) {
    for (int i = p; i + 3 < len; i++) {
        if (d[i + 1] != 'E') continue;  // cheap first test
        if (ends_image(d[i]) && d[i + 2] == 'I' && (ends_image(d[i + 3]) || d[i + 3] == 'Q')) return i + 3;
    }
    return -1;
}

// Reads the string whose '(' or '<' is at d[pos] into s (emptied first);
// returns the index where scanning resumes.
inline int read_string(const uint8_t* d, int len, int pos, buf* s) {
    scratch_reset(s);
    int r = pos;
    if (d[pos] == '(') {
        int ok = parse_literal_string2(d, len, pos, s, &r);
        return (ok || r > pos) ? r : pos + 1;
    }
    parse_hex_string2(d, len, pos, s, &r);
    return r > pos ? r : pos + 1;
}

// Steps over the inline dictionary whose "<<" is at d[pos].
inline int skip_dict(const uint8_t* d, int len, int pos) {
    int r = skip_inline_dict(d, len, pos);
    return r > pos ? r : pos + 1;
}

// A number at d[pos], which starts_number: parse_double_at's steps
// inline (the same operations, so the same values), without its skip of
// white space; 0 when none parses (a stray sign or point), one byte on.
inline double read_number(const uint8_t* d, int len, int* pos) {
    int i = *pos;
    bool neg = false;
    if (d[i] == '-') {
        neg = true;
        i++;
    } else if (d[i] == '+') {
        i++;
    }
    if (i >= len) {
        *pos += 1;
        return 0.0;
    }
    double v = 0.0;
    bool any = false;
    while (is_digit(d[i])) {
        v = v * 10.0 + (d[i] - '0');
        any = true;
        if (++i >= len) {
            *pos = len;
            return neg ? -v : v;
        }
    }
    if (d[i] == '.') {
        i++;
        if (i < len) {
            double scale = 1.0;
            while (is_digit(d[i])) {
                scale *= 0.1;
                v += (d[i] - '0') * scale;
                any = true;
                if (++i >= len) {
                    *pos = len;
                    return neg ? -v : v;
                }
            }
        }
    }
    if (!any) {
        *pos += 1;
        return 0.0;
    }
    *pos = i;
    return neg ? -v : v;
}

// A literal string at d[pos] ('(') without escapes or nested parentheses:
// its bytes in place, and where scanning resumes; false for any other.
inline bool plain_string(const uint8_t* d, int len, int pos, const uint8_t** s, int* n, int* resume) {
    for (int i = pos + 1; i < len; i++) {
        const uint8_t c = d[i];
        if (c == ')') {
            *s = d + pos + 1;
            *n = i - pos - 1;
            *resume = i + 1;
            return true;
        }
        if (c == '\\' || c == '(') return false;
    }
    return false;
}


inline token_kind lexer::next(token* t, buf* str, operands* o) {
    // White space between tokens is stepped over here, not token by token.
    while (pos < len && is_ws(d[pos])) pos++;
    if (pos >= len) return t->kind = TOK_END;
    uint8_t c = d[pos];
    if (c == '%') {
        while (pos < len && d[pos] != '\n' && d[pos] != '\r') pos++;
        return t->kind = TOK_NOTHING;
    }
    if (starts_number(c)) {
        t->num = read_number(d, len, &pos);
        return t->kind = TOK_NUMBER;
    }
    if (c == '(' || (c == '<' && !starts_dict(d, len, pos))) {
        pos = read_string(d, len, pos, str);
        return t->kind = TOK_STRING;
    }
    if (c == '<') {
        o->dict_at = pos;
        pos = skip_dict(d, len, pos);
        o->dict_end = pos;
        return t->kind = TOK_NOTHING;
    }
    if (c == '[') {
        pos++;
        return t->kind = TOK_ARRAY;
    }
    if (c == '/') {
        // A name runs over regular characters, at most NAME_LEN - 1 of them.
        int k = 0;
        for (pos++; pos < len && k < NAME_LEN - 1 && is_regular(d[pos]);) o->name[k++] = (char)d[pos++];
        o->name[k] = 0;
        o->has_name = k > 0;
        return t->kind = TOK_NAME;
    }
    if (c == '\'' || c == '"') {
        pos++;
        t->op[0] = (char)c;
        return t->kind = TOK_QUOTE;
    }
    if (!is_alpha(c)) {
        pos++;  // ) * > ] } and other bytes
        return t->kind = TOK_NOTHING;
    }
    // An operator: up to OP_MAX letters; "T*" is one.
    int k = 0;
    while (pos < len && k < OP_MAX && is_alpha(d[pos])) t->op[k++] = (char)d[pos++];
    if (k == 1 && t->op[0] == 'T' && pos < len && d[pos] == '*') {
        pos++;
        t->op[k++] = '*';
    }
    t->op[k] = 0;
    t->op_len = k;
    if (k == 2 && t->op[0] == 'I' && t->op[1] == 'D') {
        pos = skip_image(d, len, pos);
        if (pos < 0) {
            pos = len;
            return t->kind = TOK_END;
        }
    }
    return t->kind = TOK_OPERATOR;
}

inline array_item lexer::next_in_array(buf* str, const uint8_t** s, int* n, double* num) {
    while (pos < len && is_ws(d[pos])) pos++;
    if (pos >= len) return ARR_END;
    uint8_t a = d[pos];
    if (a == '(' && plain_string(d, len, pos, s, n, &pos)) return ARR_STRING;
    if (a == '(' || (a == '<' && !starts_dict(d, len, pos))) {
        pos = read_string(d, len, pos, str);
        *s = str->data;
        *n = str->data ? (int)(str->len > (uint64_t)CONTENT_LIMIT ? (uint64_t)CONTENT_LIMIT : str->len) : 0;
        return ARR_STRING;
    }
    if (a == '<') {
        pos = skip_dict(d, len, pos);
        return ARR_NOTHING;
    }
    if (starts_number(a)) {
        *num = read_number(d, len, &pos);
        return ARR_NUMBER;
    }
    pos++;
    // ] ) > } end the array; any other byte is stepped over on its own.
    return (a == ']' || a == ')' || a == '>' || a == '}') ? ARR_END : ARR_NOTHING;
}

}  // namespace pdftext
