/*
 * tarnwick-pdftext: PDF to UTF-8 text.
 *
 * Two ways in.  The one-call functions (pdftext_page_count ...
 * pdftext_search) load the file, do their work and release the document
 * before they return.  A document handle (pdftext_open ...) loads a file
 * or a memory block once and answers for its pages until pdftext_close;
 * a page's text through a handle is byte for byte what
 * pdftext_extract_page gives.
 *
 * Paths and phrases are NUL-terminated UTF-8 byte strings.  All texts are
 * UTF-8.
 *
 * Ownership and lifetime of what the functions return:
 *  - pdftext_extract_all and pdftext_extract_page: the text belongs to the
 *    library.  It stays valid until the same thread's next successful call
 *    of either function, its pdftext_cleanup, or the end of the thread; the
 *    host must not free it.
 *  - pdftext_search: a buffer of the library that stays valid until the
 *    same thread's next pdftext_search or the end of the thread.
 *  - pdftext_last_error: the calling thread's message buffer, never null,
 *    valid until the thread ends; its text changes with the thread's next
 *    failing call.
 *  - pdftext_doc_page_text, pdftext_doc_text and the page array of
 *    pdftext_doc_search: blocks the caller owns and releases with
 *    pdftext_free (null is allowed there).
 *  - pdftext_open and pdftext_open_memory: a handle the caller releases
 *    with pdftext_close.
 *  - pdftext_version: a constant string.
 *
 * Threads: any thread may call any function.  The last error and the
 * results of the one-call functions are kept per thread, so threads
 * working on their own files need no lock.  A handle may be used from
 * many threads at once: its document is read-only once opened, the fonts
 * and forms it keeps are shared under locks, and each call works in
 * scratch of its own, so that threads reading pages of one handle in
 * parallel get the answers one thread would.  pdftext_doc_last_status
 * answers for the calling thread's own last call.  Only pdftext_close
 * must wait until no other call on the handle is running.
 */
#ifndef PDFTEXT_H
#define PDFTEXT_H

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(PDFTEXT_BUILD)
#    define PDFTEXT_API __declspec(dllexport)
#  elif defined(PDFTEXT_STATIC)
#    define PDFTEXT_API
#  else
#    define PDFTEXT_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(PDFTEXT_BUILD)
#  define PDFTEXT_API __attribute__((visibility("default")))
#else
#  define PDFTEXT_API
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the last error message; returns 1.  Optional. */
PDFTEXT_API int pdftext_init(void);

/* Clears the last error message and frees the last returned text. */
PDFTEXT_API void pdftext_cleanup(void);

/* The last error message (UTF-8, empty when none).  Never null. */
PDFTEXT_API const char *pdftext_last_error(void);

/* Number of pages, or -1 on failure (see pdftext_last_error). */
PDFTEXT_API int pdftext_page_count(const char *path);

/* Text of page `page` (1-based), owned by the library; null on failure. */
PDFTEXT_API const char *pdftext_extract_page(const char *path, int page);

/* Text of all pages separated by form feeds, owned by the library;
 * null on failure. */
PDFTEXT_API const char *pdftext_extract_all(const char *path);

/* Writes the text of all pages to out_path; 1 on success, 0 on failure. */
PDFTEXT_API int pdftext_to_file(const char *path, const char *out_path);

/* JSON list of the pages containing `query`, e.g.
 * {"found":true,"pages":[2,5],"count":2}.  Never null. */
PDFTEXT_API const char *pdftext_search(const char *path, const char *query);

/* ---- Document handles ------------------------------------------------ */

typedef struct pdftext_doc pdftext_doc;

/* The library's version, e.g. "0.2.0".  A constant string. */
PDFTEXT_API const char *pdftext_version(void);

/* Opens the PDF file at `path`.  A handle to release with pdftext_close,
 * or null on failure with the message of the one-call functions (for
 * example "cannot open PATH").  An encrypted file is opened with the empty
 * user password, as viewers do; when it needs another, this fails with
 * "a password is needed: PATH" (see pdftext_open_password). */
PDFTEXT_API pdftext_doc *pdftext_open(const char *path);

