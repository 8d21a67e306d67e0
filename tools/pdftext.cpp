// pdftext: the command-line face of the library, with the options users
// know from pdftotext.
//
//   pdftext [options] FILE [OUT]     text of FILE to OUT (stdout without OUT or with -)
//   pdftext [options] FILE FILE...   text of each FILE to FILE's name with .txt
//
// Exit codes, pdftotext's: 0 success, 1 a PDF cannot be opened (a missing
// or wrong password too), 2 an output cannot be opened or written, 99 any
// other error (a wrong command line, a page out of range).  3, pdftotext's
// code for permissions, never comes: permissions are reported, not
// enforced.  With several files the code is that of the first file, in the
// order given, that failed.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "pdftext.h"

namespace {

const char USAGE[] =
    "usage: pdftext [options] FILE [OUT]\n"
    "       pdftext [options] FILE FILE...\n"
    "\n"
    "Prints the text of a PDF file as UTF-8, pages separated by form feeds,\n"
    "in content order with spaces and lines worked out from the glyphs'\n"
    "places and sizes (-raw: as the library's one-call functions give it).\n"
    "Without OUT, or with OUT \"-\", the text goes to standard output; FILE\n"
    "\"-\" is read from standard input.\n"
    "\n"
    "Several files: a second name is an input, not OUT, when it ends in .pdf\n"
    "(any case) or names a file that begins like a PDF (never when it ends\n"
    "in .txt); then, and with three\n"
    "or more names or -d, each text goes to the PDF's name with .pdf replaced\n"
    "by (or else followed by) .txt, in DIR when -d DIR is given.  No output\n"
    "ever goes to a name ending in .pdf.\n"
    "\n"
    "options:\n"
    "  -f N                    first page to print (default 1; 0 is 1)\n"
    "  -l N                    last page to print (default and 0: the last page)\n"
    "  -p N, --page N          print only page N (same as -f N -l N)\n"
    "  -raw                    the text of the library's one-call functions\n"
    "  -clean                  clean text (the default)\n"
    "  -layout                 the physical layout: columns and table cells apart\n"
    "  -reading                reading order: blocks, column by column\n"
    "  -bbox                   the words with their boxes, as pdftotext -bbox (XHTML)\n"
    "  -tsv                    the same as pdftotext -tsv (a table of pages, blocks,\n"
    "                          lines and words)\n"
    "  -nopgbrk                no form feed between pages (a line break stays)\n"
    "  -enc UTF-8              the output encoding; UTF-8 is the only one\n"
    "  -eol unix|dos|mac       line ends: LF (the default), CR LF or CR\n"
    "  -opw PASSWORD           owner password, for encrypted files\n"
    "  -upw PASSWORD           user password, for encrypted files\n"
    "  -o OUT, --output OUT    write the text to OUT\n"
    "  -d DIR                  write each text into the folder DIR (made if missing)\n"
    "  -j N                    work on N files at once, or on N pages of one file\n"
    "                          (default: one per processor core)\n"
    "  -q                      print no messages\n"
    "  --max-memory BYTES      cap the content held and the text made per call\n"
    "  --max-work UNITS        cap the work per call (about a byte decoded each)\n"
    "  --count                 print the number of pages\n"
    "  --info                  print the document information, pages, page size,\n"
    "                          encryption and PDF version, as pdfinfo\n"
    "  --search PHRASE         print the pages holding PHRASE as JSON\n"
    "                          (white space and ASCII case are ignored)\n"
    "  -v, --version           print the version\n"
    "  -h, --help              show this help\n"
    "\n"
    "Text that a limit or a cap leaves out is reported on standard error,\n"
    "naming the page, and does not change the exit code.  With several\n"
    "files a last line tells the files, pages and failures (not with -q).\n"
    "\n"
    "exit codes (pdftotext's): 0 success, 1 cannot open a PDF (also a\n"
    "missing or wrong password), 2 cannot open or write an output, 99 other\n"
    "error\n";

const char SHORT_USAGE[] = "usage: pdftext [options] FILE [OUT]; pdftext --help lists the options\n";

enum { EXIT_OK = 0, EXIT_OPEN = 1, EXIT_WRITE = 2, EXIT_OTHER = 99 };

enum { WORDS_NONE, WORDS_BBOX, WORDS_TSV };

struct options {
    long first = 0, last = 0;  // 0 = not given
    bool page_breaks = true;
    bool quiet = false;
    bool count = false;
    bool info = false;
    const char* eol = nullptr;  // -eol dos or mac: what each line feed becomes
    const char* phrase = nullptr;
    const char* out = nullptr;
    const char* dir = nullptr;
    long jobs = 0;         // -j: files at once, or one file's pages; 0: one per core
    long page_threads = 1;  // threads that read one file's pages
    int mode = PDFTEXT_MODE_CLEAN;
    const char* password = nullptr;  // -opw, else -upw
    const char* owner_password = nullptr;
    int words = WORDS_NONE;  // -bbox or -tsv: words with their boxes instead of text
    unsigned long long max_memory = 0, max_work = 0;  // 0: the library's bounds
};

std::mutex g_stderr;
// The length of the progress line standing on the terminal, 0 when none
// (under g_stderr).
size_t g_progress_len = 0;

// Wipes the progress line, so that a message starts a line of its own.
void clear_progress_locked() {
    if (!g_progress_len) return;
    fprintf(stderr, "\r%*s\r", (int)g_progress_len, "");
    g_progress_len = 0;
}

void message(const options& o, const std::string& text) {
    if (o.quiet) return;
    std::lock_guard<std::mutex> lock(g_stderr);
    clear_progress_locked();
    fprintf(stderr, "pdftext: %s\n", text.c_str());
}

bool starts_with(const std::string& s, const char* p) { return !s.compare(0, strlen(p), p); }

// Why `path` cannot be read, as the system says it; "" when it can.
std::string open_reason(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return strerror(errno);
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    FILE* f = fopen(path, "rb");
    if (!f) return strerror(errno);
    fclose(f);
    return "";
}

// The exit code a failure of the library deserves, by its message.
int code_of(const char* msg) {
    static const char* const open_failures[] = {"cannot open ", "empty input file", "read error on ",
                                                 "a password is needed", "incorrect password",
                                                 "unsupported encryption", "encrypted PDFs",
                                                 "no PDF objects found", "no pages found",
                                                 "document has no page tree", "broken page tree", "NULL path"};
    for (const char* p : open_failures)
        if (!strncmp(msg, p, strlen(p))) return EXIT_OPEN;
    if (!strncmp(msg, "cannot write ", 13) || !strncmp(msg, "write error on ", 15)) return EXIT_WRITE;
    return EXIT_OTHER;
}

int library_failure(const options& o, const char* what) {
    const char* msg = pdftext_last_error();
    message(o, *msg ? msg : what);
    return code_of(msg);
}

bool ends_with_pdf(const std::string& s) {
    if (s.size() < 4) return false;
    const char* e = s.c_str() + s.size() - 4;
    return e[0] == '.' && (e[1] | 32) == 'p' && (e[2] | 32) == 'd' && (e[3] | 32) == 'f';
}

bool ends_with_txt(const std::string& s) {
    if (s.size() < 4) return false;
    const char* e = s.c_str() + s.size() - 4;
    return e[0] == '.' && (e[1] | 32) == 't' && (e[2] | 32) == 'x' && (e[3] | 32) == 't';
}

// True when the file exists and "%PDF-" occurs in its first kilobyte.
bool looks_like_pdf(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char b[1024];
    size_t n = fread(b, 1, sizeof b, f);
    fclose(f);
    for (size_t i = 0; i + 5 <= n; i++)
        if (!memcmp(b + i, "%PDF-", 5)) return true;
    return false;
}

// Where the text of `in` goes when several files are given.
std::string text_name(const std::string& in, const char* dir) {
    std::string base = in;
    if (dir) {
        size_t slash = base.find_last_of("/\\");
        if (slash != std::string::npos) base = base.substr(slash + 1);
        base = std::string(dir) + "/" + base;
    }
    if (ends_with_pdf(base)) base.resize(base.size() - 4);
    return base + ".txt";
}

struct writer {
    FILE* f = nullptr;
    bool own = false;
    bool failed = false;
    int err = 0;                // errno of the write that failed
    const char* eol = nullptr;  // what each line feed becomes, null: itself
    char last = '\n';           // the last byte written, LF before any
    void write(const char* s, size_t n) {
        if (!failed && n && fwrite(s, 1, n, f) != n) {
            failed = true;
            err = errno;
        }
    }
    void put(const char* s, size_t n) {
        if (!n) return;
        last = s[n - 1];
        if (!eol) return write(s, n);
        for (const char* end = s + n; s < end;) {
            const char* lf = (const char*)memchr(s, '\n', (size_t)(end - s));
            if (!lf) return write(s, (size_t)(end - s));
            write(s, (size_t)(lf - s));
            write(eol, strlen(eol));
            s = lf + 1;
        }
    }
};

// The pages of a document to write.
struct page_span {
    long first = 1, last = 0;
};

// Works out the pages of `doc` that the options ask for, clipping the last
// page to the end of the document.  Returns the exit code, after a message
// when the document has no page count or the range is wrong.
int choose_pages(const options& o, pdftext_doc* doc, page_span* span) {
    int n = pdftext_doc_page_count(doc);
    if (n < 0) return library_failure(o, "no pages");
    long first = o.first ? o.first : 1, last = o.last ? o.last : n;
    if (o.first && o.first == o.last && o.first > n) {
        // One page asked for by number: the library's message.
        char* t = pdftext_doc_page_text(doc, (int)o.first, nullptr);
        pdftext_free(t);
        return library_failure(o, "page out of range");
    }
    if (last > n) last = n;
    if (first > last && n > 0) {
        message(o, "wrong page range: the first page (" + std::to_string(first) +
                       ") comes after the last page (" + std::to_string(last) + ")");
        return EXIT_OTHER;
    }
    span->first = first;
    span->last = last;
    return EXIT_OK;
}

// Opens `out` for writing; null or "-" is standard output.
int open_output(const options& o, const char* out, writer* w) {
    if (!out || !strcmp(out, "-")) {
        w->f = stdout;
        return EXIT_OK;
    }
    w->f = fopen(out, "wb");
    w->own = true;
    if (!w->f) {
        const int e = errno;
        message(o, std::string("cannot write ") + out + ": " + strerror(e));
        return EXIT_WRITE;
    }
    return EXIT_OK;
}

// Warns when a limit or a cap cut the text of the last call on `doc`,
// naming the page (the first one, after a call for all pages).
void warn_if_cut(const options& o, pdftext_doc* doc, const char* path, bool all_pages) {
    int page = 0;
    if (pdftext_doc_last_status(doc, &page) == PDFTEXT_CUT)
        message(o, std::string("warning: ") + path + ": a limit cut the text" + (all_pages ? ", first of page " : " of page ") +
                       std::to_string(page));
}

// Writes pages first..last in one call of the library, each as soon as it
// is made, a form feed after every page but the last (in raw text only
// once something has been written; without page breaks a line feed where
// a page did not end with one): one call, so that the library's bound
// on the work of one call holds for the whole run (pages that share a huge
// stream would cost that bound once per page otherwise), and page by page,
// so that only a few pages are held at once.  With `threads` above 1 the
// library reads pages ahead on that many threads.  *pages counts the
// pages written.
int write_pages(const options& o, pdftext_doc* doc, const char* path, long first, long last, writer* w,
                long* pages) {
    struct sink {
        const options& o;
        writer* w;
        long* pages;
        long last;
        size_t written;
    } c{o, w, pages, last, 0};
    auto put = [](void* ctx, int page, const char* text, size_t len) -> int {
        sink* c = (sink*)ctx;
        c->w->put(text, len);
        c->written += len;
        (*c->pages)++;
        if (page != c->last && c->o.page_breaks && (c->written || c->o.mode != PDFTEXT_MODE_RAW)) {
            c->w->put("\f", 1);
            c->written++;
        } else if (page != c->last && !c->o.page_breaks && c->written && c->w->last != '\n') {
            // Without page breaks a line feed keeps the pages' lines apart.
            c->w->put("\n", 1);
            c->written++;
        }
        return c->w->failed;  // a failed write ends the call
    };
    if (pdftext_doc_each_page(doc, (int)first, (int)last, o.mode, 0, put, &c) < 0)
        return library_failure(o, "cannot extract the text");
    warn_if_cut(o, doc, path, first != last);
    return EXIT_OK;
}

// Most bytes fixed_to writes for one value.
constexpr size_t FIXED_MAX = 64;

// The two digits of each number below 100.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the two digits of d (below 100) at p.
inline void pair_to(char* p, uint32_t d) { memcpy(p, DIGIT_PAIRS + 2 * d, 2); }

// Writes v at p with D (2 or 6) digits after the point, as printf's %.2f
// or %f gives it for the values of page coordinates (at most
// FIXED_MAX - 1 bytes); the end.  printf itself, and appending piece by
// piece, took most of the time of a -bbox run; the digits go two at a
// time.
template <int D>
char* fixed_to(char* p, double v) {
    static_assert(D == 2 || D == 6, "two or six decimals");
    constexpr double scale = D == 2 ? 1e2 : 1e6;
    constexpr uint32_t unit = D == 2 ? 100u : 1000000u;
    if (!(v > -1e9 && v < 1e9)) {
        char b[FIXED_MAX];
        snprintf(b, sizeof b, D == 2 ? "%.2f" : "%f", v);
        const size_t n = strlen(b);
        memcpy(p, b, n);
        return p + n;
    }
    // Rounded half away from zero, as llround: the cut fraction is exact.
    const double x = v * scale;
    long long r = (long long)x;
    const double cut = x - (double)r;
    // Without branches: which way a value rounds is a coin toss.
    r += (long long)(cut >= 0.5) - (long long)(cut <= -0.5);
    const unsigned long long u = (unsigned long long)(r < 0 ? -r : r);
    *p = '-';
    p += r < 0;
    // The whole part (below 1e9), then the fraction's digits.
    uint32_t w = (uint32_t)(u / unit);
    const uint32_t f = (uint32_t)(u - (unsigned long long)w * unit);
    if (w < 10) {
        *p++ = (char)('0' + w);
    } else if (w < 100) {
        pair_to(p, w);
        p += 2;
    } else if (w < 1000) {
        *p++ = (char)('0' + w / 100);
        pair_to(p, w % 100);
        p += 2;
    } else {
        char digits[10];
        int k = 0;
        do {
            digits[k++] = (char)('0' + w % 10);
            w /= 10;
        } while (w);
        while (k) *p++ = digits[--k];
    }
    *p++ = '.';
    if (D == 2) {
        pair_to(p, f);
    } else {
        pair_to(p, f / 10000);
        pair_to(p + 2, f / 100 % 100);
        pair_to(p + 4, f % 100);
    }
    return p + D;
}

// fixed_to<6> for a column of values that often repeats (a line's words
// share their top and bottom): the last value's digits are kept.
struct fixed_memo {
    double v = 0;
    uint8_t n = 0;  // 0: nothing kept
    char b[FIXED_MAX] = {};
    // Writes x at p, which has room for FIXED_MAX bytes; the end.
    char* to(char* p, double x) {
        if (!(n && x == v)) {
            v = x;
            n = (uint8_t)(fixed_to<6>(b, x) - b);
        }
        // A copy of fixed length for the common short value: a copy of
        // the value's own length was a slow string move on every word.
        if (n <= 32) memcpy(p, b, 32);
        else memcpy(p, b, n);
        return p + n;
    }
};

// Writes the literal `lit` at p; the end.
template <size_t N>
char* lit_to(char* p, const char (&lit)[N]) {
    memcpy(p, lit, N - 1);
    return p + N - 1;
}

// Writes the n bytes at t at p with the five characters XML reserves
// escaped (p has room for six bytes each); the end.
char* xml_escape_n(char* p, const char* t, size_t n) {
    for (size_t i = 0; i < n; i++) {
        switch (t[i]) {
            case '&': p = lit_to(p, "&amp;"); break;
            case '<': p = lit_to(p, "&lt;"); break;
            case '>': p = lit_to(p, "&gt;"); break;
            case '"': p = lit_to(p, "&quot;"); break;
            case '\'': p = lit_to(p, "&apos;"); break;
            default: *p++ = t[i]; break;
        }
    }
    return p;
}

// A growing block of output bytes, written in place.
struct out_block {
    char* data = nullptr;
    size_t len = 0, cap = 0;
    out_block() = default;
    out_block(const out_block&) = delete;
    out_block& operator=(const out_block&) = delete;
    ~out_block() { free(data); }
    // Room for n more bytes at data + len; false when memory ran out.
    bool room(size_t n) {
        if (cap - len >= n) return true;
        size_t c = cap ? cap : (size_t)1 << 16;
        while (c - len < n) {
            if (c > SIZE_MAX / 2) return false;
            c *= 2;
        }
        char* p = (char*)realloc(data, c);
        if (!p) return false;
        data = p;
        cap = c;
        return true;
    }
    void put(const char* s, size_t n) {
        memcpy(data + len, s, n);
        len += n;
    }
};

// Writes the decimal digits of v at p; the end.
char* int_to(char* p, long v) {
    char b[24];
    char* q = b + sizeof b;
    unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
    do {
        *--q = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) *--q = '-';
    const size_t n = (size_t)(b + sizeof b - q);
    memcpy(p, q, n);
    return p + n;
}

// Writes the words of pages first..last with their boxes: pdftotext's
// -bbox XHTML (a <page> per page, a <word> per word) or its -tsv table
// (a row per page, block, line and word).  *pages counts the pages written.
int write_words(const options& o, pdftext_doc* doc, const char* path, long first, long last, writer* w,
                long* pages) {
    bool warned = false;
    std::string s;
    out_block page;
    char num[512];
    if (o.words == WORDS_BBOX)
        s = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n</head>\n<body>\n<doc>\n";
    else
        s = "level\tpage_num\tpar_num\tblock_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
    for (long p = first; p <= last; p++) {
        double pw = 0, ph = 0;
        size_t n = 0;
        pdftext_word* words = nullptr;
        if (!pdftext_doc_page_size(doc, (int)p, &pw, &ph) || !(words = pdftext_doc_page_words(doc, (int)p, 0, &n)))
            return library_failure(o, "cannot extract the words");
        // The first page a limit cut is named, as for the text.
        int cut = 0;
        if (!warned && pdftext_doc_last_status(doc, &cut) == PDFTEXT_CUT) {
            warn_if_cut(o, doc, path, false);
            warned = true;
        }
        if (o.words == WORDS_BBOX) {
            // The page's words are written in place into one block.
            snprintf(num, sizeof num, "  <page width=\"%f\" height=\"%f\">\n", pw, ph);
            page.len = 0;
            if (!page.room(sizeof num + 16)) {  // the head, and the end of a page without words
                pdftext_free(words);
                message(o, "out of memory");
                return EXIT_OTHER;
            }
            page.put(num, strlen(num));
            fixed_memo y0s, y1s;
            for (size_t i = 0; i < n; i++) {
                const pdftext_word& x = words[i];
                const size_t tn = strlen(x.text);
                // The tags and four numbers, six bytes for each byte of the
                // word escaped, and the end tag.
                if (tn > SIZE_MAX / 8 || !page.room(4 * FIXED_MAX + 64 + 6 * tn + 16)) {
                    pdftext_free(words);
                    message(o, "out of memory");
                    return EXIT_OTHER;
                }
                char* q = lit_to(page.data + page.len, "    <word xMin=\"");
                q = fixed_to<6>(q, x.x0);
                q = lit_to(q, "\" yMin=\"");
                q = y0s.to(q, x.y0);
                q = lit_to(q, "\" xMax=\"");
                q = fixed_to<6>(q, x.x1);
                q = lit_to(q, "\" yMax=\"");
                q = y1s.to(q, x.y1);
                q = lit_to(q, "\">");
                q = xml_escape_n(q, x.text, tn);
                q = lit_to(q, "</word>\n");
                page.len = (size_t)(q - page.data);
            }
            page.put("  </page>\n", 10);
            pdftext_free(words);
            // The document's head goes out with the first page.
            w->put(s.data(), s.size());
            s.clear();
            w->put(page.data, page.len);
            (*pages)++;
            continue;
        } else {
            snprintf(num, sizeof num, "1\t%ld\t0\t0\t0\t0\t0.000000\t0.000000\t%f\t%f\t-1\t###PAGE###\n", p, pw, ph);
            s += num;
            for (size_t i = 0; i < n;) {
                // A block's row, then for each of its lines a row and its words.
                size_t e = i;
                double b[4] = {words[i].x0, words[i].y0, words[i].x1, words[i].y1};
                for (; e < n && words[e].block == words[i].block; e++) {
                    b[0] = std::min(b[0], words[e].x0);
                    b[1] = std::min(b[1], words[e].y0);
                    b[2] = std::max(b[2], words[e].x1);
                    b[3] = std::max(b[3], words[e].y1);
                }
                snprintf(num, sizeof num, "3\t%ld\t0\t%d\t0\t0\t%f\t%f\t%f\t%f\t-1\t###FLOW###\n", p, words[i].block,
                         b[0], b[1], b[2] - b[0], b[3] - b[1]);
                s += num;
                for (size_t j = i; j < e;) {
                    size_t k = j;
                    double l[4] = {words[j].x0, words[j].y0, words[j].x1, words[j].y1};
                    for (; k < e && words[k].line == words[j].line; k++) {
                        l[0] = std::min(l[0], words[k].x0);
                        l[1] = std::min(l[1], words[k].y0);
                        l[2] = std::max(l[2], words[k].x1);
                        l[3] = std::max(l[3], words[k].y1);
                    }
                    snprintf(num, sizeof num, "4\t%ld\t0\t%d\t%d\t0\t%f\t%f\t%f\t%f\t-1\t###LINE###\n", p,
                             words[j].block, words[j].line, l[0], l[1], l[2] - l[0], l[3] - l[1]);
                    s += num;
                    for (; j < k; j++) {
                        const pdftext_word& x = words[j];
                        char b[4 * FIXED_MAX + 128];
                        char* q = lit_to(b, "5\t");
                        q = int_to(q, p);
                        q = lit_to(q, "\t0\t");
                        q = int_to(q, x.block);
                        *q++ = '\t';
                        q = int_to(q, x.line);
                        *q++ = '\t';
                        q = int_to(q, x.word);
                        *q++ = '\t';
                        const double v[4] = {x.x0, x.y0, x.x1 - x.x0, x.y1 - x.y0};
                        for (double d : v) {
                            q = fixed_to<2>(q, d);
                            *q++ = '\t';
                        }
                        q = lit_to(q, "100\t");
                        s.append(b, (size_t)(q - b));
                        s += x.text;
                        s += '\n';
                    }
                }
                i = e;
            }
        }
        pdftext_free(words);
        w->put(s.data(), s.size());
        s.clear();
        (*pages)++;
    }
    if (o.words == WORDS_BBOX) s = "</doc>\n</body>\n</html>\n";
    w->put(s.data(), s.size());
    return EXIT_OK;
}

// Closes OUT or flushes standard output.  A failed write turns `rc` into
// EXIT_WRITE, with a message, only when nothing failed before.
int close_output(const options& o, writer* w, const char* out, int rc) {
    bool bad = w->failed || (w->own ? fclose(w->f) != 0 : fflush(w->f) != 0);
    if (bad && rc == EXIT_OK) {
        const int e = w->err ? w->err : errno;
        message(o, std::string("write error on ") + (w->own ? out : "standard output") + (e ? ": " : "") +
                       (e ? strerror(e) : ""));
        return EXIT_WRITE;
    }
    return rc;
}

// The bytes of standard input, for the input "-" (read once, whole).
struct stdin_bytes {
    std::string data;
    bool read = false;
    int err = 0;  // errno of a failed read
};

stdin_bytes& standard_input() {
    static stdin_bytes in;
    if (in.read) return in;
    in.read = true;
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    char b[65536];
    for (size_t n; (n = fread(b, 1, sizeof b, stdin)) > 0;) in.data.append(b, n);
    if (ferror(stdin)) in.err = errno ? errno : EIO;
    return in;
}

// Opens the input `path` ("-": standard input) into *doc; on failure a
// message with the system's reason where there is one, and the exit code.
int open_input(const options& o, const char* path, pdftext_doc** doc) {
    std::string msg;
    if (!strcmp(path, "-")) {
        stdin_bytes& in = standard_input();
        if (in.err) {
            message(o, std::string("cannot read standard input: ") + strerror(in.err));
            return EXIT_OPEN;
        }
        *doc = pdftext_open_memory_password(in.data.data(), in.data.size(), o.password);
        if (*doc) return EXIT_OK;
        msg = pdftext_last_error();
        const size_t at = msg.rfind("<memory>");
        if (at != std::string::npos) msg.replace(at, 8, "standard input");
    } else {
        *doc = pdftext_open_password(path, o.password);
        if (*doc) return EXIT_OK;
        msg = pdftext_last_error();
        if (starts_with(msg, "cannot open ") || starts_with(msg, "read error on ")) {
            const std::string why = open_reason(path);
            if (!why.empty()) msg += ": " + why;
        }
    }
    message(o, msg.empty() ? std::string("cannot open ") + path : msg);
    return code_of(msg.c_str());
}

// Writes the text of pages first..last of `path` to `out` (null or "-":
// standard output).  A form feed follows every page but the last unless
// nothing has been written yet, as pdftext_extract_all joins pages.
// Returns the exit code; *pages gets the number of pages written.
int extract(const options& o, const char* path, const char* out, long* pages) {
    *pages = 0;
    pdftext_doc* doc = nullptr;
    int opened = open_input(o, path, &doc);
    if (opened != EXIT_OK) return opened;
    page_span span;
    writer w;
    if (!o.words) w.eol = o.eol;
    if (o.max_memory || o.max_work) pdftext_doc_set_limits(doc, o.max_memory, o.max_work);
    if (o.page_threads > 1) pdftext_doc_set_threads(doc, (int)o.page_threads);
    int rc = choose_pages(o, doc, &span);
    if (rc == EXIT_OK) rc = open_output(o, out, &w);
    if (rc == EXIT_OK && o.words)
        rc = write_words(o, doc, path, span.first, span.last, &w, pages);
    else if (rc == EXIT_OK)
        rc = write_pages(o, doc, path, span.first, span.last, &w, pages);
    pdftext_close(doc);
    if (w.f) rc = close_output(o, &w, out, rc);  // only once the output is open
    return rc;
}

// The threads -j asks for: one per core when it is not given.
long jobs(const options& o) {
    if (o.jobs) return o.jobs;
    long n = (long)std::thread::hardware_concurrency();
    return n < 1 ? 1 : n > 256 ? 256 : n;
}

// Several files: each text into its own file, `jobs` files at a time,
// with a progress line on a terminal.
int extract_many(const options& o, const std::vector<std::string>& files) {
    std::vector<int> codes(files.size(), EXIT_OK);
    std::atomic<size_t> next{0};
    std::mutex progress_lock;
    size_t done = 0;
    long pages_done = 0;
    bool progress = !o.quiet && files.size() > 1 && isatty(fileno(stderr));
    auto start = std::chrono::steady_clock::now();
    auto work = [&]() {
        for (size_t i; (i = next++) < files.size();) {
            long pages = 0;
            std::string out = text_name(files[i], o.dir);
            codes[i] = extract(o, files[i].c_str(), out.c_str(), &pages);
            std::lock_guard<std::mutex> lock(progress_lock);
            done++;
            pages_done += pages;
            if (progress) {
                double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::lock_guard<std::mutex> err_lock(g_stderr);
                char line[160];
                int n = snprintf(line, sizeof line, "%zu/%zu files, %ld pages, %.0f pages/s", done, files.size(),
                                 pages_done, s > 0 ? pages_done / s : 0.0);
                size_t len = n > 0 ? std::min((size_t)n, sizeof line - 1) : 0;
                // Padded over a longer line before it.
                fprintf(stderr, "\r%s%*s", line, g_progress_len > len ? (int)(g_progress_len - len) : 0, "");
                g_progress_len = std::max(g_progress_len, len);
                fflush(stderr);
            }
        }
    };
    size_t threads = (size_t)jobs(o) < files.size() ? (size_t)jobs(o) : files.size();
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; t++) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    size_t failed = 0;
    int rc = EXIT_OK;
    for (int c : codes) {
        if (c != EXIT_OK) failed++;
        if (rc == EXIT_OK) rc = c;
    }
    if (!o.quiet && files.size() > 1) {
        std::lock_guard<std::mutex> lock(g_stderr);
        clear_progress_locked();
        fprintf(stderr, "%zu files, %ld pages, %zu failed\n", files.size(), pages_done, failed);
    }
    return rc;
}

