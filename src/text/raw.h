// The raw text builder: content order, a line feed where the baseline
// moves by more than a fifth of the font size (at most half a unit),
// spaces for gaps wider than 0.12 of the font size (one per half size, up
// to eight), and a TJ move right of more than an eighth of the size as
// spaces too; sizes of 1 or below measure as 10.  Each glyph is compared
// with the one placed just before it on the page, along and across the
// baseline of the newer one.  Its per-glyph steps are inline: the
// interpreter hands it glyphs one by one.
#pragma once

#include "text/text.h"

namespace pdftext {

// Where the raw builder stands: the previous glyph and the thresholds of
// the last run seen (they depend on its size and scales).  Callers that
// place many glyphs keep a copy in locals while they do (see step).
struct raw_cursor {
    double prev_x = 0, prev_y = 0;          // origin of the previous glyph
    double prev_end_x = 0, prev_end_y = 0;  // where it ended (word spacing included)
    double line_margin = 0, space_base = 0;
    uint32_t run_serial = 0;
    bool run_known = false;
    bool has_prev = false;
};

class raw_builder final : public text_builder {
public:
    explicit raw_builder(buf* out) : out_(out) {}
    void glyphs(const glyph_rec* g, int n) override;
    void bytes(const uint8_t* s, int n) override;

    void glyph(const glyph_rec& g) { step(cur_, out_, g); }
    inline void kern(const glyph_rec& k);

    // One glyph from a cursor held by the caller: a copy in locals lets the
    // compiler keep it in registers across the text's stores.
    static PDFTEXT_HOT_INLINE void step(raw_cursor& c, buf* out, const glyph_rec& g);
    // step for a glyph that follows the cursor's on the same unrotated
    // baseline in the same run (its thresholds are current, its y is the
    // previous glyph's): only the gap decides.
    static PDFTEXT_HOT_INLINE void step_along(raw_cursor& c, buf* out, const glyph_rec& g);
    raw_cursor& cursor() { return cur_; }
    buf* out() { return out_; }

private:
    static PDFTEXT_HOT_INLINE void thresholds(raw_cursor& c, const glyph_run& r);

    buf* out_;
    raw_cursor cur_;
};

namespace raw_detail {

// Spaces for a gap of `units` widths of one space, rounded, 1 to 8.  The
// count is clamped while still a double, so huge or infinite gaps are safe.
inline int space_count(double units) {
    double q = units + 0.5;
    if (!(q < 8.0)) return 8;
    int n = (int)q;
    return n < 1 ? 1 : n;
}

// text_put of n (1 to 8) spaces, inline while the block has room for
// eight: one fixed store, not a call and a copy of n bytes.
PDFTEXT_HOT_INLINE void put_spaces(buf* out, int n) {
    const uint64_t len = out->len;
    if (out->data && out->cap > len + 9 && len + 8 <= TEXT_LIMIT) {
        std::memcpy(out->data + len, "        ", 8);
        out->len = len + (uint64_t)n;
        out->data[out->len] = 0;
        return;
    }
    text_put(out, "        ", (uint64_t)n);
}

// utf8_emit with the common case of an ASCII code point inline.
PDFTEXT_HOT_INLINE void emit_cp(buf* out, uint32_t c) {
    if (c - 1 < 0x7F && c != 0x0C) {
        if (out->len > TEXT_LIMIT - 1) return;
        buf_byte(out, (uint8_t)c);
        return;
    }
    utf8_emit(out, c);
}

}  // namespace raw_detail

// The line threshold and the space base follow the font size and the
// frame's scales; sizes of 1 or below measure as 10.  Inline, so that the
// caller's cursor never leaves registers.
PDFTEXT_HOT_INLINE void raw_builder::thresholds(raw_cursor& c, const glyph_run& r) {
    double t, base;
    if (r.font_size > 1.0) {
        t = 0.2 * r.font_size;
        base = r.font_size;
    } else {
        t = 2.0;
        base = 10.0;
    }
    base *= r.sx;
    t *= r.sy;
    c.line_margin = t < 0.5 ? t : 0.5;
    c.space_base = base;
    c.run_serial = r.serial;
    c.run_known = true;
}

PDFTEXT_HOT_INLINE void raw_builder::step(raw_cursor& c, buf* out, const glyph_rec& g) {
    const glyph_run& r = *g.run;
    if (!c.run_known || r.serial != c.run_serial) thresholds(c, r);
    if (c.has_prev) {
        const double m = c.line_margin, base = c.space_base;
        // Across the baseline: a line feed when it moved by more than m;
        // along it: spaces for a gap wider than 0.12 of the base.
        double dy, gap;
        if (r.axis) {
            dy = g.y - c.prev_y;
            gap = g.x - c.prev_end_x;
        } else {
            dy = mulz(g.y - c.prev_y, r.ux) - mulz(g.x - c.prev_x, r.uy);
            gap = mulz(g.x - c.prev_end_x, r.ux) + mulz(g.y - c.prev_end_y, r.uy);
        }
        if (dy < -m || dy > m) {
            if (out->len < TEXT_LIMIT) buf_byte(out, '\n');
        } else if (gap > 0.05 * base && gap > 0.12 * base) {
            raw_detail::put_spaces(out, raw_detail::space_count(gap / (base * 0.5)));
        }
    }
    c.prev_x = g.x;
    c.prev_y = g.y;
    c.has_prev = true;
    if (r.axis) {
        c.prev_end_x = g.x + g.adv + g.word_extra;
        c.prev_end_y = g.y;
    } else {
        c.prev_end_x = g.x + mulz(g.adv, r.ux) + mulz(g.word_extra, r.ux);
        c.prev_end_y = g.y + mulz(g.adv, r.uy) + mulz(g.word_extra, r.uy);
    }
    for (int k = 0; k < g.n; k++) raw_detail::emit_cp(out, (uint32_t)g.cps[k]);
}

PDFTEXT_HOT_INLINE void raw_builder::step_along(raw_cursor& c, buf* out, const glyph_rec& g) {
    const double base = c.space_base;
    double gap = g.x - c.prev_end_x;
    if (gap > 0.05 * base && gap > 0.12 * base)
        raw_detail::put_spaces(out, raw_detail::space_count(gap / (base * 0.5)));
    c.prev_x = g.x;
    c.prev_end_x = g.x + g.adv + g.word_extra;
    for (int k = 0; k < g.n; k++) raw_detail::emit_cp(out, (uint32_t)g.cps[k]);
}

// A move right of more than half a quarter of the size (and 0.05 of it)
// becomes spaces, one per quarter, rounded, up to eight.
inline void raw_builder::kern(const glyph_rec& k) {
    const glyph_run& r = *k.run;
    double unit = 0.25 * r.font_size * r.sx;
    if (k.adv > 0.5 * unit && k.adv > 0.05 * r.font_size * r.sx) {
        double q = k.adv / unit + 0.5;  // clamped before it becomes a count
        int n = !(q < 8.0) ? 8 : (int)q;
        if (n < 1) n = 1;
        raw_detail::put_spaces(out_, n);
    }
}

// A TJ move of tx text-space units to the raw builder, which reads the
// font size and the frame's scale alone.
inline void raw_kern(interp_state* st, double tx) {
    if (!st->frame_ok) update_frame(st);
    glyph_run r;
    r.font_size = st->font_size;
    r.sx = st->frame_sx;
    glyph_rec k;
    k.kind = KERN;
    k.run = &r;
    k.adv = tx * r.sx;
    st->raw->kern(k);
}

}  // namespace pdftext
