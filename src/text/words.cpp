// The page model (text/words.h).  Glyphs are kept as cells in the frame
// of their rotation; at the end of the page the cells are sorted by
// baseline into rows, each row by place along it; rows split into words
// at gaps and into lines at wide gaps; lines close together in one
// column make blocks, and the blocks are put in reading order by cutting
// the page at the gaps between them.
#include "text/words.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/tables.h"
#include "text/clean.h"

namespace pdftext {

namespace {

// A gap along the baseline wider than this share of the smaller em of
// the glyphs on either side splits words.  pdftotext -bbox splits at
// about a tenth of an em; kerning stays below it, word spaces (a quarter
// em and more, TeX's narrowest about 0.22) above.
constexpr double WORD_GAP = 0.1;
// Glyphs whose sizes differ by more than this share of the smaller make
// words of their own even without a gap: pdftotext -bbox splits at 5%
// and keeps 4% (sizes 10 and 9.5, 10 and 9.6).
constexpr double SIZE_STEP = 0.045;
// A glyph's reach above and below the baseline, in ems, when its font
// says nothing: pdftotext -bbox boxes of such fonts measure 0.95 and 0.35.
constexpr double DEFAULT_ASCENT = 0.95, DEFAULT_DESCENT = 0.35;
// A gap wider than this many sizes ends a line (a column's gutter, a
// table's next cell).  Justified word spaces stay below 1 em.
constexpr double LINE_GAP = 1.2;
// A gap wider than this many sizes, and this many times the row's median
// word gap, ends a line when the GUTTER_ROWS rows above and below it (at
// least two of them) leave it empty too: the narrow gutters of two
// columns, indexes and tables.  Word spaces of justified lines reach 0.5
// em, but their neighbours' words cover them; dot leaders, aligned from
// row to row, leave gaps as even as the row's others.
constexpr double GUTTER_GAP = 0.6;
constexpr double GUTTER_USUAL = 1.5;
constexpr int GUTTER_ROWS = 3;
// Words a row needs before its usual gap can tell an evenly wide spacing
// (an OCR layer) from a gutter.
constexpr int EVEN_ROW_WORDS = 6;
// A label (a number such as "2.1.3" or "(4)", a bullet) that begins a row
// keeps the text up to this many sizes after it on its line.
constexpr double LABEL_GAP = 2.5;
// A glyph whose baseline lies within this share of the larger size of
// the row's last baseline, and within ROW_SPAN of its first, joins the
// row: sub- and superscripts move by 0.15 to 0.45 em, the next line is at
// least 0.8 em further.
constexpr double ROW_TOL = 0.5;
constexpr double ROW_SPAN = 0.7;
// A baseline whose slope against its rotation's is above this (10
// degrees) is skewed: see take_run.
constexpr double SKEW_SLOPE = 0.18;
// Lines caught in one row whose baselines lie more than STACK_APART sizes
// apart and that overlap along the baseline for more than STACK_RUN ems
// are two rows; a row of more than STACK_LINES such lines is left whole.
// Lines of a row step from baseline to baseline by at most LINE_STEP
// sizes.
constexpr double STACK_APART = 0.4;
constexpr double STACK_RUN = 1.2;
constexpr int STACK_LINES = 8;
constexpr double LINE_STEP = 0.25;
// A line whose glyphs cover more than this many of its ems is no sub- or
// superscript (scripts over a row are a line with gaps).
constexpr double SCRIPT_RUN = 4;
// A line joins the block above it when the gap between their boxes is at
// most this many sizes, their sizes differ by at most BLOCK_SIZE and they
// overlap along the baseline.
constexpr double BLOCK_VGAP = 0.9;
constexpr double BLOCK_SIZE = 1.25;
// Nor does a line whose baseline lies more than this many sizes below
// the block's last: lines set further apart are table rows or cells
// standing apart, each read as a block of its own (pdftotext keeps lines
// 1.5 sizes apart in one block and parts them at 1.6).
constexpr double BLOCK_STEP = 1.55;
// Blocks kept open for lines below them (columns side by side); more are
// closed oldest first, so that no page costs lines times blocks.
constexpr size_t OPEN_BLOCKS = 64;
// A gap across the whole page of more than this many sizes (of the
// page's median line) parts bands before any column is cut: headers,
// footers and titles lie further from the text than its paragraphs, and
// a page number under the gutter would otherwise be read between the
// columns.
constexpr double BAND_GAP = 2.0;
// A band at the top or the bottom of the page at most this many sizes
// tall, apart from the rest, is a running header or footer.
constexpr double THIN_BAND = 3.0;
// Share of one-line blocks that makes a part of the page read by rows.
constexpr double ROW_SHARE = 0.75;
// Pages with more blocks than this are read top to bottom without cuts.
constexpr size_t CUT_BLOCKS = 2000;
// Columns of the physical layout: at most this many, and a character
// cell of at least this many points.
constexpr int LAYOUT_COLS = 2000;
constexpr double LAYOUT_MIN_CELL = 1.0;
// Blank lines that stand for a vertical gap of the layout: at most this
// many (pdftotext -layout's most).
constexpr int LAYOUT_BLANKS = 4;

// Display coordinates of the point (a, b) of rotation frame `rot`.
inline void to_display(int rot, double a, double b, double* x, double* y) {
    switch (rot) {
        case 1: *x = -b; *y = a; break;
        case 2: *x = -a; *y = -b; break;
        case 3: *x = b; *y = -a; break;
        default: *x = a; *y = b; break;
    }
}

// Writes code point c at p as UTF-8 (surrogates and values past
// U+10FFFF as U+FFFD); the end.
inline char* utf8_to(char* p, uint32_t c) {
    if (c < 0x80) {
        *p++ = (char)c;
        return p;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x800) {
        *p++ = (char)(0xC0 | c >> 6);
    } else if (c < 0x10000) {
        *p++ = (char)(0xE0 | c >> 12);
        *p++ = (char)(0x80 | (c >> 6 & 0x3F));
    } else {
        *p++ = (char)(0xF0 | c >> 18);
        *p++ = (char)(0x80 | (c >> 12 & 0x3F));
        *p++ = (char)(0x80 | (c >> 6 & 0x3F));
    }
    *p++ = (char)(0x80 | (c & 0x3F));
    return p;
}

// How far a font's glyphs reach above and below the baseline, in ems (both
// positive): its descriptor's /Ascent and /Descent; a standard font with
// the built-in widths and no descriptor, its AFM's Ascender and
// Descender; else the defaults.
void extents_of(const font& f, double* asc, double* desc) {
    if (f.ascent > 0) *asc = f.ascent;
    if (f.descent < 0) *desc = -f.descent;
    if (f.ascent > 0 || f.descent < 0 || !f.widths) return;
    for (const std_font_extent& x : std_font_extents)
        if (f.widths == x.widths) {
            *asc = x.ascender / 1000.0;
            *desc = -x.descender / 1000.0;
        }
}

// The combining mark an accent glyph stands for (a spacing accent such as
// U+00B4 or U+02C7, or a combining mark itself), else 0.
uint32_t mark_of(uint32_t c) {
    if (c < 0x80 ? c != 0x5E && c != 0x60 && c != 0x7E : c < 0xA8 || (c > 0xB8 && c < 0x2C6)) return 0;
    if (uint32_t m = accent_mark(c)) return m;
    return c >= 0x300 && c < 0x370 && combining_class(c) ? c : 0;
}

// Whether any of the n code points is a right-to-left letter.
bool has_rtl(const uint32_t* c, int n) {
    for (int i = 0; i < n; i++)
        if (c[i] >= 0x590 && bidi_of(c[i]) == BIDI_R) return true;
    return false;
}

}  // namespace

// A combining mark on the last letter made: composed with it when Unicode
// has the composite (an accent over a dotless i or j goes on i or j),
// else after it.
void page_builder::add_mark(uint32_t mark) {
    uint32_t& b = wcps_.back();
    if ((b == 0x131 || b == 0x237) && combining_class(mark) == 230) b = b == 0x131 ? 'i' : 'j';
    if (uint32_t c = compose_pair(b, mark)) b = c;
    else wcps_.push_back(mark);
}

// What the glyphs of a run share: their rotation on the displayed page
// (down the text's up for vertical fonts), em, size and reach across.
void page_builder::take_run(const glyph_run& run) {
    const matrix& m = frame_.to;
    double ux = run.ux, uy = run.uy;
    if (run.vertical) {
        ux = run.uy;
        uy = -run.ux;
    }
    const double dx = m.a * ux + m.c * uy, dy = m.b * ux + m.d * uy;
    look_.rot = std::fabs(dx) >= std::fabs(dy) ? (dx >= 0 ? 0 : 2) : (dy >= 0 ? 1 : 3);
    // Over SKEW_SLOPE off the nearest rotation, a glyph's box across its
    // rotation's baseline grows with its size and may reach over several
    // lines of the text beneath it: such glyphs make rows of their own.
    look_.skew = std::min(std::fabs(dx), std::fabs(dy)) > SKEW_SLOPE * std::max(std::fabs(dx), std::fabs(dy));
    const double fs = run.font_size > 0 ? run.font_size : 10.0;
    const double h = run.hscale > 1e-6 ? run.hscale : 1.0;
    double em = std::fabs(fs * run.sx * h), size = std::fabs(fs * run.sy);
    if (!(em > 1e-3) || !std::isfinite(em)) em = size > 1e-3 ? size : 1.0;
    if (!(size > 1e-3) || !std::isfinite(size)) size = em;
    double asc = DEFAULT_ASCENT, desc = DEFAULT_DESCENT;
    if (run.f) extents_of(*run.f, &asc, &desc);
    if (run.vertical) asc = desc = 0.5;
    look_.em = em;
    look_.size = size;
    look_.asc = asc * size;
    look_.desc = desc * size;
    look_.named = run.f && !run.f->tu_index;
    look_.font = run.f;
    run_ = &run;
    run_serial_ = run.serial;
}

void page_builder::glyphs(const glyph_rec* g, int n) {
    if (outcome_ != status::ok) return;
    const matrix& m = frame_.to;
    outcome_ = no_throw([&] {
        for (int i = 0; i < n; i++) {
            const glyph_rec& r = g[i];
            // A glyph without text still takes its place in its word (a
            // ligature no map covers, the rest of an /ActualText span).
            if (r.kind != GLYPH || r.n < 0 || (r.n > 0 && !r.cps)) continue;
            taken_ += (uint64_t)r.n;
            if (cut_) continue;
            const glyph_run& run = *r.run;
            if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.adv)) continue;
            if (&run != run_ || run.serial != run_serial_) take_run(run);
            double a0, base;
            if (!in_frame(look_.rot, m.a * r.x + m.c * r.y + m.e, m.b * r.x + m.d * r.y + m.f, &a0, &base)) continue;
            const int k = r.n;
            if (cells_.size() + cps_.size() + (size_t)k > MODEL_GLYPH_LIMIT) {
                cut_ = true;
                continue;
            }
            if (k > 1) cps_.insert(cps_.end(), r.cps, r.cps + k);
            // One code point (most glyphs) is kept in the cell itself.
            add_cell(look_, a0, base, r.adv, k == 1 ? (uint32_t)r.cps[0] : (uint32_t)(cps_.size() - (k > 1 ? (size_t)k : 0)),
                     (uint32_t)k, k == 1 && (r.cps[0] == ' ' || r.cps[0] == 0xA0));
            // Room for a key per cell, so that the inline glyph() never
            // allocates.
            if (keys_.capacity() < cells_.capacity()) keys_.reserve(cells_.capacity());
        }
        return status::ok;
    });
}

