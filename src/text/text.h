// Page text extraction: interpreter state, page content, the content
// stream interpreter and glyph placement.
#pragma once

#include <atomic>
#include <cstdint>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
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
    // The offsets of the node's /MediaBox, /CropBox and /Rotate values in
    // its dictionary range, -1 none: inherited like /Resources.
    int32_t media_at = -1, crop_at = -1, rotate_at = -1;
};

// The decoded form XObjects of one document, so that a form drawn on many
// pages (a logo, a letterhead) is decoded once.  A form that shows no text
// and leaves the text state as it found it is kept as that fact alone:
// running it again changes nothing.  Entries stay until the cache goes, so
// their bytes stay put while they run; past FORM_CACHE_LIMIT bytes further
// forms are decoded each time.  Safe from many threads at once.
class form_cache {
public:
    struct form {
        buf content;  // empty when inert
        bool inert;
    };
    // The cached form of object `num`, or null.
    const form* find(int num) const;
    // Keeps the decoded content of form `num`; the entry, or null (and
    // `content` untouched) when the cache is full or memory ran out.
    const form* keep(int num, buf* content, bool inert);

private:
    mutable std::mutex lock_;  // guards the members below
    std::unordered_map<int32_t, std::unique_ptr<form>> forms_;
    uint64_t bytes_ = 0;
};

class page_builder;  // text/words.h

// The page models of a document's calls, one per thread at work: made on
// first use and kept, emptied for each page, so that their tables are
// allocated once and not once per page.
class model_pool {
public:
    model_pool();
    ~model_pool();  // out of line, where the page model is a complete type
    model_pool(const model_pool&) = delete;
    model_pool& operator=(const model_pool&) = delete;
    // A kept model, or a new one; null without memory.
    std::unique_ptr<page_builder> take();
    // Keeps `m` for a later call (dropped when there is no room).
    void give(std::unique_ptr<page_builder> m);

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<page_builder>> free_;
};

// What page extraction keeps per document beside the loaded document: the
// fonts and forms decoded so far, what was read of the page-tree nodes,
// the page models, and the caller's caps.  Filled as pages are read.
// Many threads may read pages through one context at once: what they
// share is guarded, each call's interpreter state is its own.  The
// handles own one for their document; the one-call exports make one per
// call.
struct doc_context {
    explicit doc_context(const doc& doc_);
    ~doc_context();
    doc_context(const doc_context&) = delete;
    doc_context& operator=(const doc_context&) = delete;

    const doc& d;
    font_cache fonts;
    form_cache forms;
    std::mutex nodes_lock;         // guards nodes
    std::vector<node_memo> nodes;  // by slot in d.objs, sized on first use
    model_pool models;
    // The caller's caps on one call (0: the library's own bounds): the work
    // it may spend, and the bytes of content it decodes and holds at once
    // and of text it makes (see include/pdftext.h).  A call reads each once.
    std::atomic<uint64_t> max_work{0};
    std::atomic<uint64_t> max_memory{0};
    // Threads a call over all pages may use (1: the calling thread alone).
    std::atomic<int> threads{1};
};

// A font a page's resources name: the document cache's record, or, when
// the cache could not keep it, the slot's own.
struct font_slot {
    char name[NAME_LEN] = {};
    const font* f = nullptr;
    font own;
};

