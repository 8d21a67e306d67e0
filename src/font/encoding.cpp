// Simple-font encodings: the /Differences array of a font's /Encoding and
// the base encoding it names.
#include <cstdlib>
#include <cstring>

#include "font/font.h"
#include "syntax/syntax.h"

namespace pdftext {

namespace {

// The base encoding named at b[p] ("/WinAnsiEncoding" ... as a whole
// name); ENC_NONE for any other value.
int base_name_at(const uint8_t* b, int p, int end) {
    static const struct {
        const char* name;
        int base;
    } names[] = {{"/WinAnsiEncoding", ENC_WINANSI},
                 {"/MacRomanEncoding", ENC_MACROMAN},
                 {"/StandardEncoding", ENC_STANDARD},
                 {"/MacExpertEncoding", ENC_MACEXPERT}};
    for (const auto& nm : names) {
        const int n = (int)strlen(nm.name);
        if (p < 0 || (int64_t)p + n > end || memcmp(b + p, nm.name, (size_t)n) != 0) continue;
        if (p + n == end || !is_namech(b[p + n])) return nm.base;
    }
    return ENC_NONE;
}

bool name_delim(uint8_t c) {
    switch (c) {
    case ' ': case '\t': case '\r': case '\n': case '/': case '[': case ']':
    case '<': case '>': case '(': case ')': case '%':
        return true;
    default:
        return false;
    }
}

// Codes are read as unsigned decimals that saturate far above 255, so a
// huge code never wraps back into the table.
constexpr uint64_t CODE_CAP = uint64_t(1) << 40;

void read_differences(const byte_range& r, font* f) {
    const uint8_t* b = r.bytes;
    const int end = r.end;
    int s = find_name(b, end, r.start, end, "Differences");
    if (s < 0) return;
    int p = skip_ws(b, s + 12, end);
    if (p >= end || b[p] != '[') return;
    if (!f->differences) {
        f->differences.reset((uint32_t*)calloc(256, sizeof(uint32_t)));
        if (!f->differences) return note_no_memory();
    }
    uint64_t code = 0;
    char name[64];
    p++;
    while (p < end) {
        uint8_t c = b[p];
        if (c == ']') break;
        if (is_digit(c)) {
            uint64_t v = 0;
            while (p < end && is_digit(b[p])) {
                if (v < CODE_CAP) v = v * 10 + (uint64_t)(b[p] - '0');
                p++;
            }
            code = v;
            continue;
        }
        if (c != '/') {
            p++;
            continue;
        }
        int q = p + 1;
        while (q < end && !name_delim(b[q])) q++;
        if (code <= 255) {
            int n = q - (p + 1);
            if (n > 63) n = 63;
            memcpy(name, b + p + 1, (size_t)n);
            name[n] = 0;
            uint32_t cp = glyph_to_unicode(name);
            if (cp >= 1 && cp <= 0x10FFFF) f->differences[code] = cp;
        }
        code++;
        p = q;
    }
}

// The base encoding the first /BaseEncoding of the range names.
int base_of(const uint8_t* b, int start, int end) {
    int s = find_name(b, end, start, end, "BaseEncoding");
    if (s < 0) return ENC_NONE;
    return base_name_at(b, skip_ws(b, s + 13, end), end);
}

}  // namespace

int read_encoding(const doc* d, const byte_range& r, font* f) {
    const uint8_t* b = r.bytes;
    int s = find_name(b, r.end, r.start, r.end, "Encoding");
    if (s < 0) return ENC_NONE;
    int p = skip_ws(b, s + 9, r.end);
    if (p >= r.end) return ENC_NONE;
    if (is_digit(b[p])) {
        const obj_entry* e = doc_ref(d, b, r.end, p);
        if (!e) return ENC_NONE;
        byte_range er = dict_range(d->data, d->size, *e);
        if (!er.ok()) return ENC_NONE;
        read_differences(er, f);
        return base_of(er.bytes, er.start, er.end);
    }
    if (b[p] == '<' && p + 1 < r.end && b[p + 1] == '<') {
        // An inline dictionary: /Differences is searched up to the end of
        // the font dictionary, /BaseEncoding only inside the inline one.
        read_differences(byte_range{b, p, r.end}, f);
        return base_of(b, p, skip_inline_dict(b, r.end, p));
    }
    return base_name_at(b, p, r.end);
}

}  // namespace pdftext
