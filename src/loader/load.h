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
// Sets up decryption of an encrypted document (`name` for messages) with
// `password`: ok, or failed with "a password is needed: %s", "incorrect
// password: %s" or "unsupported encryption: %s".
status crypt_setup(doc* d, const char* name, const char* password, const char* prepared = nullptr);
// Indexes the direct objects' offsets for crypt_string, once the object
// table is final (nothing when the document is not decrypted).
void crypt_index(doc* d);
// Object streams: appends their members to the object table.  ok, or
// no_memory.
status load_objstms(doc* d);
// Catalog and page list.  ok, or failed with the message set.
status load_pages(doc* d, const char* path);

}  // namespace pdftext
