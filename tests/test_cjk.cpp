// The CJK tables: predefined CMaps (code -> CID) and CID -> Unicode, checked
// row by row and against every mapping of the source files in data/cjk.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/cjk.h"

using namespace pdftext;

namespace {

// data/cjk at the top of the tree, found from tests/data.
const std::string kCjkDir = std::string(TEST_DATA_DIR) + "/../../data/cjk";

// Returns the file's lines without their trailing CR or LF; a file that cannot be opened gives an
// empty vector, which the callers' size checks then reject. fgets reads at most 511 bytes at a
// time, so a longer line would be split across entries.
std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    std::fclose(f);
    return lines;
}

// One predefined CMap: its name, the ordering its CIDs belong to, the collection that ordering
// should give, and whether it is the vertical (-V) form.
struct cmap_row {
    const char* name;
    const char* ordering;
    cjk_collection collection;
    bool vertical;
};
// Four orderings with eight CMaps each, in H/V pairs; name and ordering also form the source path
// data/cjk/cMap/Adobe-<ordering>/<name> used further down.
const cmap_row kCMaps[] = {
    {"90ms-RKSJ-H", "Japan1", CJK_JAPAN1, false}, {"90ms-RKSJ-V", "Japan1", CJK_JAPAN1, true},
    {"EUC-H", "Japan1", CJK_JAPAN1, false}, {"EUC-V", "Japan1", CJK_JAPAN1, true},
    {"UniJIS-UCS2-H", "Japan1", CJK_JAPAN1, false}, {"UniJIS-UCS2-V", "Japan1", CJK_JAPAN1, true},
    {"UniJIS-UTF16-H", "Japan1", CJK_JAPAN1, false}, {"UniJIS-UTF16-V", "Japan1", CJK_JAPAN1, true},
    {"GB-EUC-H", "GB1", CJK_GB1, false}, {"GB-EUC-V", "GB1", CJK_GB1, true},
    {"GBK-EUC-H", "GB1", CJK_GB1, false}, {"GBK-EUC-V", "GB1", CJK_GB1, true},
    {"UniGB-UCS2-H", "GB1", CJK_GB1, false}, {"UniGB-UCS2-V", "GB1", CJK_GB1, true},
    {"UniGB-UTF16-H", "GB1", CJK_GB1, false}, {"UniGB-UTF16-V", "GB1", CJK_GB1, true},
    {"B5pc-H", "CNS1", CJK_CNS1, false}, {"B5pc-V", "CNS1", CJK_CNS1, true},
    {"ETen-B5-H", "CNS1", CJK_CNS1, false}, {"ETen-B5-V", "CNS1", CJK_CNS1, true},
    {"UniCNS-UCS2-H", "CNS1", CJK_CNS1, false}, {"UniCNS-UCS2-V", "CNS1", CJK_CNS1, true},
    {"UniCNS-UTF16-H", "CNS1", CJK_CNS1, false}, {"UniCNS-UTF16-V", "CNS1", CJK_CNS1, true},
    {"KSC-EUC-H", "Korea1", CJK_KOREA1, false}, {"KSC-EUC-V", "Korea1", CJK_KOREA1, true},
    {"KSCms-UHC-H", "Korea1", CJK_KOREA1, false}, {"KSCms-UHC-V", "Korea1", CJK_KOREA1, true},
    {"UniKS-UCS2-H", "Korea1", CJK_KOREA1, false}, {"UniKS-UCS2-V", "Korea1", CJK_KOREA1, true},
    {"UniKS-UTF16-H", "Korea1", CJK_KOREA1, false}, {"UniKS-UTF16-V", "Korea1", CJK_KOREA1, true},
};

// Passes the full strlen so that a NUL-terminated name has to match exactly.
const cjk_cmap* find(const char* name) { return cjk_cmap_find(name, std::strlen(name)); }

}  // namespace

