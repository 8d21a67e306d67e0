// TrueType and OpenType font programs, read only as far as the text of a
// code or a glyph needs: the table directory, the cmap subtables of
// formats 0, 4, 6 and 12, the glyph names of post and the glyph count of
// maxp.  Fonts with CFF outlines ('OTTO') have the same tables; a
// collection ('ttcf') is not read.
//
// All values are big-endian.  Every read goes through `span`, which checks
// it against the bytes it was given and answers 0 outside them, and every
// loop is bounded by the bytes: a count is cut to what fits, and the cmap
// ranges that are walked must go up in code, so that a damaged table costs
// no more than the codes a sound one could hold.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "data/tables.h"
#include "font/font.h"
#include "font/program.h"

namespace pdftext {

namespace {

constexpr uint32_t tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint8_t(d);
}

constexpr uint32_t MAX_CP = 0x10FFFF;

// Bytes with checked big-endian reads.
struct span {
    const uint8_t* p = nullptr;
    size_t n = 0;

    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    uint32_t u8(size_t off) const { return off < n ? p[off] : 0; }
    uint32_t u16(size_t off) const { return has(off, 2) ? uint32_t(p[off]) << 8 | p[off + 1] : 0; }
    uint32_t u32(size_t off) const { return u16(off) << 16 | u16(off + 2); }
    // The bytes from off to the end (none when off is past it).
    span from(size_t off) const { return off <= n ? span{p + off, n - off} : span{}; }
};

// A code point a glyph can stand for: not 0, a surrogate, a noncharacter
// U+xxFFFE/U+xxFFFF or beyond U+10FFFF.
bool usable(uint32_t cp) {
    return cp != 0 && cp <= MAX_CP && (cp < 0xD800 || cp > 0xDFFF) && (cp & 0xFFFE) != 0xFFFE;
}

// A code point that says little about the glyph: private use (fonts put
// symbols and ligatures there under names of their own) or a control.
bool weak(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xE000 && cp <= 0xF8FF) ||
           cp >= 0xF0000;
}

// The order in which code points for one glyph are preferred: a strong one
// before a weak one, then the lowest.
uint32_t rank(uint32_t cp) { return weak(cp) ? cp + 0x200000 : cp; }

// The tables read here.
struct sfnt {
    span cmap, post, maxp;
};

// The table directory: a 12-byte header (version, table count, three
// search fields), then 16 bytes per table: tag, checksum, offset from the
// start of the program and length.  A table that runs past the end is cut
// at the end; the first of a repeated tag counts.
bool read_sfnt(const uint8_t* p, size_t n, sfnt* f) {
    span s{p, n};
    if (!s.has(0, 12) || s.u32(0) == tag('t', 't', 'c', 'f')) return false;
    uint32_t count = s.u16(4);
    for (uint32_t i = 0; i < count && s.has(12 + 16 * size_t{i}, 16); i++) {
        size_t at = 12 + 16 * size_t{i};
        uint32_t t = s.u32(at);
        size_t off = s.u32(at + 8), len = s.u32(at + 12);
        if (off >= n) continue;
        span table{p + off, len < n - off ? len : n - off};
        span* slot = t == tag('c', 'm', 'a', 'p') ? &f->cmap
                     : t == tag('p', 'o', 's', 't') ? &f->post
                     : t == tag('m', 'a', 'x', 'p') ? &f->maxp
                                                    : nullptr;
        if (slot != nullptr && slot->p == nullptr) *slot = table;
    }
    return f->cmap.p != nullptr || f->post.p != nullptr || f->maxp.p != nullptr;
}

// maxp: version (4 bytes), then the glyph count (2 bytes).
uint32_t glyph_count(const sfnt& f) { return f.maxp.has(0, 6) ? f.maxp.u16(4) : 0; }

// ---- cmap ---------------------------------------------------------------

// One cmap subtable: its bytes run from its offset to the end of the cmap
// table (length fields are not trusted: format 4's overflows in large
// fonts).  format < 0: absent or of a format not read.
struct subtable {
    span s;
    int format = -1;
};