void page_builder::finish() {
    if (outcome_ != status::ok) {
        words_.clear();
        return;
    }
    outcome_ = no_throw([&] { return build(); });
    if (outcome_ != status::ok) {
        words_.clear();
        lines_.clear();
        blocks_.clear();
        block_order_.clear();
    }
}

status page_builder::build() {
    const int n = (int)cells_.size();
    const cell* c = cells_.data();
    // By rotation, then baseline.  Content draws a line's glyphs one
    // after the other: runs of glyphs on one baseline are sorted as keys
    // (their first glyph's index), each run keeping its glyphs in order.
    std::vector<keyed>& keys = keys_;
    for (size_t j = 0; j < keys.size(); j++) keys[j].e = j + 1 < keys.size() ? keys[j + 1].i : n;
    auto before = [](const keyed& x, const keyed& y) {
        if (x.rot != y.rot) return x.rot < y.rot;
        return x.k != y.k ? x.k < y.k : x.i < y.i;
    };
    if (!std::is_sorted(keys.begin(), keys.end(), before)) std::sort(keys.begin(), keys.end(), before);
    order_.resize((size_t)n);
    size_t at = 0;
    for (const keyed& k : keys)
        for (int i = k.i; i < k.e; i++) order_[at++] = i;
    // Rows: runs of the sorted cells whose baselines are close.
    int count[4] = {0, 0, 0, 0};
    // Rows are scanned run by run: a run whose baseline is close enough
    // to the row's by the size the row has before it joins whole, every
    // glyph of it passing the test it would pass one by one (its sizes
    // only make the bounds wider), and adds what note_run gathered of
    // it; any other run goes glyph by glyph.
    size_t kj = 0;   // the run of position s in order_
    int kpos = 0;    // where that run starts in order_
    for (int s = 0; s < n;) {
        while (kpos + (keys[kj].e - keys[kj].i) <= s) {
            kpos += keys[kj].e - keys[kj].i;
            kj++;
        }
        const cell& f = c[order_[(size_t)s]];
        double last = f.base, size = f.size;
        // Whether the row is in order along, and an upper bound of its
        // one-code-point glyphs' code points (all ones when a glyph has
        // more), for make_words: both hold for any part of the row too.
        bool sorted = true;
        double prev_a0 = f.a0;
        uint32_t cp_or = f.cp_n == 1 ? f.cp_at : f.cp_n ? 0xFFFFFFFFu : 0;
        int e = s + 1;
        // The next glyph by the rule, one by one; false when it ends the row.
        auto joins = [&](const cell& g) {
            const double big = g.size > size ? g.size : size;
            if (g.rot != f.rot || g.skew != f.skew || g.base - last > ROW_TOL * big || g.base - f.base > ROW_SPAN * big)
                return false;
            last = g.base;
            if (!g.space && g.size > size) size = g.size;
            sorted = sorted && !(g.a0 < prev_a0);
            prev_a0 = g.a0;
            cp_or |= g.cp_n == 1 ? g.cp_at : g.cp_n ? 0xFFFFFFFFu : 0;
            return true;
        };
        size_t j = kj;
        int run_end = kpos + (keys[j].e - keys[j].i);
        if (s == kpos) {
            // The row's first run, whole: on the row's baseline.
            const keyed& k = keys[j];
            if (k.size > size) size = k.size;
            sorted = k.sorted;
            prev_a0 = k.a_last;
            cp_or = k.cp_or;
            e = run_end;
        } else {
            for (; e < run_end; e++) joins(c[order_[(size_t)e]]);
        }
        while (e < n) {
            const keyed& k = keys[++j];
            const int len = k.e - k.i;
            if (k.rot == f.rot && k.skew == f.skew && k.k - last <= ROW_TOL * size && k.k - f.base <= ROW_SPAN * size) {
                last = k.k;
                if (k.size > size) size = k.size;
                sorted = sorted && !(k.a_first < prev_a0) && k.sorted;
                prev_a0 = k.a_last;
                cp_or |= k.cp_or;
                e += len;
                continue;
            }
            const int stop = e + len;
            while (e < stop && joins(c[order_[(size_t)e]])) e++;
            if (e < stop) break;
        }
        e = row_cut(s, e);
        count[f.rot] += e - s;
        make_words(s, e, sorted, cp_or >= 0x590);
        s = e;
    }
    make_lines();
    main_rot_ = 0;
    for (int r = 1; r < 4; r++)
        if (count[r] > count[main_rot_]) main_rot_ = r;
    // The layout text needs rows and lines only.
    if (need_ == NEED_LINES) return status::ok;
    make_blocks();
    order_blocks();
    if (need_ == NEED_WORDS) emit_words();
    return status::ok;
}

