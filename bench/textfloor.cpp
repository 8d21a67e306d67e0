// The text floor: the time zlib needs to read each PDF file and inflate
// only the streams its raw text needs, all in one process; bench/floor.c
// inflates every stream (images too) instead.
//
//   textfloor [-r R] FILE...
//
// How the streams are picked (once per file, before any timing): the
// library itself tells.  The program is linked with
// --wrap=pdftext::decode_stream, so that a run of pdftext_extract_all over
// the file records every stream object raw extraction decodes: the pages'
// content streams, the forms they draw, the fonts' ToUnicode and encoding
// CMaps and the font programs the fonts read.  To these come the object
// streams, which the loader inflates while it loads: the program also
// wraps the loader's load_objstms and records the stream objects it is
// handed whose dictionary names /ObjStm, as load_objstms picks them.  Each
// stream counts once, however often it is decoded.
//
// Timed: each repetition reads every file and inflates its picked streams
// whose /Filter is /FlateDecode, alone or after /ASCII85Decode (decoded
// first, as a reader has to), with zlib.  The best total of R repetitions
// (default 5) is reported, with the best time of each file, in the records
// of bench/floor.c:
//
//   file NAME BYTES STREAMS IN OUT FAILED SECONDS
//   total FILES STREAMS IN OUT FAILED SECONDS
//
// Encrypted files have no picked streams (their raw bytes are not
// deflate data); a file that does not load is an error.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#define PDFTEXT_STATIC
#include "loader/load.h"
#include "pdftext.h"

namespace pdftext {
// The library's own decode_stream, and the wrapper every call of the
// library goes through while this program is linked with --wrap.
status real_decode_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w, uint64_t limit) asm(
    "__real__ZN7pdftext13decode_streamEPKNS_3docERKNS_9obj_entryEPNS_3bufEPNS_11work_budgetEm");
status wrap_decode_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w, uint64_t limit) asm(
    "__wrap__ZN7pdftext13decode_streamEPKNS_3docERKNS_9obj_entryEPNS_3bufEPNS_11work_budgetEm");
status real_load_objstms(doc* d) asm("__real__ZN7pdftext12load_objstmsEPNS_3docE");
status wrap_load_objstms(doc* d) asm("__wrap__ZN7pdftext12load_objstmsEPNS_3docE");
}  // namespace pdftext

namespace {

// Data ranges [data_off, data_end) with the dictionary's range before it.
struct stream_at {
    int32_t dict_off, kw_off, data_off, data_end;
    bool operator<(const stream_at& o) const { return data_off < o.data_off; }
};

std::set<stream_at>* recording = nullptr;

}  // namespace

pdftext::status pdftext::wrap_decode_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w,
                                            uint64_t limit) {
    if (recording && e.has_stream && e.data_off >= 0 && !e.in_objstm && e.dict_off >= 0)
        recording->insert({e.dict_off, e.stream_kw_off, e.data_off, e.data_end});
    return real_decode_stream(d, e, out, w, limit);
}

pdftext::status pdftext::wrap_load_objstms(doc* d) {
    for (size_t k = 0; recording && k < d->objs.size(); k++) {
        const obj_entry& e = d->objs[k];
        if (e.in_objstm || !e.has_stream || e.dict_off < 0 || e.data_off < 0) continue;
        const int dict_end = e.stream_kw_off > 0 ? e.stream_kw_off : d->size;
        if (find_name(d->data, d->size, e.dict_off, dict_end, "ObjStm") >= 0)
            recording->insert({e.dict_off, e.stream_kw_off, e.data_off, e.data_end});
    }
    return real_load_objstms(d);
}

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void die(const char* msg, const char* arg) {
    fprintf(stderr, "textfloor: %s%s%s\n", msg, arg ? " " : "", arg ? arg : "");
    exit(1);
}

struct tally {
    long streams = 0, failed = 0;
    size_t in = 0, out = 0;
};

enum { F_NONE, F_FLATE, F_A85_FLATE };

