// Stream objects as the decoders take them: the raw data's byte range and
// the filter names of the stream's dictionary.
#include <string>

#include "loader/doc.h"

namespace pdftext {

namespace {

// The /Filter names of a stream dictionary, at most FILTER_NAMES_ROOM
// characters with one blank after each name; a name that does not fit is
// left out.
filter_list filter_names(const uint8_t* d, int size, int start, int lim) {
    filter_list names;
    int f = find_name(d, size, start, lim, "Filter");
    if (f < 0) return names;
    int p = skip_ws(d, f + 7, lim);
    if (p >= lim) return names;
    int room = FILTER_NAMES_ROOM;
    auto take = [&](int at) -> int {
        int q = at;
        while (q < lim && is_namech(d[q])) q++;
        int len = q - at;
        if (len >= 1 && len <= FILTER_NAMES_ROOM - 1 && len + 1 <= room) {
            names.emplace_back((const char*)d + at, (size_t)len);
            room -= len + 1;
        }
        return q;
    };
    if (d[p] == '/') {
        take(p + 1);
    } else if (d[p] == '[') {
        p = skip_ws(d, p + 1, lim);
        while (p < lim && d[p] != ']') {
            if (d[p] == '/') p = take(p + 1);
            else p++;
        }
    }
    return names;
}

}  // namespace

status decode_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w, uint64_t limit) {
    if (!e.has_stream || e.data_off < 0) return status::failed;
    int64_t raw = (int64_t)e.data_end - e.data_off;
    if (raw <= 0 || (uint64_t)raw > STREAM_LIMIT || e.data_end > d->size) return status::failed;
    return no_throw([&] {
        int lim = e.stream_kw_off > 0 ? e.stream_kw_off : d->size;
        filter_list filters = filter_names(d->data, d->size, e.dict_off, lim);
        buf plain;
        int c = crypt_stream(d, e, &plain);
        if (c < 0) return status::no_memory;
        if (c > 0) return decode_filters(plain.data, plain.len, filters, out, w, limit);
        return decode_filters(d->data + e.data_off, (uint64_t)raw, filters, out, w, limit);
    });
}

}  // namespace pdftext
