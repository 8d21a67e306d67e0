// The document's font cache, shared by the threads reading its pages.
// Its records stay until the cache goes; hostile files with very many
// large ToUnicode maps are held to FONT_CACHE_LIMIT bytes of tables, past
// which fonts are parsed per call.
#include <mutex>
#include <new>

#include "font/font.h"

namespace pdftext {

namespace {

enum : int32_t { UNSEEN = -1, NOT_CACHED = -2 };

// Bytes of the tables a record owns.
uint64_t font_bytes(const font& f) {
    uint64_t n = sizeof(font);
    if (f.own_widths) n += 256 * sizeof(int16_t);
    n += (uint64_t)f.cid_width_count * sizeof(int16_t);
    if (f.tu_index_size > 0) n += (uint64_t)f.tu_index_size * sizeof(int32_t);
    if (f.tu_pool_cap > 0) n += (uint64_t)f.tu_pool_cap * sizeof(int32_t);
    if (f.differences) n += 256 * sizeof(uint32_t);
    if (f.em_widths) n += 256 * sizeof(double);
    n += (uint64_t)f.gid_unicode_count * sizeof(uint32_t);
    n += ((uint64_t)f.code_cid_count + f.cid_gid_count + f.cid_vadv_count) * sizeof(uint16_t);
    return n;
}

}  // namespace

const font* font_cache::get(const doc* d, const obj_entry& e, work_budget* w, font* spare) {
    // The table has a place per object of the document; an entry that is
    // not the document's own is parsed for the caller.
    int32_t slot = doc_slot(d, &e);
    if (slot < 0) {
        font_parse(d, e, spare, w);
        return spare;
    }
    const size_t num = (size_t)slot;
    const font* cached = nullptr;
    bool keep = false;
    status s = no_throw([&] {
        std::lock_guard<std::mutex> g(lock_);
        if (slot_.size() <= num) slot_.resize(d->objs.size(), UNSEEN);
        const int32_t at = slot_[num];
        if (at >= 0) {
            cached = fonts_[(size_t)at].get();
        } else if (at == UNSEEN && bytes_ < FONT_CACHE_LIMIT && (!w || w->left())) {
            keep = true;
        } else if (at == UNSEEN && (!w || w->left())) {
            // Full: later calls parse it for themselves without asking.
            // Parsed without its CMaps when `w` is spent, the font stays
            // unseen so that a later call parses it whole.
            slot_[num] = NOT_CACHED;
        }
        return status::ok;
    });
    if (cached) return cached;
    // Without room for the table the font is parsed for the caller, and
    // the shortage noted.
    if (s == status::no_memory) note_no_memory();
    std::unique_ptr<font> f(keep ? new (std::nothrow) font() : nullptr);
    if (keep && !f) note_no_memory();
    if (!f) {
        font_parse(d, e, spare, w);
        return spare;
    }
    // Parsed outside the lock, so that other threads' pages go on meanwhile.
    // A record made while memory ran short may lack a table: it serves
    // this call alone (which then fails).
    const bool short_before = take_no_memory_note();
    font_parse(d, e, f.get(), w);
    const bool short_now = take_no_memory_note();
    if (short_before || short_now) note_no_memory();
    if (!short_now && !(w && !w->left())) {
        no_throw([&] {
            std::lock_guard<std::mutex> g(lock_);
            const int32_t at = slot_[num];
            if (at >= 0) {  // another thread kept it first
                cached = fonts_[(size_t)at].get();
                return status::ok;
            }
            // Room first: once moved in, the record must not be lost to a
            // failed push_back.
            if (fonts_.size() == fonts_.capacity()) fonts_.reserve(fonts_.size() * 2 + 8);
            bytes_ += font_bytes(*f);
            slot_[num] = (int32_t)fonts_.size();
            fonts_.push_back(std::move(f));
            cached = fonts_.back().get();
            return status::ok;
        });
        if (cached) return cached;
    }
    // The budget ran out during the parse, which may have left a CMap
    // unread, or there was no room to keep it: the record serves this
    // call alone.
    *spare = std::move(*f);
    return spare;
}

}  // namespace pdftext
