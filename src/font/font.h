// Fonts and character mapping: font records read from font dictionaries,
// their ToUnicode maps and encodings, and the document's cache of them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "loader/doc.h"

namespace pdftext {

// One loaded font.  A default record has kind 2, default_width 1000 and
// nothing else.  It owns its tables; moving it hands them over.
struct font {
    int32_t kind = 2;                       // 0 simple, 1 composite, 2 unclassified
    const int16_t* widths = nullptr;        // 256 entries: own_widths or a built-in table
    c_ptr<int16_t[]> own_widths;
    // A simple font's advances in ems by code (widths / 1000, or 0.5
    // without widths), worked out once so that no glyph divides.
    c_ptr<double[]> em_widths;
    uint8_t winansi = 0;
    // A standard font without /Widths: the viewer draws it from a font of
    // its own, which has the glyphs WinAnsiEncoding names (a bullet at its
    // unused codes above 0x20).
    uint8_t viewer_drawn = 0;
    // Such a text font that names no base encoding: its own StandardEncoding
    // has quoteright at 0x27 and quoteleft at 0x60, where Windows-1252
    // has ' and `.
    uint8_t standard_quotes = 0;
    c_ptr<int16_t[]> cid_widths;            // by code; -1 = not given
    uint32_t cid_width_count = 0;
    int32_t default_width = 1000;
    c_ptr<int32_t[]> tu_index;              // ToUnicode index by code
    int32_t tu_index_size = 0;
    c_ptr<uint32_t[]> differences;          // 256 code points, 0 = none
    int32_t one_byte_codes = 0;
    uint8_t vertical = 0;                   // an -V encoding CMap: writes top to bottom
    double vertical_advance = 1.0;          // ems down per glyph when vertical (/DW2's second value)
    c_ptr<int16_t[]> cid_vadv;              // /W2's advances by CID, thousandths (INT16_MIN: not given)
    uint32_t cid_vadv_count = 0;
    // A Type 3 font's glyph size against the font size, when its
    // /FontMatrix is not the usual thousandth (1 for every other font).
    double size_scale = 1.0;
    // How far glyphs reach above and below the baseline, in ems: the font
    // descriptor's /Ascent and /Descent when they look sane, else 0 (the
    // reader picks its own).
    double ascent = 0, descent = 0;
    // A composite font's text by glyph id, from its TrueType program's
    // cmap (Identity encoding, no ToUnicode map), and whether its codes
    // are Unicode values (a Uni...-UCS2 or -UTF16 CMap).
    c_ptr<uint32_t[]> gid_unicode;
    uint32_t gid_unicode_count = 0;
    uint8_t code_is_unicode = 0;
    // A composite font's predefined CJK CMap (codes of one to four bytes to
    // CIDs; null: two-byte codes that are CIDs), and the Adobe character
    // collection its CIDs belong to (cjk_collection; 0 none).
    const struct cjk_cmap* cjk_map = nullptr;
    uint8_t collection = 0;
    // A composite font's embedded encoding CMap as a code -> CID table
    // (null: codes are CIDs, or the predefined CMap maps them), and its
    // /CIDToGIDMap stream as a CID -> glyph id table (null: CIDs are
    // glyph ids).  Codes and CIDs past a table's end map to 0.
    c_ptr<uint16_t[]> code_cid;
    uint32_t code_cid_count = 0;
    c_ptr<uint16_t[]> cid_gid;
    uint32_t cid_gid_count = 0;
    c_ptr<int32_t[]> tu_pool;               // ToUnicode sequences
    int32_t tu_pool_len = 0;
    int32_t tu_pool_cap = 0;
};

// Fills f->em_widths from its widths (simple fonts; no-op when memory runs out).
void set_em_widths(font* f);

// Reads the font dictionary of entry `e` into `f` (reset first).  Never
// fails: at worst `f` stays a default record.  The CMap streams it decodes
// are charged to `w` (when given); once `w` is spent they are not read.
void font_parse(const doc* d, const obj_entry& e, font* f, work_budget* w = nullptr);

// The fonts of one document: every font object is parsed once and its
// record shared by all pages, forms and calls that name it.  font_parse
// reads only the document and the font object, so a cached record is the
// record a fresh parse would give.  Past
// FONT_CACHE_LIMIT bytes of tables, further fonts are parsed for the
// caller alone, as if there were no cache.
class font_cache {
public:
    // The record of font object `e`: the cache's, or, when the cache cannot
    // keep it (full, out of memory, or `w` spent so that a CMap may have
    // gone unread), `spare` filled with a record of the caller's own.
    // Safe from many threads at once: records, once kept, never change or
    // move; a font is parsed outside the lock, and when two threads parse
    // the same one the first record kept serves both.
    const font* get(const doc* d, const obj_entry& e, work_budget* w, font* spare);

private:
    std::mutex lock_;  // guards the three members below
    std::vector<int32_t> slot_;                // by slot in the document's objs: UNSEEN, NOT_CACHED or an index
    std::vector<std::unique_ptr<font>> fonts_;
    uint64_t bytes_ = 0;
};

// --- ToUnicode ------------------------------------------------------------

// Reads a decoded ToUnicode CMap into f's tu_map.
void read_tounicode(font* f, const uint8_t* d, int len);
// Reads a composite font's decoded encoding CMap stream: one-byte codes
// when its first codespace range is of one byte, /WMode 1, a predefined
// CMap named by usecmap, and its cidrange and cidchar blocks into
// f->code_cid (not kept when every code is its own CID).
void read_encoding_cmap(font* f, const uint8_t* d, int len);

// The base encodings a simple font's /Encoding can name.
enum encoding_base : int {
    ENC_NONE = 0,  // none named: the font's own encoding
    ENC_WINANSI = 1,
    ENC_MACROMAN,
    ENC_STANDARD,
    ENC_MACEXPERT,
};

// Reads the /Encoding of the font dictionary `r`: fills f->differences
// from its /Differences array.  Returns the base encoding: the name
// itself, or the /BaseEncoding of a dictionary (inline or referenced).
int read_encoding(const doc* d, const byte_range& r, font* f);

// Fills the codes of a simple font that its /Differences leave open (font
// dictionary `r`, its BaseFont `name`): from the named base encoding, or,
// with no base named and no ToUnicode map, from the encoding built into
// its embedded program or, for Symbol and ZapfDingbats, into the standard
// font.  The program's decoding is charged to `w`.
void fill_open_codes(const doc* d, const byte_range& r, font* f, int base, const char* name, work_budget* w);

// --- glyph names and standard fonts --------------------------------------

// Code point of a glyph name (without '/'), or 0.
uint32_t glyph_to_unicode(const char* name);
// Windows-1252 value of byte b (bytes outside 0x80-0x9F and the five
// unassigned positions map to themselves).
uint32_t winansi_cp(uint8_t b);
// Built-in width table for a BaseFont name, or null.
const int16_t* std_font_widths(const char* basefont);

}  // namespace pdftext