/* Opens a PDF held in memory: the library copies the `len` bytes, so the
 * block may be freed or changed as soon as this returns.  Messages name
 * the document "<memory>".  Null on failure. */
PDFTEXT_API pdftext_doc *pdftext_open_memory(const void *data, size_t len);

/* pdftext_open and pdftext_open_memory with a password for encrypted
 * files (the standard security handler, revisions 2 to 6: RC4 40 to 128
 * bits, AES-128, AES-256), UTF-8, tried as the user's and then as the
 * owner's password; null or "" is the empty password.  Revisions 2 to 4
 * take its Latin-1 form, 5 and 6 its UTF-8 as SASLprep prepares it
 * (characters mapped to nothing dropped, other spaces made U+0020, NFKC;
 * then, for files whose writer skipped that, the password as given), at
 * most 127 bytes.  Fails
 * with "a password is needed: %s" when the empty password does not open
 * the file and none was given, "incorrect password: %s" when the one
 * given does not, and "unsupported encryption: %s" for other security
 * handlers.  The password is not kept.  The one-call functions refuse
 * every encrypted file ("encrypted PDFs are not supported: %s"). */
PDFTEXT_API pdftext_doc *pdftext_open_password(const char *path, const char *password);
PDFTEXT_API pdftext_doc *pdftext_open_memory_password(const void *data, size_t len,
                                                       const char *password);

/* Whether the document was encrypted: 0 when not, else the security
 * handler's revision (2 to 6); -1 for a null handle.  `permissions`, when
 * not null, receives the file's permission flags (/P; all bits set when it
 * is not encrypted).  The flags are reported, not enforced: text is
 * extracted whatever they say, as other readers do. */
PDFTEXT_API int pdftext_doc_encryption(pdftext_doc *doc, unsigned *permissions);

/* Releases the handle and everything it holds; null is allowed. */
PDFTEXT_API void pdftext_close(pdftext_doc *doc);

/* Number of pages, or -1 on failure ("no pages found in ..." for a file
 * without a page tree). */
PDFTEXT_API int pdftext_doc_page_count(pdftext_doc *doc);

/* Text of page `page` (1-based) in a NUL-terminated block the caller
 * releases with pdftext_free; its length in bytes in *len when len is not
 * null.  Null on failure (a page out of range, for instance). */
PDFTEXT_API char *pdftext_doc_page_text(pdftext_doc *doc, int page, size_t *len);

/* Text of all pages separated by form feeds, as pdftext_extract_all gives
 * it, in a block the caller releases with pdftext_free; length in *len
 * when len is not null.  Null on failure. */
PDFTEXT_API char *pdftext_doc_text(pdftext_doc *doc, size_t *len);

/* Pages holding `phrase`, compared as pdftext_search compares (white space
 * and no-break spaces ignored, ASCII letters in either case, the phrase
 * cut to 255 bytes), with no limit on their number.  Returns how many
 * pages match and sets *pages to an ascending array of their 1-based
 * numbers that the caller releases with pdftext_free (null when none
 * match); -1 on failure with *pages null. */
PDFTEXT_API int pdftext_doc_search(pdftext_doc *doc, const char *phrase, int **pages);

/* ---- Text modes ------------------------------------------------------ */

/* Ways to build a page's text, for the _mode calls below.  `flags` is
 * for options of later modes and must be 0 today.  New modes and flags
 * come as new values, never as new calls. */
#define PDFTEXT_MODE_RAW 0   /* as pdftext_doc_page_text: content order, the
                                spaces and line feeds of the one-call functions */
#define PDFTEXT_MODE_CLEAN 1 /* content order with rules chosen for real
                                files: one space per word gap measured against
                                the glyphs' size, sub- and superscripts kept on
                                their line, right-to-left runs in logical order,
                                ligatures as letters, separately drawn accents
                                joined to their letter (NFC), blank lines at
                                wide vertical gaps */
#define PDFTEXT_MODE_LAYOUT 2  /* the physical layout: lines by baseline from
                                  the top of the page, each word at the column
                                  of a character grid its x gives, so that
                                  columns and table cells stay apart */
