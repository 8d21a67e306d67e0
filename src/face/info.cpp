// pdftext_doc_info: the entries of the document information dictionary
// (title, author, dates, producer ...) as UTF-8.
#include <cstdlib>
#include <cstring>
#include <new>

#include "data/tables.h"
#include "face/api.h"
#include "loader/doc.h"
#include "text/text.h"
#include "pdftext.h"

namespace pdftext {
namespace {

// The code point of the UTF-8 sequence at b[i..n), with *i moved past it;
// U+FFFD and one byte for a sequence that is cut, overlong, a surrogate or
// past U+10FFFF.
uint32_t utf8_at(const uint8_t* b, uint64_t n, uint64_t* i) {
    const uint8_t c = b[(*i)++];
    if (c < 0x80) return c;
    const int more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (more < 0 || *i + (uint64_t)more > n) return 0xFFFD;
    uint32_t v = c & (0x3F >> more);
    for (int k = 0; k < more; k++) {
        const uint8_t t = b[*i + (uint64_t)k];
        if ((t & 0xC0) != 0x80) return 0xFFFD;
        v = v << 6 | (t & 0x3F);
    }
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (v < least[more] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
    *i += (uint64_t)more;
    return v;
}

// A text string as UTF-8: UTF-16BE after FE FF (pairs of surrogates joined,
// a lone one U+FFFD, a language mark from one U+001B to the next left out),
// UTF-8 after EF BB BF, PDFDocEncoding otherwise (HT, LF and CR as they are,
// codes it leaves undefined U+FFFD).  NUL characters (the answer is a C
// string) and form feeds are left out.
void text_string_utf8(const uint8_t* b, uint64_t n, buf* out) {
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        bool mark = false;
        for (uint64_t i = 2; i + 1 < n;) {
            uint32_t c = (uint32_t)b[i] << 8 | b[i + 1];
            i += 2;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && (b[i] & 0xFC) == 0xDC) {
                c = 0x10000 + ((c - 0xD800) << 10) + (((uint32_t)b[i] << 8 | b[i + 1]) - 0xDC00);
                i += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            if (c == 0x1B) mark = !mark;
            else if (!mark && c) utf8_emit(out, c);
        }
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        for (uint64_t i = 3; i < n;) {
            const uint32_t c = utf8_at(b, n, &i);
            if (c) utf8_emit(out, c);
        }
    } else {
        for (uint64_t i = 0; i < n; i++) {
            const uint8_t x = b[i];
            const uint32_t c = pdf_doc_encoding[x] ? pdf_doc_encoding[x]
                               : x == 9 || x == 10 || x == 13 ? x
                                                              : 0xFFFD;
            if (x) utf8_emit(out, c);
        }
    }
}

// The information dictionary: /Info of the trailer that named /Encrypt,
// else of the last trailer dictionary or cross-reference stream in the
// file that has one (an update appends its trailer after the older ones).
// Its range ends at its closing ">>" when that is found.
bool info_dict(const doc* d, byte_range* out) {
    const uint8_t* b = d->data;
    const int size = d->size;
    bool found = false;
    if (d->trailer_lo >= 0) found = dict_value(d, byte_range{b, d->trailer_lo, d->trailer_hi}, "Info", out);
    int newest = -1;
    for (int k = found ? -1 : find_kw(b, size, 0, "trailer"); k >= 0; k = find_kw(b, size, k + 7, "trailer")) {
        int end = find_kw(b, size, k + 7, "startxref");
        byte_range r;
        if (dict_value(d, byte_range{b, k + 7, end < 0 ? size : end}, "Info", &r)) {
            *out = r;
            newest = k;
            found = true;
        }
    }
    for (const obj_entry& e : d->objs) {
        if (d->trailer_lo >= 0 || !e.has_stream || e.in_objstm || e.dict_off <= newest) continue;
        const byte_range r = dict_range(b, size, e);
        byte_range i;
        if (r.ok() && find_name(b, size, r.start, r.end, "XRef") >= 0 && dict_value(d, r, "Info", &i)) {
            *out = i;
            newest = e.dict_off;
            found = true;
        }
    }
    if (!found) return false;
    const int close = dict_close(out->bytes, out->end, out->start);
    if (close >= 0) out->end = close;
    return true;
}

// Where the value of /key starts among the own entries of the dictionary
// that r starts with (not in a dictionary or array inside it, nor a
// "/key" inside a string), or -1.  Keys and values alternate; a value is a
// string, a name, a reference, a number or keyword, or an array or
// dictionary with all it holds.
int entry_at(const byte_range& r, const char* key) {
    const uint8_t* b = r.bytes;
    const int end = r.end, n = (int)strlen(key);
    int p = skip_ws(b, r.start, end);
    if (p + 1 >= end || b[p] != '<' || b[p + 1] != '<') return -1;
    p += 2;
    int depth = 0;
    bool is_key = true, match = false;
    while ((p = skip_ws(b, p, end)) < end) {
        const uint8_t c = b[p];
        if (c == '%') {
            while (p < end && b[p] != '\r' && b[p] != '\n') p++;
            continue;
        }
        const int start = p;
        const bool top = depth == 0;
        if (top && match) return start;  // the value right after the key
        if (c == '(') {
            p = literal_end(b, end, p);
        } else if (c == '<' && p + 1 < end && b[p + 1] == '<') {
            depth++, p += 2;
        } else if (c == '>' && p + 1 < end && b[p + 1] == '>') {
            depth--, p += 2;
        } else if (c == '<') {
            const void* q = memchr(b + p, '>', (size_t)(end - p));
            p = q ? (int)((const uint8_t*)q - b) + 1 : end;
        } else if (c == '[' || c == ']') {
            depth += c == '[' ? 1 : -1;
            p++;
        } else {
            int32_t num;
            int after;
            if (top && !is_key && is_digit(c) && read_ref(b, end, p, &num, &after)) {
                p = after;
            } else {
                p++;  // a name's slash, a number, a keyword or a stray delimiter
                while (p < end && is_regular(b[p])) p++;
            }
        }
        if (depth < 0) return -1;  // the dictionary ends
        if (depth > 0) continue;   // inside a value's array or dictionary
        // A token of the dictionary's own level, or the end of a value's
        // array or dictionary.
        if (top && is_key && c == '/' && p - start - 1 == n && !memcmp(b + start + 1, key, (size_t)n)) match = true;
        is_key = !is_key;
    }
    return -1;
}

// Entry `key` of the information dictionary into `out` as UTF-8: 1, or 0
// when there is none or it is neither a string nor a name.
int info_entry(const doc* d, const char* key, buf* out) {
    byte_range r;
    if (!d->data || !info_dict(d, &r)) return 0;
    int p = entry_at(r, key);
    if (p < 0) return 0;
    // A reference, followed to the object it names (once: a chain of
    // references is no string).
    int32_t num;
    int after;
    if (p < r.end && is_digit(r.bytes[p]) && read_ref(r.bytes, r.end, p, &num, &after)) {
        const obj_entry* e = doc_find(d, num);
        if (!e) return 0;
        r = obj_value(d, *e);
        if (!r.ok()) return 0;
        p = skip_ws(r.bytes, r.start, r.end);
    }
    if (p >= r.end) return 0;
    const uint8_t* v = r.bytes;
    if (v[p] == '/') {
        // A name, #xx escapes decoded.
        buf s;
        for (int i = p + 1; i < r.end && is_regular(v[i]); i++) {
            uint8_t c = v[i];
            if (c == '#' && i + 2 < r.end && hex_val(v[i + 1]) >= 0 && hex_val(v[i + 2]) >= 0) {
                c = (uint8_t)(hex_val(v[i + 1]) << 4 | hex_val(v[i + 2]));
                i += 2;
            }
            if (c) buf_byte(&s, c);
        }
        uint64_t i = 0;
        while (s.data && i < s.len) utf8_emit(out, utf8_at(s.data, s.len, &i));
        return 1;
    }
    if (v[p] != '(' && !(v[p] == '<' && (p + 1 >= r.end || v[p + 1] != '<'))) return 0;
    buf s;
    int resume;
    if (v[p] == '(') parse_literal_string2(v, r.end, p, &s, &resume);
    else parse_hex_string2(v, r.end, p, &s, &resume);
    if (s.failed) throw std::bad_alloc();
    if (s.data && v == d->data) crypt_string(d, p, &s);
    text_string_utf8(s.data, s.data ? s.len : 0, out);
    return 1;
}

}  // namespace
}  // namespace pdftext

PDFTEXT_API int pdftext_doc_info(pdftext_doc* doc, const char* key, char** value) {
    if (value) *value = nullptr;
    return pdftext::guarded(-1, [&]() -> int {
        if (!doc || !key || !value) {
            pdftext::set_error(!doc ? "NULL document handle" : !key ? "NULL key" : "NULL value pointer");
            return -1;
        }
        pdftext::buf out;
        if (!pdftext::info_entry(pdftext::handle_doc(doc), key, &out)) return 0;
        if (out.failed) throw std::bad_alloc();
        if (!out.data) {
            // An empty string: an empty block of the caller's.
            char* e = (char*)malloc(1);
            if (!e) throw std::bad_alloc();
            *e = 0;
            *value = e;
            return 1;
        }
        *value = (char*)out.release();
        return 1;
    });
}
