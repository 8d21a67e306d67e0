// The page model: glyph records placed on the page as displayed, grouped
// into words (gaps along the baseline), lines (a baseline and no wide
// gap) and blocks (lines close together in one column), blocks in
// reading order.  The word boxes, the physical layout text and the
// reading order text are all made from it; the rules and their reasons
// are in words.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "text/text.h"

namespace pdftext {

// A word of the model: its box on the page as displayed (y down, points),
// its glyphs' largest font size there, its place (block, line in block,
// word in line, from 0) and its UTF-8 text in the model's pool.
struct page_word {
    page_word() {}  // left unset: emit_words fills every field
    double x0, y0, x1, y1;
    double size;
    int block, line, word;
    uint32_t text_at, text_len;
};

class page_builder final : public text_builder {
public:
    // What finish() makes: lines (for the layout text), blocks in reading
    // order too (the reading text), and the words with boxes and texts.
    enum need { NEED_LINES, NEED_BLOCKS, NEED_WORDS };
    page_builder() = default;
    explicit page_builder(const page_frame& f, need what = NEED_WORDS) : frame_(f), need_(what) {}
    // Empties the model for the next page (its tables keep their room).
    void reset(const page_frame& f, need what);
    // The page's frame, before its first glyph.
    void set_frame(const page_frame& f) {
        frame_ = f;
        run_ = nullptr;
    }
    void glyphs(const glyph_rec* g, int n) override;
    // One glyph, as glyphs() takes it: inline for the interpreter's loop
    // while the cell fits the table's room (nothing to allocate, so
    // nothing to fail); else through glyphs().
    inline void glyph(const glyph_rec& r);
    // glyph() for the glyphs of one string, of run `run` on the
    // unrotated row y: next(&x, &adv, &cps, &n) gives each one's
    // origin along the row, advance and text in turn.  The run's values
    // and the row's stay in locals; the cells are the ones glyph() makes.
    template <class Next>
    inline void glyphs_along(const glyph_run& run, double y, int count, Next next);
    // Bytes shown without a font have no place: they are left out.
    void bytes(const uint8_t*, int) override {}
    // Groups the glyphs into words, lines and blocks.
    void finish() override;
    // no_memory once a step could not grow its tables (the model is empty
    // or cut there).
    status outcome() const { return outcome_; }
    // Glyphs past MODEL_GLYPH_LIMIT were left out.
    bool cut() const { return cut_; }
    // Code points handed in, kept or not: the page's work.
    uint64_t taken() const { return taken_; }

    const page_frame& frame() const { return frame_; }
    const std::vector<page_word>& words() const { return words_; }
    const std::string& pool() const { return pool_; }
    // The physical layout text (text_mode::layout) and the reading order
    // text (text_mode::reading), each line ending with a line feed.
    void layout_text(buf* out) const;
    void reading_text(buf* out) const;

    // A glyph as the model keeps it: in the frame of its rotation (along
    // the baseline, and across it downward), in points of the page as
    // displayed.
    struct cell {
        // Left unset: add_cell fills every field.
        cell() {}
        double a0, a1;     // its extent along the baseline
        double base;       // the baseline's place across
        double top, bot;   // its extent across: ascent above, descent below
        double em, size;   // its em along the baseline and its size across
        uint32_t cp_at;    // code points in cps_; the code point itself when cp_n is 1
        uint32_t cp_n;
        uint8_t rot;       // 0 left to right, 1 downward, 2 right to left, 3 upward
        uint8_t space;     // its text is one space: a word break, no word
        uint8_t named;     // its font has no ToUnicode map: its text comes from glyph names
        uint8_t skew;      // its baseline runs well off its rotation's (a diagonal watermark)
        const void* font;  // its font, told apart from others by address only
    };
    // A word as the model makes it, in its rotation's frame; its code
    // points in wcps_, in the order drawn (a ligature a ToUnicode map
    // gives as drawn, one of a glyph name as its letters, as in
    // pdftotext -bbox; the texts' readers fold them).
    struct word_geo {
        word_geo() {}  // left unset: make_words fills every field
        double a0, a1, top, bot, base, size;
        uint32_t cp_at, cp_n;
        uint8_t rot;
        bool glued;  // no gap before it: a word of its own only by its size
        int row;
    };
    // A line: words [wfirst, wend) on one baseline without a wide gap; the
    // row (baseline) it belongs to and its block.
    struct line_rec {
        double a0, a1, top, bot, base, size;
        uint8_t rot;
        int row = 0;
        int wfirst = 0, wend = 0;
        int block = -1;
    };
    // A block: lines close together in one column, from the top.
    struct block_rec {
        double a0, a1, top, bot, size;
        uint8_t rot;
        std::vector<int> lines;
    };

private:
    void take_run(const glyph_run& run);
    status build();
    int row_cut(int s, int e);
    bool order_by_stretches(int from, int to);
    // sorted: the row is known to be in order along; maybe_rtl: it may
    // have right-to-left letters.
    void make_words(int from, int to, bool sorted, bool maybe_rtl);
    void drop_empty(int row);
    void make_lines();
    bool covered(int row, double lo, double hi) const;
    // A word that labels the line it begins: a number of digits and
    // dots, or a bullet.
    bool is_label(const word_geo& w) const;
    bool joins_next(const std::vector<uint32_t>& line, const line_rec& next) const;
    void add_mark(uint32_t mark);
    void make_blocks();
    void order_blocks();
    void emit_words();
    template <class Out>
    void place_line(const line_rec& l, Out& out, double start, double cell, int* col, double* end) const;
    void line_text(const line_rec& l, std::vector<uint32_t>* out, double start, double cell, int* col,
                   double* end) const;

