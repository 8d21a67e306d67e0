// Annotations: after a page's content, the text of its annotations' normal
// appearances (form XObjects placed by /Rect, /BBox and /Matrix) and the
// values of text and choice fields drawn without one, as a viewer shows
// them.  What pdftotext prints was the guide: every subtype with an
// appearance counts (a Link or Popup drawn with text too), hidden and
// no-view ones do not.
#include <cmath>
#include <cstring>
#include <utility>

#include "text/text.h"

namespace pdftext {

namespace {

// References followed from one value to the object it names: a reference
// to a reference is rare, and a chain of them may close on itself.
constexpr int REF_STEPS = 8;

// Annotation flags that keep it off the screen: Hidden and NoView.
constexpr int64_t FLAG_HIDDEN = 2, FLAG_NO_VIEW = 32;
// Field flags: a text field of a password, a choice field that is a combo
// box (else a list box).
constexpr int64_t FIELD_PASSWORD = 1 << 13, FIELD_COMBO = 1 << 17;

// Index after the value at p (white space first): a string, a name, a
// reference, a number or keyword, or an array or dictionary with all it
// holds; end when the bytes end first.  Moves forward by at least a byte.
int skip_value(const uint8_t* b, int end, int p) {
    p = skip_ws(b, p, end);
    int depth = 0;
    while (p < end) {
        const uint8_t c = b[p];
        if (c == '(') {
            p = literal_end(b, end, p);
        } else if (c == '<' && p + 1 < end && b[p + 1] == '<') {
            depth++;
            p += 2;
        } else if (c == '>' && p + 1 < end && b[p + 1] == '>') {
            depth--;
            p += 2;
        } else if (c == '<') {
            const void* q = memchr(b + p, '>', (size_t)(end - p));
            p = q ? (int)((const uint8_t*)q - b) + 1 : end;
        } else if (c == '[' || c == ']') {
            depth += c == '[' ? 1 : -1;
            p++;
        } else if (c == '%') {
            while (p < end && b[p] != '\r' && b[p] != '\n') p++;
        } else if (is_ws(c)) {
            p++;
        } else {
            int32_t num;
            int after;
            if (depth == 0 && is_digit(c) && read_ref(b, end, p, &num, &after)) return after;
            p++;  // a name's slash, a number, a keyword or a stray delimiter
            while (p < end && is_regular(b[p])) p++;
        }
        if (depth <= 0) break;
    }
    return p < end ? p : end;
}

// Calls f(key, key_len, value_at) for the entries of the dictionary whose
// "<<" opens r (after white space), its own level only, until f returns
// false.  The bytes read are charged to w.
template <class F>
void each_entry(const byte_range& r, work_budget* w, F f) {
    const uint8_t* b = r.bytes;
    const int end = r.end;
    int p = skip_ws(b, r.start, end);
    if (p + 1 >= end || b[p] != '<' || b[p + 1] != '<') return;
    const int from = p;
    p += 2;
    while (p < end) {
        p = skip_ws(b, p, end);
        if (p >= end || b[p] == '>') break;
        if (b[p] != '/') {  // a value without a key
            p = skip_value(b, end, p);
            continue;
        }
        int q = p + 1;
        while (q < end && is_regular(b[q])) q++;
        const int v = skip_ws(b, q, end);
        if (v >= end || b[v] == '>') break;
        const int next = skip_value(b, end, v);
        if (!f((const char*)b + p + 1, q - p - 1, v)) break;
        p = next;
    }
    if (w) w->charge((uint64_t)(p - from));
}

bool key_is(const char* k, int n, const char* name) { return (size_t)n == strlen(name) && memcmp(k, name, (size_t)n) == 0; }

// The value at r.bytes[p], or the value of the object it names when it is
// a reference: a range that starts at it.  False when there is none.
bool resolve(const doc* d, byte_range r, int p, byte_range* out) {
    for (int steps = 0; steps <= REF_STEPS; steps++) {
        p = skip_ws(r.bytes, p, r.end);
        if (p >= r.end) return false;
        int32_t num;
        int after;
        if (!is_digit(r.bytes[p]) || !read_ref(r.bytes, r.end, p, &num, &after)) {
            *out = {r.bytes, p, r.end};
            return true;
        }
        const obj_entry* e = doc_find(d, num);
        if (!e) return false;
        r = obj_value(d, *e);
        if (!r.ok()) return false;
        p = r.start;
    }
    return false;
}

// The object number of a reference at p, or -1.
int ref_at(const byte_range& r, int p) {
    int32_t num;
    int after;
    p = skip_ws(r.bytes, p, r.end);
    return p < r.end && read_ref(r.bytes, r.end, p, &num, &after) && num > 0 ? num : -1;
}

bool is_dict(const byte_range& r) { return r.start + 1 < r.end && r.bytes[r.start] == '<' && r.bytes[r.start + 1] == '<'; }

// Up to n numbers of the array at p (through references): how many, all
// finite, or 0.
int numbers(const doc* d, const byte_range& r, int p, double* v, int n) {
    byte_range a;
    if (!resolve(d, r, p, &a) || a.bytes[a.start] != '[') return 0;
    int k = 0;
    for (int q = skip_ws(a.bytes, a.start + 1, a.end); k < n && q < a.end; q = skip_ws(a.bytes, q, a.end)) {
        const uint8_t c = a.bytes[q];
        if (!is_digit(c) && c != '-' && c != '+' && c != '.') break;
        int at = q;
        v[k] = parse_double_at(a.bytes, a.end, &at);
        if (!std::isfinite(v[k]) || at <= q) return 0;
        k++;
        q = at;
    }
    return k;
}

// A whole number at p (through references), or dflt.
int64_t integer(const doc* d, const byte_range& r, int p, int64_t dflt) {
    byte_range v;
    if (p < 0 || !resolve(d, r, p, &v)) return dflt;
    const uint8_t c = v.bytes[v.start];
    if (!is_digit(c) && c != '-' && c != '+') return dflt;
    int at = v.start;
    double x = parse_double_at(v.bytes, v.end, &at);
    return x >= -2147483648.0 && x <= 2147483647.0 ? (int64_t)x : dflt;
}

// The graphics state an appearance starts from, with CTM m; the page's
// own state, q levels and marked content left behind.
void fresh_state(interp_state* st, const matrix& m) {
    flush_glyphs(st);
    st->q_stack.clear();
    st->q_unsaved = 0;
    st->ctm = m;
    st->tm = st->tlm = matrix{};
    st->cur_font = nullptr;
    st->font_index = 0;
    st->font_size = 10.0;
    st->char_spacing = st->word_spacing = st->rise = st->hscale = st->leading = 0;
    st->frame_ok = st->run_ok = false;
    st->mc_depth = st->actual_level = 0;
}

// Runs appearance stream `num` into rectangle rect (x0 y0 x1 y1, ordered):
// its /BBox through its /Matrix, as a bounding box, is scaled and moved
// onto the rectangle.  Without a BBox nothing is drawn.
void run_appearance(interp_state* st, int num, const double* rect) {
    const doc* d = st->d;
    const obj_entry* e = doc_find(d, num);
    if (!e || !e->has_stream || e->in_objstm) return;
    const byte_range r = dict_range(d->data, d->size, *e);
    if (!r.ok()) return;
    int bbox_at = -1, matrix_at = -1;
    each_entry(r, st->work, [&](const char* k, int n, int v) {
        if (key_is(k, n, "BBox")) bbox_at = v;
        else if (key_is(k, n, "Matrix")) matrix_at = v;
        return true;
    });
    double bb[4], mv[6];
    if (bbox_at < 0 || numbers(d, r, bbox_at, bb, 4) != 4) return;
    matrix m;
    if (matrix_at >= 0 && numbers(d, r, matrix_at, mv, 6) == 6) m = {mv[0], mv[1], mv[2], mv[3], mv[4], mv[5]};
    // The box's corners through the matrix, and the box around them.
    double lo_x = HUGE_VAL, lo_y = HUGE_VAL, hi_x = -HUGE_VAL, hi_y = -HUGE_VAL;
    for (int i = 0; i < 4; i++) {
        const double x = bb[i & 1 ? 2 : 0], y = bb[i & 2 ? 3 : 1];
        const double tx = m.a * x + m.c * y + m.e, ty = m.b * x + m.d * y + m.f;
        lo_x = std::fmin(lo_x, tx), hi_x = std::fmax(hi_x, tx);
        lo_y = std::fmin(lo_y, ty), hi_y = std::fmax(hi_y, ty);
    }
    // A box of no width or height keeps the scale of 1 on that axis.
    const double sx = hi_x - lo_x > 1e-9 ? (rect[2] - rect[0]) / (hi_x - lo_x) : 1.0;
    const double sy = hi_y - lo_y > 1e-9 ? (rect[3] - rect[1]) / (hi_y - lo_y) : 1.0;
    const matrix place{sx, 0, 0, sy, rect[0] - lo_x * sx, rect[1] - lo_y * sy};
    const matrix ctm = mul(m, place);
    if (!std::isfinite(ctm.a) || !std::isfinite(ctm.b) || !std::isfinite(ctm.c) || !std::isfinite(ctm.d) ||
        !std::isfinite(ctm.e) || !std::isfinite(ctm.f))
        return;
    fresh_state(st, ctm);
    run_form(st, num, true);
    flush_glyphs(st);
}

// The font size of a /DA string's Tf at p, or -1 when it has none.
double da_size(const doc* d, const byte_range& r, int p, work_budget* w) {
    byte_range v;
    if (p < 0 || !resolve(d, r, p, &v) || (v.bytes[v.start] != '(' && v.bytes[v.start] != '<')) return -1;
    buf s;
    int resume;
    if (v.bytes[v.start] == '(') parse_literal_string2(v.bytes, v.end, v.start, &s, &resume);
    else parse_hex_string2(v.bytes, v.end, v.start, &s, &resume);
    if (!s.data) return -1;
    if (v.bytes == d->data) crypt_string(d, v.start, &s);
    if (w) w->charge(s.len);
    double last = -1, size = -1;
    const int n = (int)s.len;
    for (int q = 0; q < n;) {
        q = skip_ws(s.data, q, n);
        if (q >= n) break;
        int t = q;
        while (t < n && is_regular(s.data[t])) t++;
        if (t == q) t++;  // a delimiter
        if (t - q == 2 && s.data[q] == 'T' && s.data[q + 1] == 'f') size = last;
        int at = q;
        const uint8_t c = s.data[q];
        last = is_digit(c) || c == '.' || c == '-' ? parse_double_at(s.data, t, &at) : -1;
        q = t;
    }
    return std::isfinite(size) ? size : -1;
}

// Appends a text string's code points as UTF-16BE codes of the field
// font, a line feed for each line break.  UTF-16BE after FE FF; other
// strings byte by byte, where bytes 0xA0 and up are Latin-1 (PDFDocEncoding
// agrees) and 0x80-0x9F, which it gives typographic signs, stand for
// U+FFFD.  Characters past U+FFFF become U+FFFD too.
void text_string_utf16(const buf& s, buf* out) {
    const uint8_t* b = s.data;
    const uint64_t n = s.data ? s.len : 0;
    const bool utf16 = n >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    bool cr = false;
    for (uint64_t i = utf16 ? 2 : 0; i < n;) {
        uint32_t c;
        if (utf16) {
            if (i + 1 >= n) break;
            c = (uint32_t)b[i] << 8 | b[i + 1];
            i += 2;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && (b[i] & 0xFC) == 0xDC) i += 2;
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        } else {
            c = b[i++];
            if (c >= 0x80 && c <= 0x9F) c = 0xFFFD;
        }
        if (c == '\n' && cr) {
            cr = false;
            continue;
        }
        cr = c == '\r';
        if (cr) c = '\n';
        const uint8_t u[2] = {(uint8_t)(c >> 8), (uint8_t)c};
        if (!dec_bytes(out, u, 2)) return;
    }
}

// The entries of a field that its widgets use, its own or inherited
// through /Parent: each one's dictionary and the position of its value
// (-1 none).
struct field_keys {
    byte_range ft{}, v{}, da{}, ff{};
    int ft_at = -1, v_at = -1, da_at = -1, ff_at = -1;
};

// The entries one dictionary adds to those not found yet, and where its
// /Parent is (-1 none).
int add_keys(const byte_range& r, work_budget* w, field_keys* f) {
    int parent = -1;
    each_entry(r, w, [&](const char* k, int n, int v) {
        if (f->ft_at < 0 && key_is(k, n, "FT")) f->ft = r, f->ft_at = v;
        else if (f->v_at < 0 && key_is(k, n, "V")) f->v = r, f->v_at = v;
        else if (f->da_at < 0 && key_is(k, n, "DA")) f->da = r, f->da_at = v;
        else if (f->ff_at < 0 && key_is(k, n, "Ff")) f->ff = r, f->ff_at = v;
        else if (key_is(k, n, "Parent")) parent = v;
        return true;
    });
    return parent;
}

// What parent chains read gave, by the object number of the chain's
// first parent (in slot number % PARENT_SLOTS): a parent with ten
// thousand /Kids is read once for all its widgets rather than once for
// each, also when the widgets of a few fields take turns.
struct parent_memo {
    int num = -1;
    field_keys keys;
};
enum { PARENT_SLOTS = 64 };

void field_lookup(const doc* d, const byte_range& a, work_budget* w, field_keys* f, parent_memo* memo) {
    const int at = add_keys(a, w, f);
    const int num = at >= 0 ? ref_at(a, at) : -1;
    if (num <= 0) return;
    memo += num % PARENT_SLOTS;
    if (num != memo->num) {
        memo->num = num;
        memo->keys = field_keys{};
        byte_range r = a;
        int parent = at;
        for (int steps = 0; steps < MAX_PARENT_STEPS && parent >= 0; steps++) {
            if (!resolve(d, r, parent, &r) || !is_dict(r)) break;
            parent = add_keys(r, w, &memo->keys);
        }
    }
    const field_keys& k = memo->keys;
    if (f->ft_at < 0) f->ft = k.ft, f->ft_at = k.ft_at;
    if (f->v_at < 0) f->v = k.v, f->v_at = k.v_at;
    if (f->da_at < 0) f->da = k.da, f->da_at = k.da_at;
    if (f->ff_at < 0) f->ff = k.ff, f->ff_at = k.ff_at;
}

// What the document's /AcroForm says for every field: whether viewers
// must make the fields' appearances anew (/NeedAppearances), and the
// default /DA.
struct form_info {
    bool need_appearances = false;
    byte_range da_r{};
    int da_at = -1;
};
form_info acroform(const doc* d, work_budget* w) {
    form_info fi;
    const obj_entry* cat = doc_find(d, d->catalog_num > 0 ? d->catalog_num : d->root_num);
    if (!cat) return fi;
    byte_range c = obj_value(d, *cat), form{};
    int form_at = -1;
    if (!c.ok()) return fi;
    each_entry(c, w, [&](const char* k, int n, int v) {
        if (!key_is(k, n, "AcroForm")) return true;
        form_at = v;
        return false;
    });
    if (form_at < 0 || !resolve(d, c, form_at, &form) || !is_dict(form)) return fi;
    each_entry(form, w, [&](const char* k, int n, int v) {
        byte_range b;
        if (key_is(k, n, "DA")) fi.da_at = v;
        else if (key_is(k, n, "NeedAppearances") && resolve(d, form, v, &b))
            fi.need_appearances = kw_at(b.bytes, b.start, b.end, "true");
        return true;
    });
    fi.da_r = form;
    return fi;
}

// A text field or combo box drawn without an appearance, or whose
// appearance the document says is stale (/NeedAppearances, as LibreOffice
// writes it with empty appearances): pdftotext prints its value as a
// viewer would draw it, in the font size of its /DA, and so do we (one
// line per line of the value, from the rectangle's top left); without a
// /DA that sets a font it prints nothing, and neither do we.  Left out:
// password fields (pdftotext prints asterisks), list boxes (it prints
// every option), values that are not strings, and buttons, which keep
// their appearance and without one have none (a viewer draws a check
// mark, which is no text).  False when the annotation is no such field.
bool field_value(interp_state* st, const byte_range& a, const double* rect, const font& uni, const form_info& fi,
                 parent_memo* memo) {
    const doc* d = st->d;
    field_keys f;
    field_lookup(d, a, st->work, &f, memo);
    byte_range ft, v;
    if (f.ft_at < 0 || !resolve(d, f.ft, f.ft_at, &ft) || ft.bytes[ft.start] != '/') return false;
    const bool tx = kw_at(ft.bytes, ft.start + 1, ft.end, "Tx");
    if (!tx && !kw_at(ft.bytes, ft.start + 1, ft.end, "Ch")) return false;
    const int64_t ff = f.ff_at >= 0 ? integer(d, f.ff, f.ff_at, 0) : 0;
    if (tx ? (ff & FIELD_PASSWORD) : !(ff & FIELD_COMBO)) return true;
    if (f.v_at < 0 || !resolve(d, f.v, f.v_at, &v) || (v.bytes[v.start] != '(' && v.bytes[v.start] != '<') ||
        is_dict(v))
        return true;
    double size = f.da_at >= 0 ? da_size(d, f.da, f.da_at, st->work)
                  : fi.da_at >= 0 ? da_size(d, fi.da_r, fi.da_at, st->work)
                                  : -1;
    if (size < 0) return true;
    if (size == 0) size = std::fmin(12.0, std::fmax(0.7 * (rect[3] - rect[1]), 1.0));  // sized to fit
    buf s, text;
    int resume;
    if (v.bytes[v.start] == '(') parse_literal_string2(v.bytes, v.end, v.start, &s, &resume);
    else parse_hex_string2(v.bytes, v.end, v.start, &s, &resume);
    if (s.data && v.bytes == d->data) crypt_string(d, v.start, &s);
    if (!s.data || s.len == 0) return true;
    if (st->work) st->work->charge(s.len);
    text_string_utf16(s, &text);
    if (!text.data) return true;
    fresh_state(st, matrix{});
    st->cur_font = &uni;
    st->font_size = size;
    // A single line sits in the middle of the rectangle, lines of a
    // multi-line value one font size and a fifth apart from its top.
    const uint8_t* t = text.data;
    const int n = text.len > (uint64_t)CONTENT_LIMIT ? (int)CONTENT_LIMIT : (int)text.len;
    bool one_line = true;
    for (int i = 0; i + 1 < n; i += 2)
        if (t[i] == 0 && t[i + 1] == '\n') one_line = false;
    double y = one_line ? rect[1] + (rect[3] - rect[1] - 0.7 * size) / 2 : rect[3] - 2 - size;
    for (int i = 0, from = 0; i <= n; i += 2) {
        if (i + 1 < n && !(t[i] == 0 && t[i + 1] == '\n')) continue;
        st->tm = st->tlm = matrix{1, 0, 0, 1, rect[0] + 2, y};
        st->frame_ok = st->run_ok = false;
        emit_glyphs(st, uni, t + from, i - from);
        from = i + 2;
        y -= 1.2 * size;
    }
    flush_glyphs(st);
    st->cur_font = nullptr;
    return true;
}

// One annotation's dictionary: its normal appearance, or a field's value.
void one_annotation(interp_state* st, const byte_range& a, const font& uni, const form_info& fi,
                    parent_memo* memo) {
    const doc* d = st->d;
    int subtype = -1, flags = -1, ap = -1, as = -1, rect_at = -1;
    each_entry(a, st->work, [&](const char* k, int n, int v) {
        if (key_is(k, n, "Subtype")) subtype = v;
        else if (key_is(k, n, "F")) flags = v;
        else if (key_is(k, n, "AP")) ap = v;
        else if (key_is(k, n, "AS")) as = v;
        else if (key_is(k, n, "Rect")) rect_at = v;
        return true;
    });
    const int64_t f = integer(d, a, flags, 0);
    if (f & (FLAG_HIDDEN | FLAG_NO_VIEW)) return;
    double rect[4];
    if (rect_at < 0 || numbers(d, a, rect_at, rect, 4) != 4) return;
    if (rect[0] > rect[2]) std::swap(rect[0], rect[2]);
    if (rect[1] > rect[3]) std::swap(rect[1], rect[3]);
    const bool widget = subtype >= 0 && a.bytes[subtype] == '/' && kw_at(a.bytes, subtype + 1, a.end, "Widget");
    if ((ap < 0 || fi.need_appearances) && widget && field_value(st, a, rect, uni, fi, memo)) return;
    if (ap < 0) return;
    // An /AP that is there but unusable draws nothing: no field value in
    // its place (pdftotext alike).
    byte_range apd;
    if (!resolve(d, a, ap, &apd) || !is_dict(apd)) return;
    int n_at = -1;
    each_entry(apd, st->work, [&](const char* k, int n, int v) {
        if (!key_is(k, n, "N")) return true;
        n_at = v;
        return false;
    });
    if (n_at < 0) return;
    int num = ref_at(apd, n_at);
    const obj_entry* e = num > 0 ? doc_find(d, num) : nullptr;
    if (e && e->has_stream) {
        run_appearance(st, num, rect);
        return;
    }
    // A dictionary of appearance states: the one /AS names; without /AS,
    // "Off" or else a single state (pdftotext alike).
    byte_range states;
    if (!resolve(d, apd, n_at, &states) || !is_dict(states)) return;
    const uint8_t* name = nullptr;
    int name_len = 0;
    if (as >= 0) {
        const int p = skip_ws(a.bytes, as, a.end);
        if (p >= a.end || a.bytes[p] != '/') return;
        int q = p + 1;
        while (q < a.end && is_regular(a.bytes[q])) q++;
        name = a.bytes + p + 1;
        name_len = q - p - 1;
    }
    int count = 0, chosen = -1, off = -1, first = -1;
    each_entry(states, st->work, [&](const char* k, int n, int v) {
        count++;
        if (name && n == name_len && memcmp(k, name, (size_t)n) == 0) chosen = v;
        if (key_is(k, n, "Off")) off = v;
        if (count == 1) first = v;
        return !(name && chosen >= 0);
    });
    if (!name) chosen = off >= 0 ? off : count == 1 ? first : -1;
    num = chosen >= 0 ? ref_at(states, chosen) : -1;
    if (num > 0) run_appearance(st, num, rect);
}

}  // namespace

