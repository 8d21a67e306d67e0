// The document model: the loaded file, its object table and page list.
#include "loader/doc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pdftext {

// Members have no offsets in the file, so their whole decoded body is the range; for direct
// objects the range stops at the "stream" keyword so searches never reach stream data.
byte_range dict_range(const uint8_t* data, int size, const obj_entry& e) {
    if (e.in_objstm) return {e.body, 0, e.body_len};
    if (e.dict_off < 0) return {nullptr, 0, 0};
    int lim = e.stream_kw_off > 0 ? e.stream_kw_off : e.endobj_off > 0 ? e.endobj_off : size;
    return {data, e.dict_off, lim};
}

byte_range obj_value(const doc* d, const obj_entry& e) {
    if (e.in_objstm) return {e.body, 0, e.body_len};
    if (e.hdr_off < 0) return {nullptr, 0, 0};
    // Offsets are compared with hdr_off so that an absent (-1) stream keyword or endobj falls
    // through to the next choice, and finally to the file's end.
    const int end = e.stream_kw_off > e.hdr_off ? e.stream_kw_off : e.endobj_off > e.hdr_off ? e.endobj_off : d->size;
    const int o = find_kw(d->data, end, e.hdr_off, "obj");
    if (o < 0) return {nullptr, 0, 0};
    // o + 3 starts the value just past the three letters of "obj".
    return {d->data, o + 3, end};
}

void doc::reset() {
    free(data);
    data = nullptr;
    size = 0;
    // Swapping with an empty vector releases the capacity too, which clear() would keep.
    std::vector<c_ptr<uint8_t>>().swap(arena);
    std::vector<obj_entry>().swap(objs);
    std::vector<page_ref>().swap(pages);
    std::vector<int32_t>().swap(index);
    std::vector<std::pair<int32_t, int32_t>>().swap(by_num);
    root_num = -1;
    encrypted = 0;
    trailer_lo = trailer_hi = -1;
    crypt = doc_crypt();
    catalog_num = -1;
    max_num = 0;
    has_pages = 0;
}

const obj_entry* doc_find(const doc* d, int num) {
    if (num < 0) return nullptr;
    // The dense table wins when it was built; an out-of-range number is simply absent.
    if (!d->index.empty()) {
        if ((size_t)num >= d->index.size()) return nullptr;
        int32_t s = d->index[(size_t)num];
        return s < 0 ? nullptr : &d->objs[(size_t)s];
    }
    if (!d->by_num.empty()) {
        // Slot -1 sorts before every real slot, so lower_bound lands on the first pair with this
        // number.
        auto it = std::lower_bound(d->by_num.begin(), d->by_num.end(), std::make_pair((int32_t)num, (int32_t)-1));
        if (it == d->by_num.end() || it->first != num) return nullptr;
        return &d->objs[(size_t)it->second];
    }
    // Before dedup_objects builds either table, lookups fall back to a scan that returns the first
    // entry of the number.
    for (const obj_entry& e : d->objs)
        if (e.num == num) return &e;
    return nullptr;
}

const obj_entry* doc_ref(const doc* d, const uint8_t* b, int end, int pos) {
    int num = obj_num_at(b, end, pos);
    return num < 0 ? nullptr : doc_find(d, num);
}

dict_kind dict_at(const doc* d, const byte_range& r, int p, byte_range* out) {
    if (p < 0 || p >= r.end) return dict_kind::other;
    // An inline dictionary's range runs to r's end, not to its closing ">>".
    if (r.bytes[p] == '<') {
        *out = byte_range{r.bytes, p, r.end};
        return dict_kind::dict;
    }
    if (!is_digit(r.bytes[p])) return dict_kind::other;
    int num = obj_num_at(r.bytes, r.end, p);
    if (num < 0) return dict_kind::other;
    const obj_entry* e = doc_find(d, num);
    if (!e) return dict_kind::missing;
    // Direct objects and object-stream members alike.
    *out = dict_range(d->data, d->size, *e);
    // A direct object without a dictionary gives a null range, reported as missing.
    return out->ok() ? dict_kind::dict : dict_kind::missing;
}

bool dict_value(const doc* d, const byte_range& r, const char* key, byte_range* out) {
    const int n = (int)strlen(key);
    // For "/Key 5 /Key << >>", the first value is neither a dictionary nor a reference, so the
    // search moves to the second /Key.
    for (int at = find_name(r.bytes, r.end, r.start, r.end, key); at >= 0;
         at = find_name(r.bytes, r.end, at + 1, r.end, key)) {
        int p = skip_ws(r.bytes, at + 1 + n, r.end);
        if (p >= r.end) return false;
        dict_kind k = dict_at(d, r, p, out);
        if (k != dict_kind::other) return k == dict_kind::dict;
    }
    return false;
}

}  // namespace pdftext