    page_frame frame_;
    need need_ = NEED_WORDS;
    // The run of the last glyph, and what its glyphs share (take_run).
    const glyph_run* run_ = nullptr;
    uint32_t run_serial_ = 0;
    // What the glyphs of a run share in their cells.
    struct run_look {
        double em = 1, size = 1, asc = 0, desc = 0;
        const void* font = nullptr;
        uint8_t rot = 0, named = 0, skew = 0;
    };
    run_look look_;
    // A page point (px, py) in the frame of rotation rot: along the
    // baseline and across it.  False when either is not finite.
    static bool in_frame(uint8_t rot, double px, double py, double* along, double* across) {
        switch (rot) {
            case 1: *along = py; *across = -px; break;
            case 2: *along = -px; *across = -py; break;
            case 3: *along = -py; *across = px; break;
            default: *along = px; *across = py; break;
        }
        return std::isfinite(*along) && std::isfinite(*across);
    }
    // Appends the cell of a glyph drawn as l says at a0 on baseline base,
    // advancing adv, its code points as cell::cp_at and cp_n give them, and
    // notes it in its run.  Filled in place: a cell built aside and copied
    // in was read back whole just after its small fields were written,
    // which stalled on every glyph.
    void add_cell(const run_look& l, double a0, double base, double adv, uint32_t cp_at, uint32_t cp_n, bool space) {
        cell& c = cells_.emplace_back();
        c.a0 = a0;
        c.base = base;
        c.em = l.em;
        c.size = l.size;
        c.a1 = a0 + std::fabs(adv);
        c.top = base - l.asc;
        c.bot = base + l.desc;
        c.rot = l.rot;
        c.space = space;
        c.named = l.named;
        c.skew = l.skew;
        c.font = l.font;
        c.cp_at = cp_at;
        c.cp_n = cp_n;
        note_run(c);
    }
    status outcome_ = status::ok;
    bool cut_ = false;
    uint64_t taken_ = 0;
    // Scratch of build() and make_lines(), kept for the next page.
    // A run of cells [i, e) drawn one after the other on one baseline k of
    // rotation rot.  Runs are noted as the cells come (e is set when the
    // page is done); the table keeps room for as many runs as there are
    // cells, so that noting one never allocates.  What the row scan needs
    // of a run is gathered as its cells come: the largest size of its
    // glyphs that are not spaces (0 without one), its first and last
    // place along, whether it is in order along and the OR of its
    // one-code-point glyphs' code points (all ones for a glyph of more).
    struct keyed {
        double k;
        int i, e;
        double size, a_first, a_last;
        uint32_t cp_or;
        uint8_t rot, skew;
        bool sorted;
    };
    std::vector<keyed> keys_;
    // Notes cell c (just added, the last of cells_) in keys_.
    void note_run(const cell& c) {
        const uint32_t cp_or = c.cp_n == 1 ? c.cp_at : c.cp_n ? 0xFFFFFFFFu : 0;
        if (&c != cells_.data()) {
            const cell& p = (&c)[-1];
            if (p.rot == c.rot && p.skew == c.skew && p.base == c.base) {
                keyed& k = keys_.back();
                if (!c.space && c.size > k.size) k.size = c.size;
                k.sorted = k.sorted && !(c.a0 < k.a_last);
                k.a_last = c.a0;
                k.cp_or |= cp_or;
                return;
            }
        }
        keyed& k = keys_.emplace_back();
        k.k = c.base;
        k.i = (int)(&c - cells_.data());
        k.e = 0;
        k.size = c.space ? 0 : c.size;
        k.a_first = k.a_last = c.a0;
        k.cp_or = cp_or;
        k.rot = c.rot;
        k.skew = c.skew;
        k.sorted = true;
    }
    std::vector<double> gaps_;
    // Scratch of row_cut(): stretches of glyphs along a line, and a line's
    // glyphs in order along.
    struct seg {
        double a0, a1, base, em;
    };
    std::vector<seg> segs_;
    std::vector<int> row_tmp_;
    std::vector<cell> cells_;
    std::vector<int32_t> cps_;
    std::vector<int> order_;       // cells by rotation and row, each row along its baseline
    std::vector<word_geo> wcells_;
    std::vector<uint32_t> wcps_;
    std::vector<line_rec> lines_;  // by rotation, row and place along
    std::vector<block_rec> blocks_;
    std::vector<int> block_order_;  // blocks in reading order
    std::vector<page_word> words_;
    std::string pool_;
    std::vector<int> row_words_;   // each row's first word in wcells_, and the end
    std::vector<uint8_t> row_rtl_;  // each row: whether it may have right-to-left letters
    int main_rot_ = 0;
    bool rtl_page_ = false;
};

inline void page_builder::glyph(const glyph_rec& r) {
    if (r.n > 1 || cells_.size() == cells_.capacity() || cells_.size() + cps_.size() >= MODEL_GLYPH_LIMIT || keys_.capacity() < cells_.capacity() ||
        outcome_ != status::ok) {
        glyphs(&r, 1);
        return;
    }
    // The steps of glyphs() for a glyph of at most one code point.
    if (r.kind != GLYPH || r.n < 0 || (r.n > 0 && !r.cps)) return;
    taken_ += (uint64_t)r.n;
    const glyph_run& run = *r.run;
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.adv)) return;
    if (&run != run_ || run.serial != run_serial_) take_run(run);
    const matrix& m = frame_.to;
    double a0, base;
    if (!in_frame(look_.rot, m.a * r.x + m.c * r.y + m.e, m.b * r.x + m.d * r.y + m.f, &a0, &base)) return;
    add_cell(look_, a0, base, r.adv, r.n == 1 ? (uint32_t)r.cps[0] : (uint32_t)cps_.size(), (uint32_t)r.n,
             r.n == 1 && (r.cps[0] == ' ' || r.cps[0] == 0xA0));
}

