// Embedded font programs, read only as far as a code's text needs: the
// built-in encodings and glyph names of Type 1, CFF and TrueType fonts.
// Every reader takes the decoded program as bytes, never reads outside
// them and costs no more than a few passes over them; a damaged program
// maps nothing (or what it could read before the damage).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdftext {

// A simple font's built-in encoding as glyph names by code.  A name is
// len[c] bytes at name[c] (inside the program's bytes or a static table,
// not NUL-terminated); name[c] null: the code has no name.
struct code_names {
    const char* name[256];
    uint8_t len[256];
};

// Type 1 (/FontFile): the cleartext part's /Encoding, either
// "StandardEncoding def" or an array filled by "dup CODE /name put".
// Returns the number of codes named (0 when the program has no such
// encoding), or -1, with nothing named, for "StandardEncoding def";
// `names` is cleared first.
int type1_encoding(const uint8_t* p, size_t n, code_names* names);

// A bare CFF font (/FontFile3 /Type1C, or the CFF table of an OpenType
// font is passed by the caller): the built-in encoding through the charset
// (predefined or custom, with supplements), as glyph names; under the
// Standard or Expert encoding only codes whose glyph the charset holds.
// Returns the number of codes named; 0 for a CID-keyed font or a damaged
// program.
int cff_encoding(const uint8_t* p, size_t n, code_names* names);

// A CID-keyed CFF font (/CIDFontType0C): the CID of each glyph id, from
// its charset, into cids[0..max) (zeroed first; 0 where a glyph id has
// none; without a charset the glyph id itself).  Returns the number of
// glyphs (at most max), 0 when the font is not CID-keyed or is damaged.
int cff_cids(const uint8_t* p, size_t n, uint16_t* cids, int max);

// A name-keyed CFF font (as a /CIDFontType0C program whose CIDs are
// glyph ids): calls take(ctx, gid, name, len) for each glyph id its
// charset names, in order.  Returns the glyph count (take may be null to
// ask only that), 0 for a CID-keyed font or a damaged program.
using glyph_name_fn = void (*)(void* ctx, uint32_t gid, const char* name, uint8_t len);
int cff_glyph_names(const uint8_t* p, size_t n, glyph_name_fn take, void* ctx);

// TrueType or OpenType (/FontFile2, /FontFile3 /OpenType): the Unicode
// text of each code of a simple font, into out[256] (0 where none): the
// code to a glyph id (below the maxp count) through the cmap subtables,
// symbolic (3,0) at U+F000 + code or the code, (1,0), then the Unicode
// ones with the code as a code point; not symbolic, the Unicode ones
// ((3,1), (3,10), (0,x)) first, then (1,0) and (3,0).  The glyph's text:
// the code point a Unicode cmap gives it, else its post name, a private-
// use code point last.  Returns the number of codes mapped.
int truetype_codes(const uint8_t* p, size_t n, bool symbolic, uint32_t out[256]);

// TrueType or OpenType: the Unicode code point of each glyph id, by
// inverting the Unicode cmap ((3,10), else (3,1), else (0,x); the lowest
// code point when several map to one glyph), else (and for private-use
// code points) from post names, into out[0..max) (0 where none).  Returns
// the number of glyph ids looked at, 0 without a maxp table.
int truetype_glyph_unicode(const uint8_t* p, size_t n, uint32_t* out, int max);

// The glyph count of a TrueType or OpenType program (maxp), 0 when damaged.
int truetype_glyph_count(const uint8_t* p, size_t n);

}  // namespace pdftext