TEST(Cjk, Names) {
    for (const cmap_row& r : kCMaps) {
        const cjk_cmap* m = find(r.name);
        ASSERT_NE(m, nullptr) << r.name;
        EXPECT_EQ(cjk_cmap_collection(m), r.collection) << r.name;
        EXPECT_EQ(cjk_cmap_vertical(m), r.vertical) << r.name;
        EXPECT_EQ(cjk_collection_of(r.ordering, std::strlen(r.ordering)), r.collection) << r.name;
    }
    // Names match only whole: a missing -H/-V suffix, one character too many, a bare ordering,
    // Identity-H and the empty string all find nothing.
    const char* const unknown[] = {"Identity-H", "90ms-RKSJ", "90ms-RKSJ-HX", "Japan1", ""};
    for (const char* name : unknown) EXPECT_EQ(find(name), nullptr) << name;
    // Only the first 5 bytes, "EUC-H", are read, so bytes after them in the buffer make no
    // difference.
    EXPECT_EQ(cjk_cmap_find("EUC-Hxx", 5), find("EUC-H")) << "n bytes of the name, not its NUL";
    EXPECT_EQ(cjk_collection_of("Japan2", 6), CJK_NONE);
    // In the same way, the length 3 cuts "GB1x" to "GB1".
    EXPECT_EQ(cjk_collection_of("GB1x", 3), CJK_GB1);
    EXPECT_EQ(cjk_cmap_collection(nullptr), CJK_NONE);
}

TEST(Cjk, Codes) {
    // n is how many bytes the call may read, len how many it must consume and cid what it must
    // write; why quotes the matching row of the CMap file where there is one.
    struct row {
        const char* cmap;
        const char* bytes;
        int n;
        int len;
        uint32_t cid;
        const char* why;
    } rows[] = {
        {"90ms-RKSJ-H", "A", 1, 1, 264, "<20> <7d> 231: half-width roman"},
        {"90ms-RKSJ-H", "\x82\xA0", 2, 2, 843, "<829f> <82f1> 842: hiragana a"},
        {"90ms-RKSJ-H", "\x82", 1, 1, 0, "a lone lead byte at the end"},
        {"90ms-RKSJ-H", "\x82\xA0", 1, 1, 0, "n cuts the code"},
        {"90ms-RKSJ-H", "\n", 1, 1, 231, "notdef range <00> <1f> 231"},
        {"90ms-RKSJ-H", "\x85\x40", 2, 2, 0, "in the codespace, unmapped"},
        {"90ms-RKSJ-H", "\xFD\x40", 2, 1, 0, "0xFD starts no range: one byte"},
        {"90ms-RKSJ-V", "\x81\x41", 2, 2, 7887, "vertical comma"},
        {"90ms-RKSJ-V", "\x82\xA0", 2, 2, 843, "not overridden: the -H CID"},
        {"EUC-H", "\xA4\xA2", 2, 2, 843, "<a4a1> <a4f3> 842"},
        {"UniJIS-UCS2-H", "\x30\x42", 2, 2, 843, "U+3042"},
        {"UniJIS-UCS2-H", "\x01\x02", 2, 2, 0, "U+0102 is not in the UCS2 CMap"},
        {"UniJIS-UTF16-H", "\x01\x02", 2, 2, 15756, "U+0102 is in the UTF16 CMap"},
        {"UniJIS-UTF16-H", "\x32\xFF", 2, 2, 23058, "U+32FF, the last CID"},
        {"UniJIS-UTF16-H", "\xD8\x40\xDC\x0B", 4, 4, 13839, "surrogate pair of U+2000B"},
        {"UniJIS-UTF16-H", "\xD8\x40\x41", 3, 3, 0, "high surrogate: the 4-byte range's length, cut to n"},
        {"UniJIS-UCS2-V", "\x30\x01", 2, 2, 7887, "vertical ideographic comma"},
        {"GB-EUC-H", "\xB0\xA1", 2, 2, 940, "<b0a1> <b0fe> 940"},
        {"GB-EUC-H", "\x81\x40", 2, 1, 0, "GBK code outside GB-EUC's codespace"},
        {"GBK-EUC-H", "\x81\x40", 2, 2, 10072, "<8140> <8178> 10072"},
        {"UniGB-UTF16-H", "\xD8\x40\xDC\x87", 4, 4, 22048, "<d840dc87> 22048"},
        {"UniGB-UCS2-H", "\x55\x4A", 2, 2, 940, "<554a> <554a> 940"},
        {"B5pc-H", "A", 1, 1, 34, "<20> <7e> 1"},
        {"ETen-B5-H", "A", 1, 1, 13681, "<20> <7e> 13648"},
        {"B5pc-H", "\xC6\xA1", 2, 2, 0, "ETen extension, not in B5pc"},
        {"ETen-B5-H", "\xC6\xA1", 2, 2, 506, "<c6a1> <c6be> 506"},
        {"UniCNS-UCS2-H", "\x4E\x00", 2, 2, 595, "U+4E00"},
        {"KSC-EUC-H", "\xB0\xA1", 2, 2, 1086, "<b0a1> <b0fe> 1086"},
        {"KSC-EUC-H", "\x81\x41", 2, 1, 0, "UHC code outside KSC-EUC's codespace"},
        {"KSCms-UHC-H", "\x81\x41", 2, 2, 9333, "<8141> <815a> 9333"},
        {"UniKS-UTF16-H", "\xAC\x00", 2, 2, 1086, "U+AC00"},
    };
    // For example, "A" is 0x41 in 90ms-RKSJ-H's range <20> <7d> 231, so 231 + (0x41 - 0x20) = 264;
    // 0x82A0 in <829f> <82f1> 842 gives 842 + 1 = 843.
    for (const row& r : rows) {
        // Starting at 99 shows that the call writes a CID even when it maps nothing and the answer
        // is 0.
        uint32_t cid = 99;
        const int len = cjk_cmap_code(find(r.cmap), reinterpret_cast<const uint8_t*>(r.bytes), r.n, &cid);
        EXPECT_EQ(len, r.len) << r.cmap << ": " << r.why;
        EXPECT_EQ(cid, r.cid) << r.cmap << ": " << r.why;
    }
    uint32_t cid = 99;
    // With no CMap the call still consumes one byte and writes CID 0, so a caller can always move
    // forward.
    EXPECT_EQ(cjk_cmap_code(nullptr, reinterpret_cast<const uint8_t*>("A"), 1, &cid), 1);
    EXPECT_EQ(cid, 0u);
}

