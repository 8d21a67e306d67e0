import ctypes
import json
import os
import pathlib

import pytest

import pdftext
from conftest import DATA, NEEDS_PASSWORD, corpus, data, encrypted, golden

ARTICLE = data("latex_article.pdf")  # 3 pages


@pytest.mark.parametrize("name,pages", corpus())
def test_every_route_gives_the_golden_text(name, pages):
    path = data(name + ".pdf")
    want = golden(name)
    with open(path, "rb") as f:
        contents = f.read()
    with pdftext.Document(path, mode="raw") as doc:
        assert len(doc) == pages
        # Page texts are read by length and freed one by one; joined they
        # must give the whole text back.
        texts = [page.text() for page in doc]
        assert texts == [doc.page(n) for n in range(1, pages + 1)] == list(doc.texts())
        assert "\f".join(texts) == want
        assert doc.text() == want
    with pdftext.Document(contents) as doc:
        assert doc.text(mode="raw") == want
    assert pdftext.extract_all(path) == want
    assert pdftext.page_count(path) == pages
    assert pdftext.extract_page(path, pages) == texts[-1]


@pytest.mark.parametrize(
    "source",
    [
        ARTICLE,
        pathlib.Path(ARTICLE),
        lambda: open(ARTICLE, "rb").read(),
        lambda: bytearray(open(ARTICLE, "rb").read()),
        lambda: memoryview(bytearray(open(ARTICLE, "rb").read())),
        # Every other byte of a doubled buffer: not contiguous.
        lambda: memoryview(bytes(b for c in open(ARTICLE, "rb").read() for b in (c, 0)))[::2],
    ],
    ids=["str", "Path", "bytes", "bytearray", "memoryview", "strided-memoryview"],
)
def test_sources(source):
    src = source() if callable(source) else source
    with pdftext.Document(src, mode="raw") as doc:
        assert doc.text() == golden("latex_article")


def test_modes():
    # Clean text by default: its own pages joined, one space between words
    # where raw text has runs of them; raw on request, per call too.
    with pdftext.Document(ARTICLE) as doc:
        assert doc.mode == "clean"
        clean = doc.text()
        assert clean == "\f".join(doc.page(n) for n in range(1, len(doc) + 1))
        assert "  " not in clean and "  " in doc.text(mode="raw")
        assert doc.text(mode="raw") == golden("latex_article")
        assert doc.page(2, mode="raw") == pdftext.extract_page(ARTICLE, 2)
        # TeX drew the umlaut as a glyph of its own: raw text has "Bj¨orkliden".
        assert doc.search("Björkliden", mode="raw") == []
        assert doc.search("Björkliden") == [1]
        for bad in ("columns", None, 1):
            with pytest.raises(ValueError):
                doc.text(mode=bad) if bad is not None else pdftext.Document(ARTICLE, mode=bad)


def test_words_and_layout_modes():
    # The first word's box as pdftotext -bbox gives it (Word's fonts carry
    # /Ascent and /Descent); block, line and word from 0.
    with pdftext.Document(data("word_like_winansi.pdf"), mode="reading") as doc:
        page = doc.load_page(1)
        assert page.size == (612.0, 792.0)
        w = page.words()
        x0, y0, x1, y1, text, block, line, word = w[0]
        assert (text, block, line, word) == ("Hartley", 0, 0, 0)
        assert [round(v, 3) for v in (x0, y0, x1, y1)] == [72.0, 58.425, 122.835, 75.165]
        assert w[1][4:] == ("&", 0, 0, 1)
        # Reading order text holds the words in the order of words().
        assert page.text().split() == [t[4] for t in w]
        assert doc.page(1, mode="layout").split() == page.text().split()
        with pytest.raises(IndexError, match="out of range"):
            doc.load_page(len(doc) + 1)


# File names as they stand on disk, also ones that are not UTF-8.
@pytest.mark.parametrize("raw_name", ["Überblick ü.pdf".encode(), b"\xff\xfe.pdf"], ids=["utf8", "not-utf8"])
def test_file_names(tmp_path, raw_name):
    target = os.path.join(os.fsencode(tmp_path), raw_name)
    with open(ARTICLE, "rb") as src, open(target, "wb") as dst:
        dst.write(src.read())
    name = os.fsdecode(target)
    assert pdftext.page_count(name) == 3
    with pytest.warns(DeprecationWarning):  # bytes as a path: the old meaning, still served
        assert pdftext.page_count(target) == 3
    with pdftext.Document(pathlib.Path(name), mode="raw") as doc:
        assert doc.page(2) == golden("latex_article").split("\f")[1]
    with pytest.raises(FileNotFoundError) as info:
        pdftext.Document(name + ".missing")
    assert os.fsencode(tmp_path).decode() in str(info.value)


