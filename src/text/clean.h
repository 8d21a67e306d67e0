// The clean text builder: content order, as the raw builder, but with
// rules chosen for real files.  Lines are baselines that tolerate
// superscripts and subscripts; spaces come from gaps measured against each
// glyph's size in device space, one per word gap; right-to-left runs come
// out in logical order; ligatures become their letters and an accent drawn
// as a glyph of its own joins its letter; a wide vertical gap leaves a
// blank line.  The thresholds and the reasons for them are in clean.cpp.
#pragma once

#include "text/text.h"

namespace pdftext {

class clean_builder final : public text_builder {
public:
    explicit clean_builder(buf* out) : out_(out) {}
    void glyphs(const glyph_rec* g, int n) override;
    // One shown glyph (the interpreter's direct way in).
    void glyph(const glyph_rec& g);
    void bytes(const uint8_t* s, int n) override;
    void finish() override;
    // no_memory once a line could not grow (its text is cut there).
    status outcome() const { return outcome_; }
    // Code points handed in, kept or not: the page's work, since a line
    // cut at its limit keeps little of what a hostile page draws.
    uint64_t taken() const { return taken_; }

private:
    enum place { SAME_LINE, JUMP, NEW_LINE };
    void glyph_text(const glyph_rec& g, double along, double end, double em, bool spaced);
    place placed(double along, double across, double size, double em, const glyph_run& r) const;
    void order_by_place();
    void end_line(double step, double size);
    bool grow();
    void push(uint32_t cp);
    void push_text(const glyph_rec& g);
    void space();
    void add_mark(uint32_t mark);

    buf* out_;
    status outcome_ = status::ok;
    uint64_t taken_ = 0;
    // The line being gathered: code points in the order drawn (spaces
    // included), written out when the line ends.
    c_ptr<uint32_t[]> line_;
    int len_ = 0, cap_ = 0;
    c_ptr<uint8_t[]> levels_;  // scratch of the reordering, cap_ entries
    int rtl_ = 0;              // the line has right-to-left letters
    int fwd_ = 0, back_ = 0;   // steps right and left between its glyphs
    // Each code point's place on the line: where its glyph starts and ends
    // along the baseline and its em; and scratch for putting a line in
    // order by place, which lines with runs drawn further left need
    // (jumped_).  All cap_ entries.
    c_ptr<double[]> xs_, xe_, xem_;
    c_ptr<int32_t[]> idx_;
    c_ptr<uint32_t[]> tmp_;
    bool jumped_ = false;
    double at_x_ = 0, at_end_ = 0, at_em_ = 0;  // the place of the glyph being added
    double at_across_ = 0, at_size_ = 0;        // its baseline's offset and its size
    double at_rise_ = 0;                        // its text rise across the baseline
    // The last glyph was a space: where it stood, its advance, and whether
    // its space is on the line because of it.
    bool sp_glyph_ = false, sp_own_ = false;
    double sp_at_x_ = 0, sp_adv_ = 0;

    // The line's frame: its baseline direction, the baseline's offset
    // across it, and the size of its largest glyph.
    bool in_line_ = false;
    double lux_ = 1, luy_ = 0, base_ = 0, size_ = 0;
    // What the glyphs of the last run share: its em and size in device
    // space and the character spacing that counts as letter spacing.
    uint32_t run_serial_ = 0;
    bool run_known_ = false;
    double run_em_ = 0, run_size_ = 0, run_tc_ = 0, run_tc_back_ = 0;
    // The previous glyph along the baseline: origin, where the pen went
    // after it, its em, its y in device space; and where its text starts
    // on the line.
    double prev_ = 0, prev_end_ = 0, prev_em_ = 0, prev_y_ = 0;
    // Where the pen went after it (before its end under negative
    // character spacing), its baseline's offset across and its size.
    double prev_pen_ = 0, prev_across_ = 0, prev_size_ = 0, prev_rise_ = 0;
    bool prev_letter_ = false;
    int prev_at_ = -1;
    // An accent drawn before its letter: its position on the line, the
    // combining mark it stands for and the middle of its glyph.
    int acc_at_ = -1;
    uint32_t acc_mark_ = 0;
    double acc_mid_ = 0;
    // The distance between the last two lines (0 before the second line).
    double pitch_ = 0;
    bool blank_ = false;   // the next line starts after a blank line
    bool wrote_ = false;   // the page has text
};

// Puts the n code points of a line drawn left to right (visual order)
// into logical order: the runs of right-to-left letters turned round,
// numbers inside them left to right.  `levels` is scratch of n entries.
void bidi_logical(uint32_t* cps, int n, uint8_t* levels);

}  // namespace pdftext
