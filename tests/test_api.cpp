// The C interface: messages, result ownership, the page count and the
// command-line program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf_builder.h"
#include "pdftext.h"

namespace {

// Copies the last message into a std::string so that tests can compare it by value.
std::string err() { return pdftext_last_error(); }

std::string three_pages() {
    // Three pages that each show one word, so the valid document's count is exactly 3.
    return testpdf::simple_doc({"BT /F1 12 Tf (one) Tj ET", "BT /F1 12 Tf (two) Tj ET", "BT /F1 12 Tf (three) Tj ET"});
}

// Runs a shell command; returns its exit code and stdout.
int run(const std::string& cmd, std::string* out) {
    // Appending 2>&1 folds stderr into the captured text, so the program's error messages are
    // compared like its normal output.
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    // pclose returns a wait status; WIFEXITED and WEXITSTATUS turn it into an exit code, and a
    // program ended by a signal gives -1, just as a failed popen does.
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

// A failing call comes first so that the init below can be seen to empty the message it left;
// inits and cleanups are then each called twice.
TEST(Api, InitAndCleanup) {
    EXPECT_EQ(pdftext_page_count("/nonexistent.pdf"), -1);
    EXPECT_NE(err(), "");
    EXPECT_EQ(pdftext_init(), 1);
    EXPECT_EQ(err(), "") << "init empties the message";
    EXPECT_EQ(pdftext_init(), 1) << "twice is harmless";
    pdftext_cleanup();
    pdftext_cleanup();
    EXPECT_EQ(err(), "");
    // Even with no message the pointer is non-null, which err() relies on when it builds a
    // std::string from it.
    EXPECT_NE(pdftext_last_error(), nullptr);
}

TEST(Api, PageCount) {
    testpdf::temp_file three(three_pages());
    EXPECT_EQ(pdftext_page_count(three.c_str()), 3);
    EXPECT_EQ(pdftext_page_count(three.c_str()), 3) << "twice";

    testpdf::builder b;
    // A catalog without /Pages makes the count fail with -1 rather than return 0, and the message
    // names the file.
    b.obj(1, "<< /Type /Catalog >>");
    testpdf::temp_file nopages(b.finish());
    EXPECT_EQ(pdftext_page_count(nopages.c_str()), -1);
    EXPECT_EQ(err(), "no pages found in " + nopages.path);

    testpdf::builder c;
    // The one kid has neither /Type /Page nor /Kids, so the walk reaches no page; this gets a
    // message of its own, apart from a tree that is absent.
    c.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [3 0 R] >>");
    c.obj(3, "<< /Parent 2 0 R >>");
    testpdf::temp_file broken(c.finish());
    EXPECT_EQ(pdftext_page_count(broken.c_str()), -1);
    EXPECT_EQ(err(), "broken page tree in " + broken.path);

    // The null check comes before any file access and has its own message.
    EXPECT_EQ(pdftext_page_count(nullptr), -1);
    EXPECT_EQ(err(), "NULL path argument");
    EXPECT_EQ(pdftext_page_count("/nonexistent/a.pdf"), -1);
    EXPECT_EQ(err(), "cannot open /nonexistent/a.pdf");
}

TEST(Api, LongMessageIsCut) {
    // The message "cannot open " plus this 2013-byte path is 2025 bytes; the library keeps only
    // its first 1023.
    std::string path = "/nonexistent/" + std::string(2000, 'a');
    EXPECT_EQ(pdftext_page_count(path.c_str()), -1);
    EXPECT_EQ(err().size(), 1023u);
    EXPECT_EQ(err(), ("cannot open " + path).substr(0, 1023));
}

TEST(Api, ErrorsBeforeLoading) {
    EXPECT_EQ(pdftext_extract_page(nullptr, 0), nullptr);
    EXPECT_EQ(err(), "NULL path argument") << "the path check comes first";
    EXPECT_EQ(pdftext_extract_page("/nonexistent.pdf", 0), nullptr);
    // Page 0 is rejected before the nonexistent file is touched, so the message is about the page
    // number, not "cannot open".
    EXPECT_EQ(err(), "page number must be >= 1 (got 0)") << "without opening the file";
    EXPECT_EQ(pdftext_extract_page("/nonexistent.pdf", -3), nullptr);
    EXPECT_EQ(err(), "page number must be >= 1 (got -3)");
    EXPECT_EQ(pdftext_extract_all(nullptr), nullptr);
    EXPECT_EQ(err(), "NULL path argument");
    EXPECT_EQ(pdftext_to_file(nullptr, "/tmp/x"), 0);
    EXPECT_EQ(err(), "NULL path argument");
    // Either null argument of pdftext_to_file gives the same message and a return of 0.
    EXPECT_EQ(pdftext_to_file("/tmp/x", nullptr), 0);
    EXPECT_EQ(err(), "NULL path argument");
}

TEST(Api, PageOutOfRange) {
    testpdf::temp_file three(three_pages());
    EXPECT_EQ(pdftext_extract_page(three.c_str(), 4), nullptr);
    // The message carries the requested page and the document's real page count.
    EXPECT_EQ(err(), "page 4 out of range (document has 3 pages)");
    testpdf::builder b;
    // An empty /Kids array: page extraction sees 0 pages, while whole-document extraction reports
    // a different message that names the file.
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>").obj(2, "<< /Type /Pages /Kids [] >>");
    testpdf::temp_file empty(b.finish());
    EXPECT_EQ(pdftext_extract_page(empty.c_str(), 1), nullptr);
    EXPECT_EQ(err(), "page 1 out of range (document has 0 pages)");
    EXPECT_EQ(pdftext_extract_all(empty.c_str()), nullptr);
    EXPECT_EQ(err(), "document has no page tree / pages: " + empty.path);
    std::string out = empty.path + ".txt";
    EXPECT_EQ(pdftext_to_file(empty.c_str(), out.c_str()), 0);
    EXPECT_EQ(fopen(out.c_str(), "rb"), nullptr) << "no output file is created";
}

TEST(Api, SearchArguments) {
    // pdftext_search returns this JSON both on failure and when nothing is found, never null, so
    // its result is wrapped in std::string directly.
    const std::string empty = "{\"found\":false,\"pages\":[],\"count\":0}";
    EXPECT_EQ(std::string(pdftext_search(nullptr, "x")), empty);
    EXPECT_EQ(err(), "NULL argument");
    EXPECT_EQ(std::string(pdftext_search("/tmp/x.pdf", nullptr)), empty);
    // The query is empty, so the nonexistent file is never opened; otherwise a "cannot open"
    // message would appear, as it does on the next call.
    EXPECT_EQ(std::string(pdftext_search("/nonexistent.pdf", "")), empty);
    EXPECT_EQ(err(), "") << "a search clears the message when it starts; an empty query writes none";
    EXPECT_EQ(std::string(pdftext_search("/nonexistent.pdf", "x")), empty);
    EXPECT_EQ(err(), "cannot open /nonexistent.pdf") << "a failed search leaves its own message";
}

TEST(Cli, CountAndErrors) {
    testpdf::temp_file three(three_pages());
    std::string out;
    // PDFTEXT_CLI is a macro naming the built program; --count prints only the page count and a
    // line feed.
    EXPECT_EQ(run(std::string(PDFTEXT_CLI) + " --count " + three.path, &out), 0);
    EXPECT_EQ(out, "3\n");
    EXPECT_EQ(run(std::string(PDFTEXT_CLI) + " --count /nonexistent.pdf", &out), 1);
    // The program adds the system's error text after the library's own message.
    EXPECT_EQ(out, "pdftext: cannot open /nonexistent.pdf: No such file or directory\n");
    EXPECT_EQ(run(std::string(PDFTEXT_CLI) + " --help", &out), 0);
    EXPECT_NE(out.find("usage: pdftext"), std::string::npos);
    EXPECT_EQ(run(std::string(PDFTEXT_CLI) + " --bogus x", &out), 99) << "pdftotext's code for a wrong command line";
    // Running it with no file at all counts as a wrong command line as well.
    EXPECT_EQ(run(std::string(PDFTEXT_CLI), &out), 99) << "no file";
}
