// Page extraction: the resources a page and its ancestors define, their
// fonts, the page's content through the interpreter, and the text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "font/fontdict.h"

#include "text/clean.h"
#include "text/raw.h"
#include "text/words.h"

namespace pdftext {

namespace {

// Offset of the first /Resources value in a node's range, or -1.
int resources_at(const byte_range& r) {
    int at = find_name(r.bytes, r.end, r.start, r.end, "Resources");
    if (at < 0) return -1;
    int p = skip_ws(r.bytes, at + 10, r.end);
    return p < r.end ? p : -1;
}

// Offset of the value of the node's first /name, or -1.
int value_at(const byte_range& r, const char* name) {
    int at = find_name(r.bytes, r.end, r.start, r.end, name);
    if (at < 0) return -1;
    int p = skip_ws(r.bytes, at + 1 + (int)strlen(name), r.end);
    return p < r.end ? p : -1;
}

// Reads the box at r.bytes[p] (inline or through a reference) into b,
// normalised (x0 <= x1, y0 <= y1).  False unless it has four finite
// numbers and an area.
bool read_box(const doc* d, const byte_range& r, int p, double b[4]) {
    byte_range a;
    if (p < 0 || !array_at(d, r, p, &a)) return false;
    int at = a.start;
    for (int i = 0; i < 4; i++) {
        at = skip_ws(a.bytes, at, a.end);
        if (at >= a.end || !(is_digit(a.bytes[at]) || a.bytes[at] == '-' || a.bytes[at] == '.' || a.bytes[at] == '+'))
            return false;
        int before = at;
        b[i] = parse_double_at(a.bytes, a.end, &at);
        if (at == before || !std::isfinite(b[i])) return false;
    }
    if (b[0] > b[2]) std::swap(b[0], b[2]);
    if (b[1] > b[3]) std::swap(b[1], b[3]);
    return b[2] - b[0] > 1e-3 && b[3] - b[1] > 1e-3;
}

// The page's boxes and rotation as the walk up its ancestors finds them,
// nearest first.
struct page_geom {
    bool media = false, crop = false, rotate = false;
    double mb[4] = {0, 0, 612, 792}, cb[4] = {0, 0, 0, 0};
    int rot = 0;

