"""The package as PyMuPDF and pypdfium2 users expect it: pages by index,
Python's own exceptions, file objects, metadata, type information."""

import io
import os
import pathlib
import re
import warnings

import pytest

import pdftext
from conftest import INSTALLED, PYTHON_DIR, data, golden

ARTICLE = data("latex_article.pdf")  # 3 pages
PAGES = golden("latex_article").split("\f")


def test_pages_by_index_and_iteration():
    with pdftext.Document(ARTICLE, mode="raw") as doc:
        assert len(doc) == doc.page_count == 3
        # (index, page number from 1, reason)
        for index, number, why in [(0, 1, "the first"), (2, 3, "the last"), (-1, 3, "from the end"),
                                   (-3, 1, "the first from the end")]:
            page = doc[index]
            assert (page.number, page.index) == (number, number - 1), why
            assert page.text() == PAGES[number - 1], why
        assert [p.number for p in doc[1:]] == [2, 3]
        assert [p.number for p in doc[::-2]] == [3, 1]
        assert [p.number for p in doc] == [1, 2, 3]
        assert [p.text() for p in doc] == PAGES == list(doc.texts())
        assert doc[0].words() == doc.words(1) and doc[0].size == doc.page_size(1)
        assert doc[1].text(mode="clean") == doc.page(2, mode="clean")


# (phrase, pages that hold it): Page.search must agree with Document.search.
@pytest.mark.parametrize("phrase", ["Salt dilution works", "salt   DILUTION", "the", "no such phrase", "",
                                    "Three problems deserve mention"])
def test_page_search_agrees_with_the_library(phrase):
    with pdftext.Document(ARTICLE) as doc:
        assert [p.number for p in doc if p.search(phrase)] == doc.search(phrase)


def test_old_uses_warn_but_work():
    with pdftext.Document(ARTICLE, mode="raw") as doc:
        # (what the old code did, its result with pages as texts)
        cases = [
            (lambda: doc.page_count(), 3),
            (lambda: next(iter(doc)) == PAGES[0], True),
            (lambda: "Salt" in doc[1], True),
            (lambda: next(iter(doc)).split() == PAGES[0].split(), True),
            (lambda: len(doc[2]), len(PAGES[2])),
            (lambda: doc[0] + "\f", PAGES[0] + "\f"),
        ]
        for call, want in cases:
            with pytest.warns(DeprecationWarning):
                assert call() == want
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            assert str(doc[0]) == PAGES[0] and doc[0] == doc[0] and doc[0] != doc[1]
        with pytest.warns(DeprecationWarning, match="contents now"):
            assert pdftext.page_count(os.fsencode(ARTICLE)) == 3


def test_sources():
    raw = open(ARTICLE, "rb").read()
    # (source, name the messages use)
    for source, name in [(ARTICLE, ARTICLE), (pathlib.Path(ARTICLE), ARTICLE), (raw, "<memory>"),
                         (io.BytesIO(raw), "<memory>"), (open(ARTICLE, "rb"), ARTICLE)]:
        with pdftext.Document(source, mode="raw") as doc:
            assert doc.text() == golden("latex_article") and doc.name == name
        if hasattr(source, "seek"):
            source.seek(0)
        assert pdftext.page_count(source) == 3
        if hasattr(source, "seek"):
            source.seek(0)
        assert pdftext.search(source, "Salt dilution") == [2]
    for bad in (42, io.StringIO("%PDF-1.4")):
        with pytest.raises(TypeError):
            pdftext.Document(bad)


def test_python_exceptions(tmp_path):
    missing = str(tmp_path / "missing.pdf")
    # (call, the Python exception, errno's name, the file named)
    for call, exc, code, path in [
        (lambda: pdftext.Document(missing), FileNotFoundError, "ENOENT", missing),
        (lambda: pdftext.Document(tmp_path), IsADirectoryError, "EISDIR", str(tmp_path)),
        (lambda: pdftext.page_count(missing), FileNotFoundError, "ENOENT", missing),
    ]:
        with pytest.raises(exc) as info:
            call()
        assert isinstance(info.value, pdftext.PdfTextError)
        assert info.value.errno == getattr(__import__("errno"), code)
        assert info.value.filename == path
        assert str(info.value).startswith(("cannot open ", "read error on "))
    with pytest.raises(IndexError):
        pdftext.Document(ARTICLE).page(4)
    assert repr(pdftext.PdfTextError("x")) == "PdfTextError('x')"
    assert pdftext.PdfTextError.__module__ == "pdftext" and pdftext.EncryptedError.__module__ == "pdftext"


def test_permission_error(tmp_path, monkeypatch):
    f = tmp_path / "locked.pdf"
    f.write_bytes(open(ARTICLE, "rb").read())
    f.chmod(0)
    if os.geteuid() == 0:
        # Root reads files whatever their mode: the library opens this one,
        # so ask for the error of one it could not open.
        import builtins

        def refuse(*args, **kwargs):
            raise PermissionError(13, "Permission denied")

        monkeypatch.setattr(builtins, "open", refuse)
        err = pdftext._native.open_error("cannot open " + str(f), str(f))
    else:
        with pytest.raises(PermissionError) as info:
            pdftext.Document(f)
        err = info.value
    assert isinstance(err, PermissionError) and isinstance(err, pdftext.PdfTextError)
    assert str(err) == "cannot open %s: Permission denied" % f and err.filename == str(f)


# (file, password, entries as pdfinfo -rawdates prints them; None: absent)
METADATA = [
    ("latex_article.pdf", None, {"Title": None, "Creator": "TeX", "Producer": "pdfTeX-1.40.24",
                                 "CreationDate": "D:20231114221320Z", "ModDate": "D:20231114221320Z"}),
    ("reportlab_cyrillic_greek.pdf", None, {"Title": "Байкал / Ακρόπολη", "Subject": "Travel notes",
                                            "Keywords": "", "Creator": "platypus"}),
    ("crypt/rl_rc4_128_user.pdf", "owner", {"Title": "untitled", "Author": "anonymous"}),
]


@pytest.mark.parametrize("name,password,want", METADATA)
def test_metadata(name, password, want):
    with pdftext.Document(data(name), password=password) as doc:
        meta = doc.metadata
        assert list(meta) == list(pdftext.METADATA_KEYS)
        for key, value in want.items():
            assert meta[key] == value, key
        assert doc.info("Trapped") in (None, "False", "True")


def test_package_information():
    if INSTALLED:
        # The wheel's own library, not one named from outside.
        assert "PDFTEXT_LIBRARY" not in os.environ
        assert pdftext.load_library().path == os.path.join(os.path.dirname(pdftext.__file__),
                                                          "libtarnwick-pdftext.so")
    # The version the wheel is built with is the package's and the library's.
    toml = open(os.path.join(PYTHON_DIR, "pyproject.toml"), encoding="utf-8").read()
    assert re.search(r'^version = "%s"$' % re.escape(pdftext.__version__), toml, re.M)
    assert pdftext.version() == pdftext.__version__
    assert os.path.exists(os.path.join(os.path.dirname(pdftext.__file__), "py.typed"))
    assert pdftext.Document.page.__doc__ and pdftext.Page.words.__doc__
    assert pdftext.Document.__init__.__annotations__["password"]
