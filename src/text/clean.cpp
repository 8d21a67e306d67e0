// The clean text builder (text/clean.h).  Glyphs arrive in content order
// with their places in device space; each is measured along and across
// its own baseline against the line being gathered.  A line is written
// out when the next glyph leaves it, after its right-to-left runs are put
// in logical order.
#include "text/clean.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/tables.h"

namespace pdftext {

namespace {

// A gap along the baseline wider than this share of the em of the glyph
// before it is a word space.  Kerning and Skia's or HarfBuzz's
// fractional placement stay well below it (under 0.1 em); the narrowest
// justified word spaces of TeX (0.22 em) and of office programs stay
// above it.  The gaps seen between 0.12 and 0.15 em are a stop drawn
// apart after a word set in another colour and the glyphs of font samples
// set one by one; pdftotext joins them too.
constexpr double SPACE_GAP = 0.15;
// The same for a glyph drawn to the left of the one before it (right-to-
// left text in logical order).  LuaTeX with HarfBuzz leaves up to 0.12 em
// between Hebrew letters of one word, against word spaces of a quarter em
// and more in the fonts of those scripts.
constexpr double SPACE_GAP_LEFTWARD = 0.2;
// Character spacing below this many ems is letter spacing (see glyph).
constexpr double TRACKING = 0.2;
// A glyph below the line's baseline by up to this share of the larger
// size stays on the line: TeX lowers subscripts by 0.15 to 0.25 em and
// the E of its logo by 0.22 em, while the next line of a heading's size
// or of the text's own is at least 0.4 em below.
constexpr double BELOW = 0.3;
// Above it by up to this share: superscripts rise by up to 0.45 em.
constexpr double ABOVE = 0.5;
// A move back to the left of more than this many ems starts a new line
// even at the same height (a table's next cell drawn under the last, text
// drawn out of order).  Accents drawn before their letter and kerns move
// back by less.
constexpr double BACK = 1.0;
// A glyph whose baseline is off the previous glyph's by less than this
// share of that glyph's size stays on the line even when it is off the
// line's own baseline by more than BELOW or ABOVE allow: a superscript's
// superscript, a radical's steps.  A step of at least this much to a glyph
// that stays on the line is a word space: coming down from a superscript
// ("e^{-x} dx" reads "e-x dx", not "e-xdx"; pdftotext breaks its line
// there), but not before a stop or a comma.  Subscripts return by less
// (H2O stays one word).
constexpr double SCRIPT_STEP = 0.5;
// A glyph that starts more than this many ems before the previous one
// ended (where the pen went), or drawn before it and reaching this far
// into it, is no letter of the same word: the pieces of a stretched
// brace, a brace drawn first over the letters under it.  Kerning moves
// back by a tenth of an em at most.  Letters on different baselines are a
// logo (the raised A of LaTeX is kerned under the L), symbols there the
// pieces of a tall bracket or radical.  Not on lines with right-to-left
// letters, whose joining strokes (kashida) overlap.
constexpr double OVERLAP = 0.2;
// A glyph drawn again within this many ems of where the same glyph was
// just drawn, at its size, is one glyph overprinted (bold faked by drawing
// twice): its text counts once.  Not marks: the pieces of a stretched
// arrow over a formula are drawn that close.
constexpr double OVERPRINT = 0.1;
// A vertical step larger than this many lines leaves a blank line; a line
// is the step between the last two lines, or 1.2 of the size at first.
constexpr double BLANK = 1.5;
constexpr double FIRST_PITCH = 1.2;
// The glyph that moves the baseline by more than this share of the size
// sets a new baseline for the line when it is larger than the line's.
constexpr double BIGGER = 1.1;

// Bidi classes of a line while it is resolved (the low four bits), and the
// direction of the nearest resolved neighbour seen (bits 4-5) on the way.
enum : uint8_t { D_L, D_R, D_NUM, D_NEUTRAL, D_SEP, D_MARK, D_NUM_R, D_NUM_L };
enum : uint8_t { SEEN_NONE = 0, SEEN_L = 0x10, SEEN_R = 0x20 };

inline uint8_t seen_of(uint8_t t) {
    t &= 0x0F;
    if (t == D_L || t == D_NUM_L) return SEEN_L;
    if (t == D_R || t == D_NUM_R) return SEEN_R;
    return SEEN_NONE;
}

// False for every code point that accent_mark answers 0 for below
// U+02C6 but ^ ` ~ and the Latin-1 accents: letters skip the lookup.
inline bool maybe_accent(uint32_t c) {
    if (c < 0x80) return c == 0x5E || c == 0x60 || c == 0x7E;
    return c >= 0xA8 && (c <= 0xB8 || c >= 0x2C6);
}

// Printable ASCII that is no accent: the text of most glyphs, which needs
// none of the checks of glyph_text.
inline bool plain(int32_t c) { return c > 0x20 && c < 0x7F && c != 0x5E && c != 0x60 && c != 0x7E; }

// The glyph's text is one accent or combining mark (it joins a letter).
inline bool is_mark(const glyph_rec& g) {
    if (g.n != 1) return false;
    const uint32_t c = (uint32_t)g.cps[0];
    return (maybe_accent(c) && accent_mark(c)) || (c >= 0x300 && combining_class(c));
}

// The glyph's text starts with a letter of a left-to-right script.
inline bool letter(const glyph_rec& g) { return g.n > 0 && g.cps[0] > 0 && bidi_of((uint32_t)g.cps[0]) == BIDI_L; }

// The glyph's text is one closing punctuation mark: it ends the word
// before it even after a superscript ("h2," not "h2 ,").
inline bool closing(const glyph_rec& g) {
    if (g.n != 1) return false;
    switch (g.cps[0]) {
    case '.': case ',': case ';': case ':': case '!': case '?': case ')': case ']': case '}':
    case 0x2019: case 0x201D:
        return true;
    default:
        return false;
    }
}

// The glyph's text is nothing but spaces and zero-width characters.
inline bool blank(const glyph_rec& g) {
    for (int k = 0; k < g.n; k++) {
        const uint32_t c = (uint32_t)g.cps[k];
        if (c != ' ' && c != 0 && c != 0xA0 && !(c >= 0x200B && c <= 0x200F) && c != 0x2060 && c != 0xFEFF)
            return false;
    }
    return true;
}

void reverse_runs(uint32_t* cps, uint8_t* lv, int n, uint8_t level) {
    for (int i = 0; i < n;) {
        if (lv[i] < level) {
            i++;
            continue;
        }
        int j = i;
        while (j < n && lv[j] >= level) j++;
        for (int a = i, b = j - 1; a < b; a++, b--) {
            uint32_t c = cps[a];
            cps[a] = cps[b];
            cps[b] = c;
            uint8_t l = lv[a];
            lv[a] = lv[b];
            lv[b] = l;
        }
        i = j;
    }
}

}  // namespace

// The line's direction is that of the majority of its strong letters.
// Each character gets the level the bidirectional algorithm would give it
// in logical order (1 for right-to-left letters, 2 for left-to-right runs
// and numbers inside right-to-left text, 0 for left-to-right text of a
// left-to-right line), judged from its visual neighbours: a number next
// to a right-to-left letter is a number of that run; a neutral character
// takes the direction its two neighbours share, else the line's.  The
// reordering of the algorithm (reverse runs of level 2 and above, then of
// 1 and above) is undone by the same reversals in the other order.
// Brackets are not mirrored: their code points are those the producer
// mapped, already logical in the files seen.
void bidi_logical(uint32_t* cps, int n, uint8_t* lv) {
    int nl = 0, nr = 0;
    for (int i = 0; i < n; i++) {
        switch (bidi_of(cps[i])) {
            case BIDI_L: lv[i] = D_L; nl++; break;
            case BIDI_R: lv[i] = D_R; nr++; break;
            case BIDI_EN:
            case BIDI_AN: lv[i] = D_NUM; break;
            case BIDI_SEP: lv[i] = D_SEP; break;
            case BIDI_NSM: lv[i] = D_MARK; break;
            default: lv[i] = D_NEUTRAL; break;
        }
    }
    if (nr == 0) return;
    const bool rtl = nr > nl;
    // A separator between digits is part of the number; a mark takes the
    // class of what it is drawn on.
    for (int i = 0; i < n; i++) {
        if (lv[i] == D_SEP) lv[i] = i > 0 && lv[i - 1] == D_NUM && i + 1 < n && lv[i + 1] == D_NUM ? D_NUM : D_NEUTRAL;
        else if (lv[i] == D_MARK) lv[i] = i > 0 ? lv[i - 1] : (uint8_t)D_NEUTRAL;
    }
    // Numbers: the nearest strong letters on either side.
    uint8_t seen = SEEN_NONE;
    for (int i = 0; i < n; i++) {
        if (lv[i] == D_L || lv[i] == D_R) seen = seen_of(lv[i]);
        else if (lv[i] == D_NUM) lv[i] = (uint8_t)(D_NUM | seen);
    }
    seen = SEEN_NONE;
    for (int i = n - 1; i >= 0; i--) {
        uint8_t t = lv[i] & 0x0F;
        if (t == D_L || t == D_R) {
            seen = seen_of(t);
        } else if (t == D_NUM) {
            uint8_t left = lv[i] & 0x30;
            bool r = left == SEEN_R || seen == SEEN_R || (left == SEEN_NONE && seen == SEEN_NONE && rtl);
            lv[i] = r ? D_NUM_R : D_NUM_L;
        }
    }
    // Neutrals: the nearest resolved neighbours on either side.
    seen = SEEN_NONE;
    for (int i = 0; i < n; i++) {
        if (lv[i] == D_NEUTRAL) lv[i] = (uint8_t)(D_NEUTRAL | seen);
        else seen = seen_of(lv[i]);
    }
    seen = SEEN_NONE;
    for (int i = n - 1; i >= 0; i--) {
        uint8_t t = lv[i] & 0x0F;
        if (t != D_NEUTRAL) {
            seen = seen_of(t);
            continue;
        }
        uint8_t left = lv[i] & 0x30;
        bool r = left == seen && left != SEEN_NONE ? left == SEEN_R : rtl;
        lv[i] = r ? D_R : D_L;
    }
    const uint8_t ltr_level = rtl ? 2 : 0;
    for (int i = 0; i < n; i++) {
        uint8_t t = lv[i];
        lv[i] = t == D_R ? 1 : t == D_NUM_R ? 2 : ltr_level;
    }
    // A letter and the marks drawn after it on the page stay in that order
    // in logical order: turned round here, the run's reversal puts them back.
    for (int i = 0; i < n; i++) {
        if (lv[i] != 1) continue;
        int j = i + 1;
        while (j < n && lv[j] == 1 && bidi_of(cps[j]) == BIDI_NSM) j++;
        for (int a = i, b = j - 1; a < b; a++, b--) {
            uint32_t c = cps[a];
            cps[a] = cps[b];
            cps[b] = c;
        }
        i = j - 1;
    }
    reverse_runs(cps, lv, n, 1);
    reverse_runs(cps, lv, n, 2);
}

// Grows a line array to cap entries, keeping what it holds.
template <typename T>
bool more(c_ptr<T[]>* a, int cap) {
    T* p = (T*)realloc(a->get(), (size_t)cap * sizeof(T));
    if (!p) return false;
    a->release();
    a->reset(p);
    return true;
}

bool clean_builder::grow() {
    if (outcome_ != status::ok) return false;
    int cap = cap_ ? cap_ * 2 : 256;
    if ((uint64_t)cap > MODEL_GLYPH_LIMIT) {
        outcome_ = status::cut_short;
        return false;
    }
    uint32_t* l = (uint32_t*)realloc(line_.get(), (size_t)cap * sizeof(uint32_t));
    if (l) {
        line_.release();
        line_.reset(l);
    }
    uint8_t* v = (uint8_t*)realloc(levels_.get(), (size_t)cap);
    if (v) {
        levels_.release();
        levels_.reset(v);
    }
    bool ok = l && v && more(&xs_, cap) && more(&xe_, cap) && more(&xem_, cap) && more(&idx_, cap) &&
              more(&tmp_, cap);
    if (!ok) {
        outcome_ = status::no_memory;
        return false;
    }
    cap_ = cap;
    return true;
}

void clean_builder::push(uint32_t cp) {
    if (cp == ' ') {
        space();
        return;
    }
    if (cp >= 0xFB00 && cp <= 0xFB06) {
        uint32_t letters[3];
        int k = ligature_letters(cp, letters);
        if (k > 0) {
            for (int i = 0; i < k && i < 3; i++) push(letters[i]);
            return;
        }
    } else if (cp >= 0xFB1D && cp <= 0xFEFF) {
        // Hebrew and Arabic presentation forms (a font's ToUnicode often
        // maps shaped glyphs to them) as the letters people type and search.
        uint32_t letters[4];
        int k = presentation_letters(cp, letters);
        for (int i = 0; i < k && i < 4; i++) push(letters[i]);
        if (k > 0) return;
    }
    // C1 controls come only from a code's own value in a font that maps it
    // to nothing (Latin-1 has no characters there): no text.
    if (cp == 0 || is_ctrl(cp) || (cp >= 0x80 && cp <= 0x9F)) return;
    if (len_ == cap_ && !grow()) return;
    if (cp >= 0x590 && !rtl_ && bidi_of(cp) == BIDI_R) rtl_ = 1;
    xs_[len_] = at_x_;
    xe_[len_] = at_end_;
    xem_[len_] = at_em_;
    line_[len_++] = cp;
}

void clean_builder::space() {
    if (len_ > 0 && line_[len_ - 1] != ' ' && (len_ < cap_ || grow())) {
        // Where the gap is, for lines put in order by place.
        xs_[len_] = xe_[len_] = xe_[len_ - 1];
        xem_[len_] = at_em_;
        line_[len_++] = ' ';
    }
}

void clean_builder::push_text(const glyph_rec& g) {
    for (int k = 0; k < g.n; k++) push((uint32_t)g.cps[k]);
}

// A combining mark on the last letter of the line: composed with it when
// Unicode has the composite (NFC), else after it.  An accent above a
// dotless i or j (TeX draws accents over them) goes on i or j.
void clean_builder::add_mark(uint32_t mark) {
    if (len_ > 0 && line_[len_ - 1] != ' ') {
        uint32_t& b = line_[len_ - 1];
        if ((b == 0x131 || b == 0x237) && combining_class(mark) == 230) b = b == 0x131 ? 'i' : 'j';
        if (uint32_t c = compose_pair(b, mark)) {
            b = c;
            return;
        }
        at_x_ = xs_[len_ - 1];  // stays with its letter when the line is put in order
    }
    push(mark);
}

clean_builder::place clean_builder::placed(double along, double across, double size, double em,
                                           const glyph_run& r) const {
    if (std::fabs(r.ux - lux_) > 1e-3 || std::fabs(r.uy - luy_) > 1e-3) return NEW_LINE;
    const double big = size > size_ ? size : size_;
    const double d = across - base_;
    const bool near_prev = prev_at_ >= 0 && std::fabs(across - prev_across_) < SCRIPT_STEP * prev_size_;
    if (!(d >= -BELOW * big && d <= ABOVE * big) && !near_prev) return NEW_LINE;
    // Text drawn right to left in logical order moves left glyph by glyph.
    const double e = em > prev_em_ ? em : prev_em_;
    if (!(along < prev_ - BACK * e && back_ <= fwd_)) return SAME_LINE;
    // Further left on a line with right-to-left letters: the runs of a
    // right-to-left line drawn one by one from the right, each left to
    // right (LibreOffice puts digits and punctuation of other fonts in
    // runs of their own, and draws them last).  The line is put in order
    // by place when it ends.
    if (rtl_) return JUMP;
    return NEW_LINE;
}

// Puts a line of runs drawn out of order in order by place, left to
// right: its spaces go, and a space stands wherever a gap is wider than a
// word space.  A glyph's code points keep their order (the sort is stable
// and they share a place).
void clean_builder::order_by_place() {
    int n = 0;
    for (int i = 0; i < len_; i++)
        if (line_[i] != ' ') idx_[n++] = i;
    const double* xs = xs_.get();
    std::stable_sort(idx_.get(), idx_.get() + n, [xs](int32_t a, int32_t b) { return xs[a] < xs[b]; });
    int m = 0;
    for (int k = 0; k < n; k++) {
        const int i = idx_[k];
        if (k > 0 && m < cap_) {
            const int j = idx_[k - 1];
            const double e = xem_[i] < xem_[j] ? xem_[i] : xem_[j];
            if (xs_[i] - xe_[j] > SPACE_GAP * e) tmp_[m++] = ' ';
        }
        if (m < cap_) tmp_[m++] = line_[i];
    }
    memcpy(line_.get(), tmp_.get(), (size_t)m * sizeof(uint32_t));
    len_ = m;
}

// Writes the gathered line: trailing spaces dropped, right-to-left runs
// turned to logical order when the line was drawn left to right, a line
// feed before it (two after a wide gap) unless it is the page's first.
void clean_builder::end_line(double step, double size) {
    if (jumped_ && rtl_) order_by_place();
    while (len_ > 0 && line_[len_ - 1] == ' ') len_--;
    if (len_ > 0) {
        if (rtl_ && fwd_ >= back_) bidi_logical(line_.get(), len_, levels_.get());
        if (wrote_) text_put(out_, blank_ ? "\n\n" : "\n", blank_ ? 2 : 1);
        for (int i = 0; i < len_; i++) {
            uint32_t c = line_[i];
            if (c < 0x80) {
                if (out_->len <= TEXT_LIMIT - 1) buf_byte(out_, (uint8_t)c);
            } else {
                utf8_emit(out_, c);
            }
        }
        wrote_ = true;
    }
    // The step to the next line decides whether a blank line goes before
    // it; a step of up to three sizes is the pitch of lines from then on.
    const double big = size > size_ ? size : size_;
    const double pitch = pitch_ > 0 ? pitch_ : FIRST_PITCH * big;
    if (len_ > 0) blank_ = step > BLANK * pitch;
    if (step > 0.5 * big && step <= 3 * big) pitch_ = step;
    len_ = 0;
    rtl_ = 0;
    fwd_ = back_ = 0;
    prev_at_ = -1;
    acc_at_ = -1;
    sp_glyph_ = false;
    jumped_ = false;
    in_line_ = false;
}

void clean_builder::glyph(const glyph_rec& g) {
    taken_ += (uint64_t)(g.n > 0 ? g.n : 0);
    // A cut line ends the page: what follows is dropped at once.
    if (outcome_ != status::ok) return;
    const glyph_run& r = *g.run;
    if (r.serial != run_serial_ || !run_known_) {
        const double h = r.hscale > 1e-6 ? r.hscale : 1.0;
        const double fs = r.font_size > 0 ? r.font_size : 10.0;
        run_em_ = fs * r.sx * h;
        run_size_ = fs * r.sy;
        // Character spacing (Tc) of up to TRACKING ems is letter spacing:
        // the gap after a glyph starts where the pen went.  Wider, it is how
        // Ghostscript writes a word space ("(ey)" with Tc 0.25 em for "e
        // y"), and the gap starts at the glyph's end.
        run_tc_ = r.char_extra > 0 && r.char_extra < TRACKING * run_em_ ? r.char_extra : 0.0;
        // Negative character spacing (tight tracking) moves the pen back
        // behind each glyph: the next one does not overlap it.
        run_tc_back_ = r.char_extra < 0 ? r.char_extra : 0.0;
        run_serial_ = r.serial;
        run_known_ = true;
    } else if (r.axis && in_line_ && g.y == prev_y_ && g.x >= prev_ && !sp_glyph_ && acc_at_ < 0 && g.n == 1 &&
               plain(g.cps[0]) && len_ < cap_) {
        // The common case: the next letter of the run on the same baseline,
        // forward; only the gap decides.
        const double em = run_em_;
        if (g.x < prev_ + OVERPRINT * em && g.adv > OVERPRINT * em && prev_at_ >= 0 && prev_at_ == len_ - 1 &&
            line_[prev_at_] == (uint32_t)g.cps[0])
            return;
        const double end = g.x + g.adv + g.word_extra + run_tc_;
        const double e = em < prev_em_ ? em : prev_em_;
        if (g.x - prev_end_ > SPACE_GAP * e || (g.x < prev_pen_ - OVERLAP * e && !rtl_)) {
            space();
            if (len_ == cap_ && !grow()) return;
        }
        if (g.x > prev_ + 0.01 * em) fwd_++;
        prev_at_ = len_;
        xs_[len_] = g.x;
        xe_[len_] = end;
        xem_[len_] = em;
        line_[len_++] = (uint32_t)g.cps[0];
        prev_ = g.x;
        prev_end_ = end;
        prev_pen_ = end + run_tc_back_;
        prev_letter_ = (uint32_t)((g.cps[0] | 0x20) - 'a') < 26u;
        prev_em_ = em;
        return;
    }
    const double em = run_em_;
    const double size = run_size_;
    const double along = g.x * r.ux + g.y * r.uy;
    const double across = g.y * r.ux - g.x * r.uy;
    const double end = along + g.adv + g.word_extra + run_tc_;
    // The text rise (Ts) raises superscripts without moving the origin: it
    // counts for the step between two glyphs, not for the line.
    const double rise = r.rise_y * r.ux - r.rise_x * r.uy;
    if (in_line_ && g.n == 1 && prev_at_ >= 0 && prev_at_ == len_ - 1 && line_[prev_at_] == (uint32_t)g.cps[0] &&
        g.adv > OVERPRINT * em && std::fabs(along - prev_) < OVERPRINT * em &&
        std::fabs(across - prev_across_) < OVERPRINT * em && std::fabs(em - prev_em_) < 0.01 * em && !is_mark(g))
        return;
    prev_y_ = g.y;

    bool spaced = false;
    place p = in_line_ ? placed(along, across, size, em, r) : NEW_LINE;
    if (in_line_ && p == NEW_LINE) {
        const bool turned = std::fabs(r.ux - lux_) > 1e-3 || std::fabs(r.uy - luy_) > 1e-3;
        end_line(turned ? 0.0 : std::fabs(g.y * lux_ - g.x * luy_ - base_), size);
    }
    if (!in_line_) {
        in_line_ = true;
        lux_ = r.ux;
        luy_ = r.uy;
        base_ = across;
        size_ = size;
    } else if (p == JUMP) {
        jumped_ = true;
        acc_at_ = -1;
        sp_glyph_ = false;
    } else {
        // Along the baseline: a gap after the previous glyph, measured
        // against its em (a superscript set close after its base is no
        // word of its own), or before it when this one was drawn to its
        // left.
        const double gap = along >= prev_ ? along - prev_end_ : prev_ - (along + g.adv);
        const double e = em < prev_em_ ? em : prev_em_;
        if (gap > (along >= prev_ ? SPACE_GAP * prev_em_ : SPACE_GAP_LEFTWARD * e) ||
            ((along >= prev_ ? along < prev_pen_ - OVERLAP * e : along + g.adv > prev_ + OVERLAP * e) &&
             acc_at_ < 0 && !rtl_ && !is_mark(g) &&
             (std::fabs(across - prev_across_) < 0.05 * size || !prev_letter_ || !letter(g))) ||
            (prev_at_ >= 0 && std::fabs(across + rise - prev_across_ - prev_rise_) >= SCRIPT_STEP * prev_size_ &&
             !closing(g))) {
            space();
            spaced = true;
        }
        if (along > prev_ + 0.01 * em) fwd_++;
        else if (along < prev_ - 0.01 * em) back_++;
        if (size > BIGGER * size_) {
            base_ = across;
            size_ = size;
        }
    }
    // Where the glyph's text stands on the line (finite, for the sort).
    at_x_ = std::isfinite(along) ? along : 0.0;
    at_end_ = std::isfinite(end) ? end : at_x_;
    at_em_ = std::isfinite(em) ? em : 0.0;
    at_across_ = across;
    at_rise_ = std::isfinite(rise) ? rise : 0.0;
    at_size_ = size;

    // A space glyph that the next glyph is drawn over is no word space:
    // TeX's OT1 fonts draw the stroke of its l-slash as code 32 over an l.
    if (sp_glyph_ && along >= sp_at_x_ - 0.05 * em && along < sp_at_x_ + 0.5 * sp_adv_) {
        if (sp_own_ && len_ > 0 && line_[len_ - 1] == ' ') len_--;
        if (g.n == 1 && (g.cps[0] == 'l' || g.cps[0] == 'L') && std::fabs(along - sp_at_x_) < 0.3 * em) {
            static const int32_t slash_l[2] = {0x142, 0x141};
            glyph_rec l = g;
            l.cps = &slash_l[g.cps[0] == 'L'];
            sp_glyph_ = false;
            glyph_text(l, along, end, em, spaced);
            return;
        }
    }
    sp_glyph_ = false;
    if (g.n == 1 && g.cps[0] == ' ') {
        sp_own_ = len_ == 0 || line_[len_ - 1] != ' ';
        sp_glyph_ = true;
        sp_at_x_ = along;
        sp_adv_ = g.adv;
    }
    glyph_text(g, along, end, em, spaced);
}

// The text of a placed glyph onto the line: an accent joins the letter it
// is drawn over or under, before or after it.
void clean_builder::glyph_text(const glyph_rec& g, double along, double end, double em, bool spaced) {
    uint32_t mark = 0;
    if (g.n == 1) {
        uint32_t c = (uint32_t)g.cps[0];
        if (maybe_accent(c)) mark = accent_mark(c);
        if (!mark && c >= 0x300 && combining_class(c)) mark = c;
    }
    const double mid = along + 0.5 * g.adv;
    if (mark && !spaced && prev_at_ >= 0 && prev_at_ < len_ && mid >= prev_ && mid <= prev_end_) {
        // Over or under the glyph before it.
        add_mark(mark);
        if (end > prev_end_) prev_end_ = end;
        acc_at_ = -1;
        return;
    }
    // A combining mark drawn before this glyph but not over it (a wide
    // accent over several letters of a formula) belongs to none of them:
    // it stands apart rather than start a word.
    if (acc_at_ >= 0 && acc_at_ == len_ - 1 && !mark && !(acc_mid_ >= along && acc_mid_ <= along + g.adv) &&
        line_[acc_at_] >= 0x300 && combining_class(line_[acc_at_]))
        space();
    const int at = len_;
    if (acc_at_ >= 0 && acc_at_ == len_ - 1 && !spaced && !mark && acc_mid_ >= along && acc_mid_ <= along + g.adv) {
        // The accent drawn just before went over this letter.
        len_--;
        push_text(g);
        add_mark(acc_mark_);
        acc_at_ = -1;
    } else {
        push_text(g);
        acc_at_ = mark && len_ == at + 1 ? at : -1;
        acc_mark_ = mark;
        acc_mid_ = mid;
    }
    prev_ = along;
    prev_end_ = end;
    // A glyph without ink (a space, a zero-width joiner) is overlapped by
    // what follows when its advance is not where the pen went.
    prev_pen_ = blank(g) ? along : end + run_tc_back_;
    prev_letter_ = letter(g);
    prev_em_ = em;
    prev_across_ = at_across_;
    prev_rise_ = at_rise_;
    prev_size_ = at_size_;
    prev_at_ = at;
}

void clean_builder::glyphs(const glyph_rec* g, int n) {
    for (int i = 0; i < n; i++)
        if (g[i].kind == GLYPH) glyph(g[i]);
}

// Bytes shown without a font join the line unplaced.
void clean_builder::bytes(const uint8_t* s, int n) {
    taken_ += (uint64_t)(n > 0 ? n : 0);
    if (outcome_ != status::ok) return;
    for (int i = 0; i < n; i++) push(s[i]);
}

// The page's text ends with a line feed, as text files do.
void clean_builder::finish() {
    end_line(0.0, 0.0);
    if (wrote_) text_put(out_, "\n", 1);
}

}  // namespace pdftext