def test_contents_are_copied_at_open():
    buf = bytearray(open(ARTICLE, "rb").read())
    doc = pdftext.Document(buf, mode="raw")
    buf[:] = b"\0" * len(buf)
    assert doc.page(3) == golden("latex_article").split("\f")[2]
    doc.close()


# (call, exception, message): the library's messages, with the system's
# reason after "cannot open"; each class is also PdfTextError.
FAILURES = [
    (lambda: pdftext.Document(data("no_such.pdf")), pdftext.FileNotFound,
     "cannot open " + data("no_such.pdf") + ": No such file or directory"),
    (lambda: pdftext.Document(DATA), pdftext.IsADirectory, "read error on " + DATA + ": Is a directory"),
    (lambda: pdftext.page_count(data("README.md")), pdftext.PdfTextError,
     "no PDF objects found \u2014 not a PDF: " + data("README.md")),
    (lambda: pdftext.Document(b""), pdftext.PdfTextError, "empty input file: <memory>"),
    (lambda: pdftext.Document(b"%PDF-1.4 nothing"), pdftext.PdfTextError,
     "no PDF objects found \u2014 not a PDF: <memory>"),
    (lambda: pdftext.extract_page(ARTICLE, 0), pdftext.PageError,
     "page number must be >= 1 (got 0)"),
    (lambda: pdftext.extract_page(ARTICLE, 4), pdftext.PageError,
     "page 4 out of range (document has 3 pages)"),
    # Would wrap to page 1 in a C int.
    (lambda: pdftext.extract_page(ARTICLE, 2**32 + 1), pdftext.PageError,
     "page 4294967297 out of range (document has 3 pages)"),
    (lambda: pdftext.extract_page(ARTICLE, -(2**32) + 2), pdftext.PageError,
     "page number must be >= 1 (got -4294967294)"),
    (lambda: pdftext.Document(ARTICLE)[3], pdftext.PageError, "page index 3 out of range (document has 3 pages)"),
    (lambda: pdftext.Document(ARTICLE)[-4], pdftext.PageError, "page index -4 out of range (document has 3 pages)"),
    (lambda: pdftext.Document(ARTICLE).load_page(4).words(), pdftext.PageError,
     "page 4 out of range (document has 3 pages)"),
    (lambda: pdftext.to_file(data("no_such.pdf"), "/tmp/x.txt"), pdftext.FileNotFound,
     "cannot open " + data("no_such.pdf") + ": No such file or directory"),
    (lambda: pdftext.to_file(ARTICLE, "/nonexistent-dir/x.txt"), pdftext.PdfTextError,
     "cannot write /nonexistent-dir/x.txt"),
] + [
    (lambda: pdftext.Document(data(NEEDS_PASSWORD)), pdftext.EncryptedError,
     "a password is needed: " + data(NEEDS_PASSWORD)),
    (lambda: pdftext.Document(data(NEEDS_PASSWORD), password="wrong"), pdftext.EncryptedError,
     "incorrect password: " + data(NEEDS_PASSWORD)),
    (lambda: pdftext.Document(open(data(NEEDS_PASSWORD), "rb").read()), pdftext.EncryptedError,
     "a password is needed: <memory>"),
    # The shortcuts open files through handles too, with the empty password.
    (lambda: pdftext.search(data(NEEDS_PASSWORD), "x"), pdftext.EncryptedError,
     "a password is needed: " + data(NEEDS_PASSWORD)),
]


@pytest.mark.parametrize("call,exc,message", FAILURES)
def test_failures_carry_the_library_message(call, exc, message):
    with pytest.raises(exc) as info:
        call()
    assert str(info.value) == message
    assert type(info.value) is exc
    assert isinstance(info.value, pdftext.PdfTextError)


# Arguments that ctypes would cut at a NUL, silently using another file
# or phrase; and types that mean nothing here.
MISUSE = [
    (lambda: pdftext.Document(ARTICLE + "\0.txt"), ValueError),
    (lambda: pdftext.page_count(os.fsencode(ARTICLE) + b"\0x"), ValueError),
    (lambda: pdftext.search(ARTICLE, "stream\0zzz"), ValueError),
    (lambda: pdftext.to_file(ARTICLE, "/tmp/ok.txt\0/etc/x"), ValueError),
    (lambda: pdftext.extract_page(ARTICLE, 1.0), TypeError),
    (lambda: pdftext.search(ARTICLE, 5), TypeError),
    (lambda: pdftext.Document(42), TypeError),
]


@pytest.mark.parametrize("call,exc", MISUSE)
@pytest.mark.filterwarnings("ignore:bytes given to a pdftext shortcut:DeprecationWarning")
def test_misuse_is_refused(call, exc):
    with pytest.raises(exc):
        call()