// The subtables used, by (platform, encoding).
struct cmaps {
    subtable sym;   // (3,0) Windows symbol: codes at U+F000 + code or at code
    subtable mac;   // (1,0) Macintosh Roman: the code
    subtable bmp;   // (3,1) Windows Unicode BMP
    subtable full;  // (3,10) Windows Unicode full
    subtable uni;   // (0,x) Unicode platform

    // The Unicode subtable to invert: (3,10), else (3,1), else (0,x).
    const subtable& unicode() const {
        return full.format >= 0 ? full : bmp.format >= 0 ? bmp : uni;
    }
};

// The cmap header: version, record count, then 8 bytes per record:
// platform, encoding and the subtable's offset in the cmap table.  The
// first record of a pair whose format is read here counts.
cmaps read_cmaps(const span& cmap) {
    cmaps c;
    uint32_t count = cmap.u16(2);
    for (uint32_t i = 0; i < count && cmap.has(4 + 8 * size_t{i}, 8); i++) {
        size_t at = 4 + 8 * size_t{i};
        uint32_t platform = cmap.u16(at), encoding = cmap.u16(at + 2);
        size_t off = cmap.u32(at + 4);
        if (!cmap.has(off, 4)) continue;
        int format = int(cmap.u16(off));
        if (format != 0 && format != 4 && format != 6 && format != 12) continue;
        subtable* slot = platform == 3 && encoding == 0    ? &c.sym
                         : platform == 1 && encoding == 0  ? &c.mac
                         : platform == 3 && encoding == 1  ? &c.bmp
                         : platform == 3 && encoding == 10 ? &c.full
                         : platform == 0                   ? &c.uni
                                                           : nullptr;
        if (slot != nullptr && slot->format < 0) *slot = subtable{cmap.from(off), format};
    }
    return c;
}

// Format 4: format, length, language, segCountX2, three search fields, then
// four arrays of segCount entries from offset 14: endCode, (a pad word),
// startCode, idDelta, idRangeOffset, and the glyphIdArray.  `x2` is
// segCountX2 as stored (the arrays lie where it puts them); the count is cut
// to the segments whose four entries are all there.
struct format4 {
    span s;
    size_t x2;
    uint32_t segs;

    explicit format4(const span& t) : s(t), x2(t.u16(6) & ~1u), segs(0) {
        size_t need = 16 + 3 * x2;  // the start of idRangeOffset
        if (s.n >= need) segs = uint32_t(std::min(x2 / 2, (s.n - need) / 2));
    }
    uint32_t end(uint32_t i) const { return s.u16(14 + 2 * size_t{i}); }
    uint32_t start(uint32_t i) const { return s.u16(16 + x2 + 2 * size_t{i}); }

    // The glyph of c in segment i (start <= c <= end): with a zero
    // idRangeOffset c + idDelta, else the glyphIdArray entry the offset
    // points at, counted in bytes from the offset's own place, plus
    // idDelta unless it is 0.  Glyph ids are mod 65536.
    uint32_t glyph(uint32_t i, uint32_t c) const {
        uint32_t delta = s.u16(16 + 2 * x2 + 2 * size_t{i});
        size_t ro_at = 16 + 3 * x2 + 2 * size_t{i};
        uint32_t ro = s.u16(ro_at);
        if (ro == 0) return (c + delta) & 0xFFFF;
        uint32_t g = s.u16(ro_at + ro + 2 * size_t{c - start(i)});
        return g == 0 ? 0 : (g + delta) & 0xFFFF;
    }
};

// Format 12: format, reserved, length, language, group count (4 bytes
// each), then 12 bytes per group: first code, last code, glyph of the
// first code; the glyphs of a group follow one another.  The count is cut
// to the groups there.
uint32_t group_count(const span& s) {
    if (s.n < 16) return 0;
    size_t fit = (s.n - 16) / 12;
    uint32_t n = s.u32(12);
    return n < fit ? n : uint32_t(fit);
}