template <class Next>
inline void page_builder::glyphs_along(const glyph_run& run, double y, int count, Next next) {
    // Placed one by one while the run is not the model's (it is taken at
    // its first placed glyph).
    int i = 0;
    for (; i < count && (!std::isfinite(y) || &run != run_ || run.serial != run_serial_); i++) {
        glyph_rec r;
        r.kind = GLYPH;
        r.run = &run;
        r.y = y;
        r.word_extra = 0;
        next(&r.x, &r.adv, &r.cps, &r.n);
        glyph(r);
    }
    if (i == count) return;
    const matrix m = frame_.to;
    const run_look look = look_;
    const double cy = m.c * y, dy = m.d * y;
    // Glyphs of one code point that go in as they are without a check of
    // their own: the cells that fit in the table's room, short of the limit.
    auto room_now = [&]() -> size_t {
        if (outcome_ != status::ok || keys_.capacity() < cells_.capacity()) return 0;
        const size_t used = cells_.size() + cps_.size();
        if (used >= MODEL_GLYPH_LIMIT) return 0;
        return std::min(cells_.capacity() - cells_.size(), (size_t)MODEL_GLYPH_LIMIT - used);
    };
    size_t room = room_now();
    for (; i < count; i++) {
        double x, adv;
        const int32_t* cps;
        int n;
        next(&x, &adv, &cps, &n);
        if (n != 1 || room == 0 || !cps) {
            glyph_rec r;
            r.kind = GLYPH;
            r.run = &run;
            r.x = x;
            r.y = y;
            r.adv = adv;
            r.word_extra = 0;
            r.cps = cps;
            r.n = n;
            glyph(r);
            room = room_now();
            continue;
        }
        room--;
        taken_ += 1;
        if (!std::isfinite(x) || !std::isfinite(adv)) continue;
        double a0, base;
        if (!in_frame(look.rot, m.a * x + cy + m.e, m.b * x + dy + m.f, &a0, &base)) continue;
        add_cell(look, a0, base, adv, (uint32_t)cps[0], 1, cps[0] == ' ' || cps[0] == 0xA0);
    }
}

// A page model borrowed from a context's pool, given back when the lease
// ends.
struct model_lease {
    doc_context* c = nullptr;
    std::unique_ptr<page_builder> model;
    model_lease() = default;
    model_lease(const model_lease&) = delete;
    model_lease& operator=(const model_lease&) = delete;
    ~model_lease();
};

// Runs page `index` (0-based) of the document into a page model of the
// context's pool (emptied for the page; its frame set from the page's
// boxes), lent to *out, and finishes it with its words.  The work is
// charged to `w` (a budget of the page's own without it).  ok, or
// no_memory.
status extract_words(doc_context& c, int index, model_lease* out, work_budget* w = nullptr);
// The frame of page `index` (0-based) without its content; a page that
// cannot be read has the default frame (US Letter).  ok, or no_memory.
status page_frame_of(doc_context& c, int index, page_frame* f);

}  // namespace pdftext
