// Composite fonts with predefined CMaps: the code -> CID maps of the CMaps
// (90ms-RKSJ-H, UniGB-UTF16-H, ...) and the CID -> Unicode values of the
// Adobe character collections.  Lookups in cjk.cpp; tables generated into
// cjk_tab.cpp by tools/gen_tables.py from data/cjk/ (see data/README.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdftext {

enum cjk_collection : uint8_t { CJK_NONE, CJK_JAPAN1, CJK_GB1, CJK_CNS1, CJK_KOREA1 };
struct cjk_cmap;  // opaque

// The predefined CMap of that name (without the slash, n bytes), or null.
// The -H and -V CMaps of 90ms-RKSJ, EUC, UniJIS-UCS2, UniJIS-UTF16, GB-EUC,
// GBK-EUC, UniGB-UCS2, UniGB-UTF16, B5pc, ETen-B5, UniCNS-UCS2,
// UniCNS-UTF16, KSC-EUC, KSCms-UHC, UniKS-UCS2 and UniKS-UTF16.
const cjk_cmap* cjk_cmap_find(const char* name, size_t n);
// The collection a CMap maps into; CJK_NONE for null.
cjk_collection cjk_cmap_collection(const cjk_cmap* m);
// Reads one code at s[0..n): returns the bytes it takes (1-4) by the
// CMap's codespace ranges (a byte sequence no range matches takes 1 byte,
// or the length of the shortest range with the same first byte, as PDF
// readers do; never more than n), and its CID in *cid (0 when the code has
// none; codes of a notdef range give its CID).  n >= 1; returns 0 for n < 1
// and 1 for a null CMap.
int cjk_cmap_code(const cjk_cmap* m, const uint8_t* s, int n, uint32_t* cid);
// Whether the CMap writes top to bottom (-V).
bool cjk_cmap_vertical(const cjk_cmap* m);
// The Unicode code point of a CID of a collection, 0 when none.
uint32_t cjk_cid_unicode(cjk_collection c, uint32_t cid);
// The collection named by a CIDSystemInfo's Registry "Adobe" and Ordering
// (n bytes, e.g. "Japan1"), CJK_NONE for others.  The caller checks the
// Registry.
cjk_collection cjk_collection_of(const char* ordering, size_t n);

// ---- The tables behind them (cjk_tab.cpp) ----
//
// A map from keys to values is a run of segments [first, end) of cjk_segs,
// ascending by first key.  A segment covers the keys from its first to the
// next segment's first; keys before the first segment are in a gap.
// Keys are codes (their bytes big-endian; a 4-byte UTF-16 surrogate pair
// gives its code point), CIDs, or ranks.
enum cjk_seg_kind : uint8_t {
    CJK_SEG_GAP,    // no value here: the base's, or none
    CJK_SEG_CONST,  // the segment's value
    CJK_SEG_RUN,    // value + key - first
    CJK_SEG_LIT,    // cjk_lit[value + key - first]
};
// First key (21 bits): key and bits 0-4 of bits; kind: bits 5-6; value
// (25 bits): value and bits 7-15.  Six bytes.
struct cjk_seg {
    uint16_t key;
    uint16_t bits;
    uint16_t value;
};
constexpr cjk_seg cjk_seg_make(uint32_t first, cjk_seg_kind kind, uint32_t value) {
    return cjk_seg{static_cast<uint16_t>(first & 0xFFFF),
                   static_cast<uint16_t>((first >> 16 & 0x1F) | (kind & 3) << 5 | (value >> 16 & 0x1FF) << 7),
                   static_cast<uint16_t>(value & 0xFFFF)};
}
struct cjk_map {
    uint32_t first, end;  // segments [first, end) of cjk_segs
};
// A codespace range: codes of n bytes whose byte i is in [lo[i], hi[i]].
struct cjk_codespace {
    uint8_t n;
    uint8_t lo[4];
    uint8_t hi[4];
};
struct cjk_collection_tab {
    cjk_map to_unicode;         // CID -> code point (see CJK_SUP_ESCAPE)
    cjk_map by_unicode;         // rank -> CID, ascending by the CID's code point
    uint16_t by_unicode_count;  // ranks
    uint16_t cid_count;         // CIDs with a line in the source file
};
// A CMap's map holds only the codes where it differs from its base: another
// CMap (an index of cjk_cmaps), the collection's CID whose code point is the
// code (CJK_BASE_INVERSE), or none.  Values that come from the base and are
// above cid_limit are none.
constexpr int8_t CJK_BASE_NONE = -1;
constexpr int8_t CJK_BASE_INVERSE = -2;
constexpr size_t CJK_NAME_MAX = 15;
struct cjk_cmap {
    char name[CJK_NAME_MAX + 1];
    cjk_map map;
    int8_t base;
    uint16_t cid_limit;
    cjk_collection collection;
    bool vertical;
    uint8_t cs_first, cs_count;  // codespace ranges, shortest codes first
};

// A literal value in [CJK_SUP_ESCAPE, CJK_SUP_ESCAPE + CJK_SUP_COUNT) of a
// CID -> Unicode map stands for CJK_SUP_PLANE | cjk_sup[value - escape].
constexpr uint32_t CJK_SUP_ESCAPE = 0xD800;
constexpr uint32_t CJK_SUP_PLANE = 0x20000;

constexpr int CJK_COLLECTION_COUNT = 4;
constexpr int CJK_SUP_COUNT = 1862;
constexpr int CJK_LIT_COUNT = 126895;
constexpr int CJK_SEG_COUNT = 11604;
constexpr int CJK_CODESPACE_COUNT = 21;
constexpr int CJK_CMAP_COUNT = 32;
extern const uint16_t cjk_sup[CJK_SUP_COUNT];
extern const uint16_t cjk_lit[CJK_LIT_COUNT];
extern const cjk_seg cjk_segs[CJK_SEG_COUNT];
extern const cjk_codespace cjk_codespaces[CJK_CODESPACE_COUNT];
extern const cjk_collection_tab cjk_collections[CJK_COLLECTION_COUNT];  // CJK_JAPAN1 first
extern const cjk_cmap cjk_cmaps[CJK_CMAP_COUNT];

}  // namespace pdftext
