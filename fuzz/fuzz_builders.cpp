// Fuzz target: the text builders on arbitrary page content.
//
// The input is a page's content stream, drawn with three fonts (a standard
// font, a composite Identity-H font and a Type 3 font) on a page whose
// /Rotate and crop box come from the input's first byte.  Every mode
// (raw, clean, layout, reading) and the words with their boxes are taken.
// Checks, besides crashes: texts are UTF-8; every word has text, a box
// with x0 <= x1 and y0 <= y1, and numbers of 0 or more.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_utf8.h"
#include "pdftext.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_builders: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const int rotate = 90 * (data[0] & 3);
    const std::string crop = (data[0] & 4) ? " /CropBox [50 60 400 500]" : "";
    const std::string content((const char*)data + 1, size - 1);
    std::string objs[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + crop + " /Rotate " + std::to_string(rotate) +
            " /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 8 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /X /DW 600 /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Japan1) /Supplement 0 >> >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << >> /Encoding << /Differences [65 /A /B] >> /FirstChar 65 /LastChar 66 /Widths [500 700] >>",
    };
    std::string pdf = "%PDF-1.7\n";
    std::string xref;
    for (int i = 0; i < 8; i++) {
        char off[24];
        snprintf(off, sizeof off, "%010zu 00000 n \n", pdf.size());
        xref += off;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const size_t at = pdf.size();
    pdf += "xref\n0 9\n0000000000 65535 f \n" + xref + "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" +
           std::to_string(at) + "\n%%EOF\n";

    pdftext_doc* doc = pdftext_open_memory(pdf.data(), pdf.size());
    check(doc != nullptr, "the page could not be opened");
    for (int mode = PDFTEXT_MODE_RAW; mode <= PDFTEXT_MODE_READING; mode++) {
        size_t n = 0;
        char* t = pdftext_doc_page_text_mode(doc, 1, mode, 0, &n);
        check(!t || valid_utf8((const unsigned char*)t, n), "page text is not UTF-8");
        pdftext_free(t);
    }
    size_t count = 0;
    pdftext_word* w = pdftext_doc_page_words(doc, 1, 0, &count);
    for (size_t i = 0; w && i < count; i++) {
        check(w[i].text && *w[i].text && valid_utf8((const unsigned char*)w[i].text, strlen(w[i].text)),
              "a word without UTF-8 text");
        check(!(w[i].x0 > w[i].x1) && !(w[i].y0 > w[i].y1), "a word box turned inside out");
        check(w[i].block >= 0 && w[i].line >= 0 && w[i].word >= 0, "a negative word number");
    }
    pdftext_free(w);
    pdftext_close(doc);
    return 0;
}