void page_builder::reset(const page_frame& f, need what) {
    frame_ = f;
    run_ = nullptr;
    need_ = what;
    outcome_ = status::ok;
    cut_ = false;
    taken_ = 0;
    cells_.clear();
    keys_.clear();
    cps_.clear();
    order_.clear();
    wcells_.clear();
    wcps_.clear();
    lines_.clear();
    blocks_.clear();
    block_order_.clear();
    words_.clear();
    pool_.clear();
    row_words_.clear();
    row_rtl_.clear();
    main_rot_ = 0;
    rtl_page_ = false;
}

// Where the row order_[s, e) (by baseline) must end: before the line
// that overlaps another along the baseline, well apart from it across,
// for more than STACK_RUN ems.  Lines set closer than the row's
// tolerance (a table cell's two names 0.77 em apart) would otherwise be
// read as one, their letters interleaved; sub- and superscripts stacked
// over each other overlap by a glyph or two and stay.  The cut goes at
// the widest gap between the two lines' baselines; e when nothing
// overlaps so.
int page_builder::row_cut(int s, int e) {
    const cell* c = cells_.data();
    const cell& f = c[order_[(size_t)s]];
    // Nothing to cut unless the baselines lie apart by more than
    // STACK_APART of the row's smallest size (a stamp's big letters over
    // the end of a line set closer than the stamp's own size).
    const double span = c[order_[(size_t)e - 1]].base - f.base;
    if (span <= STACK_APART * f.size) {
        double least = f.size;
        for (int k = s + 1; k < e && span <= STACK_APART * least; k++) least = std::min(least, c[order_[(size_t)k]].size);
        if (span <= STACK_APART * least) return e;
    }
    // Lines of the row: runs of it whose baselines step by at most
    // LINE_STEP sizes; at most STACK_LINES of them, else left whole.
    int start[STACK_LINES + 1];
    double size[STACK_LINES];
    int nl = 0;
    for (int k = s; k < e; k++) {
        const cell& g = c[order_[(size_t)k]];
        if (g.space) continue;
        if (nl == 0 || g.base - c[order_[(size_t)k - 1]].base > LINE_STEP * std::max(g.size, size[nl - 1])) {
            if (nl == STACK_LINES) return e;
            start[nl] = k;
            size[nl++] = g.size;
        } else if (g.size > size[nl - 1]) {
            size[nl - 1] = g.size;
        }
    }
    if (nl < 2) return e;
    start[nl] = e;
    // Each line's stretches along the baseline: its glyphs in order along,
    // merged across gaps of up to half an em.
    std::vector<seg>& segs = segs_;
    segs.clear();
    int seg_at[STACK_LINES + 1];
    std::vector<int>& tmp = row_tmp_;
    for (int l = 0; l < nl; l++) {
        seg_at[l] = (int)segs.size();
        tmp.assign(order_.begin() + start[l], order_.begin() + start[l + 1]);
        std::sort(tmp.begin(), tmp.end(), [c](int a, int b) { return c[a].a0 < c[b].a0; });
        for (int i : tmp) {
            const cell& g = c[i];
            if (g.space) continue;
            if ((int)segs.size() > seg_at[l] && g.a0 - segs.back().a1 <= 0.5 * g.em) {
                segs.back().a1 = std::max(segs.back().a1, g.a1);
            } else {
                segs.push_back({g.a0, g.a1, g.base, g.em});
            }
        }
    }
    seg_at[nl] = (int)segs.size();
    for (int i = 0; i < nl; i++)
        for (int j = i + 1; j < nl; j++) {
            // Lines in order of baseline: j lies below i.
            const double small = std::min(size[i], size[j]);
            if (segs[(size_t)seg_at[j]].base - segs[(size_t)seg_at[i]].base <= STACK_APART * small) continue;
            // The longest overlap of their stretches, by a merge of the two.
            // Two lines both longer than a script (a stamp over the end of
            // a line) are two rows however little they overlap.
            auto reach = [&](int l) {
                double len = 0;
                for (int k = seg_at[l]; k < seg_at[l + 1]; k++) len += segs[(size_t)k].a1 - segs[(size_t)k].a0;
                return len > SCRIPT_RUN * segs[(size_t)seg_at[l]].em;
            };
            const bool long_lines = reach(i) && reach(j);
            int a = seg_at[i], b = seg_at[j];
            bool over = false;
            while (a < seg_at[i + 1] && b < seg_at[j + 1] && !over) {
                const seg& x = segs[(size_t)a];
                const seg& y = segs[(size_t)b];
                const double len = std::min(x.a1, y.a1) - std::max(x.a0, y.a0);
                over = len > (long_lines ? 0.0 : STACK_RUN * std::min(x.em, y.em));
                if (x.a1 < y.a1) a++;
                else b++;
            }
            if (!over) continue;
            int cut = i + 1;
            for (int l = i + 2; l <= j; l++) {
                const double gap = c[order_[(size_t)start[l]]].base - c[order_[(size_t)start[l] - 1]].base;
                const double best = c[order_[(size_t)start[cut]]].base - c[order_[(size_t)start[cut] - 1]].base;
                if (gap > best) cut = l;
            }
            return start[cut];
        }
    return e;
}

