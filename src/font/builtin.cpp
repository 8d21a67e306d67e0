// What a simple font says its codes are where its /Encoding leaves them
// open: a named base encoding (MacRoman, Standard, MacExpert), else, for
// a font without a ToUnicode map, the encoding built into its embedded
// program (Type 1, CFF, TrueType), else the built-in encoding of the
// standard fonts Symbol and ZapfDingbats.  The codes land in the font's
// code table (`differences`), under what /Differences gave.
#include <cstdlib>
#include <cstring>

#include "data/tables.h"
#include "font/fontdict.h"
#include "font/program.h"
#include "font/testing.h"
#include "syntax/syntax.h"

namespace pdftext {

namespace {

// Sets code c's text to cp unless /Differences gave it one.  False when
// the table could not be allocated.
bool put(font* f, int c, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF) return true;
    if (!f->differences) {
        f->differences.reset((uint32_t*)calloc(256, sizeof(uint32_t)));
        if (!f->differences) {
            note_no_memory();
            return false;
        }
    }
    if (f->differences[c] == 0) f->differences[c] = cp;
    return true;
}

void put_table(font* f, const uint16_t* table) {
    for (int c = 0; c < 256; c++)
        if (!put(f, c, table[c])) return;
}

}  // namespace

uint32_t name_cp(const char* s, int n) {
    char nm[64];
    if (n <= 0 || n > 63) return 0;
    memcpy(nm, s, (size_t)n);
    nm[n] = 0;
    if (uint32_t cp = glyph_to_unicode(nm)) return cp;
    if (!memchr(nm, '_', (size_t)n)) return 0;
    uint32_t parts[3];
    int k = 0;
    for (char* part = nm; part && k <= 3;) {
        char* next = strchr(part, '_');
        if (next) *next++ = 0;
        uint32_t cp = glyph_to_unicode(part);
        if (!cp || k == 3) return 0;
        parts[k++] = cp;
        part = next;
    }
    for (uint32_t lig = 0xFB00; lig <= 0xFB06; lig++) {
        uint32_t letters[3];
        int m = ligature_letters(lig, letters);
        if (m == k && memcmp(letters, parts, sizeof(uint32_t) * (size_t)k) == 0) return lig;
    }
    return 0;
}

namespace {

// Whether f's ToUnicode map leaves out a code that has a width.
bool tu_leaves_open(const font& f) {
    if (!f.widths) return false;
    for (int c = 0; c < 256; c++)
        if (f.widths[c] > 0 && (c >= f.tu_index_size || f.tu_index[c] == 0)) return true;
    return false;
}

bool put_names(font* f, const code_names& names) {
    bool any = false;
    for (int c = 0; c < 256; c++) {
        if (!names.name[c]) continue;
        uint32_t cp = name_cp(names.name[c], names.len[c]);
        if (!cp) continue;
        if (!put(f, c, cp)) return any;
        any = true;
    }
    return any;
}

// A TrueType program's text by code; true when it mapped any.
bool put_truetype(font* f, const buf& prog) {
    uint32_t cps[256];
    if (truetype_codes(prog.data, (size_t)prog.len, true, cps) <= 0) return false;
    for (int c = 0; c < 256; c++)
        if (!put(f, c, cps[c])) break;
    return true;
}

// The embedded program of font dictionary `r` through its descriptor.
// True when it named any code.
bool from_program(const doc* d, const byte_range& r, font* f, work_budget* w) {
    int p = value_of(r, "FontDescriptor");
    if (p < 0 || p >= r.end || !is_digit(r.bytes[p])) return false;
    const obj_entry* de = doc_ref(d, r.bytes, r.end, p);
    if (!de) return false;
    byte_range fd = dict_range(d->data, d->size, *de);
    if (!fd.ok()) return false;
    buf prog;
    if (const obj_entry* e = stream_ref(d, fd, "FontFile", true)) {
        if (!decode_font_stream(d, *e, &prog, w)) return false;
        code_names names;
        int k = type1_encoding(prog.data, (size_t)prog.len, &names);
        if (k < 0) {
            // "StandardEncoding def": the standard names.
            for (int c = 0; c < 256; c++) {
                names.name[c] = standard_encoding_names[c];
                names.len[c] = (uint8_t)(names.name[c] ? strlen(names.name[c]) : 0);
            }
            k = 1;
        }
        return k > 0 && put_names(f, names);
    }
    if (const obj_entry* e = stream_ref(d, fd, "FontFile3", true)) {
        if (!decode_font_stream(d, *e, &prog, w)) return false;
        code_names names;
        // OpenType (its cmap) or a bare CFF program.
        if (prog.len >= 4 && memcmp(prog.data, "OTTO", 4) == 0) return put_truetype(f, prog);
        return cff_encoding(prog.data, (size_t)prog.len, &names) > 0 && put_names(f, names);
    }
    if (const obj_entry* e = stream_ref(d, fd, "FontFile2", true)) {
        // Only symbolic TrueType fonts (flag 3 of /Flags) have codes that
        // no standard encoding explains.
        int fp = value_of(fd, "Flags");
        int flags = fp >= 0 ? parse_int_at(fd.bytes, fd.end, &fp) : 0;
        if (!(flags & 4)) return false;
        return decode_font_stream(d, *e, &prog, w) && put_truetype(f, prog);
    }
    return false;
}

}  // namespace

void fill_open_codes(const doc* d, const byte_range& r, font* f, int base, const char* name, work_budget* w) {
    switch (base) {
    case ENC_MACROMAN: put_table(f, mac_roman_encoding); return;
    case ENC_STANDARD: put_table(f, standard_encoding); return;
    case ENC_MACEXPERT: put_table(f, mac_expert_encoding); return;
    case ENC_NONE: break;
    default: return;  // WinAnsiEncoding: codes 0x80-0x9F at use
    }
    // A ToUnicode map decides the codes it maps; the program is read only
    // when the map leaves open a code the font draws (a width above 0).
    if (f->tu_index && !tu_leaves_open(*f)) return;
    if (from_program(d, r, f, w)) return;
    if (name && tw_strcasestr(name, "Symbol")) put_table(f, symbol_encoding);
    else if (name && tw_strcasestr(name, "Dingbats")) put_table(f, zapf_dingbats_encoding);
}

}  // namespace pdftext