// A wrong command line: the reason, one line of usage and where the rest is.
int usage_error(const options& o, const char* msg) {
    if (!o.quiet) fprintf(stderr, "pdftext: %s\n%s", msg, SHORT_USAGE);
    return EXIT_OTHER;
}

// A number from `least` to INT_MAX.
bool number(const char* v, long* out, long least = 1) {
    char* end = nullptr;
    long n = strtol(v, &end, 10);
    if (!*v || *end || n < least || n > 0x7FFFFFFF) return false;
    *out = n;
    return true;
}

bool same_letters(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return *a == *b;
}

// Returned by the steps of main when the program goes on; any other value
// is the exit code to stop with.
const int GO_ON = -1;

// Reads the options into `o` and the other arguments into `names`.  -q is
// looked for first so that it also silences errors in the arguments before
// it.  Returns GO_ON, or the exit code after -h, -v or a wrong command line.
int parse_command_line(int argc, char** argv, options* o, std::vector<std::string>* names) {
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-q")) o->quiet = true;
    }
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const char* v = nullptr;
        auto value = [&]() -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
            fputs(USAGE, stdout);
            return EXIT_OK;
        } else if (!strcmp(a, "-v") || !strcmp(a, "--version")) {
            printf("pdftext %s\n", pdftext_version());
            return EXIT_OK;
        } else if (!strcmp(a, "-q")) {
        } else if (!strcmp(a, "-raw")) {
            o->mode = PDFTEXT_MODE_RAW;
        } else if (!strcmp(a, "-clean")) {
            o->mode = PDFTEXT_MODE_CLEAN;
        } else if (!strcmp(a, "-opw") || !strcmp(a, "-upw")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            // The owner password opens everything the user password does.
            if (a[1] == 'o') o->owner_password = v;
            if (!o->owner_password || a[1] == 'o') o->password = v;
        } else if (!strcmp(a, "-bbox")) {
            o->words = WORDS_BBOX;
        } else if (!strcmp(a, "-tsv")) {
            o->words = WORDS_TSV;
        } else if (!strcmp(a, "-layout")) {
            o->mode = PDFTEXT_MODE_LAYOUT;
        } else if (!strcmp(a, "-reading")) {
            o->mode = PDFTEXT_MODE_READING;
        } else if (!strcmp(a, "-nopgbrk")) {
            o->page_breaks = false;
        } else if (!strcmp(a, "--count")) {
            o->count = true;
        } else if (!strcmp(a, "--info")) {
            o->info = true;
        } else if (!strcmp(a, "-enc")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            // The text is UTF-8 all the way; pdftotext's other encodings are not made.
            if (!same_letters(v, "UTF-8") && !same_letters(v, "UTF8"))
                return usage_error(*o, (std::string("-enc ") + v + ": the text is written in UTF-8 only").c_str());
        } else if (!strcmp(a, "-eol")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            if (!strcmp(v, "unix")) o->eol = nullptr;
            else if (!strcmp(v, "dos")) o->eol = "\r\n";
            else if (!strcmp(v, "mac")) o->eol = "\r";
            else return usage_error(*o, (std::string("-eol ") + v + ": one of unix, dos, mac").c_str());
        } else if (!strcmp(a, "-f") || !strcmp(a, "-l") || !strcmp(a, "-p") || !strcmp(a, "--page")) {
            long n;
            if (!value()) return usage_error(*o, "an option needs a value");
            // As pdftotext: -f 0 is the first page, -l 0 the last.
            if (!number(v, &n, a[1] == 'f' || a[1] == 'l' ? 0 : 1))
                return usage_error(*o, "a page number must be a positive integer");
            if (a[1] == 'f') o->first = n ? n : 1;
            else if (a[1] == 'l') o->last = n;
            else o->first = o->last = n;
        } else if (!strcmp(a, "-j")) {
            if (!value() || !number(v, &o->jobs) || o->jobs > 256)
                return usage_error(*o, "-j needs a number of threads from 1 to 256");
        } else if (!strcmp(a, "-o") || !strcmp(a, "--output")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            o->out = v;
        } else if (!strcmp(a, "-d")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            o->dir = v;
        } else if (!strcmp(a, "--max-memory") || !strcmp(a, "--max-work")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            char* end = nullptr;
            unsigned long long n = strtoull(v, &end, 10);
            if (!isdigit((unsigned char)*v) || *end || n == 0) return usage_error(*o, "a cap must be a positive integer");
            (a[6] == 'm' ? o->max_memory : o->max_work) = n;
        } else if (!strcmp(a, "--search")) {
            if (!value()) return usage_error(*o, "an option needs a value");
            o->phrase = v;
        } else if (!strcmp(a, "--")) {
            for (i++; i < argc; i++) names->push_back(argv[i]);
        } else if (a[0] == '-' && a[1]) {
            // "-" alone is standard input.
            return usage_error(*o, (std::string("unknown option ") + a).c_str());
        } else {
            names->push_back(a);
        }
    }
    if (names->empty()) return usage_error(*o, "no FILE given");
    return GO_ON;
}