#define PDFTEXT_MODE_READING 3 /* reading order: blocks (lines close together
                                  in one column) read top to bottom, column by
                                  column (right to left on right-to-left
                                  pages), a blank line between blocks */

/* pdftext_doc_page_text in `mode`.  Null on failure; an unknown mode or
 * flag fails with "unknown text mode %d" or "unknown flags %#x". */
PDFTEXT_API char *pdftext_doc_page_text_mode(pdftext_doc *doc, int page, int mode,
                                             unsigned flags, size_t *len);

/* pdftext_doc_text in `mode`: all pages, separated by form feeds.  In
 * modes other than PDFTEXT_MODE_RAW every two pages are separated, empty
 * or not, so that the text's n-th piece is page n. */
PDFTEXT_API char *pdftext_doc_text_mode(pdftext_doc *doc, int mode, unsigned flags,
                                        size_t *len);

/* pdftext_doc_search over the text of `mode`: with PDFTEXT_MODE_CLEAN a
 * phrase is found where a ligature or a separately drawn accent was
 * drawn ("official" over the glyph "ffi"). */
PDFTEXT_API int pdftext_doc_search_mode(pdftext_doc *doc, const char *phrase, int mode,
                                        unsigned flags, int **pages);

/* ---- Words with their boxes ----------------------------------------- */

/* A word of a page: its box on the page as displayed (the crop box turned
 * by the page's /Rotate, origin at its top left corner, y growing
 * downward, in points: the convention of pdftotext -bbox), from the
 * glyphs' origins and advances along the baseline and the font's ascent
 * and descent across it; the largest font size of its glyphs; its place:
 * block on the page, line in the block, word in the line, each from 0,
 * blocks in reading order; and its text, NUL-terminated UTF-8, as drawn
 * (a ligature glyph stays one character).  As in pdftotext -bbox, a gap
 * of a tenth of an em or a change of font or size starts a word, so that
 * "x" and its superscript "2" are two words. */
typedef struct pdftext_word {
    double x0, y0, x1, y1;
    double font_size;
    int block, line, word;
    const char *text;
} pdftext_word;

/* The words of page `page` (1-based) in reading order: *count records in
 * one block that also holds their texts (each `text` points into it), so
 * that one pdftext_free releases all of it.  An empty page gives a block
 * with *count 0.  Null on failure (with *count 0); `flags` must be 0. */
PDFTEXT_API pdftext_word *pdftext_doc_page_words(pdftext_doc *doc, int page, unsigned flags,
                                                 size_t *count);

/* The size of page `page` (1-based) as displayed, in points: its crop box
 * turned by its /Rotate.  1, or 0 on failure. */
PDFTEXT_API int pdftext_doc_page_size(pdftext_doc *doc, int page, double *width, double *height);
/* ---- Completeness and caps -------------------------------------------- */

/* How the last call on the handle that reads pages (the _text, _search,
 * _mode and _words calls and pdftext_doc_each_page) ended: */
#define PDFTEXT_COMPLETE 0  /* the whole answer */
#define PDFTEXT_CUT 1       /* an answer, but a limit, the work budget or a cap
                               of pdftext_doc_set_limits left text of some page
                               out: that page's text is short or empty, and a
                               search may miss it */
#define PDFTEXT_NO_MEMORY 2 /* failed: memory ran out ("out of memory") */
#define PDFTEXT_FAILED 3    /* failed otherwise (see pdftext_last_error) */

/* The state of the calling thread's last such call on `doc`
 * (PDFTEXT_COMPLETE before any), and in *page (when not null) the first
 * page (1-based) it cut, 0 when none.  PDFTEXT_FAILED for a null handle. */
PDFTEXT_API int pdftext_doc_last_status(pdftext_doc *doc, int *page);

