// Object discovery: reads the file, finds every object by scanning for
// "N G obj" headers, settles stream extents, prunes headers that are only
// text inside other streams, and keeps one entry per object number.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "loader/load.h"
#include "syntax/kwlist.h"
#include "syntax/syntax.h"

namespace pdftext {

namespace {

// Offset of the first stream byte after the keyword at kw: one end-of-line
// marker (CR, LF or CR LF, after optional spaces and tabs) is passed over.
int stream_data_off(const uint8_t* d, int size, int kw) {
    int p = kw + 6;
    if (p >= size) return p;
    int q = p;
    while (q < size && (d[q] == ' ' || d[q] == '\t')) q++;
    int m = (q < size && (d[q] == '\r' || d[q] == '\n')) ? q : p;
    return (d[m] == '\r' && m + 1 < size && d[m + 1] == '\n') ? m + 2 : m + 1;
}

// Reads the header that ends just before the "obj" at i.  Returns the
// object number (1..INT32_MAX) and its first digit's offset, or -1.
int32_t header_before(const uint8_t* d, int i, int32_t* hdr_off) {
    int j = i - 1;
    while (j >= 0 && is_cspace(d[j])) j--;
    if (j < 0 || !is_digit(d[j])) return -1;
    while (j >= 0 && is_digit(d[j])) j--;
    int gen_start = j + 1;
    if (gen_start == 0) return -1;
    if (!is_cspace(d[j])) return -1;
    while (j >= 0 && is_cspace(d[j])) j--;
    if (j < 0 || !is_digit(d[j])) return -1;
    int num_end = j;
    while (j >= 0 && is_digit(d[j])) j--;
    int num_start = j + 1;
    if (num_start > 0 && is_alnum(d[num_start - 1])) return -1;
    // Numbers that do not fit 31 bits are rejected; leading zeros are fine.
    uint64_t v = 0;
    for (int k = num_start; k <= num_end; k++) {
        v = v * 10 + (uint64_t)(d[k] - '0');
        if (v > 0x7FFFFFFF) return -1;
    }
    if (v < 1) return -1;
    *hdr_off = num_start;
    return (int32_t)v;
}

obj_entry blank_entry() {
    obj_entry e;
    e.num = 0;
    e.hdr_off = e.dict_off = e.stream_kw_off = e.data_off = e.data_end = e.endobj_off = -1;
    e.has_stream = e.in_objstm = 0;
    e.body = nullptr;
    e.body_len = 0;
    return e;
}

// The value of a /Length entry: a direct length, or an object number when
// it is followed by "G R".  Returns false when this occurrence is unusable.
bool read_length(const uint8_t* d, int lim, int v, int64_t* len, bool* indirect) {
    *indirect = false;
    if (d[v] == '[') {
        int64_t last = -1;
        int p = v + 1;
        while (p < lim) {
            p = skip_ws(d, p, lim);
            if (p >= lim || d[p] == ']') break;
            int q = p;
            int x = parse_int_at(d, lim, &q);
            if (q == p) { p++; continue; }
            if (x >= 0) last = x;
            p = q;
        }
        if (last < 0) return false;
        *len = last;
        return true;
    }
    if (!is_digit(d[v]) && d[v] != '-') return false;
    int32_t num;
    int after;
    if (read_ref(d, lim, v, &num, &after)) {
        *len = num;
        *indirect = true;
        return true;
    }
    int p = v;
    int L = parse_int_at(d, lim, &p);
    if (L < 0) return false;
    *len = L;
    return true;
}

// The integer an indirect /Length names: "N G obj <int>".
int64_t length_object_value(const uint8_t* d, int size, const obj_entry& e) {
    int p = e.hdr_off;
    if (parse_int_at(d, size, &p) < 0) return -1;
    p = skip_ws(d, p, size);
    if (p < size && is_digit(d[p])) parse_int_at(d, size, &p);
    p = skip_ws(d, p, size);
    if (kw_at(d, p, size, "obj")) p = skip_ws(d, p + 3, size);
    int v = parse_int_at(d, size, &p);
    return v;
}

// Every "N G obj" header with its dictionary and, for a stream, its
// "stream" keyword and data start; in file order.  Headers without an
// "endobj" after them (streams aside) are left out.
std::vector<obj_entry> find_headers(const uint8_t* d, int size, const kw_list& endobjs) {
    // Scans that start at later headers inside an unterminated dictionary
    // jump over what an earlier scan has read, so a file of a million
    // "1 0 obj <<" is read a bounded number of times.
    dict_memo memo;
    // Headers are visited from the last to the first, so that a scan that
    // runs into a later header's dictionary finds that dictionary's end
    // already known.
    std::vector<int32_t> obj_kws;
    for (int i = find_kw(d, size, 0, "obj"); i >= 0 && i <= size - 4; i = find_kw(d, size, i + 3, "obj"))
        obj_kws.push_back(i);
    std::vector<obj_entry> found;
    found.reserve(obj_kws.size());
    for (size_t k = obj_kws.size(); k-- > 0;) {
        int i = obj_kws[k];
        obj_entry e = blank_entry();
        e.num = header_before(d, i, &e.hdr_off);
        if (e.num < 0) continue;
        int p = skip_ws(d, i + 3, size);
        if (p < size && d[p] == '<') {
            e.dict_off = p;
            int s = stream_after_dict(d, size, p, &memo);
            if (s >= 0) {
                e.has_stream = 1;
                e.stream_kw_off = s;
                e.data_off = stream_data_off(d, size, s);
            } else {
                e.endobj_off = endobjs.first_from(p);
                if (e.endobj_off < 0) continue;
            }
        } else {
            e.endobj_off = endobjs.first_from(i + 3);
            if (e.endobj_off < 0) continue;
        }
        found.push_back(e);
    }
    std::reverse(found.begin(), found.end());
    return found;
}

// The /Length of stream `e`: the first usable /Length of its dictionary,
// direct or through the first object of that number; -1 when none.
template <typename F>
int64_t stream_length(const uint8_t* d, int size, const obj_entry& e, const F& first_with) {
    const int lim = e.stream_kw_off;
    for (int o = find_name(d, size, e.dict_off, lim, "Length"); o >= 0; o = find_name(d, size, o + 1, lim, "Length")) {
        int v = o + 7;
        if (v >= lim) break;
        v = skip_ws(d, v, lim);
        if (v >= lim) break;
        bool indirect = false;
        int64_t L;
        if (!read_length(d, lim, v, &L, &indirect)) continue;
        if (!indirect) return L;
        const obj_entry* t = first_with((int)L);
        return t && !t->has_stream ? length_object_value(d, size, *t) : -1;
    }
    return -1;
}

// Where each stream's data ends: after /Length bytes when "endstream"
// follows them, else before the next "endstream" (and its end-of-line
// marker); then the "endobj" after it.
void settle_extents(const uint8_t* d, int size, std::vector<obj_entry>& found, const kw_list& endobjs) {
    kw_list endstreams;
    endstreams.build(d, size, "endstream");
    // First slot of each object number, for indirect lengths.
    std::vector<std::pair<int32_t, int32_t>> by_num;
    by_num.reserve(found.size());
    for (size_t s = 0; s < found.size(); s++) by_num.push_back({found[s].num, (int32_t)s});
    std::sort(by_num.begin(), by_num.end());
    auto first_with = [&](int num) -> const obj_entry* {
        auto it = std::lower_bound(by_num.begin(), by_num.end(), std::make_pair((int32_t)num, (int32_t)-1));
        if (it == by_num.end() || it->first != num) return nullptr;
        return &found[(size_t)it->second];
    };

    for (obj_entry& e : found) {
        if (!e.has_stream) continue;
        int64_t length = stream_length(d, size, e, first_with);
        bool settled = false;
        if (length >= 0) {
            // 64-bit: a length near 2^31 must not wrap past the file's end.
            int64_t end = (int64_t)e.data_off + length;
            if (end < size) {
                int q = (int)end;
                while (q < size && is_cspace(d[q])) q++;
                if (q < size && (int64_t)q + 9 <= size && memcmp(d + q, "endstream", 9) == 0) {
                    e.data_end = (int)end;
                    settled = true;
                }
            }
        }
        if (!settled) {
            int r = endstreams.first_from(e.data_off + 1);
            if (r < 0) e.data_end = size;
            else if (r <= e.data_off) e.data_end = r;
            else if (d[r - 1] == '\n') e.data_end = (r - 1 > e.data_off && d[r - 2] == '\r') ? r - 2 : r - 1;
            else if (d[r - 1] == '\r') e.data_end = r - 1;
            else e.data_end = r;
        }
        if (e.data_end < e.data_off) e.data_end = e.data_off;
        e.endobj_off = endobjs.first_from(e.data_end + 1);
    }
}

// Pruning, in file order, keeping the order of what stays: a stream
// without "endobj" goes, and so does a header inside the data of a stream
// that stayed.  Headers come in increasing offset order, so the stream
// ranges that have begun by a header are tracked by the largest end among
// them.
void prune(const std::vector<obj_entry>& found, std::vector<obj_entry>* objs) {
    int32_t active_end = -1;
    objs->clear();
    objs->reserve(found.size());
    std::vector<std::pair<int32_t, int32_t>> heap;  // min-heap by data_off
    auto cmp = [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
        return a.first > b.first;
    };
    for (const obj_entry& e : found) {
        while (!heap.empty() && heap.front().first <= e.hdr_off) {
            active_end = std::max(active_end, heap.front().second);
            std::pop_heap(heap.begin(), heap.end(), cmp);
            heap.pop_back();
        }
        if (e.has_stream && e.endobj_off < 0) continue;
        if (e.hdr_off < active_end) continue;
        if (e.has_stream) {
            heap.push_back({e.data_off, e.data_end});
            std::push_heap(heap.begin(), heap.end(), cmp);
        }
        objs->push_back(e);
    }
}

// Object scan, stream extents, pruning: fills d->objs in file order.
void scan_objects(doc* dc) {
    if (dc->size <= 3) return;
    kw_list endobjs;
    endobjs.build(dc->data, dc->size, "endobj");
    std::vector<obj_entry> found = find_headers(dc->data, dc->size, endobjs);
    settle_extents(dc->data, dc->size, found, endobjs);
    prune(found, &dc->objs);
}

// An object stream itself: a direct stream whose dictionary names /ObjStm.
bool is_objstm(const doc* dc, const obj_entry& e) {
    if (e.in_objstm || !e.has_stream || e.dict_off < 0) return false;
    byte_range r = dict_range(dc->data, dc->size, e);
    return find_name(r.bytes, dc->size, r.start, r.end, "ObjStm") >= 0;
}

// One entry per object number: the last direct object of that number that
// is not an object stream, else the last member.  Sets max_num and the
// lookup tables.  Works on (number, slot) pairs sorted by number, so that
// memory follows the object count and not the largest number.
void dedup_objects(doc* dc) {
    std::vector<obj_entry>& objs = dc->objs;
    std::vector<std::pair<int32_t, int32_t>> order;
    order.reserve(objs.size());
    for (size_t i = 0; i < objs.size(); i++) {
        const obj_entry& e = objs[i];
        if (e.num < 0 || e.num > MAX_OBJ_NUM) continue;
        if (!e.in_objstm && is_objstm(dc, e)) continue;
        order.push_back({e.num, (int32_t)i});
    }
    std::sort(order.begin(), order.end());
    std::vector<uint8_t> keep(objs.size(), 0);
    for (size_t a = 0; a < order.size();) {
        size_t b = a;
        int32_t direct = -1, member = -1;
        for (; b < order.size() && order[b].first == order[a].first; b++) {
            int32_t i = order[b].second;
            if (objs[(size_t)i].in_objstm) member = i;
            else direct = i;
        }
        int32_t chosen = direct >= 0 ? direct : member;
        if (chosen >= 0) keep[(size_t)chosen] = 1;
        a = b;
    }
    std::vector<obj_entry> kept;
    kept.reserve(order.size());
    int32_t kept_max = 0;
    for (size_t i = 0; i < objs.size(); i++) {
        if (!keep[i]) continue;
        kept.push_back(objs[i]);
        if (objs[i].num > kept_max) kept_max = objs[i].num;
    }
    objs.swap(kept);
    std::vector<obj_entry>().swap(kept);
    dc->max_num = kept_max;
    // A table by number while it costs at most a few entries per object
    // (most files number their objects 1..n); sorted pairs otherwise.
    if ((uint64_t)kept_max + 1 <= 4 * (uint64_t)objs.size() + 1024) {
        dc->index.assign((size_t)kept_max + 1, -1);
        for (size_t i = 0; i < objs.size(); i++) dc->index[(size_t)objs[i].num] = (int32_t)i;
    } else {
        dc->by_num.reserve(objs.size());
        for (size_t i = 0; i < objs.size(); i++) dc->by_num.push_back({objs[i].num, (int32_t)i});
        std::sort(dc->by_num.begin(), dc->by_num.end());
    }
}

}  // namespace

status doc_load_bytes(uint8_t* data, int32_t size, const char* name, doc* dc, const load_options& o) {
    dc->reset();
    dc->data = data;
    dc->size = size;
    status s = no_throw([dc, name, &o] {
        bool walked = trailer_walk(dc);
        scan_objects(dc);
        if (!walked) encrypt_fallback(dc);
        if (dc->encrypted && o.encrypted) {
            // Object streams are decrypted as they are read.
            status c = crypt_setup(dc, name, o.password, o.prepared);
            if (c != status::ok) return c;
        }
        if (load_objstms(dc) == status::no_memory) return status::no_memory;
        dedup_objects(dc);
        crypt_index(dc);
        if (dc->objs.empty()) {
            set_error("no PDF objects found \xE2\x80\x94 not a PDF: %s", name);
            return status::failed;
        }
        if (dc->encrypted && !o.encrypted) {
            set_error("encrypted PDFs are not supported: %s", name);
            return status::failed;
        }
        return load_pages(dc, name);
    });
    if (s != status::ok) dc->reset();
    return s;
}

namespace {

// Size of an open file; -1 when it cannot be told.
int64_t file_size(FILE* f) {
#if defined(_WIN32)
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    int64_t n = _ftelli64(f);
    if (_fseeki64(f, 0, SEEK_SET) != 0) return -1;
#else
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    int64_t n = (int64_t)ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0) return -1;
#endif
    return n;
}

}  // namespace

status doc_load(const char* path, doc* dc, const load_options& o) {
    dc->reset();
    if (!path) {
        set_error("NULL path argument");
        return status::failed;
    }
    FILE* f = file_open(path, "rb");
    if (!f) {
        set_error("cannot open %s", path);
        return status::failed;
    }
    int64_t n = file_size(f);
    if (n <= 0) {
        fclose(f);
        set_error("empty input file: %s", path);
        return status::failed;
    }
    if (n > FILE_LIMIT) {
        fclose(f);
        set_error("read error on %s", path);
        return status::failed;
    }
    uint8_t* data = (uint8_t*)malloc((size_t)n);
    if (!data) {
        fclose(f);
        return status::no_memory;
    }
    if (fread(data, 1, (size_t)n, f) != (size_t)n) {
        fclose(f);
        free(data);
        set_error("read error on %s", path);
        return status::failed;
    }
    fclose(f);
    return doc_load_bytes(data, (int32_t)n, path, dc, o);
}

}  // namespace pdftext