// Where the text goes: each input's own text file, or one OUT.
struct outputs {
    bool many = false;     // several inputs or -d: a text file per input
    bool to_out = false;   // OUT was given
    std::string out_name;  // OUT, from -o or a second name
    // OUT, or null for standard output.
    const char* out() const { return to_out ? out_name.c_str() : nullptr; }
};

// Chooses the outputs.  A second name is OUT unless it can be an input, and
// then leaves `names`.  Returns GO_ON, or EXIT_OTHER when -o also gives OUT.
int choose_outputs(const options& o, std::vector<std::string>* names, outputs* dest) {
    dest->out_name = o.out ? o.out : "";
    // A name ending in .txt is OUT even when the file holds "%PDF-": the
    // text of a PDF about PDFs (pdftext a.pdf a.txt run twice).
    const bool can_be_input = names->size() == 2 && !ends_with_txt((*names)[1]) &&
                              (ends_with_pdf((*names)[1]) || looks_like_pdf((*names)[1].c_str()));
    if (names->size() == 2 && !o.dir && !can_be_input) {
        if (o.out) return usage_error(o, "OUT given twice (-o and a second name)");
        dest->out_name = (*names)[1];
        names->pop_back();
    }
    dest->to_out = o.out || !dest->out_name.empty();
    dest->many = names->size() > 1 || o.dir;
    return GO_ON;
}

