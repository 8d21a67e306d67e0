// Entry points of the text subsystem that only tests call.
#pragma once

#include "text/raw.h"

namespace pdftext {

// The ToUnicode text of `code`: true with n code points at *cps (zeros in
// them stand for nothing; a single one is stored in *one) when the font
// maps the code, false when it has no entry for it.
bool tu_text(const font& f, int code, int32_t* one, const int32_t** cps, int* n);

}  // namespace pdftext
