// Font records and font dictionaries: classification by /Subtype, the
// BaseFont name, widths of simple fonts, /DW and /W of composite fonts.
// Dictionaries are searched in place by name; there is no object parser.
#include "font/fontdict.h"
#include "font/program.h"
#include "font/testing.h"
#include "data/cjk.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decode/decode.h"
#include "syntax/syntax.h"

namespace pdftext {

namespace {

int16_t clamp_width(int32_t v) { return (int16_t)(v > 32767 ? 32767 : v); }

}  // namespace

// Position of the value after the first /name of the range (white space
// skipped), or -1 when the name is absent.
int value_of(const byte_range& r, const char* name) {
    int s = find_name(r.bytes, r.end, r.start, r.end, name);
    if (s < 0) return -1;
    return skip_ws(r.bytes, s + 1 + (int)strlen(name), r.end);
}

// The array that object `e` holds, from after its '[' and white space.  An
// array object has no dictionary range: a member's body must begin with
// '['; a direct object must have "obj", white space and '[' before endobj.
bool ref_array(const doc* d, const obj_entry& e, byte_range* out) {
    if (e.in_objstm) {
        if (!e.body || e.body_len < 1 || e.body[0] != '[') return false;
        *out = byte_range{e.body, skip_ws(e.body, 1, e.body_len), e.body_len};
        return true;
    }
    if (e.endobj_off <= 0 || e.hdr_off < 0 || e.endobj_off > d->size) return false;
    // One byte past endobj_off still lets the keyword test see the byte
    // that follows an "obj" ending right before it.
    int lim = e.endobj_off < d->size ? e.endobj_off + 1 : d->size;
    int k = find_kw(d->data, lim, e.hdr_off, "obj");
    if (k < 0 || k >= e.endobj_off) return false;
    int p = skip_ws(d->data, k + 3, e.endobj_off);
    if (p >= e.endobj_off || d->data[p] != '[') return false;
    *out = byte_range{d->data, skip_ws(d->data, p + 1, e.endobj_off), e.endobj_off};
    return true;
}

// Locates an array value at r.bytes[p]: inline (bounded by the range) or
// through an object reference.
bool array_at(const doc* d, const byte_range& r, int p, byte_range* out) {
    if (p < 0 || p >= r.end) return false;
    if (r.bytes[p] == '[') {
        *out = byte_range{r.bytes, skip_ws(r.bytes, p + 1, r.end), r.end};
        return true;
    }
    if (!is_digit(r.bytes[p])) return false;
    const obj_entry* e = doc_ref(d, r.bytes, r.end, p);
    return e && ref_array(d, *e, out);
}

bool decode_font_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w) {
    if (w && !w->left()) return false;
    work_budget spent(UINT64_MAX);
    // Decoded under the per-stream limit like any stream: a large CMap is
    // bounded by the pool and range limits, not dropped whole.
    status s = decode_stream(d, e, out, &spent);
    if (s == status::no_memory) note_no_memory();
    if (w) w->charge(spent.spent);
    return s == status::ok && out->data && out->len > 0;
}

void read_stream(const doc* d, const obj_entry& e, font* f,
                 void (*reader)(font*, const uint8_t*, int), work_budget* w) {
    buf out;
    if (!decode_font_stream(d, e, &out, w)) return;
    int n = out.len > (uint64_t)INT_MAX ? INT_MAX : (int)out.len;
    reader(f, out.data, n);
}

// The stream named by the reference after /name, when it is a direct
// stream object.
const obj_entry* stream_ref(const doc* d, const byte_range& r, const char* name,
                            bool digit_only) {
    int p = value_of(r, name);
    if (p < 0 || p >= r.end) return nullptr;
    if (digit_only && !is_digit(r.bytes[p])) return nullptr;
    const obj_entry* e = doc_ref(d, r.bytes, r.end, p);
    if (!e || e->in_objstm || !e->has_stream) return nullptr;
    return e;
}

