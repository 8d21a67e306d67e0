// Page text extraction: interpreter state, page content, the content
// stream interpreter and glyph placement.
#pragma once

#include <cstdint>

#include <memory>
#include <vector>

#include "font/font.h"

namespace pdftext {

// A registered resource dictionary: document bytes or a member's body,
// from the dictionary's first '<' (0 for a member) to the end of the
// searchable range.
using res_dict = byte_range;

// What a page's text needs of one page-tree node, read once per document:
// the offset of its first /Resources value in its dictionary range and
// its parent.  Pages that share ancestors (a /Kids of a million entries)
// would otherwise rescan them page after page.
struct node_memo {
    int32_t res_at = -2;  // -1 none, -2 not read yet
    int32_t parent = -1;  // object number, -1 none
};

// What page extraction keeps per document beside the loaded document: the
// fonts parsed so far and what was read of the page-tree nodes.  Filled as
// pages are read; serves one thread at a time.  The handles own one for
// their document; the one-call exports make one per call.
struct doc_context {
    explicit doc_context(const doc& doc_) : d(doc_) {}
    doc_context(const doc_context&) = delete;
    doc_context& operator=(const doc_context&) = delete;

    const doc& d;
    font_cache fonts;
    std::vector<node_memo> nodes;  // by object number, sized on first use
};

// A font a page's resources name: the document cache's record, or, when
// the cache could not keep it, the slot's own.
struct font_slot {
    char name[NAME_LEN] = {};
    const font* f = nullptr;
    font own;
};

// The state of one page extraction.  Owns its font slots, its visited
// flags, its text and its scratch buffers; borrows the document and its
// font cache.
struct interp_state {
    const doc* d = nullptr;
    const uint8_t* doc_data = nullptr;
    int doc_size = 0;
    font_cache* font_src = nullptr;  // null: fonts are parsed per page
    res_dict res_dicts[MAX_RES] = {};
    int res_count = 0;
    font_slot fonts[MAX_FONTS];
    int font_count = 0;
    // One flag per object number for the forms already run on this page,
    // taken on the first Do (most pages have no forms).
    c_ptr<uint8_t[]> visited;
    int visited_max = 0;
    // The call's work budget (borrowed), and the bytes of content the page
    // and the forms now running hold: a form is read only while the sum
    // stays within CONTENT_LIMIT.
    work_budget* work = nullptr;
    uint64_t held = 0;
    // no_memory once memory ran out for a form's content.
    status outcome = status::ok;
    buf out;
    const font* cur_font = nullptr;  // null: no font selected
    double font_size = 10.0;
    int font_index = 0;
    // Character and word spacing (Tc, Tw), unscaled; saved by q with the font.
    double char_spacing = 0;
    double word_spacing = 0;
    int saved_font_index[MAX_Q] = {};
    double saved_font_size[MAX_Q] = {};
    double saved_char_spacing[MAX_Q] = {};
    double saved_word_spacing[MAX_Q] = {};
    int q_depth = 0;
    double line_x = 0, line_y = 0;
    double x = 0, y = 0;
    double scale_x = 0, scale_y = 0;
    double hscale = 0;
    double prev_x = 0, prev_y = 0;
    double prev_end_x = 0;
    double leading = 0;
    unsigned has_prev = 0;
    int form_depth = 0;

    // Scratch, reused for the whole page so that no string costs an
    // allocation of its own: the pending string of each interpretation
    // level (a form's level keeps the invoking stream's string intact), one
    // block for the strings of arrays (arrays never nest across a Do), and
    // one name table for resource lookups (never held across a call).
    buf pending[INTERP_LEVELS];
    buf array_str;
    name_table names;
    // The XObject name table of each registered resource dictionary, read
    // on the first Do that needs it (the bytes never change during a page,
    // so neither does the table).
    std::unique_ptr<name_table> xobj_tables[MAX_RES];
    int xobj_counts[MAX_RES] = {};

    interp_state() = default;
    interp_state(const interp_state&) = delete;
    interp_state& operator=(const interp_state&) = delete;
};

// Adds a resource dictionary unless it is registered already or MAX_RES are.
void register_res(interp_state* st, const uint8_t* bytes, int start, int end);
// Selects the first slot named `name` (when has_name), else no font.
void select_font(interp_state* st, const char* name, int has_name);
// Reads the fonts named by the /Font entry of the dictionary at pos.
void load_fonts_from(interp_state* st, const uint8_t* bytes, int len, int pos);

// Decoded content of a page or form XObject, parts joined by one space,
// of at most `limit` bytes; the decoding is charged to `w`.  ok with `out`
// holding it; no_memory when memory ran out; failed when there is none
// (parts that cannot be decoded are left out).
status get_page_content(const doc* d, const obj_entry& e, buf* out, work_budget* w,
                        uint64_t limit = CONTENT_LIMIT);
// Object number of the XObject registered under `name`, or -1.
int find_form_xobject(interp_state* st, const char* name);

// Interprets one decoded content stream.
void interp_content_full(interp_state* st, const uint8_t* data, int len);

// Appends n bytes to the page text unless that would pass TEXT_LIMIT.
void text_put(buf* out, const void* bytes, uint64_t n);
// Control characters that a code's own value must not bring into the text
// (a carriage return would break lines, a form feed would split pages).
inline bool is_ctrl(uint32_t cp) { return (cp >= 1 && cp <= 0x1F) || cp == 0x7F; }

// Glyph placement and UTF-8 output.
void emit_glyphs(interp_state* st, const font& f, const uint8_t* s, int n);
// Appends code point cp to page text as UTF-8.  0 and U+000C (form feed,
// which separates pages) append nothing; surrogates and values above
// U+10FFFF become U+FFFD.
void utf8_emit(buf* out, uint32_t cp);

// Text of page `index` (0-based) into `text`, NUL-terminated (replacing
// what it held).  The work is charged to `w`, which calls that read many
// pages share; without it the page has a budget of its own.  ok, or
// no_memory when memory ran out (for the text, or for a content stream
// or form, which would otherwise be left out without a word).
status extract_page(doc_context& c, int index, buf* text, work_budget* w = nullptr);

}  // namespace pdftext
