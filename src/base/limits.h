// Every limit the library keeps, in one place, with why it is what it is.
// Real documents stay far inside each; they are there so that hostile files
// cannot crash, hang or exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdftext {

// --- input ---------------------------------------------------------------------

// Offsets are 32-bit ints: a file of 2 GiB or more cannot be addressed.
constexpr int64_t FILE_LIMIT = 0x7FFFFFFF;
// Highest object number given a slot in the per-number tables: the tables
// are sized by it, so a single object numbered 2^31 must not cost 8 GiB.
constexpr int32_t MAX_OBJ_NUM = 0x7FFFFF;
// Cross-reference streams followed through /Prev: real files have a few
// incremental updates; a /Prev cycle must end.
constexpr int MAX_XREF_STREAMS = 32;

// --- object streams --------------------------------------------------------------

// Raw bytes of one object stream (2^28): far above any real one.
constexpr int64_t OBJSTM_RAW_LIMIT = int64_t(1) << 28;
// Decoded bytes of one object stream, as for any other stream.
constexpr uint64_t OBJSTM_BLOCK_LIMIT = uint64_t(256) << 20;
// Decoded object-stream bytes one document keeps.  They hold only small
// dictionaries and arrays: 1 GiB would be tens of millions of objects,
// which no real file has, so a file of object-stream bombs cannot claim
// 1000 times its size.
constexpr uint64_t OBJSTM_TOTAL_LIMIT = uint64_t(1) << 30;
// Members of one object stream; /N is read from the file and sizes a table.
constexpr int MAX_MEMBERS = 100000;
// Members of all object streams of a document: one more than the largest
// object number, so that a document of distinct objects keeps them all,
// while streams that repeat their numbers cost at most 8 Mi table entries
// (about 470 MiB while loading sorts them), not one per 5 bytes of 1 GiB.
constexpr int64_t MAX_MEMBERS_TOTAL = int64_t(MAX_OBJ_NUM) + 1;
// Bytes of one member: members are dictionaries and arrays, not content.
constexpr int MAX_MEMBER_LEN = 0x100000;

// --- stream decoding ------------------------------------------------------------

// Bytes one stream's raw data or any one filter stage may hold.
constexpr uint64_t STREAM_LIMIT = uint64_t(256) << 20;
// The inflate decoder refuses output blocks above 1 GiB (STREAM_LIMIT is
// well below it; the check guards direct callers).
constexpr uint64_t INFLATE_CAP_LIMIT = uint64_t(1) << 30;
// Characters of a stream's /Filter names: a real chain is a few names.
constexpr int FILTER_NAMES_ROOM = 224;

// --- the work of one call -------------------------------------------------------

// The work one page may spend: bytes written by the stream decoders
// (retries and failed attempts included), bytes of resource dictionaries
// scanned, forms run and read again, and bytes of page text made.  Pages
// that share a decompression bomb, a huge dictionary or a text bomb would
// otherwise cost their count times its size.  4 GiB is twice what one
// page's content may cost; 16 bytes per byte of the file leaves real
// documents, which spend a small fraction, untouched.
constexpr uint64_t WORK_BASE = uint64_t(4) << 30;
constexpr uint64_t WORK_PER_FILE_BYTE = 16;
// A call that reads many pages may spend a page's budget and 256 KiB more
// for each page, so that a long document is never cut: a real page costs
// a few KiB of content and text and a few forms (FORM_RUN_COST each).
// Pages are counted at most one per 256 bytes of the file (a real page
// takes more: its object, its content stream and their cross-reference
// entries), so a page tree listing one page a million times cannot raise
// the cap: a call spends at most 4 GiB + 1040 bytes per byte of the file.
constexpr uint64_t WORK_PER_PAGE = uint64_t(256) << 10;
constexpr uint64_t PAGE_MIN_BYTES = 256;

// --- page content ----------------------------------------------------------------