TEST(Cjk, CidUnicode) {
    // cp is the expected first code point; 0 means the CID has none.
    struct row {
        cjk_collection c;
        uint32_t cid;
        uint32_t cp;
        const char* why;
    } rows[] = {
        {CJK_JAPAN1, 843, 0x3042, "hiragana a"},
        {CJK_JAPAN1, 264, 0x41, "half-width A"},
        {CJK_JAPAN1, 13839, 0x2000B, "above U+FFFF"},
        {CJK_JAPAN1, 0, 0, "notdef"},
        {CJK_JAPAN1, 23058, 0, "past the file's last line"},
        {CJK_GB1, 940, 0x554A, "GB-EUC-H 0xB0A1"},
        {CJK_KOREA1, 1086, 0xAC00, "KSC-EUC-H 0xB0A1"},
        {CJK_CNS1, 595, 0x4E00, "UniCNS-UCS2-H 0x4E00"},
        {CJK_NONE, 843, 0, "no collection"},
        {static_cast<cjk_collection>(9), 843, 0, "out of the enum"},
        {CJK_KOREA1, 0xFFFFFFFF, 0, "huge CID"},
    };
    // CJK_NONE, a value outside the enum and CIDs past a table all give 0.
    for (const row& r : rows) EXPECT_EQ(cjk_cid_unicode(r.c, r.cid), r.cp) << r.why;
}