// Refuses options that do not go together.  Returns GO_ON or EXIT_OTHER.
int check_options(const options& o, const std::vector<std::string>& names, const outputs& dest) {
    const char* out = dest.out();
    if ((o.count || o.phrase || o.info) && (dest.many || out || o.first || o.last))
        return usage_error(o, "--count, --info and --search take one FILE and no page or output options");
    if (o.count + !!o.phrase + o.info > 1) return usage_error(o, "--count, --info and --search cannot be combined");
    if (dest.many && std::find(names.begin(), names.end(), "-") != names.end())
        return usage_error(o, "standard input (-) is one FILE alone, not one of several or with -d");
    if (dest.many && out) return usage_error(o, "OUT cannot be given with several files or -d");
    if (out && strcmp(out, "-") && ends_with_pdf(out))
        return usage_error(o, "OUT ends in .pdf: refusing to write text over a PDF");
    return GO_ON;
}

// --count: prints the number of pages of `path`.
int print_page_count(const options& o, const std::string& path) {
    pdftext_doc* doc = nullptr;
    int opened = open_input(o, path.c_str(), &doc);
    if (opened != EXIT_OK) return opened;
    int n = pdftext_doc_page_count(doc);
    pdftext_close(doc);
    if (n < 0) return library_failure(o, "cannot count pages");
    printf("%d\n", n);
    return EXIT_OK;
}

