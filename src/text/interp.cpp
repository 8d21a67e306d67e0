// The content stream interpreter: one forward pass over decoded content.
// The tokenizer (lex.cpp) reads it a token at a time; numbers and names
// gather as operands, strings wait for the operator that shows them, TJ
// arrays are shown while they are read, and the operator table (ops.cpp)
// acts on the operators the text needs.
#include <cstdlib>
#include <cstring>

#include "text/lex.h"
#include "text/raw.h"

namespace pdftext {

namespace {

// The form's own resource dictionary, registered and its fonts loaded
// (once per page); its index in res_dicts, or -1.  A dictionary that
// cannot be registered still gives its fonts, loaded afresh.
int form_resources(interp_state* st, const byte_range& r) {
    byte_range rd;
    if (!dict_value(st->d, r, "Resources", &rd)) return -1;
    int i = register_res(st, rd.bytes, rd.start, rd.end);
    if (i >= 0) load_res_fonts(st, i);
    else load_fonts_from(st, rd.bytes, rd.end, rd.start);
    return i;
}

}  // namespace

void run_form(interp_state* st, int num, bool own_stream) {
    if (!st->d || num <= 0) return;
    const obj_entry* e = doc_find(st->d, num);
    if (!e) return;
    // A form runs each time it is drawn, but not inside itself, and every
    // run costs the call's work budget, so that forms drawing each other
    // many times over cannot run without end.
    for (int k = 1; k <= st->form_depth && k < INTERP_LEVELS; k++)
        if (st->form_stack[k] == num) return;
    if (st->form_depth > MAX_FORM_DEPTH) {
        note_cut(st);
        return;
    }
    byte_range r = dict_range(st->doc_data, st->doc_size, *e);
    if (r.ok() && !e->in_objstm) {
        int at = find_name(r.bytes, r.end, r.start, r.end, "Subtype");
        if (at >= 0) {
            int p = skip_ws(r.bytes, at + 8, r.end);
            if (p >= r.end || r.end - p < 5 || memcmp(r.bytes + p, "/Form", 5) != 0) return;
        }
    }
    if (st->work) {
        if (!st->work->left()) return;
        st->work->charge(FORM_RUN_COST);
    }
    st->level_res[st->form_depth + 1] = r.ok() ? form_resources(st, r) : -1;
    const uint64_t room = st->content_cap > st->held ? st->content_cap - st->held : 0;
    // A form decoded before is read from the document's cache (reading it
    // is work again, decoding is not); one that cannot change the text is
    // not read at all.
    form_cache* cache = own_stream ? nullptr : st->form_src;
    const form_cache::form* f = cache ? cache->find(num) : nullptr;
    buf block;
    if (f) {
        if (f->inert) return;
        if (f->content.len > room) {
            note_cut(st);
            return;
        }
        if (st->work) st->work->charge(f->content.len);
    } else {
        status s = status::failed;
        if (!own_stream) s = get_page_content(st->d, *e, &block, st->work, room);
        else if (room > 0 && (!st->work || st->work->left())) s = decode_content(st->d, *e, &block, st->work, room);
        if (s == status::no_memory) st->outcome = s;
        if (s != status::ok) return;
        if (cache) f = cache->keep(num, &block, content_is_inert(block.data, (int)block.len));
        if (f && f->inert) return;
    }
    const uint8_t* data = f ? f->content.data : block.data;
    const uint64_t len = f ? f->content.len : block.len;
    st->form_depth++;
    st->form_stack[st->form_depth] = num;
    st->held += len;
    interp_content_full(st, data, (int)len);
    st->held -= len;
    st->form_depth--;
}

void do_xobject(interp_state* st, const operands& o) {
    if (!o.has_name || !st->d) return;
    run_form(st, find_form_xobject(st, o.name), false);
}

void show(interp_state* st, const buf& s) {
    if (!s.data || s.len == 0) return;
    show_bytes(st, s.data, s.len > (uint64_t)CONTENT_LIMIT ? (int)CONTENT_LIMIT : (int)s.len);
}

void show_bytes(interp_state* st, const uint8_t* s, int n) {
    if (!s || n <= 0) return;
    if (st->cur_font) {
        emit_glyphs(st, *st->cur_font, s, n);
    } else if (st->sink) {
        flush_glyphs(st);
        st->sink->bytes(s, n);
    }
}

namespace {

// A TJ number: moves the pen back by v thousandths of the font size.
inline void array_move(interp_state* st, double v) {
    // The move is in thousandths of the font size along the text matrix's
    // first row; horizontal scaling does not enter, as in the raw rule.
    double tx = -v / 1000.0 * st->font_size;
    if (st->raw) {
        raw_kern(st, tx);
    } else if (!st->clean && !st->page) {
        const glyph_run* r = current_run(st, nullptr);
        if (st->batch_len == interp_state::BATCH) {
            flush_glyphs(st);
            r = current_run(st, nullptr);
        }
        glyph_rec& k = st->batch[st->batch_len++];
        k.kind = KERN;
        k.run = r;
        k.adv = tx * r->sx;
        k.n = 0;
        k.cps = nullptr;
    }
    st->tm.e += tx * st->tm.a;
    if (st->tm.b != 0) st->tm.f += tx * st->tm.b;  // an unrotated row never moves f (an infinite move must not make it NaN)
}

// The elements of a TJ array as they come: strings shown, numbers moving
// the pen.  The array's string scratch is emptied at its end.
void show_array(interp_state* st, lexer* lx) {
    buf* s = &st->array_str;
    if (!raw_array(st, lx) && !model_array(st, lx)) {
        for (;;) {
            double v = 0;
            const uint8_t* str = nullptr;
            int n = 0;
            array_item it = lx->next_in_array(s, &str, &n, &v);
            if (it == ARR_END) break;
            if (it == ARR_STRING) show_bytes(st, str, n);
            else if (it == ARR_NUMBER) array_move(st, v);
        }
    }
    if (s->data) s->len = 0;
}

// BMC, BDC and EMC for the clean builder and the page model: the text of a span whose
// properties carry /ActualText replaces the text of its glyphs (Chromium
// writes zero-width non-joiners so, Word and pdfTeX's accsupp ligatures
// and hyphens).  A literal or hex string, UTF-16BE after FE FF, else one
// character per byte.  Spans nest; only the outermost one with
// ActualText counts.
void marked_content(interp_state* st, const char* op, const uint8_t* d, const operands& o) {
    if (op[0] == 'E' && op[1] == 'M' && op[2] == 'C') {
        if (st->mc_depth > 0) {
            if (st->mc_depth == st->actual_level) st->actual_level = 0;
            st->mc_depth--;
        }
        return;
    }
    if (op[0] != 'B' || op[2] != 'C' || (op[1] != 'M' && op[1] != 'D')) return;
    st->mc_depth++;
    if (op[1] != 'D' || st->actual_level || o.dict_at < 0) return;
    int at = find_name(d, o.dict_end, o.dict_at, o.dict_end, "ActualText");
    if (at < 0) return;
    int p = skip_ws(d, at + 11, o.dict_end);
    if (p >= o.dict_end || (d[p] != '(' && d[p] != '<')) return;
    read_string(d, o.dict_end, p, &st->actual_bytes);
    const uint8_t* b = st->actual_bytes.data;
    const uint64_t n = st->actual_bytes.data ? st->actual_bytes.len : 0;
    st->actual_n = 0;
    const bool utf16 = n >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    for (uint64_t i = utf16 ? 2 : 0; i < n && st->actual_n < interp_state::ACTUAL_MAX;) {
        uint32_t c;
        if (!utf16) {
            c = b[i++];
        } else {
            if (i + 1 >= n) break;
            c = (uint32_t)b[i] << 8 | b[i + 1];
            i += 2;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
                uint32_t lo = (uint32_t)b[i] << 8 | b[i + 1];
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
        }
        st->actual[st->actual_n++] = (int32_t)c;
    }
    st->actual_level = st->mc_depth;
    st->actual_used = false;
}

}  // namespace

void interp_content_full(interp_state* st, const uint8_t* d, int len) {
    if (st->form_depth < 0 || st->form_depth >= INTERP_LEVELS) return;
    buf* pending = &st->pending[st->form_depth];
    scratch_reset(pending);
    if (len <= 0 || !d) return;

    operands o;
    lexer lx{d, len};
    token t;
    for (;;) {
        token_kind k = lx.next(&t, pending, &o);
        if (k == TOK_END) break;
        if (k == TOK_NUMBER) {
            if (o.n < OPERAND_LIMIT) o.v[o.n++] = t.num;
            else o.n = 0;
        } else if (k == TOK_ARRAY) {
            show_array(st, &lx);
        } else if (k == TOK_QUOTE) {
            quote_op(st, t.op[0], o, pending);
            o.n = 0;
        } else if (k == TOK_OPERATOR) {
            if (t.op_len == 3 && (st->clean || st->page)) marked_content(st, t.op, d, o);
            if (run_operator(st, t.op, t.op_len, o, pending)) o.n = 0;
            o.dict_at = -1;
        }
    }
    pending->len = 0;
    flush_glyphs(st);
}

}  // namespace pdftext