/* Caps every later call on `doc` (0: the library's own bound, the
 * default).  max_work: units of work one call may spend, a unit being
 * about one byte decoded, scanned, read again or written; by default a
 * page may spend 4 GiB + 16 bytes per byte of the file and a call that
 * reads many pages that and 256 KiB per page more (the README has the
 * formulas).  max_memory: bytes of decoded content a page and its forms
 * hold at once, of one page's text, and of the joined text of
 * pdftext_doc_text (by default 1 GiB, 1 GiB and 2 GiB - 1); the file, the
 * fonts and the forms the handle keeps are not counted.  What a cap stops
 * comes out as text cut, not as a failure: the call returns what was made
 * and pdftext_doc_last_status says PDFTEXT_CUT.  Returns 1, or 0 for a
 * null handle. */
PDFTEXT_API int pdftext_doc_set_limits(pdftext_doc *doc, unsigned long long max_memory,
                                       unsigned long long max_work);

/* ---- Threads ------------------------------------------------------------ */

/* The threads the calls over many pages of `doc` (pdftext_doc_text,
 * pdftext_doc_search, their _mode forms and pdftext_doc_each_page) may
 * use: 1, the default, reads the pages on the calling thread; more reads
 * them on that many threads, the calling thread and helpers of the call's
 * own, while the calling thread joins (or searches, or hands on) their
 * texts in page order, so
 * the answer is byte for byte the one a single thread gives (but for one
 * corner: when the call's work budget runs out, the page it runs out on
 * may move by the cost of a font or form that another thread read
 * first); 0 means one per processor core.  At most 64.  Each thread reads
 * at most sixteen pages ahead of the one whose turn it is, and none is
 * started while the texts read ahead pass 64 MiB, so a call holds at most
 * that, the pages being read and its answer.  Returns
 * the number now in force, or 0 on failure (a null handle, a negative
 * number). */
PDFTEXT_API int pdftext_doc_set_threads(pdftext_doc *doc, int threads);

/* Receives the text of page `page` (1-based): `len` bytes of UTF-8 at
 * `text`, NUL-terminated, valid until the function returns.  Returns 0 to
 * go on, anything else to stop.  It must return normally (no exception or
 * longjmp through the library). */
typedef int (*pdftext_page_fn)(void *ctx, int page, const char *text, size_t len);

/* The text of pages `first` to `last` (1-based, both included; `last` 0:
 * up to the last page) in `mode`, handed to `fn` with `ctx` one page at a
 * time, in page order, on the calling thread, as soon as each is made, so
 * that a document of any length passes without being held whole: with
 * pdftext_doc_set_threads above 1, pages are read ahead on threads of the
 * call's own.  The pages' work budget is that of one call over that many
 * pages, as for pdftext_doc_text; pdftext_doc_last_status tells whether a
 * limit cut text.  Returns the number of pages handed to `fn` (fewer when
 * it stopped), or -1 on failure (a page out of range, an unknown mode or
 * flag, out of memory).  `flags` must be 0. */
PDFTEXT_API int pdftext_doc_each_page(pdftext_doc *doc, int first, int last, int mode, unsigned flags,
                                      pdftext_page_fn fn, void *ctx);

/* The entry `key` of the document information dictionary (/Info of the
 * newest trailer): "Title", "Author", "Subject", "Keywords", "Creator",
 * "Producer", "CreationDate", "ModDate" or any other, as UTF-8.  Strings
 * are read as text strings: UTF-16BE after FE FF, UTF-8 after EF BB BF,
 * PDFDocEncoding otherwise; strings of an encrypted file are decrypted;
 * language marks and NUL characters are left out and bytes that give no
 * character become U+FFFD.  A name value comes without its slash; dates
 * stay as written ("D:20240131120000+01'00'").  Returns 1 with *value a
 * NUL-terminated block that the caller releases with pdftext_free; 0 with
 * *value null when the file has no such entry or its value is neither a
 * string nor a name; -1 with the message set for a null handle, key or
 * value, or when memory ran out. */
PDFTEXT_API int pdftext_doc_info(pdftext_doc *doc, const char *key, char **value);

/* Releases a block that a pdftext_doc_ function handed to the caller;
 * null is allowed. */
PDFTEXT_API void pdftext_free(void *p);

#ifdef __cplusplus
}
#endif

#endif /* PDFTEXT_H */
