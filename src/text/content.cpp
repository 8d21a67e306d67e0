// Page content access: the decoded /Contents of a page or form, and the
// lookup of XObject names in the registered resources.
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/text.h"

namespace pdftext {

namespace {

// Reads the object numbers of a /Contents array whose '[' is at p.
// Returns how many were stored (0..MAX_PARTS).
int content_array(const uint8_t* b, int end, int p, int* nums) {
    int n = 0;
    p = skip_ws(b, p + 1, end);
    while (p < end && b[p] != ']' && n < MAX_PARTS) {
        if (!is_digit(b[p])) {  // white space and stray bytes alike
            p++;
            continue;
        }
        int32_t num;
        int after;
        if (read_ref(b, end, p, &num, &after)) {
            if (num > 0) nums[n++] = num;
            p = after;
            continue;
        }
        // A bare number: taken as an object number all the same.
        int v = parse_int_at(b, end, &p);
        if (v > 0) nums[n++] = v;
    }
    return n;
}

// The object numbers of the first usable /Contents value: one reference
// or an array of them.
int content_parts(const byte_range& r, int* nums) {
    for (int at = find_name(r.bytes, r.end, r.start, r.end, "Contents"); at >= 0;
         at = find_name(r.bytes, r.end, at + 1, r.end, "Contents")) {
        int p = skip_ws(r.bytes, at + 9, r.end);
        if (p >= r.end) continue;
        if (is_digit(r.bytes[p])) {
            int v = obj_num_at(r.bytes, r.end, p);
            if (v > 0) {
                nums[0] = v;
                return 1;
            }
        } else if (r.bytes[p] == '[') {
            int count = content_array(r.bytes, r.end, p, nums);
            if (count > 0) return count;
        }
    }
    return 0;
}

}  // namespace

status decode_content(const doc* d, const obj_entry& e, buf* out, work_budget* w, uint64_t limit) {
    const uint64_t before = w ? w->spent : 0;
    status s = decode_stream(d, e, out, w, limit);
    const int64_t raw = (int64_t)e.data_end - e.data_off;
    if (s == status::failed && w && (w->spent - before >= limit || (raw > 0 && (uint64_t)raw > limit)))
        w->refused = true;
    return s;
}

status get_page_content(const doc* d, const obj_entry& e, buf* out, work_budget* w, uint64_t limit) {
    if (limit > CONTENT_LIMIT) limit = CONTENT_LIMIT;
    if (limit == 0 || !w->left()) return status::failed;
    byte_range r = dict_range(d->data, d->size, e);
    if (!r.ok()) return status::failed;

    // A form XObject is its own content.
    if (!e.in_objstm && e.has_stream && find_name(r.bytes, r.end, r.start, r.end, "XObject") >= 0)
        return decode_content(d, e, out, w, limit);

    int nums[MAX_PARTS];
    int count = content_parts(r, nums);
    status result = status::failed;
    // The parts' own budget bounds the decoding one page's content costs.
    work_budget parts(CONTENT_WORK_LIMIT);
    for (int i = 0; i < count && parts.left() && w->left(); i++) {
        const obj_entry* pe = doc_find(d, nums[i]);
        if (!pe) continue;
        buf part;
        uint64_t before = parts.spent;
        status s = decode_content(d, *pe, &part, &parts, STREAM_LIMIT);
        w->charge(parts.spent - before);
        if (s == status::no_memory) return s;
        if (s != status::ok) continue;  // a part that cannot be decoded is left out
        if (result != status::ok) {
            if (part.len > limit) {
                parts.refused = true;
                continue;
            }
            *out = std::move(part);
            result = status::ok;
            continue;
        }
        // Later parts follow one space, as long as the whole stays within
        // the content limit; a part that does not fit or cannot be
        // appended is left out.
        if (part.len <= limit - 1 && out->len <= limit - 1 - part.len) {
            uint64_t at = out->len;
            if (dec_bytes(out, " ", 1) && !dec_bytes(out, part.data, part.len)) {
                out->len = at;
                out->data[at] = 0;
                parts.refused = true;
            }
        } else {
            parts.refused = true;
        }
    }
    // Parts the content's own budget left undecoded are text cut.
    if (parts.refused) w->refused = true;
    return result;
}

int find_form_xobject(interp_state* st, const char* name) {
    if (!st->d) return -1;
    int found = -1;
    auto look = [&](int i) {
        // Each dictionary's table is read once per page and kept; without
        // memory for it, it is read into the scratch table every time.
        name_table* t = st->xobj_tables[i].get();
        int count;
        if (t) {
            count = st->xobj_counts[i];
        } else {
            st->xobj_tables[i].reset(new (std::nothrow) name_table);
            t = st->xobj_tables[i] ? st->xobj_tables[i].get() : &st->names;
            byte_range x;
            count = dict_value(st->d, st->res_dicts[i], "XObject", &x) ? parse_name_refs(x.bytes, x.end, x.start, t) : 0;
            st->xobj_counts[i] = count;
        }
        for (int k = 0; k < count; k++) {
            if (strcmp(t->names[k], name) == 0) {
                found = t->nums[k];
                return true;
            }
        }
        return false;
    };
    // The running forms' own resources first, innermost first; then every
    // dictionary in the order registered (the page's come first).
    for (int lvl = st->form_depth; lvl >= 1; lvl--) {
        int r = st->level_res[lvl];
        if (r >= 0 && r < st->res_count && look(r)) return found;
    }
    for (int i = 0; i < st->res_count && i < MAX_RES; i++)
        if (look(i)) return found;
    return found;
}

}  // namespace pdftext
