// The interpreter state: resource registration, font selection by name,
// and loading the fonts a resource dictionary names.
#include <cstring>

#include "text/text.h"

namespace pdftext {

int register_res(interp_state* st, const uint8_t* bytes, int start, int end) {
    for (int i = 0; i < st->res_count; i++)
        if (st->res_dicts[i].bytes == bytes && st->res_dicts[i].start == start) return i;
    if (st->res_count >= MAX_RES) return -1;
    // Its fonts and XObjects are looked up by scanning [start, end) once
    // or twice per page: pages sharing a huge dictionary pay for it each.
    if (st->work) {
        if (!st->work->left()) return -1;
        st->work->charge((uint64_t)(end > start ? end - start : 0));
    }
    int i = st->res_count++;
    st->res_dicts[i] = res_dict{bytes, start, end};
    st->font_first[i] = -1;
    st->font_end[i] = -1;
    return i;
}

void load_res_fonts(interp_state* st, int i) {
    if (i < 0 || i >= st->res_count || st->font_first[i] >= 0) return;
    st->font_first[i] = st->font_count;
    const res_dict& rd = st->res_dicts[i];
    load_fonts_from(st, rd.bytes, rd.end, rd.start);
    st->font_end[i] = st->font_count;
}

void select_font(interp_state* st, const char* name, int has_name) {
    st->font_index = -1;
    st->cur_font = nullptr;
    if (!has_name) return;
    auto pick = [&](int from, int to) {
        for (int i = from; i < to; i++) {
            if (strcmp(st->fonts[(size_t)i].name, name) == 0) {
                st->font_index = i;
                st->cur_font = st->fonts[(size_t)i].f;
                return true;
            }
        }
        return false;
    };
    // The running forms' own fonts first, innermost first; then every
    // slot in the order loaded (the page's come first).
    for (int lvl = st->form_depth; lvl >= 1; lvl--) {
        int r = st->level_res[lvl];
        if (r >= 0 && st->font_first[r] >= 0 && pick(st->font_first[r], st->font_end[r])) return;
    }
    pick(0, st->font_count);
}

void load_fonts_from(interp_state* st, const uint8_t* bytes, int len, int pos) {
    if (!st->d) return;
    name_table* t = &st->names;
    byte_range fonts;
    if (!dict_value(st->d, byte_range{bytes, pos, len}, "Font", &fonts)) return;
    int count = parse_name_refs(fonts.bytes, fonts.end, fonts.start, t);
    for (int i = 0; i < count; i++) {
        if (st->font_count >= FONT_SLOT_LIMIT) return;
        const obj_entry* e = doc_find(st->d, t->nums[i]);
        if (!e) continue;
        if (no_throw([st] {
                if ((size_t)st->font_count >= st->fonts.size()) st->fonts.emplace_back();
                return status::ok;
            }) != status::ok) {
            st->outcome = status::no_memory;
            return;
        }
        font_slot& slot = st->fonts[(size_t)st->font_count];
        if (st->font_src) {
            slot.f = st->font_src->get(st->d, *e, st->work, &slot.own);
        } else {
            font_parse(st->d, *e, &slot.own, st->work);
            slot.f = &slot.own;
        }
        memcpy(slot.name, t->names[i], sizeof slot.name);
        slot.name[NAME_LEN - 1] = 0;
        st->font_count++;
    }
}

}  // namespace pdftext