// Bytes of the joined content of one page or form, so that every content
// length fits an int.
constexpr uint64_t CONTENT_LIMIT = uint64_t(1) << 30;
// Bytes the decoders may write for the parts of one page's content,
// failed parts included: 64 parts that each inflate to nearly
// the stream limit would otherwise cost 16 GiB of work for at most
// CONTENT_LIMIT bytes.  Real pages decode a few MiB.
constexpr uint64_t CONTENT_WORK_LIMIT = 2 * CONTENT_LIMIT;
// Parts of a /Contents array: real pages have a handful.
constexpr int MAX_PARTS = 64;
// Parents followed for inherited resources: real page trees are shallow,
// and a /Parent cycle must end.
constexpr int MAX_PARENT_STEPS = 63;
// Resource dictionaries and fonts one page registers: a page with more is
// hostile; later ones are ignored.
constexpr int MAX_RES = 16;
// Font slots one page loads: each registered dictionary's fonts are
// loaded once, so real pages stay far below; the bound holds for fonts of
// dictionaries past MAX_RES, loaded each time a form names them.
constexpr int FONT_SLOT_LIMIT = 4096;
// A Do is followed while form_depth is at most this, so the page plus
// eight nested forms can be interpreted at once; forms calling forms
// 128 wide would otherwise run 128^depth times.
constexpr int MAX_FORM_DEPTH = 7;
constexpr int INTERP_LEVELS = MAX_FORM_DEPTH + 2;
// Graphics states q saves: real content nests a few dozen; deeper levels
// are counted, so that Q pairs up, but not saved.
constexpr size_t Q_SAVED_LIMIT = size_t(1) << 16;
// Work a form's run costs, besides its decoding or reading: a form runs
// each time it is drawn, and this bounds forms drawing each other many
// times over to 65536 runs in a page's smallest budget, while pages that
// each draw a logo, a header and a footer stay inside WORK_PER_PAGE.
constexpr uint64_t FORM_RUN_COST = uint64_t(64) << 10;
// Entries of a page's /Annots read for text (not in raw text): real pages
// have a few hundred; each appearance also costs FORM_RUN_COST.
constexpr int MAX_ANNOTS = 65536;
// Operands kept before an operator: no text operator takes more than six.
constexpr int OPERAND_LIMIT = 32;

// --- text --------------------------------------------------------------------------

// Glyphs (with their code points past the first) one page's model keeps
// for layout, reading order and words, and code points one line of clean
// text keeps: real pages have a few thousand, while a content or
// ToUnicode bomb can draw hundreds of millions, at 40 to 200 bytes each.
// Past it the page is cut.
constexpr uint32_t MODEL_GLYPH_LIMIT = uint32_t(1) << 21;

// Bytes of one page's text.  Appends that would pass it are dropped (only
// hostile ToUnicode sequences get there), so a page's text length always
// fits an int.
constexpr uint64_t TEXT_LIMIT = uint64_t(1) << 30;
// Bytes of the joined text of a document, so that its length fits an int
// as a page's does.  Pages sharing one huge content stream could otherwise
// ask for their count times a page's limit.
constexpr size_t DOC_TEXT_LIMIT = 0x7FFFFFFF;
// Pages a one-call search reports: its answer is a fixed block.
constexpr int SEARCH_HITS_LIMIT = 4096;
// Bytes of a search phrase that count: longer phrases are cut.
constexpr size_t SEARCH_PHRASE_LIMIT = 255;
// Threads one call over all pages may use, and the pages each may read
// ahead of the one whose turn it is.
constexpr int MAX_CALL_THREADS = 64;
constexpr int PAGES_AHEAD = 16;
// Bytes of page texts read ahead and waiting for their turn, past which no
// page is started until they are taken: real pages make a few KiB, while
// pages sharing a text bomb make 1 GiB each.  So a call on N threads holds
// at most this, N pages being read and the joined text.
constexpr uint64_t PAGES_AHEAD_BYTES = uint64_t(64) << 20;

// --- resources and fonts -----------------------------------------------------------

// Names one /Font or /XObject dictionary gives, and the bytes of each name:
// real pages use a few dozen short names.
constexpr int NAME_SLOTS = 128;
constexpr int NAME_LEN = 64;
// ToUnicode sequence slots one font holds (16 MiB): a full code space of
// 16-point sequences needs 65536 * 17 slots.  Sequences beyond are dropped.
constexpr int32_t TU_POOL_MAX = 1 << 22;
// Codes (or CIDs) that the ranges of one CMap (or one /W array) may write:
// 16 times the code space.  Ranges past it store nothing.
constexpr int64_t RANGE_BUDGET = int64_t(16) * 65536;
// Bytes of font tables one document caches; past it fonts are parsed per
// page, so very many large ToUnicode maps cost no more than a page holds.
constexpr uint64_t FONT_CACHE_LIMIT = uint64_t(256) << 20;
// Bytes of decoded form content one document caches (a form that shows no
// text and leaves the state as it found it is kept without its bytes);
// past it forms are decoded each time they run.
constexpr uint64_t FORM_CACHE_LIMIT = uint64_t(256) << 20;

}  // namespace pdftext