// --search: prints the pages of `path` holding the phrase, as JSON, as
// pdftext_search gives it (raw text) but without a limit on the pages.
int print_search(const options& o, const std::string& path) {
    pdftext_doc* doc = nullptr;
    int opened = open_input(o, path.c_str(), &doc);
    if (opened != EXIT_OK) return opened;
    if (o.max_memory || o.max_work) pdftext_doc_set_limits(doc, o.max_memory, o.max_work);
    if (o.page_threads > 1) pdftext_doc_set_threads(doc, (int)o.page_threads);
    int* pages = nullptr;
    int n = pdftext_doc_search(doc, o.phrase, &pages);
    if (n < 0) {
        pdftext_close(doc);
        return library_failure(o, "search failed");
    }
    warn_if_cut(o, doc, path.c_str(), true);
    pdftext_close(doc);
    std::string json = std::string("{\"found\":") + (n ? "true" : "false") + ",\"pages\":[";
    for (int i = 0; i < n; i++) json += (i ? "," : "") + std::to_string(pages[i]);
    json += "],\"count\":" + std::to_string(n) + "}\n";
    pdftext_free(pages);
    if (fputs(json.c_str(), stdout) < 0 || fflush(stdout) != 0) {
        message(o, "write error on standard output");
        return EXIT_WRITE;
    }
    return EXIT_OK;
}

