// The steps of loading, shared by the loader's files and used nowhere else.
#pragma once

#include "loader/doc.h"

namespace pdftext {

// Trailer walk: sets root_num and encrypted.  Returns false when the walk
// reached no cross-reference section at all.
bool trailer_walk(doc* d);
// For files whose walk reached no section: /Encrypt in any "trailer"
// dictionary or cross-reference stream dictionary marks the file encrypted.
void encrypt_fallback(doc* d);
// Object streams: appends their members to the object table.  ok, or
// no_memory.
status load_objstms(doc* d);
// Catalog and page list.  ok, or failed with the message set.
status load_pages(doc* d, const char* path);

}  // namespace pdftext
