// Page extraction: the resources a page and its ancestors define, their
// fonts, the page's content through the interpreter, and the text.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "text/clean.h"
#include "text/raw.h"

namespace pdftext {

namespace {

// Offset of the first /Resources value in a node's range, or -1.
int resources_at(const byte_range& r) {
    int at = find_name(r.bytes, r.end, r.start, r.end, "Resources");
    if (at < 0) return -1;
    int p = skip_ws(r.bytes, at + 10, r.end);
    return p < r.end ? p : -1;
}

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
    int32_t slot = doc_slot(&c.d, node);
    if (slot >= 0 && m.size() <= (size_t)slot)
        no_throw([&] {
            m.resize(c.d.objs.size());
            return status::ok;
        });
    bool kept = slot >= 0 && (size_t)slot < m.size();
    if (kept && m[(size_t)slot].res_at != -2) return m[(size_t)slot];
    node_memo n;
    n.res_at = resources_at(r);
    n.parent = node_parent(r);
    if (kept) m[(size_t)slot] = n;
    return n;
}

// Registers the resources of the page and of each ancestor, nearest
// first, and loads the fonts they name.
void page_resources(doc_context& c, interp_state* st, const obj_entry* node) {
    const doc* d = &c.d;
    for (int steps = 0;;) {
        byte_range r = dict_range(d->data, d->size, *node);
        if (!r.ok()) break;
        node_memo m = memo_of(c, node, r);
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

status extract_page(doc_context& c, int index, buf* text, work_budget* w, text_mode mode) {
    const doc* d = &c.d;
    text->reset();
    // Steps that go on without memory they asked for note it; a page made
    // meanwhile is not given as complete.
    take_no_memory_note();
    work_budget own = work_budget::for_file(d->size);
    // Default-initialised: the glyph batch needs no zeroing.
    std::unique_ptr<interp_state> st(new (std::nothrow) interp_state);
    if (!st) return status::no_memory;
    buf out;
    raw_builder raw(&out);
    clean_builder clean(&out);
    st->d = d;
    st->doc_data = d->data;
    st->doc_size = d->size;
    st->font_src = &c.fonts;
    if (mode == text_mode::clean) {
        st->sink = &clean;
        st->clean = &clean;
    } else {
        st->sink = &raw;
        st->raw = &raw;
    }
    st->font_size = 10.0;
    st->work = w ? w : &own;
    // Without the small first block the first append allocates as usual.
    buf_reserve(&out, PAGE_TEXT_FIRST);

    const obj_entry* page = nullptr;
    if (index >= 0 && (size_t)index < d->pages.size()) page = doc_find(d, d->pages[(size_t)index].page_num);
    if (page) {
        page_resources(c, st.get(), page);
        buf block;
        status s = get_page_content(d, *page, &block, st->work);
        if (s == status::no_memory) return s;
        if (s == status::ok) {
            st->held = block.len;
            interp_content_full(st.get(), block.data, (int)block.len);
        }
        if (mode != text_mode::raw) page_annotations(st.get(), *page);
        if (st->outcome != status::ok) return st->outcome;
    }
    st->sink->finish();
    if (clean.outcome() == status::no_memory || out.failed || take_no_memory_note()) return status::no_memory;

    // Text is work too: a small content stream can make a page's worth of
    // text through long ToUnicode sequences.
    st->work->charge(out.len);
    if (!out.data) return empty_text(text);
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
    return status::ok;
}

}  // namespace pdftext
