// The pdftext program driven as a user drives it: outputs, exit codes and
// messages, page ranges, several files and the rule that keeps inputs from
// being taken for OUT.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pdf_builder.h"
#include "pdftext.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, so a
// missing output file compares unequal to any expected text that is not empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when stat succeeds for any kind of entry, a folder included; used to check that the program
// created no file.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// code is the program's exit status, or -1 when the shell did not exit normally, so it can never
// match an expected code.
struct run_result {
    int code;
    std::string out, err;
};

// Runs the program with `args` (a shell command line tail) in dir.
run_result run(const std::string& args, const std::string& dir = "/tmp") {
    // Two files that catch the program's standard output and standard error; only their path is
    // used here.
    testpdf::temp_file out(""), err("");
    // args goes into the shell command as it stands, so a case can add its own "< file"
    // redirection. The cd makes relative names such as out or out.pdf resolve inside dir.
    std::string cmd = "cd " + dir + " && " + PDFTEXT_CLI + " " + args + " > " + out.path + " 2> " + err.path;
    int st = system(cmd.c_str());
    // system returns a wait status, which has to be taken apart with WIFEXITED and WEXITSTATUS
    // before it can be compared with an exit code.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(out.path), slurp(err.path)};
}

// One text object that shows s as a literal string with font F1 at 12 points. s is pasted in
// unescaped, and an empty s gives an empty content stream, that is, a page with no text at all.
std::string shows(const std::string& s) { return s.empty() ? "" : "BT /F1 12 Tf 72 700 Td (" + s + ") Tj ET"; }

// Hands testpdf::simple_doc one content string per text, in order. The tests count each string as
// a page, e.g. {"one", "two", "three"} is a three-page document.
std::string doc_of(const std::vector<std::string>& texts) {
    std::vector<std::string> c;
    for (auto& t : texts) c.push_back(shows(t));
    return testpdf::simple_doc(c);
}

// A scratch folder removed with its files.
struct scratch_dir {
    // Absolute path of the folder that mkdtemp created.
    std::string path;
    scratch_dir() {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array and not
        // a string literal.
        char t[] = "/tmp/pdftext-cli-XXXXXX";
        path = mkdtemp(t);
    }
    // Removes the folder with everything inside it: the files made by put and the ones the program
    // wrote there.
    ~scratch_dir() { (void)system(("rm -rf " + path).c_str()); }
    // Creates or truncates name inside the folder and returns its full path.
    std::string put(const std::string& name, const std::string& bytes) const {
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed back.
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
        return path + "/" + name;
    }
};

// Folder of the stored sample PDFs that several cases name.
const std::string DATA = TEST_DATA_DIR;

}  // namespace