// Puts the row order_[from, to) in order along as std::stable_sort
// would, when it is a few stretches in order along that lie apart (the
// lines of two columns on one baseline): the stretches by their first
// places, each kept as it is, since no value of one equals a value of
// another.  False when it is not so (the row is left as it was).
bool page_builder::order_by_stretches(int from, int to) {
    constexpr int MOST = 8;
    const cell* c = cells_.data();
    struct stretch {
        double lo, hi;
        int at, n;
    } st[MOST];
    int ns = 0;
    for (int k = from; k < to;) {
        if (ns == MOST) return false;
        const double lo = c[order_[(size_t)k]].a0;
        double hi = lo;
        int e = k + 1;
        for (; e < to && !(c[order_[(size_t)e]].a0 < hi); e++) hi = c[order_[(size_t)e]].a0;
        st[ns++] = {lo, hi, k, e - k};
        k = e;
    }
    if (ns < 2) return true;
    for (int i = 1; i < ns; i++)
        for (int j = i; j > 0 && st[j].lo < st[j - 1].lo; j--) std::swap(st[j], st[j - 1]);
    for (int i = 1; i < ns; i++)
        if (!(st[i - 1].hi < st[i].lo)) return false;
    std::vector<int>& tmp = row_tmp_;
    tmp.assign(order_.begin() + from, order_.begin() + to);
    size_t at = (size_t)from;
    for (int i = 0; i < ns; i++)
        for (int k = 0; k < st[i].n; k++) order_[at++] = tmp[(size_t)(st[i].at - from + k)];
    return true;
}

// Splits the row order_[from, to) into words, after putting it in order
// along the baseline.
void page_builder::make_words(int from, int to, bool sorted, bool maybe_rtl) {
    const cell* c = cells_.data();
    auto along = [c](int a, int b) { return c[a].a0 < c[b].a0; };
    if (!sorted && !order_by_stretches(from, to)) std::stable_sort(order_.begin() + from, order_.begin() + to, along);
    const int row = (int)row_words_.size();
    row_words_.push_back((int)wcells_.size());
    bool in_word = false;
    double w_a1 = 0, w_em = 0, w_size = 0;
    // The last letter's extent, and an accent waiting for the next letter.
    double last_a0 = 0, last_a1 = 0;
    // The last letter's font; whether the row has right-to-left letters.
    const void* last_font = nullptr;
    bool row_rtl = false;
    for (int k = from; k < to && maybe_rtl && !row_rtl; k++) {
        const cell& g = c[order_[(size_t)k]];
        row_rtl = g.cp_n == 1 ? has_rtl(&g.cp_at, 1) : g.cp_n > 1 && has_rtl((const uint32_t*)cps_.data() + g.cp_at, (int)g.cp_n);
    }
    // Its words have right-to-left letters only when its glyphs have:
    // accents compose with right-to-left letters only into such letters.
    row_rtl_.push_back(row_rtl);
    uint32_t pending = 0;
    // The last few glyphs kept, for the second copy of a glyph drawn twice
    // (fake bold, shadows).
    int recent[4] = {-1, -1, -1, -1};
    int nrecent = 0;
    // The row is in order along: the last glyph kept lies furthest along
    // of the recent ones, so a glyph at least 0.2 em past it is drawn
    // once (the common case, decided by one test).
    double kept_a0 = 0;
    for (int k = from; k < to; k++) {
        const int i = order_[(size_t)k];
        const cell& g = c[i];
        if (g.space) {
            in_word = false;
            continue;
        }
        bool twice = false;
        for (int j = 0; j < nrecent && !twice && g.a0 - kept_a0 < 0.2 * g.em; j++) {
            const cell& p = c[recent[j]];
            twice = p.cp_n == g.cp_n && std::fabs(p.a0 - g.a0) < 0.2 * g.em && std::fabs(p.base - g.base) < 0.2 * g.size &&
                    (g.cp_n == 0 || (g.cp_n == 1 ? p.cp_at == g.cp_at
                                                 : memcmp(cps_.data() + p.cp_at, cps_.data() + g.cp_at,
                                                          (size_t)g.cp_n * sizeof(int32_t)) == 0));
        }
        if (twice) continue;
        recent[nrecent < 4 ? nrecent++ : (k & 3)] = i;
        kept_a0 = g.a0;
        // An accent drawn as a glyph of its own joins the letter it is
        // drawn over: the one before it, or the next one.
        const uint32_t mark = g.cp_n == 1 ? mark_of(g.cp_at) : 0;
        if (mark) {
            const double mid = 0.5 * (g.a0 + g.a1);
            if (in_word && mid >= last_a0 && mid <= last_a1 && wcps_.size() > wcells_.back().cp_at) {
                add_mark(mark);
                word_geo& w = wcells_.back();
                w.cp_n = (uint32_t)wcps_.size() - w.cp_at;
                if (g.top < w.top) w.top = g.top;
                continue;
            }
            if (k + 1 < to) {
                const cell& nx = c[order_[(size_t)k + 1]];
                if (!nx.space && mid >= nx.a0 && mid <= nx.a1 && !(nx.cp_n == 1 && mark_of(nx.cp_at))) {
                    pending = mark;
                    continue;
                }
            }
        }
        const int32_t* gcp = g.cp_n == 1 ? (const int32_t*)&g.cp_at : g.cp_n ? cps_.data() + g.cp_at : nullptr;
        bool glued = false;
        if (in_word && g.a0 - w_a1 > WORD_GAP * (g.em < w_em ? g.em : w_em)) {
            in_word = false;
        } else if (in_word && (std::fabs(g.size - w_size) > SIZE_STEP * std::min(g.size, w_size) ||
                               (g.font != last_font && row_rtl))) {
            // Another size starts a word of its own, as in pdftotext -bbox
            // (a superscript, a smaller code font); the texts join it to
            // the word before without a space.  Another font alone does
            // so only on a line with right-to-left letters, whose
            // punctuation and digits pdftotext -bbox keeps apart (a Latin
            // font's "." beside a Hebrew word); else a code font's "." or
            // a bold letter stays in the word.
            in_word = false;
            glued = true;
        }
        if (!in_word) {
            drop_empty(row);
            // Filled in place (see glyphs()).
            word_geo& w = wcells_.emplace_back();
            w.a0 = g.a0;
            w.a1 = g.a1;
            w.top = g.top;
            w.bot = g.bot;
            w.base = g.base;
            w.size = g.size;
            w.cp_at = (uint32_t)wcps_.size();
            w.cp_n = 0;
            w.rot = g.rot;
            w.row = row;
            w.glued = glued;
            in_word = true;
            w_a1 = g.a1;
            w_em = g.em;
            w_size = g.size;
        }
        word_geo& w = wcells_.back();
        if (g.a1 > w.a1) w.a1 = g.a1;
        if (g.top < w.top) w.top = g.top;
        if (g.bot > w.bot) w.bot = g.bot;
        if (g.size > w.size) {
            w.size = g.size;
            w.base = g.base;
        }
        // A printable ASCII letter (most glyphs) goes in as it is.
        if (g.cp_n == 1 && g.cp_at - 0x21 < 0x5E) {
            wcps_.push_back(g.cp_at);
        } else {
            for (uint32_t j = 0; j < g.cp_n; j++) {
                const uint32_t cp = (uint32_t)gcp[j];
                if (cp == 0 || is_ctrl(cp) || (cp >= 0x80 && cp <= 0x9F)) continue;
                // A ligature a font names without a ToUnicode map ("fi") is
                // its letters, as pdftotext gives it; one the map gives stays.
                uint32_t lig[3];
                const int nl = g.named && cp >= 0xFB00 && cp <= 0xFB06 ? ligature_letters(cp, lig) : 0;
                if (nl > 0) wcps_.insert(wcps_.end(), lig, lig + std::min(nl, 3));
                else wcps_.push_back(cp);
            }
        }
        if (pending && wcps_.size() > w.cp_at) add_mark(pending);
        pending = 0;
        w.cp_n = (uint32_t)wcps_.size() - w.cp_at;
        last_a0 = g.a0;
        last_a1 = g.a1;
        last_font = g.font;
        if (g.a1 > w_a1) w_a1 = g.a1;
        w_em = g.em;
    }
    drop_empty(row);
}

