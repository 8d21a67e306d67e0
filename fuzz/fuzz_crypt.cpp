// Fuzz target: the security handler's setup and decryption.
//
// The input is a password, an /Encrypt dictionary and the raw (encrypted)
// data of a page's content stream, separated by the first two NUL bytes
// (missing parts are empty).  They go into a one-page PDF whose trailer
// names the dictionary and an /ID, which a handle opens with the password.
// Checks, besides crashes: opening fails only with a message; the text of
// the page, raw and clean, is UTF-8.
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
        fprintf(stderr, "fuzz_crypt: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::string in((const char*)data, size), parts[3];
    for (int k = 0, at = 0; k < 3; k++) {
        size_t z = k < 2 ? in.find('\0', (size_t)at) : std::string::npos;
        parts[k] = in.substr((size_t)at, z == std::string::npos ? std::string::npos : z - (size_t)at);
        if (z == std::string::npos) break;
        at = (int)z + 1;
    }
    const std::string& password = parts[0];
    std::string pdf = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                      "3 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> >> >>\n"
                      "endobj\n4 0 obj\n<< /Length " + std::to_string(parts[2].size()) + " >>\nstream\n" + parts[2] +
                      "\nendstream\nendobj\n5 0 obj\n" + parts[1] +
                      "\nendobj\n6 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
                      "trailer\n<< /Root 1 0 R /Encrypt 5 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00>] >>\n";
    pdftext_doc* doc = pdftext_open_memory_password(pdf.data(), pdf.size(), password.c_str());
    if (!doc) {
        check(*pdftext_last_error() != 0, "open failed without a message");
        return 0;
    }
    unsigned perms = 0;
    const int revision = pdftext_doc_encryption(doc, &perms);
    check(revision >= 0 && revision <= 6, "a revision outside 0 to 6");
    for (int mode : {PDFTEXT_MODE_RAW, PDFTEXT_MODE_CLEAN}) {
        size_t n = 0;
        char* t = pdftext_doc_page_text_mode(doc, 1, mode, 0, &n);
        check(!t || valid_utf8((const unsigned char*)t, n), "page text is not UTF-8");
        pdftext_free(t);
    }
    pdftext_close(doc);
    return 0;
}