// The "x.y" of the "%PDF-x.y" header in the first kilobyte, or "".
std::string header_version(const char* b, size_t n) {
    n = std::min(n, (size_t)1024);
    for (size_t i = 0; i + 5 < n; i++) {
        if (memcmp(b + i, "%PDF-", 5)) continue;
        size_t e = i + 5;
        while (e < n && (isdigit((unsigned char)b[e]) || b[e] == '.')) e++;
        return std::string(b + i + 5, e - i - 5);
    }
    return "";
}

// The common name of a page size in points, either way up; "" for others.
const char* paper_name(double w, double h) {
    static const struct {
        double w, h;
        const char* name;
    } papers[] = {{612, 792, "letter"}, {612, 1008, "legal"}, {595.276, 841.89, "A4"}, {841.89, 1190.55, "A3"},
                  {419.528, 595.276, "A5"}};
    for (const auto& p : papers)
        if ((std::fabs(w - p.w) < 1 && std::fabs(h - p.h) < 1) || (std::fabs(w - p.h) < 1 && std::fabs(h - p.w) < 1))
            return p.name;
    return "";
}

// --info: the document information and what pdfinfo prints beside it, in
// its order and layout (dates as written, as pdfinfo -rawdates).
int print_info(const options& o, const std::string& path) {
    pdftext_doc* doc = nullptr;
    int opened = open_input(o, path.c_str(), &doc);
    if (opened != EXIT_OK) return opened;
    std::string s;
    auto line = [&s](const char* key, const std::string& value) {
        char k[32];
        snprintf(k, sizeof k, "%-17s", (std::string(key) + ":").c_str());
        s += k + value + "\n";
    };
    for (const char* key : {"Title", "Subject", "Keywords", "Author", "Creator", "Producer", "CreationDate", "ModDate"}) {
        char* v = nullptr;
        if (pdftext_doc_info(doc, key, &v) == 1) line(key, v);
        pdftext_free(v);
    }
    const int n = pdftext_doc_page_count(doc);
    line("Pages", std::to_string(n < 0 ? 0 : n));
    unsigned perms = 0;
    const int revision = pdftext_doc_encryption(doc, &perms);
    if (revision > 0) {
        auto yes = [perms](unsigned bit) { return perms & bit ? "yes" : "no"; };
        line("Encrypted", "yes (revision " + std::to_string(revision) + ", print:" + yes(4) + " copy:" + yes(16) +
                              " change:" + yes(8) + " addNotes:" + yes(32) + ")");
    } else {
        line("Encrypted", "no");
    }
    double w = 0, h = 0;
    if (n > 0 && pdftext_doc_page_size(doc, 1, &w, &h)) {
        char b[96];
        const char* paper = paper_name(w, h);
        snprintf(b, sizeof b, "%g x %g pts%s%s%s", w, h, *paper ? " (" : "", paper, *paper ? ")" : "");
        line("Page size", b);
    }
    pdftext_close(doc);
    std::string head;
    long long size = -1;
    if (path == "-") {
        const stdin_bytes& in = standard_input();
        head = header_version(in.data.data(), in.data.size());
        size = (long long)in.data.size();
    } else if (FILE* f = fopen(path.c_str(), "rb")) {
        char b[1024];
        head = header_version(b, fread(b, 1, sizeof b, f));
        if (fseek(f, 0, SEEK_END) == 0) size = (long long)ftell(f);
        fclose(f);
    }
    if (size >= 0) line("File size", std::to_string(size) + " bytes");
    if (!head.empty()) line("PDF version", head);
    if (fputs(s.c_str(), stdout) < 0 || fflush(stdout) != 0) {
        const int e = errno;
        message(o, std::string("write error on standard output: ") + strerror(e));
        return EXIT_WRITE;
    }
    return EXIT_OK;
}