bool is_ws(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Which decoding the dictionary [d, e) of the file asks for.
int filter_kind(const uint8_t* b, int d, int e) {
    int f = pdftext::find_name(b, e, d, e, "Filter");
    if (f < 0) return F_NONE;
    int p = f + 7;
    while (p < e && is_ws(b[p])) p++;
    const bool in_array = p < e && b[p] == '[';
    if (in_array) p++;
    bool a85 = false;
    while (p < e) {
        while (p < e && is_ws(b[p])) p++;
        if (p >= e || b[p] != '/') return F_NONE;
        const int s = ++p;
        while (p < e && pdftext::is_namech(b[p])) p++;
        const std::string n((const char*)b + s, (size_t)(p - s));
        if (n == "FlateDecode" || n == "Fl") return a85 ? F_A85_FLATE : F_FLATE;
        if (!in_array) return F_NONE;
        if (n == "ASCII85Decode" || n == "A85") a85 = true;
        else return F_NONE;  // another filter comes before Flate
    }
    return F_NONE;
}

// ASCII85 into out; stops at "~>" or the end of the data.
void a85_decode(const uint8_t* p, const uint8_t* e, std::vector<uint8_t>* out) {
    out->clear();
    uint32_t v = 0;
    int k = 0;
    for (; p < e; p++) {
        const uint8_t c = *p;
        if (c == '~') break;
        if (is_ws(c)) continue;
        if (c == 'z' && k == 0) {
            out->insert(out->end(), 4, 0);
            continue;
        }
        if (c < '!' || c > 'u') continue;
        v = v * 85 + (uint32_t)(c - '!');
        if (++k == 5) {
            for (int i = 0; i < 4; i++) out->push_back((uint8_t)(v >> (24 - 8 * i)));
            v = 0;
            k = 0;
        }
    }
    if (k > 1) {
        for (int i = k; i < 5; i++) v = v * 85 + 84;
        for (int i = 0; i < k - 1; i++) out->push_back((uint8_t)(v >> (24 - 8 * i)));
    }
}

// Inflates [p, p+n) into out (reused); false when zlib reports damage.
bool inflate_into(z_stream* z, const uint8_t* p, size_t n, std::vector<uint8_t>* out, tally* t) {
    if (inflateReset(z) != Z_OK) die("inflateReset failed", nullptr);
    z->next_in = (Bytef*)p;
    z->avail_in = (uInt)std::min<size_t>(n, 0xFFFFFFFFu);
    size_t len = 0;
    int rc;
    for (;;) {
        if (out->size() - len < 4096) out->resize(out->size() * 2 + 65536);
        z->next_out = out->data() + len;
        z->avail_out = (uInt)std::min<size_t>(out->size() - len, 0xFFFFFFFFu);
        const uInt before = z->avail_out;
        rc = inflate(z, Z_NO_FLUSH);
        len += before - z->avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (z->avail_out != 0) break;  // out of input with room left: truncated
    }
    t->in += n;
    t->out += len;
    return rc == Z_STREAM_END;
}

// A picked stream as the timed pass reads it.
struct picked {
    int32_t data_off, data_end;
    int kind;
};

bool read_file(const char* path, std::vector<uint8_t>* b);

// The Flate streams of `path` that raw extraction needs.
std::vector<picked> pick(const char* path) {
    std::set<stream_at> seen;
    recording = &seen;
    const char* text = pdftext_extract_all(path);
    recording = nullptr;
    if (!text) die("pdftext_extract_all failed on", path);
    pdftext_doc* h = pdftext_open(path);
    const bool encrypted = h && pdftext_doc_encryption(h, nullptr) != 0;
    pdftext_close(h);
    if (encrypted) return {};
    std::vector<uint8_t> file;
    if (!read_file(path, &file)) die("cannot read", path);
    const int size = (int)file.size();
    std::vector<picked> out;
    for (const stream_at& s : seen) {
        if (s.data_end > size || s.data_end <= s.data_off || s.dict_off < 0) continue;
        const int lim = s.kw_off > 0 ? s.kw_off : s.data_off;
        const int kind = filter_kind(file.data(), s.dict_off, lim);
        if (kind != F_NONE) out.push_back({s.data_off, s.data_end, kind});
    }
    return out;
}

bool read_file(const char* path, std::vector<uint8_t>* b) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    b->clear();
    size_t n = 0;
    for (;;) {
        if (b->size() - n < 65536) b->resize(b->size() * 2 + 65536);
        const size_t got = fread(b->data() + n, 1, b->size() - n, f);
        n += got;
        if (got == 0) break;
    }
    const bool ok = !ferror(f);
    fclose(f);
    b->resize(n);
    return ok;
}

double since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int reps = 5, first = 1;
    if (argc > 2 && !strcmp(argv[1], "-r")) {
        reps = atoi(argv[2]);
        first = 3;
    }
    if (reps < 1 || first >= argc) {
        fputs("usage: textfloor [-r R] FILE...\n", stderr);
        return 2;
    }
    pdftext_init();
    const int nfiles = argc - first;
    std::vector<std::vector<picked>> streams((size_t)nfiles);
    for (int i = 0; i < nfiles; i++) streams[(size_t)i] = pick(argv[first + i]);
    pdftext_cleanup();

    std::vector<double> best((size_t)nfiles, 1e30);
    std::vector<tally> tl((size_t)nfiles);
    std::vector<size_t> sizes((size_t)nfiles);
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) die("inflateInit failed", nullptr);
    std::vector<uint8_t> file, out, tmp;
    double best_total = 1e30;
    for (int r = 0; r < reps; r++) {
        const auto t0 = clock_type::now();
        for (int i = 0; i < nfiles; i++) {
            const auto f0 = clock_type::now();
            if (!read_file(argv[first + i], &file)) die("cannot read", argv[first + i]);
            tally t;
            for (const picked& s : streams[(size_t)i]) {
                if ((size_t)s.data_end > file.size()) continue;
                const uint8_t* p = file.data() + s.data_off;
                const size_t n = (size_t)(s.data_end - s.data_off);
                t.streams++;
                bool ok;
                if (s.kind == F_A85_FLATE) {
                    a85_decode(p, p + n, &tmp);
                    ok = inflate_into(&z, tmp.data(), tmp.size(), &out, &t);
                } else {
                    ok = inflate_into(&z, p, n, &out, &t);
                }
                if (!ok) t.failed++;
            }
            const double dt = since(f0);
            if (dt < best[(size_t)i]) best[(size_t)i] = dt;
            tl[(size_t)i] = t;
            sizes[(size_t)i] = file.size();
        }
        const double dt = since(t0);
        if (dt < best_total) best_total = dt;
    }
    tally sum;
    for (int i = 0; i < nfiles; i++) {
        const tally& t = tl[(size_t)i];
        printf("file %s %zu %ld %zu %zu %ld %.6f\n", argv[first + i], sizes[(size_t)i], t.streams, t.in, t.out,
               t.failed, best[(size_t)i]);
        sum.streams += t.streams;
        sum.failed += t.failed;
        sum.in += t.in;
        sum.out += t.out;
    }
    printf("total %d %ld %zu %zu %ld %.6f\n", nfiles, sum.streams, sum.in, sum.out, sum.failed, best_total);
    inflateEnd(&z);
    return 0;
}
