// Shown strings into placed glyphs: the codes of a string, their advances,
// their Unicode text, and their place in device space, handed to the text
// builder in batches.  Also the UTF-8 output the builders share.
#include <cmath>
#include <cstring>
#include <optional>

#include "data/cjk.h"
#include "text/clean.h"
#include "text/words.h"
#include "text/lex.h"
#include "text/raw.h"
#include "text/testing.h"

namespace pdftext {

namespace {

// The ToUnicode text of a code (see tu_text), inline for the glyph loop.
PDFTEXT_HOT_INLINE bool tu_lookup(const font& f, int code, int32_t* one, const int32_t** cps, int* n) {
    if (!f.tu_index || code < 0 || code >= f.tu_index_size) return false;
    int32_t v = f.tu_index[code];
    if (v == 0) return false;
    if (v > 0) {
        *one = v;
        *cps = one;
        *n = 1;
        return true;
    }
    int64_t p = (int64_t)((uint32_t)v & 0x7FFFFFFFu);
    if (!f.tu_pool || p >= f.tu_pool_len) return false;
    int32_t len = f.tu_pool[p];
    *cps = f.tu_pool.get() + p + 1;
    *n = 0;
    if (len <= 0) return true;
    int64_t last = p + (int64_t)len;
    if (last >= f.tu_pool_len) last = (int64_t)f.tu_pool_len - 1;
    *n = (int)(last - p);
    return true;
}

}  // namespace

void text_put(buf* out, const void* bytes, uint64_t n) {
    if (n > TEXT_LIMIT || out->len > TEXT_LIMIT - n) return;
    buf_bytes(out, bytes, n);
}

void utf8_emit(buf* out, uint32_t c) {
    if (c == 0 || c == 0x0C) return;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    uint8_t b[4];
    int n;
    if (c < 0x80) {
        b[0] = (uint8_t)c;
        n = 1;
    } else if (c < 0x800) {
        b[0] = (uint8_t)(0xC0 | (c >> 6));
        b[1] = (uint8_t)(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = (uint8_t)(0xE0 | (c >> 12));
        b[1] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
        b[2] = (uint8_t)(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = (uint8_t)(0xF0 | (c >> 18));
        b[1] = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
        b[2] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
        b[3] = (uint8_t)(0x80 | (c & 0x3F));
        n = 4;
    }
    text_put(out, b, (uint64_t)n);
}

bool tu_text(const font& f, int code, int32_t* one, const int32_t** cps, int* n) {
    return tu_lookup(f, code, one, cps, n);
}

void update_frame(interp_state* st) {
    const matrix m = mul(st->tm, st->ctm);
    double sx = std::sqrt(m.a * m.a + m.b * m.b);
    double sy = std::sqrt(m.c * m.c + m.d * m.d);
    if (sx > 1e-9) {
        st->frame_ux = m.a / sx;
        st->frame_uy = m.b / sx;
    } else {
        sx = 1.0;
        st->frame_ux = 1.0;
        st->frame_uy = 0.0;
    }
    st->frame_sx = sx;
    st->frame_sy = sy > 1e-9 ? sy : 1.0;
    st->frame_rx = mulz(st->rise, m.c);
    st->frame_ry = mulz(st->rise, m.d);
    st->frame_ok = true;
    st->frame_gen++;
    const matrix& c = st->ctm;
    st->ctm_axis = c.b == 0 && c.c == 0;
    st->frame_plain = st->ctm_axis && c.a == 1 && c.d == 1 && c.e == 0 && c.f == 0 && st->tm.b == 0 && st->tm.a > 0;
}

void flush_glyphs(interp_state* st) {
    if (st->batch_len && st->sink) st->sink->glyphs(st->batch, st->batch_len);
    st->batch_len = 0;
    st->run_len = 0;
    st->run_ok = false;
}

glyph_run* make_run(interp_state* st, const font* f) {
    if (!st->frame_ok) update_frame(st);
    const double h = st->hscale;
    if (st->run_len) {
        glyph_run& last = st->runs[st->run_len - 1];
        if (last.frame_gen == st->frame_gen && last.tf_size == st->font_size) {
            // A TJ move needs the size and the frame alone.
            if (!f) return &last;
            if (last.f == f && last.hscale == h && last.char_spacing == st->char_spacing &&
                last.word_spacing == st->word_spacing)
                return &last;
        }
    }
    if (st->run_len == interp_state::BATCH || st->batch_len == interp_state::BATCH) flush_glyphs(st);
    glyph_run& r = st->runs[st->run_len++];
    r.f = f;
    r.tf_size = st->font_size;
    r.font_size = f && f->size_scale != 1.0 ? st->font_size * f->size_scale : st->font_size;
    r.sx = st->frame_sx;
    r.sy = st->frame_sy;
    r.ux = st->frame_ux;
    r.uy = st->frame_uy;
    r.rise_x = st->frame_rx;
    r.rise_y = st->frame_ry;
    r.char_extra = st->char_spacing * r.sx * (h > 1e-6 ? h : 1.0);
    r.vertical = f && f->vertical;
    if (r.vertical) {
        // Lines run down the text matrix's second row: measured along it,
        // with the scales of the rows swapped.
        const matrix m = mul(st->tm, st->ctm);
        const double len = st->frame_sy;
        if (len > 1e-9 && std::isfinite(m.c) && std::isfinite(m.d)) {
            r.ux = -m.c / len;
            r.uy = -m.d / len;
        }
        r.sx = st->frame_sy;
        r.sy = st->frame_sx;
    }
    r.axis = r.ux == 1 && r.uy == 0;
    r.frame_gen = st->frame_gen;
    r.hscale = h;
    r.char_spacing = st->char_spacing;
    r.word_spacing = st->word_spacing;
    r.serial = ++st->run_serial;
    st->run_ok = true;
    return &r;
}

namespace {

// The pen of one string: the frame, the spacing and the CTM copied into
// locals (the text's stores cannot be taken to change them), and the text
// matrix's translation, which moves after every glyph and goes back to the
// state when the string is done.
struct pen {
    interp_state* st;
    const glyph_run* run;
    double fs, h, ws, cs, ws_dev, sx;
    double ws_ta, cs_ta;        // the spacings along an unrotated row
    double ta, tb, e, f;        // text matrix: first row and translation
    double tc, td, vadv;        // its second row, and the ems down per glyph
    bool vert;                  // the font writes top to bottom
    double ca, cb, cc, cd, ce, cf;
    bool ctm_ident, ctm_axis, row_axis;

    pen(interp_state* s, const font& fo) : st(s) {
        fs = st->font_size;
        h = st->hscale > 1e-6 ? st->hscale : 1.0;
        start(fo);
        ws = st->word_spacing;
        cs = st->char_spacing;
        ta = st->tm.a, tb = st->tm.b, e = st->tm.e, f = st->tm.f;
        tc = st->tm.c, td = st->tm.d;
        vert = fo.vertical;
        vadv = fo.vertical_advance;
        const matrix& c = st->ctm;
        ca = c.a, cb = c.b, cc = c.c, cd = c.d, ce = c.e, cf = c.f;
        ctm_axis = st->ctm_axis;
        ctm_ident = st->frame_plain;
        row_axis = tb == 0 && ta > 0;
        ws_ta = ws * ta * h;
        cs_ta = cs * ta * h;
    }
    void start(const font& fo) {
        run = current_run(st, &fo);
        sx = run->sx;
        ws_dev = st->word_spacing * sx * h;
    }
    ~pen() {
        st->tm.e = e;
        st->tm.f = f;
    }

    // Places one glyph of advance w (in ems: the width over 1000) into g;
    // word spacing applies when `word` is set.  Its text is left empty.
    PDFTEXT_HOT_INLINE void place(glyph_rec& g, double w, bool word) {
        g.kind = GLYPH;
        g.run = run;
        if (ctm_ident) {
            g.x = e;
            g.y = f;
        } else if (ctm_axis) {
            g.x = e * ca + ce;
            g.y = f * cd + cf;
        } else {
            g.x = mulz(e, ca) + mulz(f, cc) + ce;
            g.y = mulz(e, cb) + mulz(f, cd) + cf;
        }
        g.cps = nullptr;
        g.n = 0;
        if (vert) {
            // Down the second row by the vertical advance, less the
            // spacings (they count upward in text space).
            g.adv = vadv * fs * sx;
            g.word_extra = word ? ws * sx : 0.0;
            double ty = -vadv * fs + cs + (word ? ws : 0.0);
            e += mulz(ty, tc);
            f += mulz(ty, td);
            return;
        }
        const double wf = w * fs;
        g.adv = wf * sx * h;
        g.word_extra = word ? ws_dev : 0.0;
        // The pen moves along the text matrix's first row.  Along an
        // unrotated row the move is summed as advance, word spacing and
        // character spacing in turn, the order the raw rule's positions have
        // always been summed in, so that its answers do not move by a bit.
        if (row_axis) {
            e = ((e + (ta == sx ? g.adv : wf * ta * h)) + (word ? ws_ta : 0.0)) + cs_ta;
        } else {
            double tx = (wf + cs + (word ? ws : 0.0)) * h;
            e += mulz(tx, ta);
            f += mulz(tx, tb);
        }
    }
};

// A simple font's byte b that no map names, as text: its Windows-1252
// character when the font reads those (winansi); for the builders of
// shown text (`Shown`), the bullet WinAnsiEncoding names at its unused
// codes above 0x20 in a font the viewer draws, and the quotes of
// StandardEncoding at 0x27 and 0x60 in such a font without a base
// encoding (see code_text).
template <bool Shown>
PDFTEXT_HOT_INLINE uint32_t byte_value(uint8_t b, bool winansi, bool viewer, bool quotes) {
    if (Shown && quotes && (b == 0x27 || b == 0x60)) return b == 0x27 ? 0x2019 : 0x2018;
    if (!winansi || b < 0x7F || b > 0x9F) return b;
    const uint32_t cp = winansi_cp(b);
    return Shown && cp == b && viewer ? 0x2022 : cp;
}

// The text of a code: ToUnicode first, then (for a code no table maps) the
// code's own value, which for simple fonts goes through /Differences and
// Windows-1252 (byte_value: the builders of shown text read a few bytes
// as the viewer's own font draws them, raw text keeps their values); a
// control character from the code's own value gives none.  The bullet:
// reportlab writes its bullets so, and an embedded program may have
// nothing there, hence only fonts the viewer draws.
template <bool Shown = false>
PDFTEXT_HOT_INLINE void code_text(const font& fo, uint32_t code, bool composite, glyph_rec& g, int32_t* one,
                                   uint32_t cid = 0) {
    if (tu_lookup(fo, (int)code, one, &g.cps, &g.n)) return;
    uint32_t cp = code;
    if (composite) {
        // The character collection's text for the CID; only a Unicode
        // CMap's codes are their own text.  A code that a ToUnicode map
        // leaves out has no text (decorative glyphs, the ".dup" glyphs of
        // font tables); without any map, a code nothing else maps is a
        // visible loss, not another character.
        const uint32_t u = fo.collection ? cjk_cid_unicode((cjk_collection)fo.collection, cid) : 0;
        if (u) {
            cp = u;
        } else if (const uint32_t gid = !fo.cid_gid ? cid : cid < fo.cid_gid_count ? fo.cid_gid[cid] : 0;
                   fo.gid_unicode && gid < fo.gid_unicode_count && fo.gid_unicode[gid]) {
            cp = fo.gid_unicode[gid];
        } else if (fo.code_is_unicode) {
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        } else if (fo.tu_index) {
            return;
        } else {
            cp = 0xFFFD;
        }
    } else if (fo.differences && fo.differences[code] != 0) {
        *one = fo.differences[code];
        g.cps = one;
        g.n = 1;
        return;
    } else if (code < 256) {
        cp = byte_value<Shown>((uint8_t)code, fo.winansi, fo.viewer_drawn, fo.standard_quotes);
    }
    if (is_ctrl(cp)) return;
    *one = (int32_t)cp;
    g.cps = one;
    g.n = 1;
}

// A simple font's tables for code_text's steps, copied into locals by the
// string loops below (the text's or the model's stores could alias them).
struct simple_tables {
    const int32_t* tu;
    int32_t tu_size;
    const int32_t* pool;
    int64_t pool_len;
    const uint32_t* diffs;
    bool winansi, viewer, quotes;
    explicit simple_tables(const font& fo)
        : tu(fo.tu_index.get()), tu_size(fo.tu_index_size), pool(fo.tu_pool.get()), pool_len(fo.tu_pool_len),
          diffs(fo.differences.get()), winansi(fo.winansi), viewer(fo.viewer_drawn), quotes(fo.standard_quotes) {}
};

// code_text<Shown> of byte b of a simple font: its code points at *cps
// (`one` holds a single one), their count returned; none (*cps null) for
// a control character.
template <bool Shown>
PDFTEXT_HOT_INLINE int simple_text(const simple_tables& t, uint8_t b, int32_t* one, const int32_t** cps) {
    *cps = one;
    const int32_t v = t.tu && b < t.tu_size ? t.tu[b] : 0;
    if (v > 0) {
        *one = v;
        return 1;
    }
    if (v < 0 && t.pool && (int64_t)((uint32_t)v & 0x7FFFFFFFu) < t.pool_len) {
        const int64_t at = (int64_t)((uint32_t)v & 0x7FFFFFFFu);
        const int32_t n_at = t.pool[at];
        *cps = t.pool + at + 1;
        if (n_at <= 0) return 0;
        int64_t last = at + (int64_t)n_at;
        if (last >= t.pool_len) last = t.pool_len - 1;
        return (int)(last - at);
    }
    if (t.diffs && t.diffs[b] != 0) {
        *one = (int32_t)t.diffs[b];
        return 1;
    }
    const uint32_t cp = byte_value<Shown>(b, t.winansi, t.viewer, t.quotes);
    if (is_ctrl(cp)) {
        *cps = nullptr;
        return 0;
    }
    *one = (int32_t)cp;
    return 1;
}

// The glyphs after the first of a simple-font string on an unrotated
// baseline through an unrotated CTM, for the raw builder: the records'
// steps (pen, origin, step_along, code_text) with every value in locals,
// as the common case of real text deserves.  Gives the same answers as
// the general loop, operation for operation, but for adding a spacing of
// exactly 0, which is left out (it could only turn a -0 into a 0, and
// the raw rule compares positions alone).  The text is written through a
// local cursor while the block has room for a glyph's most (eight spaces
// and four bytes per code point) within TEXT_LIMIT; else through
// text_put and utf8_emit, as the general loop writes it.
void raw_simple_along(pen& p, const font& fo, const uint8_t* s, int n, raw_cursor& cur, buf* out) {
    const double* em = fo.em_widths.get();
    const double fs = p.fs, sx = p.sx, h = p.h, ta = p.ta, ca = p.ca, ce = p.ce;
    const bool unit = ta == sx, ident = p.ctm_ident;
    const double ws_dev = p.ws_dev, ws_ta = p.ws_ta, cs_ta = p.cs_ta;
    const bool spaced = ws_dev != 0.0 || ws_ta != 0.0 || cs_ta != 0.0;
    const double base = cur.space_base;
    const double gap_min = 0.05 * base > 0.12 * base ? 0.05 * base : 0.12 * base;
    double e = p.e, prev_end = cur.prev_end_x, x = cur.prev_x;
    const simple_tables tables(fo);
    uint8_t* data = out->data;
    uint64_t len = out->len, room = 0;
    auto reload = [&] {
        data = out->data;
        len = out->len;
        const uint64_t cap = data ? (out->cap < TEXT_LIMIT + 1 ? out->cap : TEXT_LIMIT + 1) : 0;
        room = cap > len + 1 ? cap - len - 1 : 0;  // bytes before the NUL's place
    };
    reload();
    int32_t one;
    for (int i = 1; i < n; i++) {
        const uint8_t b = s[i];
        const bool word = b == 32;
        const double wf = em[b] * fs;
        const double adv = wf * sx * h;
        x = ident ? e : e * ca + ce;
        const double gap = x - prev_end;
        const int32_t* cps;
        const int k = simple_text<false>(tables, b, &one, &cps);
        const bool gapped = gap > gap_min;
        if ((uint64_t)k <= 64 && room >= 8 + 4 * (uint64_t)k) {
            // The fast way: everything fits.
            uint8_t* w = data + len;
            if (gapped) {
                const int sp = raw_detail::space_count(gap / (base * 0.5));
                memcpy(w, "        ", 8);
                w += sp;
            }
            for (int j = 0; j < k; j++) {
                uint32_t c = (uint32_t)cps[j];
                if (c - 1 < 0x7F && c != 0x0C) {
                    *w++ = (uint8_t)c;
                    continue;
                }
                if (c == 0 || c == 0x0C) continue;
                if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
                if (c < 0x800) {
                    *w++ = (uint8_t)(0xC0 | (c >> 6));
                } else if (c < 0x10000) {
                    *w++ = (uint8_t)(0xE0 | (c >> 12));
                    *w++ = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
                } else {
                    *w++ = (uint8_t)(0xF0 | (c >> 18));
                    *w++ = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
                    *w++ = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
                }
                *w++ = (uint8_t)(0x80 | (c & 0x3F));
            }
            const uint64_t wrote = (uint64_t)(w - (data + len));
            len += wrote;
            room -= wrote;
        } else {
            out->len = len;
            if (data) data[len] = 0;
            if (gapped) text_put(out, "        ", (uint64_t)raw_detail::space_count(gap / (base * 0.5)));
            for (int j = 0; j < k; j++) raw_detail::emit_cp(out, (uint32_t)cps[j]);
            reload();
        }
        // The pen moves in text space: by the advance itself when the row
        // has the frame's scale.
        const double step = unit ? adv : wf * ta * h;
        if (spaced) {
            prev_end = x + adv + (word ? ws_dev : 0.0);
            e = ((e + step) + (word ? ws_ta : 0.0)) + cs_ta;
        } else {
            prev_end = x + adv;
            e = e + step;
        }
    }
    out->len = len;
    if (data) data[len] = 0;
    p.e = e;
    cur.prev_x = x;
    cur.prev_end_x = prev_end;
}

// The glyphs of a simple-font string on an unrotated baseline through an
// unrotated CTM, for the page model: the pen's and code_text's steps with
// the string's values and the font's tables in locals, the model's in its
// own (glyphs_along).  The same operations as the general loop, but for
// adding a spacing of exactly 0, which is left out (as raw_simple_along
// does: it could only turn a -0 into a 0, which the model compares and
// prints alike).
void page_simple_along(pen& p, const font& fo, const uint8_t* s, int n, page_builder& page) {
    const double* em = fo.em_widths.get();
    const double fs = p.fs, sx = p.sx, h = p.h, ta = p.ta;
    const double ws_ta = p.ws_ta, cs_ta = p.cs_ta;
    const bool spaced = ws_ta != 0.0 || cs_ta != 0.0;
    const bool unit = ta == sx, ident = p.ctm_ident;
    const double ca = p.ca, ce = p.ce;
    const double y = ident ? p.f : p.f * p.cd + p.cf;
    const simple_tables tables(fo);
    double e = p.e;
    int32_t one;
    int i = 0;
    page.glyphs_along(*p.run, y, n, [&](double* x, double* adv, const int32_t** cps, int* k) {
        const uint8_t b = s[i++];
        *x = ident ? e : e * ca + ce;
        const double wf = em[b] * fs;
        const double a = wf * sx * h;
        *adv = a;
        const double step = unit ? a : wf * ta * h;
        if (spaced) e = ((e + step) + (b == 32 ? ws_ta : 0.0)) + cs_ta;
        else e = e + step;
        *k = simple_text<true>(tables, b, &one, cps);
    });
    p.e = e;
}

// Where emit hands its glyphs: the raw builder at once, its cursor held in
// locals for the string; the clean builder or the page model at once; or
// the state's batch, for any other builder.
enum { TO_BATCH, TO_RAW, TO_CLEAN, TO_PAGE };

// The glyphs of string s with pen p, which the caller made for font fo
// (one pen may serve the strings of a TJ array in turn).
template <int To>
void emit_with(pen& p, interp_state* st, const font& fo, const uint8_t* s, int n) {
    constexpr bool Direct = To == TO_RAW;
    raw_cursor dummy;
    raw_cursor& cur = Direct ? st->raw->cursor() : dummy;
    buf* out = Direct ? st->raw->out() : nullptr;
    const bool composite = fo.kind == 1;
    const int bpc = composite && !fo.one_byte_codes ? 2 : 1;
    const bool along = p.ctm_axis && p.row_axis && p.run->axis;
    const bool fast = Direct && (st->frame_plain || along) && !composite && fo.em_widths;
    const bool page_fast = To == TO_PAGE && along && !composite && fo.em_widths && !p.vert && !st->actual_level;
    const cjk_cmap* cmap = composite ? fo.cjk_map : nullptr;
    if (To == TO_PAGE && page_fast) {
        // The first glyph too: place() and code_text() give it as the
        // rest are given.
        page_simple_along(p, fo, s, n, *st->page);
        return;
    }
    for (int i = 0; i < n;) {
        // The next code: its bytes by the predefined CMap's codespace, or
        // bpc bytes; its CID by the CMap, or the code itself.
        const int at = i;
        uint32_t code, cid;
        if (cmap) {
            int k = cjk_cmap_code(cmap, s + i, n - i, &cid);
            if (k < 1) break;
            code = 0;
            for (int b = 0; b < k; b++) code = code << 8 | s[i + b];
            i += k;
        } else {
            if (i + bpc > n) break;
            code = bpc == 1 ? s[i] : (uint32_t)s[i] << 8 | s[i + 1];
            cid = !fo.code_cid ? code : code < fo.code_cid_count ? fo.code_cid[code] : 0;
            i += bpc;
        }
        double w;
        if (composite) {
            int32_t cw = fo.default_width;
            if (fo.cid_widths && cid < fo.cid_width_count && fo.cid_widths[cid] >= 0) cw = fo.cid_widths[cid];
            w = cw / 1000.0;
        } else {
            w = fo.em_widths ? fo.em_widths[code] : fo.widths ? fo.widths[code] / 1000.0 : 0.5;
        }
        // A vertical font's advance down: /W2's for the CID, else /DW2's.
        if (p.vert && fo.cid_vadv) {
            const int16_t v = cid < fo.cid_vadv_count ? fo.cid_vadv[cid] : INT16_MIN;
            p.vadv = v < 0 && v != INT16_MIN ? -v / 1000.0 : fo.vertical_advance;
        }
        glyph_rec g;
        int32_t one;
        // Word spacing applies to the single-byte code 32 only.
        p.place(g, w, bpc == 1 && code == 32);
        code_text<To == TO_CLEAN || To == TO_PAGE>(fo, code, composite, g, &one, cid);
        if (Direct) {
            // After the first glyph of a string on an unrotated baseline
            // through an unrotated CTM, y stays and the run is the same.
            if (along && at > 0) {
                raw_builder::step_along(cur, out, g);
            } else {
                raw_builder::step(cur, out, g);
                if (at == 0 && fast) {
                    raw_simple_along(p, fo, s, n, cur, out);
                    break;
                }
            }
            continue;
        }
        if (To == TO_CLEAN || To == TO_PAGE) {
            if (st->actual_level) {
                // The span's text goes with its first glyph, none with the rest.
                g.cps = st->actual_used ? nullptr : st->actual;
                g.n = st->actual_used ? 0 : st->actual_n;
                st->actual_used = true;
            }
            if (To == TO_CLEAN) {
                st->clean->glyph(g);
            } else {
                st->page->glyph(g);
            }
            continue;
        }
        if (st->batch_len == interp_state::BATCH) {
            // The run goes on in the next batch.
            flush_glyphs(st);
            p.start(fo);
            g.run = p.run;
        }
        int k = st->batch_len++;
        if (g.cps == &one) {
            st->batch_one[k] = one;
            g.cps = &st->batch_one[k];
        }
        st->batch[k] = g;
    }
}

template <int To>
void emit(interp_state* st, const font& fo, const uint8_t* s, int n) {
    pen p(st, fo);
    emit_with<To>(p, st, fo, s, n);
}

// The rest of the TJ array lx is in: move(tx) for each number (tx the move
// in text space units, thousandths of the font size), show(s, n) for each
// string that is not empty.
template <typename Move, typename Show>
inline void each_in_array(interp_state* st, lexer* lx, Move move, Show show) {
    for (;;) {
        double v = 0;
        const uint8_t* s = nullptr;
        int n = 0;
        const array_item it = lx->next_in_array(&st->array_str, &s, &n, &v);
        if (it == ARR_END) break;
        if (it == ARR_NUMBER) move(-v / 1000.0 * st->font_size);
        else if (it == ARR_STRING && s && n > 0) show(s, n);
    }
}

}  // namespace

bool model_array(interp_state* st, lexer* lx) {
    const font* fo = st->cur_font;
    if (st->raw || (!st->clean && !st->page) || !fo) return false;
    // One pen for the array's strings, made at its first string: each
    // string's own pen would start where the last one and the moves after
    // it left the text matrix, and the run stays the same.  The moves are
    // array_move's, which for these builders only move the pen.
    std::optional<pen> p;
    each_in_array(
        st, lx,
        [&](double tx) {
            if (!p) {
                st->tm.e += tx * st->tm.a;
                if (st->tm.b != 0) st->tm.f += tx * st->tm.b;
            } else {
                p->e += tx * p->ta;
                if (p->tb != 0) p->f += tx * p->tb;
            }
        },
        [&](const uint8_t* s, int n) {
            if (!p) p.emplace(st, *fo);
            // The builder emit_glyphs would pick.
            if (st->clean) emit_with<TO_CLEAN>(*p, st, *fo, s, n);
            else emit_with<TO_PAGE>(*p, st, *fo, s, n);
        });
    return true;
}

bool raw_array(interp_state* st, lexer* lx) {
    const font* fo = st->cur_font;
    if (!st->raw || !fo || fo->kind == 1 || !fo->em_widths || fo->vertical) return false;
    if (!st->frame_ok) update_frame(st);
    // raw_simple_along's frames: the identity CTM, or an unrotated CTM and
    // row along which the run goes left to right.
    const bool along = st->ctm_axis && st->tm.b == 0 && st->tm.a > 0 && st->frame_ux == 1 && st->frame_uy == 0;
    if (!st->frame_plain && !along) return false;
    // One pen for the array: what show_array's steps would give, string by
    // string (each string's pen starts where the last one and the moves
    // after it left the text matrix; nothing else changes in an array).
    pen p(st, *fo);
    raw_cursor& cur = st->raw->cursor();
    buf* out = st->raw->out();
    const double* em = fo->em_widths.get();
    each_in_array(
        st, lx,
        [&](double tx) {
            // array_move's steps: the kern to the builder, the pen moved
            // along the unrotated row.
            raw_kern(st, tx);
            p.e += tx * p.ta;
        },
        [&](const uint8_t* s, int n) {
            // emit's steps for a simple font: the first glyph placed and
            // stepped in full, the rest along the baseline.
            const uint8_t code = s[0];
            glyph_rec g;
            int32_t one;
            p.place(g, em[code], code == 32);
            code_text(*fo, code, false, g, &one);
            raw_builder::step(cur, out, g);
            raw_simple_along(p, *fo, s, n, cur, out);
        });
    return true;
}

void emit_glyphs(interp_state* st, const font& f, const uint8_t* s, int n) {
    if (!s || n <= 0) return;
    if (st->raw) emit<TO_RAW>(st, f, s, n);
    else if (st->clean) emit<TO_CLEAN>(st, f, s, n);
    else if (st->page) emit<TO_PAGE>(st, f, s, n);
    else emit<TO_BATCH>(st, f, s, n);
}

}  // namespace pdftext
