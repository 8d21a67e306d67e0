// The interpreter state: resource registration, font selection by name,
// and loading the fonts a resource dictionary names.
#include <cstring>

#include "text/text.h"

namespace pdftext {

void register_res(interp_state* st, const uint8_t* bytes, int start, int end) {
    for (int i = 0; i < st->res_count; i++)
        if (st->res_dicts[i].bytes == bytes && st->res_dicts[i].start == start) return;
    if (st->res_count >= MAX_RES) return;
    // Its fonts and XObjects are looked up by scanning [start, end) once
    // or twice per page: pages sharing a huge dictionary pay for it each.
    if (st->work) {
        if (!st->work->left()) return;
        st->work->charge((uint64_t)(end > start ? end - start : 0));
    }
    st->res_dicts[st->res_count++] = res_dict{bytes, start, end};
}

void select_font(interp_state* st, const char* name, int has_name) {
    st->font_index = -1;
    st->cur_font = nullptr;
    if (!has_name) return;
    for_levels(st->font_start, st->form_depth, st->font_count, [&](int i) {
        if (strcmp(st->fonts[i].name, name) != 0) return false;
        st->font_index = i;
        st->cur_font = st->fonts[i].f;
        return true;
    });
}

void load_fonts_from(interp_state* st, const uint8_t* bytes, int len, int pos) {
    if (!st->d) return;
    name_table* t = &st->names;
    byte_range fonts;
    if (!dict_value(st->d, byte_range{bytes, pos, len}, "Font", &fonts)) return;
    int count = parse_name_refs(fonts.bytes, fonts.end, fonts.start, t);
    for (int i = 0; i < count; i++) {
        if (st->font_count >= MAX_FONTS) return;
        const obj_entry* e = doc_find(st->d, t->nums[i]);
        if (!e) continue;
        font_slot& slot = st->fonts[st->font_count];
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