    void take(const doc* d, const byte_range& r, const node_memo& m) {
        if (!media) media = read_box(d, r, m.media_at, mb);
        if (!crop) crop = read_box(d, r, m.crop_at, cb);
        if (!rotate && m.rotate_at >= 0) {
            int p = m.rotate_at;
            int32_t num;
            int after;
            // An indirect /Rotate is rare enough to count as none.
            if (!read_ref(r.bytes, r.end, p, &num, &after)) {
                double v = parse_double_at(r.bytes, r.end, &p);
                if (std::isfinite(v) && std::fabs(v) < 1e6) {
                    rot = (int)v;
                    rotate = true;
                }
            }
        }
    }
    page_frame frame() const {
        double b[4] = {mb[0], mb[1], mb[2], mb[3]};
        if (crop) {
            // The crop box within the media box; one outside it is ignored.
            double x0 = std::max(b[0], cb[0]), y0 = std::max(b[1], cb[1]);
            double x1 = std::min(b[2], cb[2]), y1 = std::min(b[3], cb[3]);
            if (x1 - x0 > 1e-3 && y1 - y0 > 1e-3) {
                b[0] = x0;
                b[1] = y0;
                b[2] = x1;
                b[3] = y1;
            }
        }
        return make_frame(b[0], b[1], b[2], b[3], rot);
    }
};

// Object number of the node's parent, or -1.
int node_parent(const byte_range& r) {
    for (int at = find_name(r.bytes, r.end, r.start, r.end, "Parent"); at >= 0;
         at = find_name(r.bytes, r.end, at + 1, r.end, "Parent")) {
        int v = obj_num_at(r.bytes, r.end, skip_ws(r.bytes, at + 7, r.end));
        if (v > 0) return v;
    }
    return -1;
}

// The memo of node `node` (range r), read on first use; the table has a
// place per object of the document.  Without memory for the table the
// node is read afresh.
node_memo memo_of(doc_context& c, const obj_entry* node, const byte_range& r) {
    std::vector<node_memo>& m = c.nodes;
    const int32_t slot = doc_slot(&c.d, node);
    bool kept = false;
    if (slot >= 0) {
        std::lock_guard<std::mutex> g(c.nodes_lock);
        if (m.size() <= (size_t)slot)
            no_throw([&] {
                m.resize(c.d.objs.size());
                return status::ok;
            });
        kept = (size_t)slot < m.size();
        if (kept && m[(size_t)slot].res_at != -2) return m[(size_t)slot];
    }
    // Read outside the lock: another thread may read the same node, and
    // both write the same memo.
    node_memo n;
    n.res_at = resources_at(r);
    n.parent = node_parent(r);
    n.media_at = value_at(r, "MediaBox");
    n.crop_at = value_at(r, "CropBox");
    n.rotate_at = value_at(r, "Rotate");
    if (kept) {
        std::lock_guard<std::mutex> g(c.nodes_lock);
        m[(size_t)slot] = n;
    }
    return n;
}

// Registers the resources of the page and of each ancestor, nearest
// first, and loads the fonts they name.
void page_resources(doc_context& c, interp_state* st, const obj_entry* node, page_geom* g) {
    const doc* d = &c.d;
    for (int steps = 0;;) {
        byte_range r = dict_range(d->data, d->size, *node);
        if (!r.ok()) break;
        node_memo m = memo_of(c, node, r);
        g->take(d, r, m);
        byte_range rd;
        if (m.res_at >= 0 && dict_at(d, r, m.res_at, &rd) == dict_kind::dict)
            register_res(st, rd.bytes, rd.start, rd.end);
        if (m.parent <= 0) break;
        node = doc_find(d, m.parent);
        if (!node || ++steps > MAX_PARENT_STEPS) break;
    }
    int n = st->res_count;
    for (int i = 0; i < n; i++) load_res_fonts(st, i);
}

// An empty text: one NUL in a block of one byte.
status empty_text(buf* text) {
    if (!buf_reserve(text, 1)) return status::no_memory;
    text->len = 0;
    text->data[0] = 0;
    return status::ok;
}

// The text as a block of its own size: most pages make a few KiB, and a
// call may read a million pages.
constexpr uint64_t PAGE_TEXT_FIRST = 4096;

}  // namespace

page_frame make_frame(double x0, double y0, double x1, double y1, int rotate) {
    page_frame f;
    int r = rotate % 360;
    if (r < 0) r += 360;
    r = r / 90 * 90;  // not a multiple of 90: the quarter turn below it
    f.rotate = r;
    const double w = x1 - x0, h = y1 - y0;
    // Each turn maps the box's corner onto the displayed top left, y down.
    switch (r) {
        case 90: f.to = {0, 1, 1, 0, -y0, -x0}; break;      // (y - y0, x - x0)
        case 180: f.to = {-1, 0, 0, 1, x1, -y0}; break;     // (x1 - x, y - y0)
        case 270: f.to = {0, -1, -1, 0, y1, x1}; break;     // (y1 - y, x1 - x)
        default: f.to = {1, 0, 0, -1, -x0, y1}; break;      // (x - x0, y1 - y)
    }
    f.width = r == 90 || r == 270 ? h : w;
    f.height = r == 90 || r == 270 ? w : h;
    return f;
}

namespace {

// Runs the content of page `index` into the builder st->sink, after the
// page's resources and frame (into *frame) are read; then, with
// `annotations`, the text of its annotations.
status run_page(doc_context& c, int index, interp_state* st, page_frame* frame, bool annotations) {
    const doc* d = &c.d;
    const obj_entry* page = nullptr;
    if (index >= 0 && (size_t)index < d->pages.size()) page = doc_find(d, d->pages[(size_t)index].page_num);
    if (!page) return status::ok;
    page_geom geom;
    page_resources(c, st, page, &geom);
    *frame = geom.frame();
    if (st->page) st->page->set_frame(*frame);
    buf block;
    status s = get_page_content(d, *page, &block, st->work, st->content_cap);
    if (s == status::no_memory) return s;
    if (s == status::ok) {
        st->held = block.len;
        interp_content_full(st, block.data, (int)block.len);
    }
    if (annotations) page_annotations(st, *page);
    // A cut (st->outcome cut_short) still gives the text made so far.
    return st->outcome == status::no_memory ? status::no_memory : status::ok;
}

// A fresh interpreter state for document c, its work charged to w.
std::unique_ptr<interp_state> new_state(doc_context& c, work_budget* w) {
    std::unique_ptr<interp_state> st(new (std::nothrow) interp_state);
    if (!st) return st;
    st->d = &c.d;
    st->doc_data = c.d.data;
    st->doc_size = c.d.size;
    st->font_src = &c.fonts;
    st->form_src = &c.forms;
    const uint64_t cap = c.max_memory;
    if (cap && cap < st->content_cap) st->content_cap = cap;
    st->font_size = 10.0;
    st->work = w;
    return st;
}

}  // namespace

status page_frame_of(doc_context& c, int index, page_frame* f) {
    const doc* d = &c.d;
    *f = make_frame(0, 0, 612, 792, 0);
    const obj_entry* node = nullptr;
    if (index >= 0 && (size_t)index < d->pages.size()) node = doc_find(d, d->pages[(size_t)index].page_num);
    if (!node) return status::ok;
    page_geom g;
    for (int steps = 0;;) {
        byte_range r = dict_range(d->data, d->size, *node);
        if (!r.ok()) break;
        node_memo m = memo_of(c, node, r);
        g.take(d, r, m);
        if (m.parent <= 0) break;
        node = doc_find(d, m.parent);
        if (!node || ++steps > MAX_PARENT_STEPS) break;
    }
    *f = g.frame();
    return status::ok;
}

doc_context::doc_context(const doc& doc_) : d(doc_) {}
doc_context::~doc_context() = default;

model_pool::model_pool() = default;
model_pool::~model_pool() = default;

std::unique_ptr<page_builder> model_pool::take() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!free_.empty()) {
            std::unique_ptr<page_builder> m = std::move(free_.back());
            free_.pop_back();
            return m;
        }
    }
    return std::unique_ptr<page_builder>(new (std::nothrow) page_builder);
}