// The glyph of code c in a subtable, 0 for none.  Formats 4 and 12 are
// searched by halving (their ranges go up in code); a table out of order
// gives some glyph or none, at the same cost.
uint32_t cmap_glyph(const subtable& t, uint32_t c) {
    const span& s = t.s;
    if (t.format == 0) return c < 256 ? s.u8(6 + c) : 0;  // 256 glyph bytes from 6
    if (t.format == 6) {  // first code, count, then the glyphs, from 6
        uint32_t first = s.u16(6), count = s.u16(8);
        return c >= first && c - first < count ? s.u16(10 + 2 * size_t{c - first}) : 0;
    }
    if (t.format == 4) {
        format4 f(s);
        uint32_t lo = 0, hi = f.segs;  // the first segment whose end >= c
        while (lo < hi) {
            uint32_t mid = lo + (hi - lo) / 2;
            if (f.end(mid) < c) lo = mid + 1; else hi = mid;
        }
        return lo < f.segs && f.start(lo) <= c && c <= f.end(lo) ? f.glyph(lo, c) : 0;
    }
    if (t.format == 12) {
        uint32_t lo = 0, hi = group_count(s);  // the first group whose last code >= c
        while (lo < hi) {
            uint32_t mid = lo + (hi - lo) / 2;
            if (s.u32(16 + 12 * size_t{mid} + 4) < c) lo = mid + 1; else hi = mid;
        }
        if (lo == group_count(s)) return 0;
        size_t at = 16 + 12 * size_t{lo};
        uint32_t first = s.u32(at);
        return first <= c && c <= s.u32(at + 4) ? s.u32(at + 8) + (c - first) : 0;
    }
    return 0;
}

// Calls emit(code, glyph) for each code of a subtable whose glyph lies in
// [glo, ghi] (glyph 0 never).  Segments and groups that do not go up in
// code (overlapping or out of order) are skipped, so at most 65,536 codes
// (formats 0, 4, 6) or 0x110000 codes plus the group count (format 12)
// are visited, however damaged the table.
template <class F>
void cmap_each(const subtable& t, uint32_t glo, uint32_t ghi, F emit) {
    if (glo == 0) glo = 1;
    const span& s = t.s;
    auto take = [&](uint32_t c, uint32_t g) {
        if (g >= glo && g <= ghi) emit(c, g);
    };
    if (t.format == 0) {
        for (uint32_t c = 0; c < 256; c++) take(c, s.u8(6 + c));
    } else if (t.format == 6) {
        uint32_t first = s.u16(6), count = s.u16(8);
        for (uint32_t i = 0; i < count && s.has(10 + 2 * size_t{i}, 2); i++)
            take(first + i, s.u16(10 + 2 * size_t{i}));
    } else if (t.format == 4) {
        format4 f(s);
        uint32_t next = 0;  // codes below it are done
        for (uint32_t i = 0; i < f.segs; i++) {
            uint32_t first = f.start(i), last = f.end(i);
            if (first < next || last < first) continue;
            for (uint32_t c = first; c <= last; c++) take(c, f.glyph(i, c));
            next = last + 1;
        }
    } else if (t.format == 12) {
        uint32_t groups = group_count(s);
        uint64_t next = 0;
        for (uint32_t i = 0; i < groups; i++) {
            size_t at = 16 + 12 * size_t{i};
            uint64_t first = s.u32(at), last = s.u32(at + 4), g0 = s.u32(at + 8);
            if (first < next || last < first || first > MAX_CP) continue;
            if (last > MAX_CP) last = MAX_CP;
            next = last + 1;
            // Only the glyphs in [glo, ghi]: the group's glyphs go up with
            // its codes.
            uint64_t from = g0 > glo ? g0 : glo;
            uint64_t to = g0 + (last - first) < ghi ? g0 + (last - first) : ghi;
            for (uint64_t g = from; g <= to; g++) emit(uint32_t(first + (g - g0)), uint32_t(g));
        }
    }
}

// ---- post ---------------------------------------------------------------

