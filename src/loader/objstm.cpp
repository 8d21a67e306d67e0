// Object streams: members of every object stream are decoded once into the
// document's arena and added to the object table.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decode/inflate.h"
#include "loader/load.h"
#include "syntax/syntax.h"

namespace pdftext {

namespace {

// First value above `floor` - 1 of the integer after any occurrence of
// /name in [start, end); -1 when none.
int64_t name_value(const uint8_t* d, int size, int start, int end, const char* name, int floor) {
    int n = 0;
    while (name[n]) n++;
    for (int o = find_name(d, size, start, end, name); o >= 0; o = find_name(d, size, o + 1, end, name)) {
        int p = skip_ws(d, o + 1 + n, end);
        int v = parse_int_at(d, end, &p);
        if (v >= floor) return v;
    }
    return -1;
}

// Decodes one object stream into `out`: ok, failed, or no_memory.
// Without /FlateDecode the data is taken as it is.
status decode_objstm(const doc* dc, const obj_entry& e, int dict_end, uint64_t room, buf* out) {
    const uint8_t* d = dc->data;
    const int size = dc->size;
    uint64_t L = (uint64_t)(e.data_end - e.data_off);
    const uint8_t* src = d + e.data_off;
    // An encrypted document's object streams are decrypted as a whole (their
    // members are not encrypted again).
    buf plain;
    if (int c = crypt_stream(dc, e, &plain)) {
        if (c < 0) return status::no_memory;
        src = plain.data;
        L = plain.len;
    }
    if (find_name(d, size, e.dict_off, dict_end, "FlateDecode") < 0) {
        if (!buf_reserve(out, L + 1)) return status::no_memory;
        memcpy(out->data, src, (size_t)L);
        out->len = L;
    } else {
        // A block never holds more than the document's object streams have
        // room for, so streams past the total cost little.
        const uint64_t most = std::min<uint64_t>(OBJSTM_BLOCK_LIMIT, room);
        status s = inflate_growing(src, L, 8 * L + 64, most, out, nullptr);
        if (s != status::ok) return s;
    }
    // Give back the room the members do not use.
    if (uint8_t* p = (uint8_t*)realloc(out->data, (size_t)out->len + 1)) {
        out->data = p;
        out->cap = out->len + 1;
        p[out->len] = 0;
    }
    return status::ok;
}

}  // namespace

status load_objstms(doc* dc) {
    const uint8_t* d = dc->data;
    const int size = dc->size;
    uint64_t kept = 0;  // decoded bytes in the arena
    // Members appended meanwhile are visited too and skipped as members.
    int64_t members = 0;  // kept so far, at most MAX_MEMBERS_TOTAL
    for (size_t k = 0; k < dc->objs.size() && kept < OBJSTM_TOTAL_LIMIT && members < MAX_MEMBERS_TOTAL; k++) {
        const obj_entry e = dc->objs[k];
        if (e.in_objstm || !e.has_stream || e.dict_off < 0) continue;
        int dict_end = e.stream_kw_off > 0 ? e.stream_kw_off : size;
        if (find_name(d, size, e.dict_off, dict_end, "ObjStm") < 0) continue;
        if ((int64_t)e.data_end - e.data_off > OBJSTM_RAW_LIMIT) continue;

        buf b;
        status s = decode_objstm(dc, e, dict_end, OBJSTM_TOTAL_LIMIT - kept, &b);
        if (s == status::no_memory) return s;
        if (s != status::ok) continue;
        const uint64_t len = b.len;
        if (len > OBJSTM_TOTAL_LIMIT - kept) continue;
        int64_t N = name_value(d, size, e.dict_off, dict_end, "N", 1);
        int64_t F = name_value(d, size, e.dict_off, dict_end, "First", 0);
        if (F < 0 || N < 1 || N > MAX_MEMBERS || (uint64_t)F > len) continue;
        const uint8_t* data = b.data;
        // Decoded object streams are at most 8 GiB in theory but members are
        // addressed with int lengths; the header is read within int range.
        const int hdr_end = (int)std::min<uint64_t>(len, 0x7FFFFFFF);
        std::vector<int32_t> nums((size_t)N), offs((size_t)N);
        int p = 0;
        bool bad = false;
        for (int64_t i = 0; i < N && !bad; i++) {
            nums[(size_t)i] = read_int_adv(data, hdr_end, &p);
            offs[(size_t)i] = read_int_adv(data, hdr_end, &p);
            if (nums[(size_t)i] < 0 || offs[(size_t)i] < 0) bad = true;
        }
        if (bad) continue;
        size_t first_member = dc->objs.size();
        for (int64_t i = 0; i < N && members < MAX_MEMBERS_TOTAL; i++) {
            int32_t num = nums[(size_t)i];
            if (num <= 0) continue;
            // 64-bit: F + offset never wraps.
            int64_t start = F + (int64_t)offs[(size_t)i];
            int64_t mlen = i + 1 < N ? (int64_t)offs[(size_t)i + 1] - offs[(size_t)i] : (int64_t)len - start;
            if (mlen < 1 || mlen > MAX_MEMBER_LEN) continue;
            // A member whose text would pass the end of the decoded data is
            // cut at the end of the data.
            if (start >= (int64_t)len) continue;
            if (start + mlen > (int64_t)len) mlen = (int64_t)len - start;
            obj_entry m;
            m.num = num;
            m.hdr_off = m.dict_off = m.stream_kw_off = m.data_off = m.data_end = m.endobj_off = -1;
            m.has_stream = 0;
            m.in_objstm = 1;
            m.body = data + start;
            m.body_len = (int32_t)mlen;
            dc->objs.push_back(m);
            members++;
        }
        if (dc->objs.size() > first_member) {
            dc->arena.emplace_back(b.data);
            b.release();
            kept += len;
        }
    }
    return status::ok;
}

}  // namespace pdftext