// Drops the last word of row `row` when it has no text (glyphs no map
// covers): it would make a line or a block of nothing.
void page_builder::drop_empty(int row) {
    if (wcells_.size() > (size_t)row_words_[(size_t)row] && wcells_.back().cp_n == 0) wcells_.pop_back();
}

// Whether row r has a word over any of (lo, hi) along it.
bool page_builder::covered(int r, double lo, double hi) const {
    const int f = row_words_[(size_t)r], e = row_words_[(size_t)r + 1];
    // Words of a row are in order along it and overlap little: the last
    // two starting before hi are the ones that can reach past lo.
    int a = f, b = e;
    while (a < b) {
        const int m = a + (b - a) / 2;
        if (wcells_[(size_t)m].a0 < hi) a = m + 1;
        else b = m;
    }
    for (int k = a - 1; k >= f && k >= a - 2; k--)
        if (wcells_[(size_t)k].a1 > lo) return true;
    return false;
}

// Splits each row's words into lines: at a gap wider than LINE_GAP sizes,
// or at a gap wider than GUTTER_GAP sizes that the rows above and below
// leave empty too (a column's gutter, a table's column), all but its edges
// (all of them but one).
void page_builder::make_lines() {
    const int rows = (int)row_words_.size();
    row_words_.push_back((int)wcells_.size());
    std::vector<double>& gaps = gaps_;
    for (int r = 0; r < rows; r++) {
        const int f = row_words_[(size_t)r], e = row_words_[(size_t)r + 1];
        // The row's usual word gap, worked out when a gap may be a gutter:
        // a gutter stands out from it (dot leaders, aligned from row to
        // row, leave gaps as even as theirs).
        double usual = -1;
        auto usual_gap = [&]() {
            if (usual >= 0) return usual;
            gaps.clear();
            for (int k = f + 1; k < e; k++) gaps.push_back(wcells_[(size_t)k].a0 - wcells_[(size_t)k - 1].a1);
            std::nth_element(gaps.begin(), gaps.begin() + (long)(gaps.size() / 2), gaps.end());
            usual = std::max(gaps[gaps.size() / 2], 0.0);
            return usual;
        };
        line_rec* line = nullptr;
        for (int k = f; k < e; k++) {
            const word_geo& w = wcells_[(size_t)k];
            if (line) {
                const double gap = w.a0 - line->a1;
                const double big = w.size > line->size ? w.size : line->size;
                // A wide gap splits the line, unless the row has many
                // gaps and all are as wide: an OCR layer's words are
                // narrower than the words drawn in the image.  Then it
                // splits only as a gutter.
                const bool wide = gap > LINE_GAP * big;
                bool split = wide && (e - f <= EVEN_ROW_WORDS || gap > GUTTER_USUAL * usual_gap());
                if (!split && gap > GUTTER_GAP * big && (wide || gap > GUTTER_USUAL * usual_gap())) {
                    // Neighbouring rows of this rotation within a few lines.
                    const double lo = line->a1 + 0.2 * big, hi = w.a0 - 0.2 * big;
                    int seen[2] = {0, 0}, open[2] = {0, 0};
                    for (int side = 0; side < 2; side++) {
                        const int dir = side ? 1 : -1;
                        for (int q = r + dir, n = 0; q >= 0 && q < rows && n < GUTTER_ROWS; q += dir, n++) {
                            if (row_words_[(size_t)q] == row_words_[(size_t)q + 1]) continue;
                            const word_geo& o = wcells_[(size_t)row_words_[(size_t)q]];
                            if (o.rot != w.rot || std::fabs(o.base - w.base) > (GUTTER_ROWS + 1) * 1.5 * big) break;
                            seen[side]++;
                            if (!covered(q, lo, hi)) open[side]++;
                        }
                    }
                    // One neighbour may reach in (a word hanging into the
                    // gutter, a footnote mark); at the top or the bottom of
                    // the columns, one side (a title above them) may cover it.
                    const int s_all = seen[0] + seen[1], o_all = open[0] + open[1];
                    split = (o_all >= 2 && o_all >= s_all - 1) || (seen[0] >= 2 && open[0] == seen[0]) ||
                            (seen[1] >= 2 && open[1] == seen[1]);
                }
                // A number or bullet that begins the row stays with the
                // text after it: section numbers of a table of contents
                // and list labels line up from row to row like a gutter.
                if (split && k == f + 1 && gap <= LABEL_GAP * big && is_label(wcells_[(size_t)f])) split = false;
                if (split) line = nullptr;
            }
            if (!line) {
                line_rec& l = lines_.emplace_back();  // filled in place (see glyphs())
                l.a0 = w.a0;
                l.a1 = w.a1;
                l.top = w.top;
                l.bot = w.bot;
                l.base = w.base;
                l.size = w.size;
                l.rot = w.rot;
                l.row = r;
                l.wfirst = l.wend = k;
                line = &l;
            }
            line->wend = k + 1;
            if (w.a1 > line->a1) line->a1 = w.a1;
            if (w.top < line->top) line->top = w.top;
            if (w.bot > line->bot) line->bot = w.bot;
            if (w.size > line->size) {
                line->size = w.size;
                line->base = w.base;
            }
        }
    }
}

