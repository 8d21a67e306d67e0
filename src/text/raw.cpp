// The raw text builder's steps that are not per glyph (text/raw.h).
#include "text/raw.h"

namespace pdftext {

// The line threshold and the space base follow the font size and the
// frame's scales; sizes of 1 or below measure as 10.
void raw_builder::thresholds(raw_cursor& c, const glyph_run& r) {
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

void raw_builder::glyphs(const glyph_rec* gs, int n) {
    for (int i = 0; i < n; i++) {
        if (gs[i].kind == KERN) kern(gs[i]);
        else glyph(gs[i]);
    }
}

void raw_builder::bytes(const uint8_t* s, int n) {
    for (int i = 0; i < n; i++)
        if (!is_ctrl(s[i])) utf8_emit(out_, s[i]);
}

}  // namespace pdftext