void page_annotations(interp_state* st, const obj_entry& page) {
    const doc* d = st->d;
    if (!d) return;
    const byte_range pr = obj_value(d, page);
    if (!pr.ok()) return;
    int annots = -1;
    each_entry(pr, st->work, [&](const char* k, int n, int v) {
        if (!key_is(k, n, "Annots")) return true;
        annots = v;
        return false;
    });
    byte_range arr;
    if (annots < 0 || !resolve(d, pr, annots, &arr) || arr.bytes[arr.start] != '[') return;
    // The font of field values: two-byte codes that are their own Unicode
    // values, each half an em wide.
    font uni;
    uni.kind = 1;
    uni.code_is_unicode = 1;
    uni.default_width = 500;
    // Each appearance registers its resources: when they would run out,
    // those of the appearances before it go (the page's stay, as far as
    // half of them).
    const int res_base = st->res_count < MAX_RES / 2 ? st->res_count : MAX_RES / 2;
    const form_info fi = acroform(d, st->work);
    parent_memo memo[PARENT_SLOTS];
    int p = arr.start + 1;
    for (int count = 0; count < MAX_ANNOTS; count++) {
        p = skip_ws(arr.bytes, p, arr.end);
        if (p >= arr.end || arr.bytes[p] == ']' || (st->work && !st->work->left())) break;
        const int next = skip_value(arr.bytes, arr.end, p);
        if (st->res_count > MAX_RES - 2) {
            // Their font slots go too: names resolve through the slots
            // before them and those the next appearance loads.
            const int first = st->font_first[res_base];
            if (first >= 0 && first <= st->font_count) st->font_count = first;
            for (int i = res_base; i < st->res_count; i++) {
                st->xobj_tables[i].reset();
                st->xobj_counts[i] = 0;
            }
            st->res_count = res_base;
        }
        byte_range a;
        if (resolve(d, arr, p, &a) && is_dict(a)) one_annotation(st, a, uni, fi, memo);
        if (st->outcome != status::ok) break;
        p = next;
    }
    if (st->work) st->work->charge((uint64_t)(p - arr.start));
    fresh_state(st, matrix{});
}

}  // namespace pdftext