namespace {

// BaseFont name: the run of name characters after /BaseFont and one '/',
// at most 127 bytes kept.
void read_basefont(const byte_range& r, char name[128]) {
    name[0] = 0;
    int p = value_of(r, "BaseFont");
    if (p < 0) return;
    if (p < r.end && r.bytes[p] == '/') p++;
    int q = p;
    while (q < r.end && is_namech(r.bytes[q])) q++;
    int n = q - p > 127 ? 127 : q - p;
    memcpy(name, r.bytes + p, (size_t)n);
    name[n] = 0;
}

bool first_subtype_is_type0(const byte_range& r) {
    int p = value_of(r, "Subtype");
    return p >= 0 && (int64_t)p + 6 <= r.end && memcmp(r.bytes + p, "/Type0", 6) == 0;
}

// 1 composite (/Type0), 0 simple (/Type1../Type9), 2 anything else.  The
// first /Subtype whose value begins with "/Type" decides.
int classify(const byte_range& r) {
    const uint8_t* b = r.bytes;
    for (int from = r.start;;) {
        int s = find_name(b, r.end, from, r.end, "Subtype");
        if (s < 0) return 2;
        int p = skip_ws(b, s + 8, r.end);
        if ((int64_t)p + 5 <= r.end && memcmp(b + p, "/Type", 5) == 0) {
            int ci = p + 5;
            if (ci >= r.end) return 2;
            uint8_t c = b[ci];
            bool alone = ci + 1 >= r.end || !is_alnum(b[ci + 1]);
            if (!alone) return 2;
            if (c == '0') return 1;
            if (c >= '1' && c <= '9') return 0;
            return 2;
        }
        from = s + 1;
    }
}

// /FirstChar and /Widths of a simple font into a fresh 256-entry table of
// thousandths of an em.  `need_array`: take widths only when the /Widths
// array can be located.  `em`: the ems of one width unit when it is not a
// thousandth (a Type 3 font's glyph space).  False when the table could
// not be allocated.
bool read_simple_widths(const doc* d, const byte_range& r, font* f, bool need_array, double em = 0.001) {
    byte_range arr{};
    bool has = array_at(d, r, value_of(r, "Widths"), &arr);
    if (need_array && !has) return true;
    int16_t* w = (int16_t*)calloc(256, sizeof(int16_t));
    if (!w) {
        note_no_memory();
        return false;
    }
    f->own_widths.reset(w);
    f->widths = w;
    if (!has) return true;
    int first = 0;
    int p = value_of(r, "FirstChar");
    if (p >= 0) {
        int v = parse_int_at(r.bytes, r.end, &p);
        if (v > 0) first = v;
    }
    const uint8_t* b = arr.bytes;
    int q = arr.start;
    for (int k = 0; k < 256; k++) {
        q = skip_ws(b, q, arr.end);
        if (q >= arr.end || b[q] == ']') break;
        int v;
        if (em == 0.001) {
            v = read_num_adv(b, arr.end, &q);
        } else {
            int q0 = q;
            double x = std::fabs(parse_double_at(b, arr.end, &q)) * em * 1000.0 + 0.5;
            v = q == q0 ? -1 : x < 32767.0 ? (int)x : 32767;
        }
        if (v < 0) break;
        int64_t code = (int64_t)first + k;
        if (code <= 255) w[code] = clamp_width(v);
    }
    return true;
}

// A Type 3 font's /FontMatrix [a b c d e f]: the ems of a width unit,
// |a|.  Fonts of other subtypes, and matrices that are missing or
// degenerate, keep thousandths.
void type3_matrix(const byte_range& r, double* em) {
    int p = value_of(r, "Subtype");
    if (p < 0 || (int64_t)p + 6 > r.end || memcmp(r.bytes + p, "/Type3", 6) != 0) return;
    p = value_of(r, "FontMatrix");
    if (p < 0 || p >= r.end || r.bytes[p] != '[') return;
    p++;
    double m[4];
    for (double& v : m) {
        int q = p;
        v = parse_double_at(r.bytes, r.end, &p);
        if (p == q) return;
    }
    double a = std::fabs(m[0]);
    // Outside these bounds the matrix is noise; the usual rule serves better.
    if (!(a >= 1e-6 && a <= 1e3)) return;
    *em = a;
}

// The size of a Type 3 font's glyphs against Tf's size.  Its glyph space
// is the producer's own (a 10-unit grid, pixels of a bitmap font), so the
// matrix alone does not say how tall a glyph is; its advances do: text
// fonts average about half an em.  1 when there are no advances.
double type3_size(const int16_t* w) {
    double sum = 0;
    int n = 0;
    for (int c = 0; c < 256; c++)
        if (w[c] > 0) {
            sum += w[c];
            n++;
        }
    return n ? sum / n / 500.0 : 1.0;
}

// Width table by CID while a /W array is read.
struct cid_table {
    explicit cid_table(int16_t none = -1) : none(none) {}
    c_ptr<int16_t[]> w;
    int64_t cap = 0;
    int64_t high = -1;
    int16_t none;  // the value of CIDs not given
    // False when the table could not grow.
    bool put(int64_t c, int32_t v) {
        if (c < 0 || c > 0xFFFF) return true;
        if (c >= cap) {
            int64_t n = cap == 0 ? 4096 : cap;
            while (n <= c) n *= 2;
            int16_t* p = (int16_t*)realloc(w.get(), (size_t)n * sizeof(int16_t));
            if (!p) {
                note_no_memory();
                return false;
            }
            for (int64_t i = cap; i < n; i++) p[i] = none;
            w.release();
            w.reset(p);
            cap = n;
        }
        w[c] = (int16_t)(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
        if (c > high) high = c;
        return true;
    }
};

// Fills f->gid_unicode from a decoded program: TrueType or OpenType
// (cmap, post), or, for a bare CFF program, its glyph names.
template <bool TrueType>
void put_glyph_unicode(font* fo, const uint8_t* b, int n) {
    const bool cff = !TrueType && !(n >= 4 && (!memcmp(b, "OTTO", 4) || !memcmp(b, "\0\1\0\0", 4)));
    int count = cff ? cff_glyph_names(b, (size_t)n, nullptr, nullptr) : truetype_glyph_count(b, (size_t)n);
    if (count <= 0) return;
    c_ptr<uint32_t[]> t((uint32_t*)calloc((size_t)count, sizeof(uint32_t)));
    if (!t) return note_no_memory();
    int got = count;
    if (cff)
        cff_glyph_names(b, (size_t)n, [](void* out, uint32_t g, const char* nm, uint8_t len) {
            ((uint32_t*)out)[g] = name_cp(nm, len);
        }, t.get());
    else
        got = truetype_glyph_unicode(b, (size_t)n, t.get(), count);
    if (got <= 0) return;
    fo->gid_unicode = std::move(t);
    fo->gid_unicode_count = (uint32_t)got;
}

// The /CIDToGIDMap stream of descendant `desc`: two bytes per CID, its
// glyph id (big-endian).
void read_cid_gid(const doc* d, const byte_range& desc, font* f, work_budget* w) {
    const obj_entry* e = stream_ref(d, desc, "CIDToGIDMap", true);
    if (!e) return;
    read_stream(d, *e, f, [](font* fo, const uint8_t* b, int n) {
        uint32_t count = (uint32_t)n / 2;
        if (count > 0x10000) count = 0x10000;
        if (!count) return;
        c_ptr<uint16_t[]> t((uint16_t*)malloc(count * sizeof(uint16_t)));
        if (!t) return note_no_memory();
        for (uint32_t i = 0; i < count; i++) t[i] = (uint16_t)(b[2 * i] << 8 | b[2 * i + 1]);
        fo->cid_gid = std::move(t);
        fo->cid_gid_count = count;
    }, w);
}

// Without a ToUnicode map, the text of each glyph id of a composite
// font's embedded program (descendant `desc`): a TrueType program's
// inverted cmap or post names; a name-keyed CFF program's glyph names.
void glyph_unicode(const doc* d, const byte_range& desc, font* f, work_budget* w) {
    int p = value_of(desc, "FontDescriptor");
    if (p < 0 || p >= desc.end || !is_digit(desc.bytes[p])) return;
    const obj_entry* de = doc_ref(d, desc.bytes, desc.end, p);
    if (!de) return;
    byte_range fd = dict_range(d->data, d->size, *de);
    if (!fd.ok()) return;
    bool tt = true;
    const obj_entry* e = stream_ref(d, fd, "FontFile2", true);
    if (!e) {
        e = stream_ref(d, fd, "FontFile3", true);
        tt = false;
    }
    if (!e) return;
    read_stream(d, *e, f, tt ? put_glyph_unicode<true> : put_glyph_unicode<false>, w);
}

// Reads a /W array ("c [w1 w2 ...]" runs and "first last w" ranges) from
// a.start up to a.end into f->cid_widths.
void read_w(const byte_range& a, font* f) {
    const uint8_t* b = a.bytes;
    const int end = a.end;
    cid_table t;
    int64_t pend[2];
    int np = 0;
    int64_t budget = RANGE_BUDGET;
    bool ok = true;
    int p = a.start;
    while (ok && p < end) {
        uint8_t c = b[p];
        if (is_ws(c)) {
            p++;
            continue;
        }
        if (c == ']') break;
        if (c == '[') {
            int64_t cid = np > 0 ? pend[np - 1] : -1;
            p = skip_ws(b, p + 1, end);
            while (p < end && b[p] != ']') {
                int v = read_num_adv(b, end, &p);
                if (v >= 0 && cid >= 0) {
                    if (!t.put(cid, v)) {
                        ok = false;
                        break;
                    }
                    cid++;
                }
                if (v < 0 && p < end && b[p] == 'R') p++;
                p = skip_ws(b, p, end);
            }
            if (p >= end) break;
            p++;
            np = 0;
            continue;
        }
        int v = read_num_adv(b, end, &p);
        if (v < 0) {
            if (p < end && b[p] == 'R') p++;
            continue;
        }
        if (np < 2) {
            pend[np++] = v;
            continue;
        }
        int64_t first = pend[0], last = pend[1];
        np = 0;
        if (first > last || last - first > 0xFFFF) continue;
        if (last > 0xFFFF) last = 0xFFFF;
        for (int64_t cid = first; cid <= last && budget > 0; cid++, budget--) {
            if (!t.put(cid, v)) {
                ok = false;
                break;
            }
        }
    }
    if (t.w && t.high >= 0) {
        f->cid_widths = std::move(t.w);
        f->cid_width_count = (uint32_t)(t.high + 1);
    }
}

// Reads a /W2 array ("c [w1y v1x v1y ...]" runs and "first last w1y v1x
// v1y" ranges) into f->cid_vadv: each CID's vertical advance, w1y, in
// thousandths (negative: downward).  The position vectors are not kept.
void read_w2(const byte_range& a, font* f) {
    const uint8_t* b = a.bytes;
    const int end = a.end;
    cid_table t(INT16_MIN);
    double pend[5];
    int np = 0;
    int64_t budget = RANGE_BUDGET;
    // The next number at b[p], moving p past it; false (p moved by one) at
    // anything else.
    auto number = [&](int* p, double* v) {
        int q = *p;
        *v = parse_double_at(b, end, &q);
        bool ok = q > *p && (is_digit(b[q - 1]) || b[q - 1] == '.');
        *p = q > *p ? q : *p + 1;
        return ok;
    };
    auto put = [&](int64_t cid, double v) {
        return t.put(cid, (int32_t)std::lround(v < -32767 ? -32767 : v > 32767 ? 32767 : v));
    };
    for (int p = a.start; p < end && budget > 0;) {
        uint8_t c = b[p];
        if (is_ws(c)) {
            p++;
        } else if (c == ']') {
            break;
        } else if (c == '[') {
            // Triples for the CIDs from the number before it on.
            int64_t cid = np == 1 && pend[0] >= 0 && pend[0] <= 0xFFFF ? (int64_t)pend[0] : -1;
            np = 0;
            int k = 0;
            for (p++; p < end && b[p] != ']' && budget > 0;) {
                double v;
                if (is_ws(b[p])) {
                    p++;
                    continue;
                }
                if (!number(&p, &v)) continue;
                if (k++ % 3 == 0 && cid >= 0) {
                    if (!put(cid++, v)) return;
                    budget--;
                }
            }
            p++;
        } else {
            double v;
            if (!number(&p, &v)) continue;
            pend[np++] = v;
            if (np < 5) continue;
            np = 0;
            if (pend[0] < 0 || pend[1] < pend[0] || pend[1] > 0xFFFF) continue;
            for (int64_t cid = (int64_t)pend[0]; cid <= (int64_t)pend[1] && budget > 0; cid++, budget--)
                if (!put(cid, pend[2])) return;
        }
    }
    if (t.w && t.high >= 0) {
        f->cid_vadv = std::move(t.w);
        f->cid_vadv_count = (uint32_t)(t.high + 1);
    }
}

void read_composite(const doc* d, const byte_range& r, font* f, work_budget* w) {
    byte_range desc{};
    int p = value_of(r, "DescendantFonts");
    if (p >= 0 && p < r.end && r.bytes[p] == '[') p = skip_ws(r.bytes, p + 1, r.end);
    if (p >= 0 && p < r.end && is_digit(r.bytes[p])) {
        const obj_entry* e = doc_ref(d, r.bytes, r.end, p);
        // The array itself may be a separate object: take its first element.
        byte_range arr{};
        if (e && ref_array(d, *e, &arr)) {
            e = arr.start < arr.end && is_digit(arr.bytes[arr.start])
                    ? doc_ref(d, arr.bytes, arr.end, arr.start)
                    : nullptr;
        }
        if (e) desc = dict_range(d->data, d->size, *e);
    }
    f->kind = 1;
    f->default_width = 1000;
    const obj_entry* embedded = stream_ref(d, r, "Encoding", true);
    if (embedded) read_stream(d, *embedded, f, read_encoding_cmap, w);
    // A named CMap ending in -V (Identity-V, UniJIS-UTF16-V...) writes top
    // to bottom; one named Uni...-UCS2-... or Uni...-UTF16-... has Unicode
    // values for codes.
    int enc = value_of(r, "Encoding");
    bool identity = false;
    if (enc >= 0 && enc < r.end && r.bytes[enc] == '/') {
        int q = enc + 1;
        while (q < r.end && is_regular(r.bytes[q])) q++;
        f->vertical = q - enc >= 3 && r.bytes[q - 2] == '-' && r.bytes[q - 1] == 'V' ? 1 : 0;
        std::string nm((const char*)r.bytes + enc + 1, (size_t)(q - enc - 1));
        f->code_is_unicode = nm.compare(0, 3, "Uni") == 0 &&
                             (nm.find("-UCS2-") != std::string::npos || nm.find("-UTF16-") != std::string::npos);
        identity = nm == "Identity-H" || nm == "Identity-V";
        if (!identity && (f->cjk_map = cjk_cmap_find(nm.data(), nm.size()))) {
            f->collection = cjk_cmap_collection(f->cjk_map);
            f->vertical = cjk_cmap_vertical(f->cjk_map);
        }
    }
    if (!desc.ok()) return;
    // Under Identity, the collection the descendant names (old dvipdfmx
    // writes CIDs of Adobe-Japan1 so for fonts it does not embed).
    int o = value_of(desc, "Ordering");
    if (!f->collection && o >= 0 && o < desc.end && desc.bytes[o] == '(') {
        int q = o + 1;
        while (q < desc.end && desc.bytes[q] != ')' && q - o < 32) q++;
        f->collection = cjk_collection_of((const char*)desc.bytes + o + 1, (size_t)(q - o - 1));
    }
    // Codes are CIDs (Identity, or an embedded CMap) that, through the
    // /CIDToGIDMap, are the program's glyph ids.
    if ((identity || embedded) && !f->tu_index) {
        read_cid_gid(d, desc, f, w);
        glyph_unicode(d, desc, f, w);
    }

    const uint8_t* b = desc.bytes;
    for (int from = desc.start;;) {
        int s = find_name(b, desc.end, from, desc.end, "DW");
        if (s < 0) break;
        int q = skip_ws(b, s + 3, desc.end);
        if (q < desc.end && b[q] == '[') q = skip_ws(b, q + 1, desc.end);
        int v = parse_int_at(b, desc.end, &q);
        if (v > 0) {
            f->default_width = v;
            break;
        }
        from = s + 1;
    }
    byte_range arr{};
    if (array_at(d, desc, value_of(desc, "W"), &arr)) read_w(arr, f);
    // Vertical writing: /DW2 [v w1] gives the advance down, w1 thousandths
    // (negative: downward), and /W2 per CID.
    if (f->vertical && array_at(d, desc, value_of(desc, "DW2"), &arr)) {
        int q = arr.start;
        parse_double_at(arr.bytes, arr.end, &q);
        int q0 = q;
        double w1 = parse_double_at(arr.bytes, arr.end, &q);
        if (q != q0 && w1 < 0 && w1 > -100000) f->vertical_advance = -w1 / 1000.0;
    }
    if (f->vertical && array_at(d, desc, value_of(desc, "W2"), &arr)) read_w2(arr, f);
}

// Reads the font dictionary into f (set_em_widths is done by the caller).
void font_read(const doc* d, const obj_entry& e, font* f, work_budget* w);

}  // namespace

void set_em_widths(font* f) {
    if (f->kind == 1) return;
    f->em_widths.reset((double*)malloc(256 * sizeof(double)));
    if (!f->em_widths) return note_no_memory();
    for (int b = 0; b < 256; b++) f->em_widths[b] = f->widths ? f->widths[b] / 1000.0 : 0.5;
}

// The font descriptor's /Ascent and /Descent: the font's own, or those of
// a composite font's first descendant.  Values in thousandths of an em;
// an ascent outside (0, 2] ems or a descent outside [-1, 0) is a
// producer's slip (zeros, a descent written positive) and is passed over.
static void read_extents(const doc* d, const obj_entry& e, font* f) {
    byte_range r = dict_range(d->data, d->size, e);
    if (!r.ok()) return;
    int p = value_of(r, "FontDescriptor");
    if (p < 0) {
        byte_range kids;
        if (!array_at(d, r, value_of(r, "DescendantFonts"), &kids)) return;
        const obj_entry* k = doc_ref(d, kids.bytes, kids.end, kids.start);
        if (!k) return;
        r = dict_range(d->data, d->size, *k);
        if (!r.ok()) return;
        p = value_of(r, "FontDescriptor");
    }
    if (p < 0 || p >= r.end || !is_digit(r.bytes[p])) return;
    const obj_entry* de = doc_ref(d, r.bytes, r.end, p);
    if (!de) return;
    byte_range fd = dict_range(d->data, d->size, *de);
    if (!fd.ok()) return;
    int a = value_of(fd, "Ascent"), b = value_of(fd, "Descent");
    if (a >= 0) {
        double v = parse_double_at(fd.bytes, fd.end, &a) / 1000.0;
        if (v > 0 && v <= 2) f->ascent = v;
    }
    if (b >= 0) {
        double v = parse_double_at(fd.bytes, fd.end, &b) / 1000.0;
        if (v < 0 && v >= -1) f->descent = v;
    }
}

void font_parse(const doc* d, const obj_entry& e, font* f, work_budget* w) {
    font_read(d, e, f, w);
    set_em_widths(f);
    if (d && d->data) read_extents(d, e, f);
}

namespace {

void font_read(const doc* d, const obj_entry& e, font* f, work_budget* w) {
    *f = font{};
    if (!d || !d->data) return;
    byte_range r = dict_range(d->data, d->size, e);
    if (!r.ok()) return;

    if (const obj_entry* t = stream_ref(d, r, "ToUnicode", false))
        read_stream(d, *t, f, read_tounicode, w);

    int base = read_encoding(d, r, f);

    char name[128];
    read_basefont(r, name);

    // A standard font name gives built-in metrics whatever the subtype,
    // except for composite fonts and fonts with /Widths of their own: an
    // embedded subset such as "VBVKZG+Times-Roman" (or "Helvetica-Narrow",
    // which the name matches too) has its widths by its own encoding, and
    // the built-in table, by Windows-1252 codes, would misplace every glyph
    // after one whose code differs (a /Differences "fi" at 140 took the
    // width of Windows-1252's "OE").
    byte_range widths{};
    if (!first_subtype_is_type0(r) && name[0] && !array_at(d, r, value_of(r, "Widths"), &widths)) {
        if (const int16_t* sw = std_font_widths(name)) {
            f->kind = 0;
            f->widths = sw;
            f->winansi = 1;
            f->viewer_drawn = 1;
            f->standard_quotes =
                base == ENC_NONE && !tw_strcasestr(name, "Symbol") && !tw_strcasestr(name, "Dingbats");
            fill_open_codes(d, r, f, base, name, w);
            return;
        }
    }

    int kind = classify(r);
    if (kind == 1) {
        read_composite(d, r, f, w);
        return;
    }
    // Simple and unclassified (TrueType and others) fonts share the
    // encoding rule; an unclassified font takes /Widths only when it has
    // them and keeps half-em advances otherwise.
    f->kind = kind;
    f->winansi = base == ENC_WINANSI;
    double em = 0.001;
    if (kind == 0) type3_matrix(r, &em);
    if (!read_simple_widths(d, r, f, kind == 2, em)) f->kind = 2;
    else if (em != 0.001 && f->widths) f->size_scale = type3_size(f->widths);
    // After the widths: they tell which codes a ToUnicode map leaves open.
    fill_open_codes(d, r, f, base, name, w);
}

}  // namespace

}  // namespace pdftext
