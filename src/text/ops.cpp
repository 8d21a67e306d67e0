// The operators the text needs, in one table: text state and text
// positioning (T?), showing (Tj, ', "), the CTM (cm), q/Q, BT/ET and Do.
// Every operator in the table empties the operand stack when it is done;
// any other leaves it as it is.
#include <cmath>
#include <cstring>
#include <new>

#include "text/interp.h"

namespace pdftext {

namespace {

// A matrix from the last six operands.
matrix last_six(const operands& o) {
    const double* m = o.v + o.n - 6;
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// Moves the line start by (tx, ty) in text space; the pen goes there.
void move_line(interp_state* st, double tx, double ty) {
    matrix& l = st->tlm;
    l.e += tx * l.a + ty * l.c;
    l.f += tx * l.b + ty * l.d;
    st->tm = l;
}

// Td and TD: the last two operands, or (0, the one), or nothing.
void td(interp_state* st, const operands& o, bool set_leading) {
    double tx = 0, ty = 0;
    if (o.n >= 2) {
        tx = o.v[o.n - 2];
        ty = o.v[o.n - 1];
    } else if (o.n == 1) {
        ty = o.v[0];
    }
    if (set_leading) st->leading = -ty;
    move_line(st, tx, ty);
}

void next_line(interp_state* st) { move_line(st, 0, -st->leading); }

void show_pending(interp_state* st, buf* pending) {
    show(st, *pending);
    pending->len = 0;
    if (pending->data) pending->data[0] = 0;
}

// A text matrix whose row is shorter than 1e-9 takes the unit row instead,
// so that degenerate matrices still place text.
void set_tm(interp_state* st, matrix m) {
    if (!(std::sqrt(m.a * m.a + m.b * m.b) > 1e-9)) m.a = 1, m.b = 0;
    if (!(std::sqrt(m.c * m.c + m.d * m.d) > 1e-9)) m.c = 0, m.d = 1;
    st->tm = st->tlm = m;
    st->frame_ok = st->run_ok = false;
}

// q saves the state that places text; a level that cannot be saved (work
// budget spent, memory out) is counted so that its Q pairs up.
void save_q(interp_state* st) {
    bool saved = false;
    if ((!st->work || st->work->left()) && st->q_stack.size() < Q_SAVED_LIMIT && !st->q_unsaved) {
        saved = no_throw([st] {
                    st->q_stack.push_back(saved_state{st->ctm, st->cur_font ? st->font_index : -1, st->font_size,
                                                      st->char_spacing, st->word_spacing, st->rise});
                    return status::ok;
                }) == status::ok;
        if (saved && st->work) st->work->charge(sizeof(saved_state));
    }
    if (!saved) st->q_unsaved++;
}

void restore_q(interp_state* st) {
    if (st->q_unsaved) {
        st->q_unsaved--;
        return;
    }
    if (st->q_stack.empty()) return;
    const saved_state& s = st->q_stack.back();
    st->ctm = s.ctm;
    st->frame_ok = st->run_ok = false;
    if (s.font_index >= 0 && s.font_index < st->font_count) {
        st->cur_font = st->fonts[s.font_index].f;
        st->font_index = s.font_index;
    }
    st->font_size = s.font_size;
    st->char_spacing = s.char_spacing;
    st->word_spacing = s.word_spacing;
    st->rise = s.rise;
    st->q_stack.pop_back();
}

using op_fn = void (*)(interp_state*, const operands&, buf*);

struct op_entry {
    char name[3];
    op_fn run;
};

// An operator of one or two letters as one number, for the search.
constexpr uint16_t key(const char* op) { return (uint16_t)((uint8_t)op[0] << 8 | (uint8_t)op[1]); }

// Sorted by name, for a binary search.
const op_entry OPS[] = {
    // BT resets the matrices only: the leading is text state and persists.
    {"BT", [](interp_state* st, const operands&, buf*) {
         st->tm = st->tlm = matrix{};
         st->frame_ok = st->run_ok = false;
     }},
    {"Do", [](interp_state* st, const operands& o, buf*) { do_xobject(st, o); }},
    {"ET", [](interp_state*, const operands&, buf*) {}},
    {"ID", [](interp_state*, const operands&, buf*) {}},  // the tokenizer skipped the data
    {"Q", [](interp_state* st, const operands&, buf*) { restore_q(st); }},
    {"T*", [](interp_state* st, const operands&, buf*) { next_line(st); }},
    {"TD", [](interp_state* st, const operands& o, buf*) { td(st, o, true); }},
    {"TL", [](interp_state* st, const operands& o, buf*) { st->leading = o.last(0); }},
    {"Tc", [](interp_state* st, const operands& o, buf*) {
         st->char_spacing = o.last(0);
         st->run_ok = false;
     }},
    {"Td", [](interp_state* st, const operands& o, buf*) { td(st, o, false); }},
    {"Tf", [](interp_state* st, const operands& o, buf*) {
         double size = o.last(10.0);
         select_font(st, o.name, o.has_name);
         st->font_size = size > 0 ? size : 10.0;
         st->run_ok = false;
     }},
    {"Tj", [](interp_state* st, const operands&, buf* pending) { show_pending(st, pending); }},
    {"Tm", [](interp_state* st, const operands& o, buf*) {
         if (o.n >= 6) set_tm(st, last_six(o));
     }},
    {"Ts", [](interp_state* st, const operands& o, buf*) {
         st->rise = o.last(0);
         st->frame_ok = st->run_ok = false;
     }},
    {"Tw", [](interp_state* st, const operands& o, buf*) {
         st->word_spacing = o.last(0);
         st->run_ok = false;
     }},
    {"Tz", [](interp_state* st, const operands& o, buf*) {
         st->hscale = o.n > 0 ? o.v[o.n - 1] / 100.0 : 1.0;
         st->run_ok = false;
     }},
    {"cm", [](interp_state* st, const operands& o, buf*) {
         if (o.n >= 6) {
             st->ctm = mul(last_six(o), st->ctm);
             st->frame_ok = st->run_ok = false;
         }
     }},
    {"q", [](interp_state* st, const operands&, buf*) { save_q(st); }},
};

}  // namespace

namespace {

// The table's entry for op, or null.
const op_entry* find_op(const char* op, int op_len) {
    if (op_len < 1 || op_len > 2) return nullptr;
    const uint16_t k = key(op);
    size_t lo = 0, hi = sizeof OPS / sizeof OPS[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uint16_t m = key(OPS[mid].name);
        if (m == k) return &OPS[mid];
        if (m < k) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

}  // namespace

bool run_operator(interp_state* st, const char* op, int op_len, const operands& o, buf* pending) {
    const op_entry* e = find_op(op, op_len);
    if (!e) return false;
    e->run(st, o, pending);
    return true;
}

bool text_operator(const char* op, int op_len) { return find_op(op, op_len) != nullptr; }

void quote_op(interp_state* st, char q, const operands& o, buf* pending) {
    if (q == '"' && o.n >= 2) {
        st->word_spacing = o.v[o.n - 2];
        st->char_spacing = o.v[o.n - 1];
        st->run_ok = false;
    }
    next_line(st);
    show_pending(st, pending);
}

}  // namespace pdftext
