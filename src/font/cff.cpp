// Bare CFF font programs (/FontFile3 /Type1C and /CIDFontType0C, or the
// CFF table of an OpenType font), read only as far as glyph names and CIDs
// need: the header, the Name, Top DICT and String INDEXes, the first font's
// Top DICT, its charset, its encoding and the glyph count of its
// CharStrings INDEX.
//
// All values are big-endian.  Every read goes through `span`, which checks
// it against the bytes it was given and answers 0 outside them.  Loops are
// bounded by counts of at most 65535 and by the bytes they read, so a
// damaged program costs at most a pass over its bytes and its glyph count;
// what was read before the damage is kept.

#include <cstring>

#include "data/tables.h"
#include "font/program.h"

namespace pdftext {

namespace {

// Bytes with checked big-endian reads.
struct span {
    const uint8_t* p = nullptr;
    size_t n = 0;

    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint32_t u8(size_t off) const { return off < n ? p[off] : 0; }
    uint32_t u16(size_t off) const { return has(off, 2) ? uint32_t(p[off]) << 8 | p[off + 1] : 0; }
    // An offset of `size` (1 to 4) bytes.
    uint32_t offset(size_t off, uint32_t size) const {
        uint32_t v = 0;
        for (uint32_t k = 0; k < size; k++) v = v << 8 | u8(off + k);
        return v;
    }
};

// An INDEX: a Card16 count; when it is not 0, an offset size (1 to 4),
// count + 1 offsets of that size and the data.  Offsets count from 1 at
// the first data byte, so entry i is [base + off[i], base + off[i + 1])
// where base is the byte before the data.
struct cff_index {
    uint32_t count = 0;
    uint32_t off_size = 0;
    size_t offsets = 0;
    size_t base = 0;
    size_t end = 0;  // the first byte after the INDEX
};

// Reads the INDEX at pos; false when its offsets or data do not fit.
bool read_index(const span& s, size_t pos, cff_index* x) {
    *x = cff_index{};
    if (!s.has(pos, 2)) return false;
    x->count = s.u16(pos);
    if (x->count == 0) {
        x->end = pos + 2;
        return true;
    }
    x->off_size = s.u8(pos + 2);
    if (!s.has(pos, 3) || x->off_size < 1 || x->off_size > 4) return false;
    x->offsets = pos + 3;
    const size_t table = size_t(x->count + 1) * x->off_size;
    if (!s.has(x->offsets, table)) return false;
    x->base = x->offsets + table - 1;
    const uint32_t last = s.offset(x->offsets + size_t(x->count) * x->off_size, x->off_size);
    if (last < 1 || !s.has(x->base, last)) return false;
    x->end = x->base + last;
    return true;
}

// Entry i of an INDEX read by read_index; false when its offsets are out
// of order or outside the data.
bool index_entry(const span& s, const cff_index& x, uint32_t i, size_t* start, size_t* len) {
    if (i >= x.count) return false;
    const uint32_t a = s.offset(x.offsets + size_t(i) * x.off_size, x.off_size);
    const uint32_t b = s.offset(x.offsets + size_t(i + 1) * x.off_size, x.off_size);
    if (a < 1 || b < a || b > x.end - x.base) return false;
    *start = x.base + a;
    *len = b - a;
    return true;
}

// What the Top DICT says.  Offsets count from the program's first byte.
struct top_dict {
    int64_t charset = 0;       // 0, 1, 2: ISOAdobe, Expert, ExpertSubset
    int64_t encoding = 0;      // 0, 1: Standard, Expert
    int64_t charstrings = -1;  // none
    bool cid = false;          // ROS given: CID-keyed
};

// A DICT is operands followed by their operator.  Operands: 32-246 is
// b0 - 139; 247-250 and 251-254 take one more byte, +-(b0 - 247 or 251)
// * 256 + b1 + 108; 28 is an int16 and 29 an int32 that follow; 30 starts
// a real of nibbles that ends at the nibble 0xF.  Operators are 0-21; 12
// takes a second byte.  Only integer operands are kept: an offset given as
// a real is no offset.  False at a reserved byte or a truncated operand.
bool read_top_dict(const span& s, size_t pos, size_t len, top_dict* t) {
    const size_t end = pos + len;
    int64_t last = 0;
    bool have = false;  // the last operand is an integer
    for (size_t i = pos; i < end;) {
        const uint32_t b0 = s.u8(i);
        if (b0 <= 21) {
            uint32_t op = b0;
            if (b0 == 12) {
                if (i + 1 >= end) return false;
                op = 1200 + s.u8(i + 1);
                i++;
            }
            i++;
            if (op == 1230) t->cid = true;
            if (have && (op == 15 || op == 16 || op == 17)) {
                if (op == 15) t->charset = last;
                if (op == 16) t->encoding = last;
                if (op == 17) t->charstrings = last;
            }
            have = false;
        } else if (b0 == 28) {
            if (end - i < 3) return false;
            last = int16_t(uint16_t(s.u16(i + 1)));
            have = true;
            i += 3;
        } else if (b0 == 29) {
            if (end - i < 5) return false;
            last = int32_t(s.u16(i + 1) << 16 | s.u16(i + 3));
            have = true;
            i += 5;
        } else if (b0 == 30) {
            for (i++;; i++) {
                if (i >= end) return false;
                const uint32_t b = s.u8(i);
                if ((b & 0xF) == 0xF || (b >> 4) == 0xF) break;
            }
            i++;
            have = false;
        } else if (b0 >= 32 && b0 <= 246) {
            last = int64_t(b0) - 139;
            have = true;
            i++;
        } else if (b0 >= 247 && b0 <= 254) {
            if (end - i < 2) return false;
            const int64_t v = int64_t(b0 >= 251 ? b0 - 251 : b0 - 247) * 256 + s.u8(i + 1) + 108;
            last = b0 >= 251 ? -v : v;
            have = true;
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// The parts of the first font that names and CIDs need.
struct cff_font {
    span s;
    top_dict top;
    cff_index strings;
    uint32_t glyphs = 0;
};

// Reads the header (major version 1, then the header's size), the Name
// INDEX, the first Top DICT and the String INDEX, and the glyph count from
// the CharStrings INDEX's count.  A damaged String INDEX is read as empty.
bool open_font(const uint8_t* p, size_t n, cff_font* f) {
    f->s = span{p, p ? n : 0};
    const span& s = f->s;
    if (!s.has(0, 4) || s.u8(0) != 1 || s.u8(2) < 4) return false;
    cff_index names, tops;
    size_t start, len;
    if (!read_index(s, s.u8(2), &names) || !read_index(s, names.end, &tops) ||
        !index_entry(s, tops, 0, &start, &len) || !read_top_dict(s, start, len, &f->top))
        return false;
    if (!read_index(s, tops.end, &f->strings)) f->strings = cff_index{};
    const int64_t cs = f->top.charstrings;
    if (cs < 0 || !s.has(size_t(cs), 2)) return false;
    f->glyphs = s.u16(size_t(cs));
    return f->glyphs > 0;
}

// The name of a string id: a standard string, or an entry of the String
// INDEX.  False for .notdef, for an id with no string and for an entry
// that is empty or longer than 255 bytes.
bool sid_name(const cff_font& f, uint32_t sid, const char** name, uint8_t* len) {
    if (sid == 0) return false;
    if (sid < uint32_t(CFF_STD_STRING_COUNT)) {
        *name = cff_std_pool + cff_std_off[sid];
        *len = uint8_t(cff_std_off[sid + 1] - cff_std_off[sid]);
        return true;
    }
    size_t start, n;
    if (!index_entry(f.s, f.strings, sid - CFF_STD_STRING_COUNT, &start, &n) || n == 0 || n > 255)
        return false;
    *name = reinterpret_cast<const char*>(f.s.p + start);
    *len = uint8_t(n);
    return true;
}

// Calls take(gid, sid) for the glyph ids 1 to limit - 1 that the charset
// names (glyph 0 is .notdef, which no charset lists), in order, until take
// returns false.  Predefined charsets: 0 ISOAdobe, 1 Expert, 2
// ExpertSubset.  Otherwise a format byte at the charset's offset: format 0
// is a Card16 per glyph; formats 1 and 2 are ranges, a Card16 first id and
// a Card8 (format 1) or Card16 (format 2) count of the ids after it.  In a
// CID-keyed font the ids are CIDs.  Stops at the first range that leaves
// the bytes or runs past id 65535.
template <class F>
void walk_charset(const cff_font& f, uint32_t limit, F take) {
    const span& s = f.s;
    const int64_t at = f.top.charset;
    if (limit > f.glyphs) limit = f.glyphs;
    if (at >= 0 && at <= 2) {
        const uint16_t* tab = at == 1 ? cff_expert_charset : cff_expert_subset_charset;
        const uint32_t count = at == 0   ? uint32_t(CFF_ISOADOBE_COUNT)
                               : at == 1 ? uint32_t(CFF_EXPERT_COUNT)
                                         : uint32_t(CFF_EXPERT_SUBSET_COUNT);
        for (uint32_t gid = 1; gid < limit && gid < count; gid++)
            if (!take(gid, at == 0 ? gid : tab[gid])) return;
        return;
    }
    if (!s.has(size_t(at), 1)) return;
    size_t pos = size_t(at);
    const uint32_t format = s.u8(pos++);
    if (format > 2) return;
    uint32_t gid = 1;
    while (gid < limit) {
        if (format == 0) {
            if (!s.has(pos, 2)) return;
            if (!take(gid++, s.u16(pos))) return;
            pos += 2;
            continue;
        }
        const size_t size = format == 1 ? 3 : 4;
        if (!s.has(pos, size)) return;
        const uint32_t first = s.u16(pos);
        const uint32_t left = format == 1 ? s.u8(pos + 2) : s.u16(pos + 2);
        pos += size;
        if (first + left > 0xFFFF) return;
        for (uint32_t k = 0; k <= left && gid < limit; k++)
            if (!take(gid++, first + k)) return;
    }
}

// Names code c by string id sid (nothing when the id has no name).
void name_code(const cff_font& f, uint32_t c, uint32_t sid, code_names* names) {
    const char* nm;
    uint8_t len;
    if (sid_name(f, sid, &nm, &len)) {
        names->name[c] = nm;
        names->len[c] = len;
    }
}

// A predefined encoding (0 Standard, 1 Expert) gives each code a string
// id; the code is named when the charset holds a glyph of that id.
void predefined_encoding(const cff_font& f, code_names* names) {
    uint8_t present[(CFF_STD_STRING_COUNT + 7) / 8] = {};
    walk_charset(f, f.glyphs, [&](uint32_t, uint32_t sid) {
        if (sid < uint32_t(CFF_STD_STRING_COUNT)) present[sid >> 3] |= uint8_t(1u << (sid & 7));
        return true;
    });
    for (uint32_t c = 0; c < 256; c++) {
        const uint32_t sid = f.top.encoding == 0 ? cff_standard_encoding[c] : cff_expert_encoding[c];
        if (sid != 0 && (present[sid >> 3] >> (sid & 7) & 1)) name_code(f, c, sid, names);
    }
}

// A custom encoding at its offset: a format byte (bit 7: supplements
// follow), then format 0, a Card8 count and a code per glyph from glyph 1
// on; or format 1, a Card8 count of ranges, each a first code and a count
// of the codes after it, whose codes go to glyphs 1, 2, ... in order.
// Supplements: a Card8 count, each a code and the Card16 string id of the
// glyph it also names.  A sound encoding gives at most 256 glyphs codes
// (one per code), so glyphs past 256 are not looked at.
void custom_encoding(const cff_font& f, code_names* names) {
    const span& s = f.s;
    const int64_t at = f.top.encoding;
    if (!s.has(size_t(at), 2)) return;
    size_t pos = size_t(at);
    const uint32_t format = s.u8(pos) & 0x7F;
    const bool supplements = s.u8(pos) & 0x80;
    const uint32_t count = s.u8(pos + 1);
    pos += 2;
    if (format > 1) return;
    constexpr uint32_t MAX_GID = 256;
    int16_t code_of_gid[MAX_GID + 1];
    for (int16_t& c : code_of_gid) c = -1;
    uint32_t gid = 1;
    bool whole = true;  // every code and range was inside the bytes
    for (uint32_t k = 0; k < count && whole; k++) {
        if (format == 0) {
            whole = s.has(pos, 1);
            if (whole && gid <= MAX_GID) code_of_gid[gid] = int16_t(s.u8(pos));
            gid++;
            pos += 1;
        } else {
            whole = s.has(pos, 2);
            if (!whole) break;
            const uint32_t first = s.u8(pos), left = s.u8(pos + 1);
            for (uint32_t c = first; c <= first + left && c < 256 && gid <= MAX_GID; c++)
                code_of_gid[gid++] = int16_t(c);
            pos += 2;
        }
    }
    uint32_t last = gid <= MAX_GID ? gid : MAX_GID + 1;
    walk_charset(f, last, [&](uint32_t g, uint32_t sid) {
        if (code_of_gid[g] >= 0) name_code(f, uint32_t(code_of_gid[g]), sid, names);
        return true;
    });
    if (!supplements || !whole || !s.has(pos, 1)) return;
    const uint32_t sups = s.u8(pos++);
    for (uint32_t k = 0; k < sups && s.has(pos, 3); k++, pos += 3)
        name_code(f, s.u8(pos), s.u16(pos + 1), names);
}

}  // namespace

int cff_encoding(const uint8_t* p, size_t n, code_names* names) {
    if (!names) return 0;
    *names = code_names{};
    cff_font f;
    if (!open_font(p, n, &f) || f.top.cid) return 0;
    if (f.top.encoding == 0 || f.top.encoding == 1)
        predefined_encoding(f, names);
    else
        custom_encoding(f, names);
    int count = 0;
    for (int c = 0; c < 256; c++) count += names->name[c] != nullptr;
    return count;
}

int cff_cids(const uint8_t* p, size_t n, uint16_t* cids, int max) {
    if (!cids || max <= 0) return 0;
    memset(cids, 0, sizeof(uint16_t) * size_t(max));
    cff_font f;
    if (!open_font(p, n, &f) || !f.top.cid) return 0;
    const uint32_t count = f.glyphs < uint32_t(max) ? f.glyphs : uint32_t(max);
    if (f.top.charset == 0) {
        // No charset: glyph ids are CIDs.
        for (uint32_t g = 0; g < count; g++) cids[g] = uint16_t(g);
        return int(count);
    }
    if (f.top.charset <= 2) return 0;  // the Expert charsets name glyphs, not CIDs
    walk_charset(f, count, [&](uint32_t g, uint32_t cid) {
        cids[g] = uint16_t(cid);
        return true;
    });
    return int(count);
}

int cff_glyph_names(const uint8_t* p, size_t n, glyph_name_fn take, void* ctx) {
    cff_font f;
    if (!open_font(p, n, &f) || f.top.cid) return 0;
    if (take)
        walk_charset(f, f.glyphs, [&](uint32_t g, uint32_t sid) {
            const char* nm;
            uint8_t len;
            if (sid_name(f, sid, &nm, &len)) take(ctx, g, nm, len);
            return true;
        });
    return int(f.glyphs);
}

}  // namespace pdftext