// post: version (16.16) and 28 more bytes of metrics, then by version:
//   1.0  glyph g is standard Macintosh name g (g < 258);
//   2.0  a glyph count and a name index per glyph from 34: below 258 a
//        standard name, else the (index - 258)th Pascal string (length
//        byte, then the name) of those that follow the indexes;
//   2.5  a glyph count and a signed byte per glyph from 34: standard name
//        g + byte;
//   3.0  no names.
// The strings of 2.0 are walked once, on the first custom name asked for,
// into a table of their offsets.
class post_names {
public:
    explicit post_names(const span& post) : s_(post), version_(post.has(0, 32) ? post.u32(0) : 0) {}

    // The code point of glyph g's name, 0 when it has none or the name
    // means nothing.
    uint32_t code_point(uint32_t g) {
        char name[64];
        size_t len = 0;
        const char* at = find(g, &len);
        if (at == nullptr || len == 0 || len >= sizeof name) return 0;
        std::memcpy(name, at, len);
        name[len] = '\0';
        uint32_t cp = glyph_to_unicode(name);
        return usable(cp) ? cp : 0;
    }

private:
    const char* standard(uint32_t i, size_t* len) const {
        if (i >= uint32_t(MAC_GLYPH_COUNT)) return nullptr;
        *len = std::strlen(mac_glyph_names[i]);
        return mac_glyph_names[i];
    }

    const char* find(uint32_t g, size_t* len) {
        if (version_ == 0x00010000) return standard(g, len);
        if (g >= s_.u16(32)) return nullptr;
        if (version_ == 0x00025000) {
            if (!s_.has(34 + size_t{g}, 1)) return nullptr;
            uint32_t b = s_.u8(34 + size_t{g});
            return standard(b < 128 ? g + b : g - (256 - b), len);  // wraps high when below 0
        }
        if (version_ != 0x00020000 || !s_.has(34 + 2 * size_t{g}, 2)) return nullptr;
        uint32_t i = s_.u16(34 + 2 * size_t{g});
        if (i < uint32_t(MAC_GLYPH_COUNT)) return standard(i, len);
        if (!walked_) walk();
        i -= MAC_GLYPH_COUNT;
        if (i >= count_) return nullptr;
        *len = s_.u8(offs_[i]);
        return reinterpret_cast<const char*>(s_.p + offs_[i] + 1);
    }

    // Records where each string begins, up to the last one that ends
    // inside the table (or the 65,536 - 258 an index can reach).
    void walk() {
        walked_ = true;
        size_t at = 34 + 2 * size_t{s_.u16(32)};
        if (at >= s_.n) return;
        size_t most = std::min(s_.n - at, size_t{65536 - MAC_GLYPH_COUNT});
        offs_.reset(static_cast<uint32_t*>(std::malloc(most * sizeof(uint32_t))));
        if (!offs_) return note_no_memory();
        while (count_ < most && at < s_.n && s_.has(at + 1, s_.u8(at))) {
            offs_[count_++] = uint32_t(at);
            at += 1 + s_.u8(at);
        }
    }

    span s_;
    uint32_t version_;
    bool walked_ = false;
    c_ptr<uint32_t[]> offs_;
    uint32_t count_ = 0;
};

}  // namespace

int truetype_glyph_count(const uint8_t* p, size_t n) {
    sfnt f;
    return read_sfnt(p, n, &f) ? int(glyph_count(f)) : 0;
}

int truetype_glyph_unicode(const uint8_t* p, size_t n, uint32_t* out, int max) {
    if (out == nullptr || max <= 0) return 0;
    std::memset(out, 0, size_t(max) * sizeof(uint32_t));
    sfnt f;
    if (!read_sfnt(p, n, &f)) return 0;
    uint32_t count = std::min(glyph_count(f), uint32_t(max));
    if (count == 0) return 0;
    // The Unicode cmap inverted: the best code point of each glyph.
    cmap_each(read_cmaps(f.cmap).unicode(), 1, count - 1, [&](uint32_t c, uint32_t g) {
        if (usable(c) && (out[g] == 0 || rank(c) < rank(out[g]))) out[g] = c;
    });
    // Post names for the glyphs left without one, or with only a weak one.
    post_names post(f.post);
    for (uint32_t g = 1; g < count; g++) {
        if (out[g] != 0 && !weak(out[g])) continue;
        uint32_t cp = post.code_point(g);
        if (cp != 0) out[g] = cp;
    }
    return int(count);
}