// Makes the folder `dir` and the folders above it that are missing.
// Returns "" or the system's reason.
std::string make_folder(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i < dir.size() && dir[i] != '/' && dir[i] != '\\') continue;
        const std::string part = dir.substr(0, i);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (i == dir.size() && !S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
            continue;
        }
#if defined(_WIN32)
        if (_mkdir(part.c_str()) != 0 && errno != EEXIST) return strerror(errno);
#else
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return strerror(errno);
#endif
    }
    return "";
}

// Does the work the checked command line asks for; returns the exit code.
int run(const options& o, const std::vector<std::string>& names, const outputs& dest) {
#if defined(_WIN32)
    // The text's bytes go out unchanged, as with OUT: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    pdftext_init();
    int rc;
    if (o.count) {
        rc = print_page_count(o, names[0]);
    } else if (o.info) {
        rc = print_info(o, names[0]);
    } else if (o.phrase) {
        options one = o;  // -j: the threads that read the pages searched
        one.page_threads = jobs(o);
        rc = print_search(one, names[0]);
    } else if (dest.many) {
        const std::string why = o.dir ? make_folder(o.dir) : "";
        if (!why.empty()) {
            message(o, std::string("cannot make the folder ") + o.dir + ": " + why);
            rc = EXIT_WRITE;
        } else {
            rc = extract_many(o, names);
        }
    } else {
        // One file: -j is the threads that read its pages.
        options one = o;
        one.page_threads = jobs(o);
        long pages = 0;
        rc = extract(one, names[0].c_str(), dest.out(), &pages);
    }
    pdftext_cleanup();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    std::vector<std::string> names;
    outputs dest;
    int rc = parse_command_line(argc, argv, &o, &names);
    if (rc == GO_ON) rc = choose_outputs(o, &names, &dest);
    if (rc == GO_ON) rc = check_options(o, names, dest);
    if (rc != GO_ON) return rc;
    return run(o, names, dest);
}