// Every line of the cidToUnicode files: the first code point, 0 for 0000.
TEST(Cjk, EveryCidOfTheSourceFiles) {
    // Line k of each cidToUnicode file holds CID k's code points in hex; strtoul stops at the
    // first non-hex character, so only the first one is compared, and "0000" becomes 0.
    for (const char* ordering : {"Japan1", "GB1", "CNS1", "Korea1"}) {
        const auto lines = lines_of(kCjkDir + "/cidToUnicode/Adobe-" + ordering);
        // More than 18000 lines shows the file was actually read; an unreadable file gives zero
        // lines and fails here instead of checking nothing.
        ASSERT_GT(lines.size(), 18000u) << ordering;
        const cjk_collection c = cjk_collection_of(ordering, std::strlen(ordering));
        for (size_t cid = 0; cid < lines.size(); ++cid) {
            const uint32_t want = static_cast<uint32_t>(std::strtoul(lines[cid].c_str(), nullptr, 16));
            // ASSERT stops at the first wrong CID instead of reporting thousands.
            ASSERT_EQ(cjk_cid_unicode(c, static_cast<uint32_t>(cid)), want) << ordering << " CID " << cid;
        }
    }
}

// Every code of each CMap file's own cidrange and cidchar rows, which take
// precedence over the CMap it uses.
TEST(Cjk, EveryCodeOfTheSourceFiles) {
    for (const cmap_row& r : kCMaps) {
        const auto lines = lines_of(kCjkDir + "/cMap/Adobe-" + r.ordering + "/" + r.name);
        const cjk_cmap* m = find(r.name);
        ASSERT_FALSE(lines.empty()) << r.name;
        int fields = 0, codes = 0;
        for (const std::string& line : lines) {
            // A small state machine: 3 fields (low, high, CID) inside cidrange blocks, 2 (code,
            // CID) inside cidchar blocks, 0 after endcidrange or endcidchar, so usecmap and
            // codespace rows are never read as mappings.
            if (line.find("begincidrange") != std::string::npos) fields = 3;
            if (line.find("begincidchar") != std::string::npos) fields = 2;
            if (line.compare(0, 6, "endcid") == 0) fields = 0;
            // The "N begincidrange" line sets the state but starts with a digit, so it is skipped
            // here along with everything else that is not a mapping row.
            if (fields == 0 || line.empty() || line[0] != '<') continue;
            // Room for 8 hex digits (a 4-byte code) and the terminator, to match the %8 width.
            char lo[9] = {}, hi[9] = {};
            unsigned long cid = 0;
            // sscanf returns how many fields it filled; a row of any other shape fails with the
            // line shown.
            const int got = fields == 3 ? std::sscanf(line.c_str(), "<%8[0-9a-f]> <%8[0-9a-f]> %lu", lo, hi, &cid)
                                        : std::sscanf(line.c_str(), "<%8[0-9a-f]> %lu", lo, &cid);
            ASSERT_EQ(got, fields) << r.name << ": " << line;
            // A cidchar row is handled as a range of one code.
            if (fields == 2) std::strcpy(hi, lo);
            // The byte length comes from the number of hex digits, not the value: <0041> is a
            // 2-byte code although its value fits in one byte.
            const int n = static_cast<int>(std::strlen(lo)) / 2;
            const unsigned long first = std::strtoul(lo, nullptr, 16), last = std::strtoul(hi, nullptr, 16);
            for (unsigned long code = first; code <= last; ++code, ++codes) {
                uint8_t bytes[4];
                // Big-endian bytes: code 0x829F with n = 2 gives 0x82 then 0x9F.
                for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(code >> (8 * (n - 1 - i)));
                uint32_t got_cid = 0;
                // The whole n bytes must be consumed; a shorter length would mean the CMap splits
                // the code differently from its own row.
                ASSERT_EQ(cjk_cmap_code(m, bytes, n, &got_cid), n) << r.name << ": " << line;
                // Each code maps to the row's CID plus its offset from the row's first code: in
                // <8140> <8178> 10072, 0x8141 gives 10073.
                ASSERT_EQ(got_cid, cid + (code - first)) << r.name << ": " << line;
            }
        }
        // Each file has to contribute at least one code, so a file that yields no rows cannot
        // pass.
        EXPECT_GT(codes, 0) << r.name;
    }
}