// Lines close together in one column make a block.  Lines come by
// rotation, then row by row from the top.
void page_builder::make_blocks() {
    std::vector<int> open;
    for (int li = 0; li < (int)lines_.size(); li++) {
        line_rec& l = lines_[(size_t)li];
        int best = -1;
        double best_gap = 0;
        for (size_t k = 0; k < open.size();) {
            block_rec& b = blocks_[(size_t)open[k]];
            const line_rec& p = lines_[(size_t)b.lines.back()];
            const double big = l.size > p.size ? l.size : p.size;
            if (b.rot != l.rot || l.top - b.bot > 3 * big) {
                open.erase(open.begin() + (long)k);  // too far above for any later line
                continue;
            }
            k++;
            const double gap = l.top - p.bot;
            const double small = l.size < p.size ? l.size : p.size;
            if (p.row == l.row || gap > BLOCK_VGAP * big || big > BLOCK_SIZE * small) continue;
            if (l.base - p.base < 0.5 * small || l.base - p.base > BLOCK_STEP * big) continue;
            const double over = std::min(l.a1, p.a1) - std::max(l.a0, p.a0);
            if (over <= 0) continue;
            if (best < 0 || gap < best_gap) {
                best = (int)(&b - blocks_.data());
                best_gap = gap;
            }
        }
        if (best < 0) {
            block_rec b;
            b.a0 = l.a0;
            b.a1 = l.a1;
            b.top = l.top;
            b.bot = l.bot;
            b.size = l.size;
            b.rot = l.rot;
            blocks_.push_back(std::move(b));
            best = (int)blocks_.size() - 1;
            if (open.size() >= OPEN_BLOCKS) open.erase(open.begin());
            open.push_back(best);
        }
        block_rec& b = blocks_[(size_t)best];
        if (!b.lines.empty()) {
            b.a0 = std::min(b.a0, l.a0);
            b.a1 = std::max(b.a1, l.a1);
            b.top = std::min(b.top, l.top);
            b.bot = std::max(b.bot, l.bot);
            b.size = std::max(b.size, l.size);
        }
        b.lines.push_back(li);
        l.block = best;
    }
}

namespace {

// Reading order of the blocks idx[0, n) of one rotation: the page is cut
// where a gap runs across all of it, first down the gutters between
// columns (left to right, or right to left on a right-to-left page), else
// across between bands, top to bottom; each part is cut again the same
// way.  A part that cannot be cut is read top to bottom.
struct cutter {
    const std::vector<page_builder::block_rec>& b;
    bool rtl;

    double wide;  // a gap between bands at least this wide goes first
    double line;  // the page's usual line size

    // Splits idx[lo, hi) at gaps along axis (0 across the baseline: bands;
    // 1 along it: columns) of more than min_gap, putting the parts in
    // order; their bounds into parts.  False when there is no such gap.
    bool split(std::vector<int>& idx, int lo, int hi, int axis, std::vector<int>* parts, double min_gap = 0,
               bool widest = false) const {
        auto lo_of = [&](int i) { return axis ? b[(size_t)i].a0 : b[(size_t)i].top; };
        auto hi_of = [&](int i) { return axis ? b[(size_t)i].a1 : b[(size_t)i].bot; };
        std::sort(idx.begin() + lo, idx.begin() + hi, [&](int x, int y) {
            return lo_of(x) != lo_of(y) ? lo_of(x) < lo_of(y) : x < y;
        });
        parts->clear();
        parts->push_back(lo);
        double reach = hi_of(idx[(size_t)lo]), best = 0;
        int best_at = -1;
        for (int k = lo + 1; k < hi; k++) {
            const int i = idx[(size_t)k];
            const double gap = lo_of(i) - reach;
            if (gap > min_gap) {
                if (!widest) parts->push_back(k);
                else if (gap > best) {
                    best = gap;
                    best_at = k;
                }
            }
            reach = std::max(reach, hi_of(i));
        }
        if (best_at >= 0) parts->push_back(best_at);
        parts->push_back(hi);
        if (parts->size() <= 2) return false;
        if (axis && rtl) {
            // Columns from the right: the parts in turn, each keeping its order.
            std::vector<int> tmp(idx.begin() + lo, idx.begin() + hi);
            int at = lo;
            std::vector<int> bounds(*parts);
            parts->assign(1, lo);
            for (size_t p = bounds.size() - 1; p > 0; p--) {
                for (int k = bounds[p - 1]; k < bounds[p]; k++) idx[(size_t)at++] = tmp[(size_t)(k - lo)];
                parts->push_back(at);
            }
        }
        return true;
    }

    // Blocks of one line each side by side (the cells of a table whose
    // rows stand apart, lines set wide apart in columns) are read row by
    // row: when at least ROW_SHARE of idx[lo, hi) are such, any gap
    // across goes first if at least a third of the rows it makes hold
    // more than one block (a form's labels and values; its title and
    // notes are rows of one).  A column of such lines beside a paragraph
    // stays a column.
    bool table_rows(std::vector<int>& idx, int lo, int hi, std::vector<int>* parts) const {
        int ones = 0;
        for (int k = lo; k < hi; k++) ones += b[(size_t)idx[(size_t)k]].lines.size() <= 1;
        if (ones < ROW_SHARE * (hi - lo) || !split(idx, lo, hi, 0, parts)) return false;
        size_t wide_rows = 0;
        for (size_t p = 1; p < parts->size(); p++) wide_rows += (*parts)[p] - (*parts)[p - 1] > 1;
        return 3 * wide_rows >= parts->size() - 1;
    }

    void order(std::vector<int>& idx) const {
        const int n = (int)idx.size();
        if (n < 2) return;
        if ((size_t)n > CUT_BLOCKS) {
            std::sort(idx.begin(), idx.end(), [&](int x, int y) {
                return b[(size_t)x].top != b[(size_t)y].top ? b[(size_t)x].top < b[(size_t)y].top : x < y;
            });
            return;
        }
        // Parts still to cut, as [lo, hi) ranges of idx, taken last first:
        // each range is ordered in place, so the stack needs no order of
        // its own beyond pushing the parts of a cut from the last.
        std::vector<std::pair<int, int>> stack;
        std::vector<int> parts;
        // A running header or footer: a thin band at the top or the bottom
        // of the page, apart from the rest by a line's gap (the rest may
        // be columns or a table beginning well left of it).
        int body_lo = 0, body_hi = n;
        if (split(idx, 0, n, 0, &parts, 0.5 * line)) {
            auto height = [&](int a, int z) {
                double top = b[(size_t)idx[(size_t)a]].top, bot = b[(size_t)idx[(size_t)a]].bot;
                for (int k = a + 1; k < z; k++) {
                    top = std::min(top, b[(size_t)idx[(size_t)k]].top);
                    bot = std::max(bot, b[(size_t)idx[(size_t)k]].bot);
                }
                return bot - top;
            };
            const size_t np = parts.size();
            if (height(parts[np - 2], parts[np - 1]) <= THIN_BAND * line) body_hi = parts[np - 2];
            if (height(parts[0], parts[1]) <= THIN_BAND * line && parts[1] <= body_hi) body_lo = parts[1];
        }
        if (body_hi < n) stack.emplace_back(body_hi, n);
        stack.emplace_back(body_lo, body_hi);
        if (body_lo > 0) stack.emplace_back(0, body_lo);
        while (!stack.empty()) {
            auto [lo, hi] = stack.back();
            stack.pop_back();
            if (hi - lo < 2) continue;
            // Wide gaps across the page first (a header, a footer, a title
            // over the columns), then the rows of a table whose cells
            // stand apart, then the gutters between columns, then
            // the widest gap across (whose parts may have gutters: the
            // columns above a table as wide as the page).
            bool cut = split(idx, lo, hi, 0, &parts, wide) || table_rows(idx, lo, hi, &parts) ||
                       split(idx, lo, hi, 1, &parts) || split(idx, lo, hi, 0, &parts, 0, true);
            if (!cut) continue;  // sorted top to bottom by the last split
            for (size_t p = parts.size() - 1; p > 0; p--) stack.emplace_back(parts[p - 1], parts[p]);
        }
    }
};

}  // namespace

