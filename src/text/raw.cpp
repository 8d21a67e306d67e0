// The raw text builder's steps that are not per glyph (text/raw.h).
#include "text/raw.h"

namespace pdftext {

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