void model_pool::give(std::unique_ptr<page_builder> m) {
    if (!m) return;
    std::lock_guard<std::mutex> g(lock_);
    no_throw([&] {
        free_.push_back(std::move(m));
        return status::ok;
    });
}

model_lease::~model_lease() {
    if (c && model) c->models.give(std::move(model));
}

namespace {

// A model of the context's pool, emptied for a page; null without memory.
bool model_of(doc_context& c, page_builder::need what, model_lease* out) {
    out->c = &c;
    out->model = c.models.take();
    if (out->model) out->model->reset(page_frame{}, what);
    return out->model != nullptr;
}

}  // namespace

status extract_words(doc_context& c, int index, model_lease* out, work_budget* w) {
    take_no_memory_note();
    work_budget own = work_budget::for_file(c.d.size).at_most(c.max_work);
    std::unique_ptr<interp_state> st = new_state(c, w ? w : &own);
    if (!st || !model_of(c, page_builder::NEED_WORDS, out)) return status::no_memory;
    page_builder* pb = out->model.get();
    st->sink = pb;
    st->page = pb;
    page_frame frame;
    status s = run_page(c, index, st.get(), &frame, true);
    if (s != status::ok) return s;
    pb->finish();
    // The words' texts are work as a page's text is, and so are the
    // glyphs past the model's limit.
    st->work->charge(std::max<uint64_t>(pb->pool().size(), pb->taken()));
    if (pb->outcome() == status::no_memory || take_no_memory_note()) return status::no_memory;
    return st->outcome == status::cut_short || st->work->refused || pb->cut() ? status::cut_short : status::ok;
}

status extract_page(doc_context& c, int index, buf* text, work_budget* w, text_mode mode) {
    const doc* d = &c.d;
    text->reset();
    // Steps that go on without memory they asked for note it; a page made
    // meanwhile is not given as complete.
    take_no_memory_note();
    work_budget own = work_budget::for_file(d->size).at_most(c.max_work);
    // Default-initialised: the glyph batch needs no zeroing.
    std::unique_ptr<interp_state> st = new_state(c, w ? w : &own);
    if (!st) return status::no_memory;
    buf out;
    raw_builder raw(&out);
    clean_builder clean(&out);
    model_lease lease;
    page_builder* model = nullptr;
    if (mode == text_mode::layout || mode == text_mode::reading) {
        if (!model_of(c, mode == text_mode::layout ? page_builder::NEED_LINES : page_builder::NEED_BLOCKS, &lease))
            return status::no_memory;
        model = lease.model.get();
        st->sink = model;
        st->page = model;
    } else if (mode == text_mode::clean) {
        st->sink = &clean;
        st->clean = &clean;
    } else {
        st->sink = &raw;
        st->raw = &raw;
    }
    // Without the small first block the first append allocates as usual.
    buf_reserve(&out, PAGE_TEXT_FIRST);

    page_frame frame;
    status s = run_page(c, index, st.get(), &frame, mode != text_mode::raw);
    if (s != status::ok) return s;
    st->sink->finish();
    if (clean.outcome() == status::no_memory || out.failed || take_no_memory_note()) return status::no_memory;
    if (model) {
        if (model->outcome() == status::no_memory) return status::no_memory;
        if (mode == text_mode::layout) model->layout_text(&out);
        else model->reading_text(&out);
    }
    // Appends that would pass TEXT_LIMIT are dropped, and none is longer
    // than 8 bytes: a text that close to the limit may have lost some.
    bool cut = st->outcome == status::cut_short || clean.outcome() == status::cut_short || st->work->refused ||
               (model && model->cut()) ||
               out.len > TEXT_LIMIT - 8;
    // A text over the caller's memory cap is not kept.
    const uint64_t cap = c.max_memory;
    if (cap && out.len > cap) {
        out.reset();
        cut = true;
    }
    const status done = cut ? status::cut_short : status::ok;

    // Text is work too: a small content stream can make a page's worth of
    // text through long ToUnicode sequences.
    // Clean lines and page models cut at their limit keep less than was
    // drawn: the glyphs count.
    st->work->charge(std::max<uint64_t>(out.len, model ? model->taken() : mode == text_mode::clean ? clean.taken() : 0));
    if (!out.data) return empty_text(text) == status::ok ? done : status::no_memory;
    // The text block is handed over, trimmed to its length and the NUL,
    // rather than copied: a page's text may be 1 GiB.
    if (uint8_t* p = (uint8_t*)realloc(out.data, (size_t)out.len + 1)) {
        out.data = p;
        out.cap = out.len + 1;
    } else if (out.cap <= out.len) {
        return status::no_memory;
    }
    out.data[out.len] = 0;
    *text = std::move(out);
    return done;
}

}  // namespace pdftext