void page_builder::order_blocks() {
    // Right-to-left page: more right-to-left letters than left-to-right.
    // Without a row that has any (most pages) there is nothing to count.
    int nl = 0, nr = 0;
    const bool any_rtl = std::find(row_rtl_.begin(), row_rtl_.end(), (uint8_t)1) != row_rtl_.end();
    if (any_rtl) {
        for (uint32_t c : wcps_) {
            if (c < 0x41) continue;
            if (c < 0x80) {
                // ASCII: its letters are left to right, the rest neither.
                nl += ((c | 0x20) - 'a') < 26;
                continue;
            }
            bidi_class k = bidi_of(c);
            if (k == BIDI_R) nr++;
            else if (k == BIDI_L) nl++;
        }
    }
    rtl_page_ = nr > nl;
    block_order_.clear();
    // Wide: twice the median size of the page's lines.
    std::vector<double> sizes;
    for (const line_rec& l : lines_) sizes.push_back(l.size);
    double median = 10;
    if (!sizes.empty()) {
        std::nth_element(sizes.begin(), sizes.begin() + (long)(sizes.size() / 2), sizes.end());
        median = sizes[sizes.size() / 2];
    }
    cutter cut{blocks_, rtl_page_, BAND_GAP * median, median};
    // The page's main rotation first, then the others in turn.
    for (int k = 0; k < 4; k++) {
        const int rot = (main_rot_ + k) & 3;
        std::vector<int> idx;
        for (int i = 0; i < (int)blocks_.size(); i++)
            if (blocks_[(size_t)i].rot == rot) idx.push_back(i);
        cut.order(idx);
        block_order_.insert(block_order_.end(), idx.begin(), idx.end());
    }
}

// The words in reading order with their numbers, boxes and texts.
void page_builder::emit_words() {
    words_.clear();
    pool_.clear();
    std::vector<uint32_t> tmp;
    std::vector<uint8_t> lv;
    // The texts are written in place, in room for four bytes per code
    // point and the NUL of every word, cut to what they took at the end.
    size_t most = 0;
    for (const word_geo& g : wcells_) most += 4 * (size_t)g.cp_n + 1;
    pool_.resize(std::min(most, (size_t)TEXT_LIMIT));
    char* const base = &pool_[0];
    size_t at = 0;
    // Words without text (glyphs no map covers) are left out, and lines
    // and blocks left without words with them.
    int bn = 0;
    for (int bi : block_order_) {
        const block_rec& b = blocks_[(size_t)bi];
        int ln = 0;
        for (int li : b.lines) {
            const line_rec& l = lines_[(size_t)li];
            int wn = 0;
            for (int wi = l.wfirst; wi < l.wend; wi++) {
                const word_geo& g = wcells_[(size_t)wi];
                if (g.cp_n == 0) continue;
                // The words' texts keep to the limit of a page's text.
                if (at + 4 * (size_t)g.cp_n + 1 > TEXT_LIMIT) {
                    pool_.resize(at);
                    return;
                }
                page_word& w = words_.emplace_back();  // filled in place (see glyphs())
                double xa, ya, xb, yb;
                to_display(g.rot, g.a0, g.top, &xa, &ya);
                to_display(g.rot, g.a1, g.bot, &xb, &yb);
                w.x0 = std::min(xa, xb);
                w.x1 = std::max(xa, xb);
                w.y0 = std::min(ya, yb);
                w.y1 = std::max(ya, yb);
                w.size = g.size;
                w.block = bn;
                w.line = ln;
                w.word = wn++;
                w.text_at = (uint32_t)at;
                const uint32_t* cp = &wcps_[g.cp_at];
                char* p = base + at;
                if (row_rtl_[(size_t)g.row] && has_rtl(cp, (int)g.cp_n)) {
                    tmp.assign(cp, cp + g.cp_n);
                    lv.resize(tmp.size());
                    bidi_logical(tmp.data(), (int)tmp.size(), lv.data());
                    cp = tmp.data();
                }
                for (uint32_t k = 0; k < g.cp_n; k++) p = utf8_to(p, cp[k]);
                w.text_len = (uint32_t)(p - (base + at));
                *p++ = '\0';
                at = (size_t)(p - base);
            }
            if (wn) ln++;
        }
        if (ln) bn++;
    }
    pool_.resize(at);
}

// The words of line l joined by spaces (by place on the character grid
// when cell > 0, the line starting at *col): out.pad(n) for n spaces,
// out.cps(c, n) for a word's code points.
template <class Out>
void page_builder::place_line(const line_rec& l, Out& out, double start, double cell, int* col, double* end) const {
    bool first = true;
    for (int wi = l.wfirst; wi < l.wend; wi++) {
        const word_geo& g = wcells_[(size_t)wi];
        if (g.cp_n == 0) continue;
        if (g.glued && !first) {
            // Split from the word before by its font alone: no space.
        } else if (cell > 0) {
            // A line starts at the column of its place on the grid, so
            // that columns and table cells line up from row to row; its
            // next words follow by their gaps, since words larger than
            // the grid's characters (a title) take more room on the page
            // than their letters on the grid.
            const double want = first ? std::floor((g.a0 - start) / cell + 0.5)
                                      : *col + std::max(std::floor((g.a0 - *end) / cell + 0.5), 1.0);
            int target = want < 0 ? 0 : want > LAYOUT_COLS ? LAYOUT_COLS : (int)want;
            if (*col > 0 && target <= *col) target = *col + 1;
            if (*col < target) {
                out.pad((size_t)(target - *col));
                *col = target;
            }
            *end = g.a1;
        } else if (!first) {
            out.pad(1);
        }
        first = false;
        out.cps(wcps_.data() + g.cp_at, g.cp_n);
        if (cell > 0) {
            *col += (int)g.cp_n;
            *end = g.a1;
        }
    }
}

namespace {

// place_line's output as code points.
struct cp_out {
    std::vector<uint32_t>* v;
    void pad(size_t n) { v->insert(v->end(), n, ' '); }
    void cps(const uint32_t* c, size_t n) { v->insert(v->end(), c, c + n); }
};

// place_line's output as UTF-8 written at p, which has room for it and
// for eight bytes more.
struct utf8_out {
    char* p;
    void pad(size_t n) {
        // A word's few spaces in one store.
        if (n <= 8) memcpy(p, "        ", 8);
        else memset(p, ' ', n);
        p += n;
    }
    void cps(const uint32_t* c, size_t n) {
        for (size_t k = 0; k < n; k++) p = utf8_to(p, c[k]);
    }
};

}  // namespace

