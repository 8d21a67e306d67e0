// The loaded document: its bytes, its object table and its page list, and
// the reading of objects the layers above need (dictionary ranges,
// references, decoded streams).  Nothing here knows of fonts or text.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/base.h"
#include "decode/decode.h"
#include "syntax/syntax.h"

namespace pdftext {

// One object of the file.  Offsets are indices into doc::data, -1 = absent.
struct obj_entry {
    int32_t num;
    int32_t hdr_off;        // first digit of "N G obj"; -1 for members
    int32_t dict_off;       // the '<' that opens the dictionary, or -1
    int32_t stream_kw_off;  // the "stream" keyword, or -1
    int32_t data_off;       // first byte of stream data, or -1
    int32_t data_end;       // one past the stream data, or -1
    int32_t endobj_off;     // "endobj", or -1
    int32_t has_stream;
    int32_t in_objstm;      // read out of an object stream
    const uint8_t* body;    // member text (owned by the document's arena)
    int32_t body_len;
};

// A byte range to search: bytes[start, end).
struct byte_range {
    const uint8_t* bytes;
    int start;
    int end;
    bool ok() const { return bytes != nullptr; }
};

// The dictionary range of an entry: a member's whole body, or the file
// bytes from dict_off up to stream_kw_off, else endobj_off, else size.
// A direct object without a dictionary has no range.
byte_range dict_range(const uint8_t* data, int size, const obj_entry& e);

struct page_ref {
    int32_t page_num;
};

// How strings and streams of an encrypted document are decrypted.
enum crypt_method : uint8_t {
    CRYPT_NONE,   // not encrypted (Identity)
    CRYPT_RC4,    // RC4 with the object's key
    CRYPT_AESV2,  // AES-128 CBC with the object's key
    CRYPT_AESV3,  // AES-256 CBC with the file key
};

// The standard security handler's state, set when a handle opens an
// encrypted file (loader/crypt.cpp).
struct doc_crypt {
    bool on = false;
    int revision = 0;
    uint8_t key[32] = {};   // the file key
    int key_len = 0;
    crypt_method stm = CRYPT_NONE, str = CRYPT_NONE;  // for streams, strings
    bool metadata = true;   // /EncryptMetadata: metadata streams are encrypted
    int32_t encrypt_num = -1;  // the /Encrypt dictionary's object, never decrypted
    uint32_t permissions = 0;  // /P
    // Where each direct object starts (its "N G obj"), ascending, and its
    // index in objs: the object a string at an offset belongs to.
    std::vector<std::pair<int32_t, int32_t>> starts;
};

// A loaded document.  Owns the file's bytes and the decoded object
// streams its members point into; reset() frees them early.
struct doc {
    uint8_t* data = nullptr;   // the whole file (malloc'ed)
    int32_t size = 0;
    int32_t root_num = -1;     // /Root of the newest trailer, -1 = none
    int32_t encrypted = 0;
    // The trailer or cross-reference stream dictionary that names /Encrypt
    // (bytes [trailer_lo, trailer_hi)), -1 when none.
    int32_t trailer_lo = -1, trailer_hi = -1;
    doc_crypt crypt;
    std::vector<obj_entry> objs;          // one entry per object number
    std::vector<c_ptr<uint8_t>> arena;    // decoded object streams
    std::vector<page_ref> pages;          // document order
    int32_t catalog_num = -1;
    int32_t max_num = 0;
    int32_t has_pages = 0;
    // Built after de-duplication; both give the same answer as a
    // first-match scan.  index: slot in objs of each object number
    // 0..max_num (-1 = none), kept only while max_num is at most a small
    // multiple of the object count; else by_num: (number, slot) pairs
    // sorted by number, searched by halves.  Either way the table grows
    // with the objects that exist, never with the largest number alone.
    std::vector<int32_t> index;
    std::vector<std::pair<int32_t, int32_t>> by_num;

    doc() = default;
    doc(const doc&) = delete;
    doc& operator=(const doc&) = delete;
    ~doc() { reset(); }
    // Frees everything the document owns; it is empty again.
    void reset();
};

// The bytes of an object's value: a member's body, or the file from after
// "obj" up to its stream keyword or endobj.  No range when there is none.
byte_range obj_value(const doc* d, const obj_entry& e);

// Entry of object `num`, or null.
const obj_entry* doc_find(const doc* d, int num);
// The slot of entry `e` in d->objs (0 .. objs.size() - 1), for tables
// kept per object; -1 when `e` is not one of d's entries.
inline int32_t doc_slot(const doc* d, const obj_entry* e) {
    const obj_entry* b = d->objs.data();
    std::less<const obj_entry*> lt;
    if (!e || lt(e, b) || !lt(e, b + d->objs.size())) return -1;
    return (int32_t)(e - b);
}
// Entry of the object whose number is the first integer at b[pos..end)
// (white space skipped first), or null when it is not positive or there
// is no such object.
const obj_entry* doc_ref(const doc* d, const uint8_t* b, int end, int pos);

// What the value at r.bytes[p] is, as a dictionary: an inline one (from
// its "<<" to the end of r), or the dictionary range of the object a
// reference names.
enum class dict_kind {
    dict,     // *out is the dictionary's range
    missing,  // a reference to no object, or to one without a dictionary
    other,    // neither a dictionary nor a positive object number
};
dict_kind dict_at(const doc* d, const byte_range& r, int p, byte_range* out);
// The dictionary of the first usable value of /key in r: values that are
// neither a dictionary nor a reference are passed over for the next /key;
// a missing object ends the search.  False when there is none.
bool dict_value(const doc* d, const byte_range& r, const char* key, byte_range* out);

// How a document is opened: encrypted files fail with "encrypted PDFs are
// not supported" unless `encrypted` is set, when they are opened with
// `password` (UTF-8; null or empty: the empty user password).
struct load_options {
    bool encrypted = false;
    const char* password = nullptr;
    // The password as SASLprep prepares it for revisions 5 and 6 (its
    // mappings and NFKC), made by the caller; null: the password as given.
    const char* prepared = nullptr;
};

// Loads `path`.  ok, or failed with the message set, or no_memory;
// nothing allocated remains on failure.
status doc_load(const char* path, doc* d, const load_options& o = load_options());
// Loads a document from bytes the caller hands over (taken with malloc;
// the document frees them, on failure too).  `name` is quoted in messages.
status doc_load_bytes(uint8_t* data, int32_t size, const char* name, doc* d,
                      const load_options& o = load_options());

// The decrypted raw data of stream `e` into `out`, when the document is
// encrypted and the stream is too: 1 with `out` holding it, 0 when the raw
// bytes are to be read as they are, -1 when memory ran out.
int crypt_stream(const doc* d, const obj_entry& e, buf* out);
// Decrypts, in place, string `s` as read from the document's bytes with
// its first byte ('(' or '<') at `pos`, when the document is encrypted:
// the object that holds the offset gives the key.  Strings of object
// stream members, which were decrypted with their stream, are not passed.
void crypt_string(const doc* d, int pos, buf* s);

// Decodes the stream of entry `e` through its /Filter list into `out`
// (see decode_filters), charging `w`.  failed, with `out` untouched, when
// the entry has no stream or its raw length is outside 1 .. STREAM_LIMIT.
status decode_stream(const doc* d, const obj_entry& e, buf* out, work_budget* w = nullptr,
                     uint64_t limit = STREAM_LIMIT);

}  // namespace pdftext