// An affine matrix as PDF writes it, [a b c d e f]: the point (x, y) goes
// to (a x + c y + e, b x + d y + f).
struct matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// The matrix of m then n (PDF's m x n).
inline matrix mul(const matrix& m, const matrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// v times k, where a k of exactly 0 gives 0 even for an infinite v: a
// term that an axis-aligned matrix leaves out stays out.
inline double mulz(double v, double k) { return k == 0 ? 0.0 : v * k; }

// A page as displayed: its crop box (the media box when it has none,
// else their intersection) turned by its /Rotate, with the origin at the
// top left and y growing downward, in points.  `to` takes device space
// there.
struct page_frame {
    matrix to;
    double width = 612, height = 792;  // as displayed (turned with the page)
    int rotate = 0;                    // 0, 90, 180 or 270, clockwise
};
// The frame of a page whose crop box is [x0 y0 x1 y1] (normalised) and
// whose /Rotate is `rotate` (any multiple of 90, negative too).
page_frame make_frame(double x0, double y0, double x1, double y1, int rotate);

// What the glyphs of one shown string share, or what a TJ move needs.
struct glyph_run {
    const font* f;        // null for a TJ move
    double font_size;     // Tf's size in text space (times a Type 3 font's glyph scale)
    double sx, sy;        // lengths of the text matrix's rows in device space (1 when degenerate)
    double ux, uy;        // unit vector along the baseline, in the writing direction
    double rise_x, rise_y;  // the text rise (Ts), as a move from the origin
    double char_extra;    // character spacing that follows each glyph
    bool vertical;        // the font writes top to bottom
    bool axis;            // ux is 1 and uy 0: the baseline runs left to right
    // What the run was made from, so that the next string or TJ move with
    // the same state shares it.
    uint32_t frame_gen;
    double tf_size, hscale, char_spacing, word_spacing;
    uint32_t serial;      // tells runs apart when their slots are reused
};

// One shown code, placed, or a move of the pen: what the interpreter hands
// a text builder.  Positions and lengths are in device space (user space
// through the CTM; the page's /Rotate and boxes are not applied).
enum glyph_kind : uint8_t {
    GLYPH,  // a shown code
    KERN,   // a number of a TJ array moved the pen by `adv` along the
            // baseline (positive: forward); no text
};
struct glyph_rec {
    glyph_kind kind;
    int n;                // Unicode text: n code points at cps (zeros in it stand for nothing)
    const int32_t* cps;
    const glyph_run* run;
    double x, y;          // origin on the baseline, text rise left out
    double adv;           // the glyph's own advance along the baseline
    double word_extra;    // word spacing that follows it (a single-byte code 32)
};

// Receives a page's text in content order: placed glyphs and TJ moves,
// and bytes shown without a font.  Builders turn them into text; records
// come in batches held by the interpreter, never allocated one by one.
class text_builder {
public:
    virtual ~text_builder() = default;
    virtual void glyphs(const glyph_rec* g, int n) = 0;
    // Bytes shown without a font: each byte's value as a code point, unplaced.
    virtual void bytes(const uint8_t* s, int n) = 0;
    // The page is done: text still held goes out.
    virtual void finish() {}
};

// The ways a page's text can be built (the values of the handle API's
// modes).
enum class text_mode : int {
    raw = 0,    // the placement rule of the exports (text/raw.h)
    clean = 1,  // content order with rules for real files (text/clean.h)
    layout = 2,   // lines by baseline, words at the columns of their x (text/words.h)
    reading = 3,  // blocks in reading order: columns, headers, footers (text/words.h)
};

class raw_builder;    // text/raw.h
class clean_builder;  // text/clean.h
class page_builder;   // text/words.h

// What q saves and Q restores.
struct saved_state {
    matrix ctm;
    int font_index;  // -1: no font was selected, and Q keeps the current one
    double font_size, char_spacing, word_spacing, rise;
};

// The state of one page extraction.  Owns its font slots, its scratch
// buffers and its q stack; borrows the document, its font cache and the
// text builder.
struct interp_state {
    const doc* d = nullptr;
    const uint8_t* doc_data = nullptr;
    int doc_size = 0;
    font_cache* font_src = nullptr;  // null: fonts are parsed per page
    text_builder* sink = nullptr;    // null: shown text goes nowhere
    // The sink when it is the raw builder: glyphs go to it one by one,
    // without a batch or a virtual call.
    raw_builder* raw = nullptr;
    // The sink when it is the clean builder: glyphs go to it one by one,
    // without a batch; TJ moves not at all (it reads positions).
    clean_builder* clean = nullptr;
    // The sink when it is the page model: glyphs go to it one by one, TJ
    // moves not at all; it takes the page's frame before the content runs.
    page_builder* page = nullptr;
    // Marked content for the clean builder: the spans open, the depth of
    // the one whose /ActualText stands for its glyphs (0 none), that text
    // (at most ACTUAL_MAX code points) and whether a glyph has carried it.
    enum { ACTUAL_MAX = 256 };
    int mc_depth = 0, actual_level = 0, actual_n = 0;
    bool actual_used = false;
    int32_t actual[ACTUAL_MAX];
    buf actual_bytes;
    res_dict res_dicts[MAX_RES] = {};
    int res_count = 0;
    // Font slots, in the order their names were loaded; a deque, so that
    // the records slots own stay where they are as slots are added.
    std::deque<font_slot> fonts;
    int font_count = 0;
    // The slots loaded from each registered resource dictionary, [first,
    // end); first is -1 until its fonts are loaded (once per page).
    int font_first[MAX_RES] = {};
    int font_end[MAX_RES] = {};
    // The forms now running, outermost first (a form already among them is
    // not run again: forms calling each other would never end), and the
    // resource dictionary of each (an index of res_dicts, -1 none): names
    // resolve through the running form's own resources first, then through
    // those of the forms that drew it, then through all in order.
    int form_stack[INTERP_LEVELS] = {};
    int level_res[INTERP_LEVELS] = {};
    // The call's work budget (borrowed), and the bytes of content the page
    // and the forms now running hold: a form is read only while the sum
    // stays within content_cap (CONTENT_LIMIT or the caller's lower cap).
    work_budget* work = nullptr;
    uint64_t held = 0;
    uint64_t content_cap = CONTENT_LIMIT;
    // The document's decoded forms (borrowed); null: decoded at each run.
    form_cache* form_src = nullptr;
    // no_memory once memory ran out for a form's content; cut_short once a
    // limit left text out (a form nested too deep or too large).
    status outcome = status::ok;

    // The graphics state that places text.
    matrix ctm;
    const font* cur_font = nullptr;  // null: no font selected
    int font_index = 0;
    double font_size = 10.0;
    double char_spacing = 0;  // Tc and Tw, unscaled
    double word_spacing = 0;
    double rise = 0;          // Ts
    double hscale = 0;        // Tz / 100; 0 or below until Tz counts as 1
    double leading = 0;       // TL
    // The q stack: saved states, and q levels that could not be saved
    // (the budget or memory ran out), which a Q takes off first.
    std::vector<saved_state> q_stack;
    uint64_t q_unsaved = 0;
    // The text and line matrices; rows shorter than 1e-9 count as unit rows.
    matrix tm, tlm;
    int form_depth = 0;

    // The device frame of the text matrix through the CTM, worked out when
    // a glyph needs it after Tm, BT, cm, Q or Ts changed it: its rows'
    // lengths (1 when degenerate), the unit vector of its first row, and
    // the rise as a move.
    bool frame_ok = false;
    uint32_t frame_gen = 0;  // counts the frames worked out
    double frame_sx = 1, frame_sy = 1, frame_ux = 1, frame_uy = 0, frame_rx = 0, frame_ry = 0;
    // Records on their way to the builder, the runs they share and single
    // code points they carry.
    enum { BATCH = 64 };
    glyph_rec batch[BATCH];
    int32_t batch_one[BATCH];
    int batch_len = 0;
    glyph_run runs[BATCH];
    int run_len = 0;
    uint32_t run_serial = 0;
    // The last run still matches the state (every operator that changes
    // what a run is made from clears this).
    bool run_ok = false;
    // The CTM leaves x to x and y to y (no rotation or shear): positions
    // need two multiplications, not four.
    bool ctm_axis = true;
    // The CTM is the identity and the text matrix's first row points right
    // unrotated: positions are the text matrix's own (the common case).
    bool frame_plain = false;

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

// Records that a limit left text of the page out (unless memory ran out).
inline void note_cut(interp_state* st) {
    if (st->outcome == status::ok) st->outcome = status::cut_short;
}

// Adds a resource dictionary unless it is registered already or MAX_RES
// are; its index, or -1 when it could not be registered.
int register_res(interp_state* st, const uint8_t* bytes, int start, int end);
// Loads the fonts of registered dictionary i, once per page.
void load_res_fonts(interp_state* st, int i);
// Selects the first slot named `name` (when has_name), else no font.
void select_font(interp_state* st, const char* name, int has_name);
// Reads the fonts named by the /Font entry of the dictionary at pos.
void load_fonts_from(interp_state* st, const uint8_t* bytes, int len, int pos);

// decode_stream for content: a failure that reached `limit` (the stream's
// raw bytes or its decoders' output) is text cut, and marks w refused.
status decode_content(const doc* d, const obj_entry& e, buf* out, work_budget* w, uint64_t limit);
// Decoded content of a page or form XObject, parts joined by one space,
// of at most `limit` bytes; the decoding is charged to `w`.  ok with `out`
// holding it; no_memory when memory ran out; failed when there is none
// (parts that cannot be decoded are left out).
status get_page_content(const doc* d, const obj_entry& e, buf* out, work_budget* w,
                        uint64_t limit = CONTENT_LIMIT);
// Object number of the XObject registered under `name`, or -1.
int find_form_xobject(interp_state* st, const char* name);

// Runs form XObject `num` one level deeper, with its own resources, unless
// the forms now running include it, they nest too deep or the work budget
// is spent.  Its content is its stream when `own_stream` (an annotation's
// appearance, which need not say /Type /XObject), else as
// get_page_content reads it.
void run_form(interp_state* st, int num, bool own_stream);

// Interprets one decoded content stream.
void interp_content_full(interp_state* st, const uint8_t* data, int len);
// True when running content d[0..len) as a form could change no text: it
// shows nothing, draws no form, and every cm and q inside it is undone by
// its own Q.
bool content_is_inert(const uint8_t* d, int len);

// Appends n bytes to the page text unless that would pass TEXT_LIMIT.
void text_put(buf* out, const void* bytes, uint64_t n);
// Control characters that a code's own value must not bring into the text
// (a carriage return would break lines, a form feed would split pages).
inline bool is_ctrl(uint32_t cp) { return (cp >= 1 && cp <= 0x1F) || cp == 0x7F; }

// Places the codes of a shown string and hands them to the builder.
void emit_glyphs(interp_state* st, const font& f, const uint8_t* s, int n);
// Hands the records waiting in the batch to the builder.
void flush_glyphs(interp_state* st);
// The run for the next string in font f, or for a TJ move (f null), when
// the last one may no longer match the state: the last one when its
// frame, size and spacing still hold, else a new one.
glyph_run* make_run(interp_state* st, const font* f);
// The run for the next string in font f, or for a TJ move (f null): the
// last one, without a call, when nothing it was made from has changed.
inline glyph_run* current_run(interp_state* st, const font* f) {
    if (st->run_ok && st->run_len && (!f || st->runs[st->run_len - 1].f == f)) return &st->runs[st->run_len - 1];
    return make_run(st, f);
}
// Makes the frame current (see interp_state).
void update_frame(interp_state* st);
// Appends code point cp to page text as UTF-8.  0 and U+000C (form feed,
// which separates pages) append nothing; surrogates and values above
// U+10FFFF become U+FFFD.
void utf8_emit(buf* out, uint32_t cp);

// After the page's content: the text of its annotations' normal
// appearances and of fields drawn without one (text/annot.cpp), in every
// mode but raw.
void page_annotations(interp_state* st, const obj_entry& page);

// Text of page `index` (0-based) into `text`, NUL-terminated (replacing
// what it held).  The work is charged to `w` (a page's budget within its
// call's); without it the page has a budget of its own within the
// context's max_work.  ok; cut_short, with the text that was made, when
// the budget, the caller's memory cap or a limit left text out; or
// no_memory when memory ran out (for the text, or for a content stream or
// form, which would otherwise be left out without a word).
status extract_page(doc_context& c, int index, buf* text, work_budget* w = nullptr,
                    text_mode mode = text_mode::raw);

}  // namespace pdftext