# (file, phrase, pages, reason)
SEARCHES = [
    ("latex_article", "Salt dilution works", [2], "only on page 2"),
    ("latex_article", "salt   DILUTION", [2], "white space and ASCII case ignored"),
    ("latex_article", "Three problems deserve mention", [3], "only on page 3"),
    ("latex_article", "the", [1, 2, 3], "every page"),
    ("latex_article", "no such phrase anywhere", [], "none"),
    ("latex_article", "", [], "empty phrase"),
    ("reportlab_cyrillic_greek", "Озеро Байкал", [1], "UTF-8 phrase"),
]


@pytest.mark.parametrize("name,phrase,pages,reason", SEARCHES)
def test_search(name, phrase, pages, reason, lib):
    path = data(name + ".pdf")
    assert pdftext.search(path, phrase) == pages, reason
    with pdftext.Document(path) as doc:
        assert doc.search(phrase) == pages, reason
        assert doc.search(phrase.encode()) == pages, reason
    # The one-call C search answers the same.
    raw = ctypes.CDLL(lib.path).pdftext_search
    raw.restype = ctypes.c_char_p
    raw.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    assert json.loads(raw(path.encode(), phrase.encode()))["pages"] == pages


def test_no_page_tree_file(tmp_path):
    # A PDF object but no catalog or pages.
    f = tmp_path / "bare.pdf"
    f.write_bytes(b"%PDF-1.4\n1 0 obj\n<< /A 1 >>\nendobj\ntrailer\n<< >>\n%%EOF\n")
    with pdftext.Document(f) as doc:
        with pytest.raises(pdftext.PdfTextError, match="no pages found in"):
            len(doc)
        with pytest.raises(pdftext.PdfTextError, match="no page tree"):
            doc.text()
        assert doc.search("x") == []


def test_to_file_writes_the_text(tmp_path):
    out = tmp_path / "out.txt"
    pdftext.to_file(pathlib.Path(ARTICLE), out)
    assert out.read_bytes() == golden("latex_article").encode("utf-8")


def test_closed_document():
    doc = pdftext.Document(ARTICLE)
    with doc:
        assert not doc.closed
    assert doc.closed
    doc.close()  # twice is fine
    for call in (lambda: len(doc), lambda: doc.page(1), doc.text, lambda: doc.search("x")):
        with pytest.raises(ValueError):
            call()


# Encrypted files open with the empty password, or with the user's or the
# owner's; their text is that of a plain handle's, and the flags are told.
@pytest.mark.parametrize("name,password", [(n, None) for n in encrypted() if n != NEEDS_PASSWORD] +
                         [(NEEDS_PASSWORD, "user"), (NEEDS_PASSWORD, "owner")])
def test_encrypted_documents_open(name, password):
    with pdftext.Document(data(name), password=password) as doc:
        assert doc.is_encrypted and doc.permissions == 0xFFFFFFFC  # qpdf's /P -4
        assert doc.page_count >= 1 and doc.page(1).strip()
    with pdftext.Document(data("latex_article.pdf")) as plain:
        assert not plain.is_encrypted and plain.permissions is None


@pytest.mark.parametrize(
    "caps,call,cut,reason",
    [
        ({}, lambda d: d.text(), None, "no cap: the whole text, no warning"),
        ({"max_work": 1}, lambda d: d.text(), 1, "one unit of work reads no page"),
        ({"max_work": 1}, lambda d: d.page(3), 3, "a page call names its own page"),
        ({"max_work": 1}, lambda d: d.search("the"), 1, "a search that read nothing says so"),
        ({"max_memory": 1}, lambda d: d.page(2), 2, "no content fits in one byte"),
        ({"max_work": 1}, lambda d: d.words(2), 2, "the words of a page that read nothing"),
    ],
)
def test_caps_cut_text_with_a_warning(caps, call, cut, reason):
    import warnings

    with pdftext.Document(ARTICLE, mode="raw", **caps) as doc:
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            call(doc)
        cuts = [w for w in seen if issubclass(w.category, pdftext.TruncatedWarning)]
        if cut is None:
            assert cuts == [], reason
        else:
            assert len(cuts) == 1, reason
            assert "page %d" % cut in str(cuts[0].message), reason
        # Lifted caps give the whole text again.
        doc.set_limits()
        with warnings.catch_warnings():
            warnings.simplefilter("error", pdftext.TruncatedWarning)
            assert doc.text() == pdftext.extract_all(ARTICLE)


def test_caps_are_checked():
    with pytest.raises(ValueError):
        pdftext.Document(ARTICLE, max_work=0)
    with pytest.raises(TypeError):
        pdftext.Document(ARTICLE, max_memory=1.5)