// The code points of line l: its words joined by spaces (by place on the
// character grid when cell > 0, the line starting at *col), in logical
// order when it has right-to-left letters.
void page_builder::line_text(const line_rec& l, std::vector<uint32_t>* out, double start, double cell, int* col,
                             double* end) const {
    const size_t at = out->size();
    cp_out o{out};
    place_line(l, o, start, cell, col, end);
    if (!cell && has_rtl(out->data() + at, (int)(out->size() - at))) {
        std::vector<uint8_t> lv(out->size() - at);
        bidi_logical(out->data() + at, (int)(out->size() - at), lv.data());
    }
}

namespace {

void put_cps(buf* out, const std::vector<uint32_t>& v) {
    // At most four bytes each: written in place when the block has room
    // within TEXT_LIMIT, so that no append can be refused; else one by one.
    const uint64_t most = 4 * (uint64_t)v.size();
    if (out->data && !out->failed && out->cap - out->len > most && out->len + most <= TEXT_LIMIT) {
        char* const b = (char*)out->data + out->len;
        char* p = b;
        for (uint32_t c : v) p = utf8_to(p, c);
        out->len += (uint64_t)(p - b);
        out->data[out->len] = 0;
        return;
    }
    for (uint32_t c : v) {
        if (c < 0x80) {
            if (out->len <= TEXT_LIMIT - 1) buf_byte(out, (uint8_t)c);
        } else {
            utf8_emit(out, c);
        }
    }
}

}  // namespace

bool page_builder::is_label(const word_geo& w) const {
    if (w.cp_n == 0 || w.cp_n > 8) return false;
    const uint32_t* c = wcps_.data() + w.cp_at;
    if (w.cp_n == 1 && (c[0] == 0x2022 || c[0] == 0x25E6 || c[0] == 0x25AA || c[0] == 0x2013 || c[0] == '*'))
        return true;
    bool digit = false;
    for (uint32_t k = 0; k < w.cp_n; k++) {
        if (c[k] >= '0' && c[k] <= '9') digit = true;
        else if (c[k] != '.' && c[k] != '(' && c[k] != ')') return false;
    }
    return digit;
}

bool page_builder::joins_next(const std::vector<uint32_t>& line, const line_rec& next) const {
    const size_t n = line.size();
    if (n < 2 || (line[n - 1] != '-' && line[n - 1] != 0xAD)) return false;
    const uint32_t before = line[n - 2];
    if (!(before < 0x80 ? is_alpha((uint8_t)before) : bidi_of(before) == BIDI_L)) return false;
    if (next.wfirst >= next.wend) return false;
    const word_geo& w = wcells_[(size_t)next.wfirst];
    if (w.cp_n == 0) return false;
    const uint32_t c = wcps_[w.cp_at];
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

void page_builder::reading_text(buf* out) const {
    if (outcome_ != status::ok) return;
    std::vector<uint32_t> line;
    bool first = true;
    for (int bi : block_order_) {
        const block_rec& b = blocks_[(size_t)bi];
        if (!first) text_put(out, "\n", 1);
        first = false;
        for (size_t k = 0; k < b.lines.size(); k++) {
            line.clear();
            line_text(lines_[(size_t)b.lines[k]], &line, 0, 0, nullptr, nullptr);
            // A word broken at the line's end by a hyphen joins its rest
            // at the start of the next line of the block, as pdftotext
            // does: a letter, the hyphen, and a lower-case letter next.
            if (k + 1 < b.lines.size() && joins_next(line, lines_[(size_t)b.lines[k + 1]])) {
                line.pop_back();
                put_cps(out, line);
                continue;
            }
            put_cps(out, line);
            text_put(out, "\n", 1);
        }
    }
}

void page_builder::layout_text(buf* out) const {
    if (outcome_ != status::ok) return;
    std::vector<uint32_t> text;
    std::vector<uint8_t> lv;
    for (int k = 0; k < 4; k++) {
        const int rot = (main_rot_ + k) & 3;
        // The grid's cell: the width of the lines of this rotation over
        // their characters, a space between words counting as one; its
        // first column: the leftmost line's start.
        double wsum = 0, start = 0;
        size_t nch = 0;
        for (const line_rec& l : lines_)
            if (l.rot == rot) {
                wsum += l.a1 - l.a0;
                start = nch ? std::min(start, l.a0) : l.a0;
                nch += (size_t)(l.wend - l.wfirst - 1);
                for (int wi = l.wfirst; wi < l.wend; wi++) nch += wcells_[(size_t)wi].cp_n;
            }
        if (!nch) continue;
        double cell = wsum / (double)nch;
        if (!(cell >= LAYOUT_MIN_CELL)) cell = LAYOUT_MIN_CELL;
        // Rows in order from the top, each from its lines in order along.
        double last_base = 0, last_size = 10;
        bool any = false;
        for (size_t li = 0; li < lines_.size();) {
            const line_rec& l = lines_[li];
            size_t e = li + 1;
            while (e < lines_.size() && lines_[e].row == l.row) e++;
            if (l.rot != rot) {
                li = e;
                continue;
            }
            int col = 0;
            double end = 0;
            double base = l.base, size = l.size;
            // The row's most bytes: a line's first word is padded to at
            // most LAYOUT_COLS, any other word by as many spaces as the
            // columns it moves past LAYOUT_COLS, or one; four bytes per
            // code point; the NUL, and eight bytes that a pad may write
            // past its spaces.
            uint64_t most = 9;
            for (size_t j = li; j < e; j++) {
                if (lines_[j].size > size) size = lines_[j].size;
                most += LAYOUT_COLS;
                for (int wi = lines_[j].wfirst; wi < lines_[j].wend; wi++) most += 1 + 4 * (uint64_t)wcells_[(size_t)wi].cp_n;
            }
            // Blank lines where rows are further apart than a line: one
            // per size of the row above beyond the first, at most
            // LAYOUT_BLANKS.
            if (any) {
                const double blanks = std::floor((base - last_base) / last_size) - 1;
                for (int i = 0; i < blanks && i < LAYOUT_BLANKS; i++) text_put(out, "\n", 1);
            }
            last_size = size;
            if (!row_rtl_[(size_t)l.row] && !out->failed && out->len + most <= TEXT_LIMIT &&
                buf_reserve(out, out->len + most + 1)) {
                // Without right-to-left letters the row is written as it
                // is placed.
                utf8_out o{(char*)out->data + out->len};
                for (size_t j = li; j < e; j++) place_line(lines_[j], o, start, cell, &col, &end);
                out->len = (uint64_t)((uint8_t*)o.p - out->data);
                out->data[out->len] = 0;
            } else {
                text.clear();
                for (size_t j = li; j < e; j++) line_text(lines_[j], &text, start, cell, &col, &end);
                if (has_rtl(text.data(), (int)text.size())) {
                    lv.resize(text.size());
                    bidi_logical(text.data(), (int)text.size(), lv.data());
                    while (!text.empty() && text.back() == ' ') text.pop_back();
                }
                put_cps(out, text);
            }
            text_put(out, "\n", 1);
            last_base = base;
            any = true;
            li = e;
        }
    }
}

}  // namespace pdftext