TEST(Cli, SingleFile) {
    scratch_dir d;
    // Three pages whose shown texts are one, two and three; most cases below check their output
    // against this file.
    std::string f = d.put("three.pdf", doc_of({"one", "two", "three"}));
    std::string enc = DATA + "/encrypted_rc4_128.pdf";
    std::string upw = DATA + "/encrypted_aes256_userpw.pdf";
    std::string junk = d.put("junk.pdf", "not a pdf at all");
    // Node 2 lists node 3 as its kid and node 3 lists node 2, so walking the page tree never
    // reaches a page.
    testpdf::builder cb;
    cb.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    cb.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    cb.obj(3, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
    std::string cyc = d.put("cycle.pdf", cb.finish());
    // Appended after messages about the command line, which exit with 99. Messages about a file
    // (code 1) or about writing (code 2) are written without it.
    const std::string usage = "usage: pdftext [options] FILE [OUT]; pdftext --help lists the options\n";
    // why labels a failing case. A case with a nonzero code whose err has no final line feed is
    // checked only as a prefix of what the program printed.
    struct { std::string args; int code; std::string out; std::string err; const char* why; } cases[] = {
        // Clean text: every page's text ends with a line feed.
        {f, 0, "one\n\ftwo\n\fthree\n", "", "all pages to stdout"},
        {f + " -", 0, "one\n\ftwo\n\fthree\n", "", "OUT - is stdout"},
        {"-f 2 " + f, 0, "two\n\fthree\n", "", "from page 2"},
        {"-l 2 " + f, 0, "one\n\ftwo\n", "", "up to page 2"},
        {"-f 2 -l 9 " + f, 0, "two\n\fthree\n", "", "a last page past the end is the end"},
        {"-nopgbrk " + f, 0, "one\ntwo\nthree\n", "", "no form feeds"},
        {"-p 2 " + f, 0, "two\n", "", "one page"},
        {"-raw " + f, 0, "one\ftwo\fthree", "", "the exports' text"},
        {"-raw -nopgbrk " + f, 0, "one\ntwo\nthree", "", "without form feeds a page keeps its line break"},
        {"-raw -nopgbrk -f 2 " + f, 0, "two\nthree", "", "the same page by page"},
        {"-eol dos " + f, 0, "one\r\n\ftwo\r\n\fthree\r\n", "", "-eol dos: CR LF"},
        {"-eol mac -nopgbrk -l 2 " + f, 0, "one\rtwo\r", "", "-eol mac: CR"},
        {"-enc UTF-8 -p 1 " + f, 0, "one\n", "", "UTF-8 is the one encoding"},
        {"-enc Latin1 " + f, 99, "", "pdftext: -enc Latin1: the text is written in UTF-8 only\n" + usage, "others refused"},
        {"-eol vms " + f, 99, "", "pdftext: -eol vms: one of unix, dos, mac\n" + usage, "an unknown line end"},
        {"-p 4 " + f, 99, "", "pdftext: page 4 out of range (document has 3 pages)\n", "page out of range"},
        {"-f 3 -l 2 " + f, 99, "", "pdftext: wrong page range: the first page (3) comes after the last page (2)\n",
         "first after last"},
        {"-f 0 -l 0 " + f, 0, "one\n\ftwo\n\fthree\n", "", "-f 0 is page 1, -l 0 the last, as pdftotext"},
        {"-p 0 " + f, 99, "", "pdftext: a page number must be a positive integer\n" + usage, "page 0"},
        {"/nonexistent/a.pdf", 1, "", "pdftext: cannot open /nonexistent/a.pdf: No such file or directory\n",
         "missing file, with the reason"},
        {d.path, 1, "", "pdftext: read error on " + d.path + ": Is a directory\n", "a folder"},
        {"-raw - < " + f, 0, "one\ftwo\fthree", "", "standard input"},
        {"-raw - - < " + f, 0, "one\ftwo\fthree", "", "standard input to standard output"},
        {"- < " + junk, 1, "", "pdftext: no PDF objects found \xE2\x80\x94 not a PDF: standard input\n",
         "standard input named in messages"},
        {"-d out " + f + " -", 99, "", "pdftext: standard input (-) is one FILE alone", "- among several"},
        {cyc, 1, "", "pdftext: broken page tree in " + cyc + "\n", "a page tree with a cycle cannot be opened"},
        {junk, 1, "", "pdftext: no PDF objects found \xE2\x80\x94 not a PDF: " + junk + "\n", "not a PDF"},
        {"--count " + enc, 0, "3\n", "", "an encrypted file with the empty user password opens"},
        {"--count " + upw, 1, "", "pdftext: a password is needed: " + upw + "\n", "a user password is needed"},
        {"--count -upw wrong " + upw, 1, "", "pdftext: incorrect password: " + upw + "\n", "a wrong password"},
        {"--count -upw user " + upw, 0, "3\n", "", "the user password"},
        {"--count -opw owner -upw wrong " + upw, 0, "3\n", "", "-opw wins over -upw"},
        {"-q " + upw, 1, "", "", "-q keeps quiet"},
        {f + " /nonexistent/out.txt", 2, "", "pdftext: cannot write /nonexistent/out.txt: No such file or directory\n",
         "unwritable OUT, with the reason"},
        {f + " /dev/full", 2, "", "pdftext: write error on /dev/full: No space left on device\n", "a full device"},
        {"--count " + f, 0, "3\n", "", "page count"},
        {"--search TWO " + f, 0, "{\"found\":true,\"pages\":[2],\"count\":1}\n", "", "search"},
        {"--version", 0, std::string("pdftext ") + pdftext_version() + "\n", "", "version"},
        {"-x " + f, 99, "", "pdftext: unknown option -x\n" + usage, "unknown option: one line of usage"},
        {"", 99, "", "pdftext: no FILE given\n" + usage, "no file"},
        {"-o out.pdf " + f, 99, "", "", "OUT ending in .pdf is refused"},
        // Caps cut text: a warning naming the page, and success.
        {"--max-work 1 " + f, 0, "\f\f", "pdftext: warning: " + f + ": a limit cut the text, first of page 1\n",
         "one unit of work reads no page"},
        {"--max-work 1 -p 2 " + f, 0, "", "pdftext: warning: " + f + ": a limit cut the text of page 2\n",
         "a page of its own"},
        {"-q --max-work 1 -p 2 " + f, 0, "", "", "-q keeps quiet"},
        {"--max-work 1 --search TWO " + f, 0, "{\"found\":false,\"pages\":[],\"count\":0}\n",
         "pdftext: warning: " + f + ": a limit cut the text, first of page 1\n", "a search that read no page"},
        {"--max-memory 0 " + f, 99, "", "pdftext: a cap must be a positive integer\n" + usage, "a cap of 0"},
        // As pdfinfo -rawdates prints it for the same file.
        {"--info " + DATA + "/latex_article.pdf", 0,
         "Creator:         TeX\nProducer:        pdfTeX-1.40.24\nCreationDate:    D:20231114221320Z\n"
         "ModDate:         D:20231114221320Z\nPages:           3\nEncrypted:       no\n"
         "Page size:       595.276 x 841.89 pts (A4)\nFile size:       45481 bytes\nPDF version:     1.4\n",
         "", "--info"},
    };
    // Every case runs inside the scratch folder, so relative OUT names land in it and are removed
    // with it.
    for (auto& c : cases) {
        run_result r = run(c.args, d.path);
        EXPECT_EQ(r.code, c.code) << c.why;
        EXPECT_EQ(r.out, c.out) << c.why;
        // Whole messages end in a line feed; others are their start.
        if (c.code == 0 || (!c.err.empty() && c.err.back() == '\n')) {
            EXPECT_EQ(r.err, c.err) << c.why;
        } else {
            // When the program printed less than c.err, substr returns everything it printed,
            // which is shorter than c.err and so fails the comparison.
            EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.why;
        }
    }
    // The "-o out.pdf" case was refused, and this shows it wrote nothing under that name either.
    EXPECT_FALSE(exists(d.path + "/out.pdf"));
    // --help needs no file, so the default folder is used.
    run_result help = run("--help");
    EXPECT_EQ(help.code, 0);
    // Each entry only has to appear somewhere in the help text; its order and wording around it
    // are not checked.
    for (const char* opt : {"-f N", "-l N", "-raw", "-nopgbrk", "-q", "-d DIR", "-j N", "--version", "exit codes",
                            "-enc", "-eol", "--info"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

TEST(Cli, OutputFileEqualsLibraryText) {
    scratch_dir d;
    std::string pdf = DATA + "/latex_article.pdf";
    // -raw: the exports' text; by default the clean text of a handle.
    pdftext_doc* doc = pdftext_open(pdf.c_str());
    ASSERT_NE(doc, nullptr);
    size_t len = 0;
    char* clean = pdftext_doc_text_mode(doc, PDFTEXT_MODE_CLEAN, 0, &len);
    ASSERT_NE(clean, nullptr);
    // The bytes are copied before pdftext_free releases the buffer; len bounds the copy, so the
    // text may contain NUL bytes.
    const std::string want_clean(clean, len);
    pdftext_free(clean);
    pdftext_close(doc);
    // The same output is checked with OUT given after the file and with -o given before it.
    for (const char* form : {" OUT", " -o OUT"}) {
        std::string args = std::string(form) == " OUT" ? pdf + " " + d.path + "/a.txt" : "-o " + d.path + "/a.txt " + pdf;
        ASSERT_EQ(run(args).code, 0) << form;
        EXPECT_EQ(slurp(d.path + "/a.txt"), want_clean) << form;
        // The second run writes over the same a.txt, so the check that follows reads only the raw
        // output.
        ASSERT_EQ(run("-raw " + args).code, 0) << form;
        EXPECT_EQ(slurp(d.path + "/a.txt"), pdftext_extract_all(pdf.c_str())) << form;
    }
}

// Which names are inputs: a second name that ends in .pdf or begins like a
// PDF is never overwritten.
TEST(Cli, SecondNameIsNeverAnInputTakenForOut) {
    // Each name is given relative to the scratch folder, in which every case runs.
    scratch_dir d;
    std::string a = d.put("a.pdf", doc_of({"alpha"}));
    std::string b = d.put("b.PDF", doc_of({"beta"}));
    // Holds a PDF but has no .pdf suffix, so it can be recognised only by its content.
    std::string c = d.put("c-no-suffix", doc_of({"gamma"}));
    // files maps each name that must exist after the run to its exact text. With -raw a one-page
    // document has no form feed and no final line feed, e.g. exactly "alpha".
    struct { std::string args; std::vector<std::pair<std::string, std::string>> files; const char* why; } cases[] = {
        {"a.pdf b.PDF", {{"a.txt", "alpha"}, {"b.txt", "beta"}}, "both end in .pdf"},
        {"a.pdf c-no-suffix", {{"a.txt", "alpha"}, {"c-no-suffix.txt", "gamma"}}, "begins like a PDF"},
        {"a.pdf plain.out", {{"plain.out", "alpha"}}, "a new name is OUT"},
        {"a.pdf old.txt", {{"old.txt", "alpha"}}, "a .txt name is OUT, though it quotes a PDF header"},
    };
    // Made before the loop so that the last case finds an existing .txt file, one that mentions a
    // PDF header but does not begin with one.
    d.put("old.txt", "Figure 1: a file begins %PDF-1.4\n");
    for (auto& cs : cases) {
        run_result r = run("-raw " + cs.args, d.path);
        EXPECT_EQ(r.code, 0) << cs.why << ": " << r.err;
        for (auto& f : cs.files) EXPECT_EQ(slurp(d.path + "/" + f.first), f.second) << cs.why;
    }
    // b.PDF and c-no-suffix were both given as second names, yet they keep their original bytes.
    EXPECT_EQ(slurp(b), doc_of({"beta"})) << "inputs untouched";
    EXPECT_EQ(slurp(c), doc_of({"gamma"}));
}

// Several files into a folder on two threads: every text is the library's,
// and the exit code is the first failure's while the other files are done.
TEST(Cli, SeveralFilesIntoFolder) {
    scratch_dir d;
    // Five inputs in this order: a readable file, an encrypted file given without its password, a
    // missing path and two readable files.
    std::string names = DATA + "/latex_article.pdf " + DATA + "/encrypted_aes256_userpw.pdf /nonexistent/x.pdf " +
                        DATA + "/lo_chinese.pdf " + DATA + "/gs_museum.pdf";
    // -d makes its folder, and the folder above it.
    const std::string out = d.path + "/texts/raw";
    // The two folder levels under the scratch folder do not exist yet, so the run has to create
    // both.
    run_result r = run("-raw -j 2 -d " + out + " " + names);
    EXPECT_EQ(r.code, 1) << "the encrypted file, whose password is missing, is the first that failed";
    EXPECT_NE(r.err.find("cannot open /nonexistent/x.pdf: No such file or directory\n"), std::string::npos);
    for (const char* n : {"latex_article", "lo_chinese", "gs_museum"}) {
        std::string pdf = DATA + "/" + n + ".pdf";
        EXPECT_EQ(slurp(out + "/" + n + ".txt"), pdftext_extract_all(pdf.c_str())) << n;
    }
    // A file that could not be read gets no text file in the folder.
    EXPECT_FALSE(exists(out + "/encrypted_aes256_userpw.txt"));
    // Texts go to the folder, so standard output stays empty.
    EXPECT_TRUE(r.out.empty());
    // No progress line when standard error is not a terminal; a last line
    // counts files, the pages of those read (3 + 1 + 2) and the failures.
    EXPECT_EQ(r.err.find("/s"), std::string::npos);
    // rfind starts before the final line feed, so it finds the line feed that ends the line
    // before. With only one line it returns npos, and npos + 1 is 0, which gives the whole string.
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "5 files, 6 pages, 2 failed\n");
    // -q drops both the per-file messages and the last line.
    EXPECT_EQ(run("-q -raw -d " + out + " " + names).err, "");
    // The folder already exists from the first run, and a run with one input prints no summary.
    EXPECT_EQ(run("-raw -d " + out + " " + DATA + "/latex_article.pdf").err, "") << "one file: no last line";
    // A regular file named "file" means the folder file/x cannot be made under it.
    d.put("file", "");
    r = run("-d " + d.path + "/file/x " + names);
    EXPECT_EQ(r.code, 2);
    // Standard error holds this one message alone: no file's message and no last line follows it.
    EXPECT_EQ(r.err, "pdftext: cannot make the folder " + d.path + "/file/x: Not a directory\n");
}

// On a terminal (script(1) gives the program one): the progress line is
// wiped before a message and before the last line, so neither is appended
// to it.
TEST(Cli, ProgressLineOnATerminal) {
    // script is looked up in PATH; without it the test is skipped instead of failing.
    if (system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    scratch_dir d;
    // script -q -e -c runs the program on a pseudo-terminal, -e passes its exit status on, and the
    // terminal output goes to tty.txt. The command sits inside single quotes, so the paths must
    // not contain one.
    std::string cmd = "script -qec '" + std::string(PDFTEXT_CLI) + " -j 1 -raw -d " + d.path + "/t " + DATA +
                      "/latex_article.pdf /nonexistent/x.pdf " + DATA + "/lo_chinese.pdf' /dev/null > " + d.path +
                      "/tty.txt";
    const int st = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1) << "the missing file's code";
    const std::string tty = slurp(d.path + "/tty.txt");
    // A rate ending in pages/s shows that the progress line was drawn.
    ASSERT_NE(tty.find("pages/s"), std::string::npos) << tty;
    const size_t msg = tty.find("pdftext: cannot open /nonexistent/x.pdf");
    ASSERT_NE(msg, std::string::npos) << tty;
    EXPECT_EQ(tty[msg - 1], '\r') << "the message starts where the wiped progress line was";
    // Searching from size - 3 skips the "\r\n" the terminal writes for the last line feed, and so
    // finds the '\r' that wiped the progress line. The pages count 3 + 1 for the two files that
    // could be read.
    EXPECT_EQ(tty.substr(tty.rfind('\r', tty.size() - 3)), "\r3 files, 4 pages, 1 failed\r\n");
}

TEST(Cli, PagesOfOneFileOnSeveralThreads) {
    // -j reads one file's pages on that many threads; the bytes written are
    // those of one thread, in every mode and with leading empty pages
    // (raw text writes no form feed before its first text).
    scratch_dir d;
    // Two empty pages come first; the loop adds 30 more, of which pages 4, 8, ..., 28 (seven of
    // them) are empty too.
    std::vector<std::string> texts = {"", ""};
    for (int i = 1; i <= 30; i++) texts.push_back(i % 4 ? "page " + std::to_string(i) : "");
    std::string f = d.put("many.pdf", doc_of(texts));
    // The empty string is the default mode; "-f 5 -l 17" checks a page range cut from the middle.
    for (const char* mode : {"-raw", "", "-layout", "-reading", "-tsv", "-nopgbrk", "-f 5 -l 17"}) {
        // One thread sets the expected bytes; the "-" sends them to standard output.
        run_result one = run("-j 1 " + std::string(mode) + " " + f + " -");
        EXPECT_EQ(one.code, 0) << mode;
        // A non-empty baseline keeps the comparison from passing between two empty outputs.
        EXPECT_NE(one.out, "") << mode;
        // The empty string runs with the default number of threads.
        for (const char* j : {"-j 2", "-j 7", ""}) {
            run_result r = run(std::string(j) + " " + mode + " " + f + " -");
            EXPECT_EQ(r.code, 0) << mode << " " << j;
            EXPECT_TRUE(r.out == one.out) << mode << " " << j;
        }
    }
}