int truetype_codes(const uint8_t* p, size_t n, bool symbolic, uint32_t out[256]) {
    std::memset(out, 0, 256 * sizeof(uint32_t));
    sfnt f;
    if (!read_sfnt(p, n, &f)) return 0;
    const cmaps cm = read_cmaps(f.cmap);
    uint32_t limit = f.maxp.p != nullptr ? glyph_count(f) : 0x10000;

    // The subtables tried for a code, in turn: how 0 takes the code, 1
    // U+F000 + code then the code, 2 the code as a code point.
    struct step {
        const subtable* t;
        int how;
    };
    const step sym_order[] = {{&cm.sym, 1}, {&cm.mac, 0}, {&cm.bmp, 2}, {&cm.full, 2}, {&cm.uni, 2}};
    const step text_order[] = {{&cm.bmp, 2}, {&cm.full, 2}, {&cm.uni, 2}, {&cm.mac, 0}, {&cm.sym, 1}};
    const step* order = symbolic ? sym_order : text_order;

    uint32_t gid[256];
    uint32_t direct[256];  // the code point that found the glyph, or 0
    for (uint32_t c = 0; c < 256; c++) {
        gid[c] = direct[c] = 0;
        for (int k = 0; k < 5 && gid[c] == 0; k++) {
            const step& st = order[k];
            uint32_t g = 0;
            if (st.t->format < 0) continue;
            if (st.how == 1) g = cmap_glyph(*st.t, 0xF000 + c);
            if (g == 0 || g >= limit) g = cmap_glyph(*st.t, c);
            if (g == 0 || g >= limit) continue;
            gid[c] = g;
            if (st.how == 2 && usable(c)) direct[c] = c;
        }
    }

    // The glyphs found, sorted and unique, with the best code point the
    // Unicode cmap gives each.
    uint32_t glyphs[256], best[256] = {};
    int count = 0;
    for (uint32_t c = 0; c < 256; c++) {
        if (gid[c] == 0) continue;
        int i = count;
        while (i > 0 && glyphs[i - 1] > gid[c]) i--;
        if (i > 0 && glyphs[i - 1] == gid[c]) continue;
        std::memmove(glyphs + i + 1, glyphs + i, size_t(count - i) * sizeof(uint32_t));
        glyphs[i] = gid[c];
        count++;
    }
    if (count == 0) return 0;
    auto index_of = [&](uint32_t g) {
        int lo = 0, hi = count;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (glyphs[mid] < g) lo = mid + 1; else hi = mid;
        }
        return lo;
    };
    cmap_each(cm.unicode(), glyphs[0], glyphs[count - 1], [&](uint32_t c, uint32_t g) {
        int i = index_of(g);
        if (i < count && glyphs[i] == g && usable(c) && (best[i] == 0 || rank(c) < rank(best[i]))) best[i] = c;
    });

    // A strong code point from the cmap, else the post name's, else a weak
    // one from the cmap.
    post_names post(f.post);
    int mapped = 0;
    for (uint32_t c = 0; c < 256; c++) {
        if (gid[c] == 0) continue;
        uint32_t cp = best[index_of(gid[c])];
        // The code point that found the glyph before another that maps to
        // it too (U+00A0 before U+0020 for one space glyph), unless weak.
        if (direct[c] != 0 && (cp == 0 || !weak(direct[c]) || rank(direct[c]) < rank(cp))) cp = direct[c];
        if (cp == 0 || weak(cp)) {
            uint32_t named = post.code_point(gid[c]);
            if (named != 0) cp = named;
        }
        out[c] = cp;
        if (cp != 0) mapped++;
    }
    return mapped;
}

}  // namespace pdftext
