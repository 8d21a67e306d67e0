// Entry points of the text subsystem that only tests call.
#pragma once

#include "text/text.h"

namespace pdftext {

// Places one glyph of the given advance.  The glyph ends `end_extra` after
// its advance (word spacing) and the position then moves on by `after`
// (character spacing), which the next glyph sees as a gap.
void glyph_layout(interp_state* st, double advance, double end_extra = 0, double after = 0);
// Appends the ToUnicode text of `code`; 0 when the font maps it to nothing.
int tu_emit(interp_state* st, const font& f, int code);

}  // namespace pdftext
