"""PDF to UTF-8 text through the tarnwick-pdftext shared library.

    import pdftext
    with pdftext.Document("report.pdf") as doc:
        print(doc.page_count, doc.metadata["Title"])
        for page in doc:                       # Page objects, doc[0] first
            print(page.number, page.text())
    pdftext.search("report.pdf", "net income")   # -> [2, 5]

Failures raise PdfTextError with the library's message (EncryptedError for
encrypted files); a missing file also is a FileNotFoundError, a page
outside the document an IndexError.  See load_library for how the library
is found.
"""

from __future__ import annotations

import ctypes
import operator
import os
import threading
import warnings
from typing import IO, Any, Dict, Iterator, List, Optional, Tuple, Union, overload

from ._native import (
    EncryptedError,
    FileNotFound,
    IsADirectory,
    Library,
    NoPermission,
    PageError,
    PdfTextError,
    TruncatedWarning,
    encode_path,
    load_library,
    open_error,
)

__all__ = [
    "Document",
    "Page",
    "PdfTextError",
    "EncryptedError",
    "PageError",
    "FileNotFound",
    "NoPermission",
    "IsADirectory",
    "TruncatedWarning",
    "Library",
    "load_library",
    "version",
    "page_count",
    "extract_page",
    "extract_all",
    "to_file",
    "search",
    "MODES",
    "METADATA_KEYS",
]

__version__ = "0.2.0"

# What a Document opens: a path, the file's contents, or a binary file.
Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview, IO[bytes]]
# A word with its box: (x0, y0, x1, y1, text, block, line, word).
Word = Tuple[float, float, float, float, str, int, int, int]

_INT_MAX = 2**31 - 1

# The entries of the document information dictionary that `metadata` gives.
METADATA_KEYS = ("Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate")


def version(library: Union[str, Library, None] = None) -> str:
    """Version of the loaded library, e.g. "0.2.0"."""
    return load_library(library).version


def _decode(raw: bytes) -> str:
    return raw.decode("utf-8")


def _phrase_bytes(phrase: Union[str, bytes]) -> bytes:
    if isinstance(phrase, str):
        b = phrase.encode("utf-8")
    elif isinstance(phrase, (bytes, bytearray, memoryview)):
        b = bytes(phrase)
    else:
        raise TypeError("phrase must be str or bytes, not %s" % type(phrase).__name__)
    if b"\0" in b:
        # The library reads the phrase up to the first NUL.
        raise ValueError("embedded null byte in phrase")
    return b


# Text modes by name, and the library's numbers for them.
MODES = {"raw": 0, "clean": 1, "layout": 2, "reading": 3}

# pdftext_doc_last_status: the answer was cut by a limit or a cap.
_CUT = 1
_ULLONG_MAX = 2**64 - 1
# The library's search: at most this many bytes of the phrase count.
_PHRASE_LIMIT = 255


def _cap(value: Optional[int], name: str) -> int:
    if value is None:
        return 0
    value = operator.index(value)
    if value < 1 or value > _ULLONG_MAX:
        raise ValueError("%s must be a positive number of bytes or units, or None" % name)
    return value


def _mode_number(mode: Any) -> int:
    try:
        return MODES[mode]
    except (KeyError, TypeError):
        raise ValueError("unknown text mode %r (one of: %s)" % (mode, ", ".join(MODES))) from None


def _normalise(b: bytes) -> bytes:
    """The library's search form: white space, form feeds and no-break
    spaces removed, ASCII letters lower-cased."""
    return b.replace(b"\xc2\xa0", b"").translate(None, b"\t\n\f\r ").lower()


def _contents(source: Any) -> Optional[bytes]:
    """The bytes of contents or of a binary file object; None for a path."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return source if isinstance(source, bytes) else memoryview(source).tobytes()
    read = getattr(source, "read", None)
    if read is not None and not isinstance(source, (str, os.PathLike)):
        data = read()
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError("a file object must be opened in binary mode ('rb')")
        return bytes(data)
    return None


class _PageCount(int):
    """The page count; calling it, as before it was a property, still works
    with a DeprecationWarning."""

    def __call__(self) -> int:
        warnings.warn("Document.page_count is a property now: write doc.page_count, not doc.page_count()",
                      DeprecationWarning, stacklevel=2)
        return int(self)


class _Calls:
    """The calls in flight on a Document: any number run at once (a handle
    serves many threads, and the library releases the GIL while it works);
    close() waits until none is running."""

    def __init__(self) -> None:
        self.idle = threading.Condition()
        self.running = 0

    def __enter__(self) -> None:
        with self.idle:
            self.running += 1

    def __exit__(self, *exc: Any) -> None:
        with self.idle:
            self.running -= 1
            if not self.running:
                self.idle.notify_all()


def _threads(n: Any) -> int:
    n = operator.index(n)
    if n < 0:
        raise ValueError("threads must be >= 0 (got %d)" % n)
    return n


class Document:
    """An open PDF: from a path (str or os.PathLike), from the file's
    contents (bytes, bytearray, memoryview) or from a binary file object
    (read whole at once).

    doc[i] is a Page (from 0; negative from the end; slices give lists),
    iterating gives the pages, len(doc) and doc.page_count the number of
    pages, doc.metadata the document information.  doc.page(n), doc.text()
    and doc.search(phrase) give texts and page numbers counted from 1, as
    the library does.

    `mode` chooses how page texts are built: "clean" (the default) for
    content order with spaces and lines worked out from the glyphs' places
    and sizes, right-to-left text in logical order and ligatures as
    letters; "raw" for the text of the one-call functions (extract_page,
    extract_all); "layout" for the physical layout (words at the columns
    their places give, table cells apart); "reading" for blocks in reading
    order, column by column.  Each method can also take a mode of its own.

    An encrypted file opens with `password` (str, the user's or the
    owner's; default: the empty user password); EncryptedError when it is
    missing or wrong.  `is_encrypted` and `permissions` tell what the file
    said; the permissions are not enforced.

    `max_memory` (bytes) and `max_work` (units of about one byte decoded or
    written) cap each later call; None keeps the library's own bounds (see
    set_limits).  When a limit or a cap leaves text out, the call returns
    what was made and warns with TruncatedWarning naming the first page
    cut; failures, out of memory among them, raise PdfTextError.

    A document may be shared between threads, which read its pages at
    once (the library releases the GIL while it works).  `threads` is how
    many threads text() and search() read the pages on (0: one per core),
    with the answer one thread gives.  close() (or leaving the `with`
    block) releases it once the calls running in other threads are done;
    later calls raise ValueError.
    """

    name: str
    mode: str
    is_encrypted: bool
    permissions: Optional[int]

    def __init__(
        self,
        source: Source,
        *,
        mode: str = "clean",
        password: Optional[str] = None,
        library: Union[str, Library, None] = None,
        max_memory: Optional[int] = None,
        max_work: Optional[int] = None,
        threads: int = 1,
    ) -> None:
        self._handle = None
        self._mode = _mode_number(mode)
        self.mode = mode
        caps = (_cap(max_memory, "max_memory"), _cap(max_work, "max_work"))
        self._lib = load_library(library)
        self._calls = _Calls()
        self._threads = _threads(threads)
        pw = None if password is None else password.encode("utf-8")
        data = _contents(source)
        if data is not None:
            handle = self._lib.open_memory_password(data, len(data), pw)
            name = getattr(source, "name", None)
            self.name = name if isinstance(name, str) else "<memory>"
            if not handle:
                raise self._lib.error()
        else:
            if not isinstance(source, (str, bytes, os.PathLike)):
                raise TypeError("a PDF source is a path, bytes or a binary file, not %s" % type(source).__name__)
            path = encode_path(source)
            handle = self._lib.open_password(path, pw)
            fs = os.fspath(source)
            self.name = fs if isinstance(fs, str) else os.fsdecode(fs)
            if not handle:
                err = self._lib.error()
                if str(err).startswith(("cannot open ", "read error on ")):
                    err = open_error(str(err), path)
                raise err
        self._handle = handle
        perms = ctypes.c_uint(0)
        revision = self._lib.doc_encryption(handle, ctypes.byref(perms))
        self.is_encrypted = revision > 0
        self.permissions = perms.value if revision > 0 else None
        if caps != (0, 0):
            self._lib.doc_set_limits(handle, *caps)
        if self._threads != 1:
            self._lib.doc_set_threads(handle, self._threads)

    def set_limits(self, max_memory: Optional[int] = None, max_work: Optional[int] = None) -> None:
        """Caps every later call: `max_memory` bytes of decoded content held
        at once, of a page's text and of the joined text; `max_work` units
        of work per call (about one byte decoded, scanned or written).
        None is the library's own bound.  Hitting a cap cuts text (with a
        TruncatedWarning), it does not fail."""
        caps = (_cap(max_memory, "max_memory"), _cap(max_work, "max_work"))
        with self._calls:
            self._lib.doc_set_limits(self._live(), *caps)

    def _warn_if_cut(self, handle: int, what: str) -> None:
        # Called right after a call that succeeded, on the same thread (the
        # library keeps the status per thread).
        page = ctypes.c_int()
        if self._lib.doc_last_status(handle, ctypes.byref(page)) == _CUT:
            warnings.warn(
                "%s of %s is incomplete: a limit cut the text of page %d" % (what, self.name, page.value),
                TruncatedWarning,
                stacklevel=3,
            )

    # -- life time

    def close(self) -> None:
        """Releases the document, once the calls other threads are making
        on it have returned; later calls raise ValueError."""
        with self._calls.idle:
            handle, self._handle = self._handle, None
            while self._calls.running:
                self._calls.idle.wait()
        if handle:
            self._lib.close(handle)

    @property
    def closed(self) -> bool:
        return self._handle is None

    def __enter__(self) -> "Document":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        # Only when close() was never called; the lock is not needed then.
        handle = getattr(self, "_handle", None)
        if handle:
            self._handle = None
            try:
                self._lib.close(handle)
            except Exception:
                pass

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return "<pdftext.Document %r %s>" % (self.name, state)

    def _live(self) -> int:
        if self._handle is None:
            raise ValueError("operation on a closed pdftext.Document")
        return self._handle

    # -- pages

    @property
    def page_count(self) -> int:
        """Number of pages; PdfTextError for a file without a page tree."""
        with self._calls:
            n = self._lib.doc_page_count(self._live())
            if n < 0:
                raise self._lib.error()
            return _PageCount(n)

    def __len__(self) -> int:
        return int(self.page_count)

    @overload
    def __getitem__(self, index: int) -> "Page": ...

    @overload
    def __getitem__(self, index: slice) -> List["Page"]: ...

    def __getitem__(self, index: Union[int, slice]) -> Union["Page", List["Page"]]:
        """doc[i]: page i counted from 0 (doc[-1] the last); a slice gives
        a list of pages.  IndexError (PageError) outside the document."""
        n = len(self)
        if isinstance(index, slice):
            return [Page(self, i + 1) for i in range(*index.indices(n))]
        i = operator.index(index)
        if not -n <= i < n:
            raise PageError("page index %d out of range (document has %d pages)" % (i, n))
        return Page(self, (i % n) + 1)

    def __iter__(self) -> Iterator["Page"]:
        """The pages, first page first (Page objects; page.text() is the
        text that iteration gave before)."""
        for number in range(1, len(self) + 1):
            yield Page(self, number)

    def texts(self, mode: Optional[str] = None) -> Iterator[str]:
        """The text of each page in turn."""
        for number in range(1, len(self) + 1):
            yield self.page(number, mode)

    def _mode_of(self, mode: Optional[str]) -> int:
        return self._mode if mode is None else _mode_number(mode)

    def _page_number(self, handle: int, number: int) -> None:
        # Page numbers the C int cannot hold, or below 1, with the library's
        # wording; the rest the library checks.
        if number > _INT_MAX:
            n = self._lib.doc_page_count(handle)
            raise PageError("page %d out of range (document has %d pages)" % (number, max(n, 0)))
        if number < 1:
            raise PageError("page number must be >= 1 (got %d)" % number)

    def _page_failure(self) -> PdfTextError:
        err = self._lib.error()
        if str(err).startswith(("page ", "page number")):
            return PageError(str(err))
        return err

    def page(self, number: int, mode: Optional[str] = None) -> str:
        """Text of page `number`, counted from 1."""
        number = operator.index(number)
        m = self._mode_of(mode)
        with self._calls:
            handle = self._live()
            self._page_number(handle, number)
            length = ctypes.c_size_t()
            ptr = self._lib.doc_page_text_mode(handle, number, m, 0, ctypes.byref(length))
            if not ptr:
                raise self._page_failure()
            text = _decode(self._lib.take_block(ptr, length.value))
            self._warn_if_cut(handle, "page %d" % number)
            return text

    def load_page(self, number: int) -> "Page":
        """Page `number` (counted from 1) as a Page object."""
        number = operator.index(number)
        n = len(self)
        if not 1 <= number <= n:
            raise PageError("page %d out of range (document has %d pages)" % (number, n))
        return Page(self, number)

    def words(self, number: int) -> List[Word]:
        """The words of page `number` (from 1) with their boxes (see Page.words)."""
        number = operator.index(number)
        with self._calls:
            handle = self._live()
            self._page_number(handle, number)
            count = ctypes.c_size_t()
            ptr = self._lib.doc_page_words(handle, number, 0, ctypes.byref(count))
            if not ptr:
                raise self._page_failure()
            self._warn_if_cut(handle, "the words of page %d" % number)
            try:
                return [(w.x0, w.y0, w.x1, w.y1, _decode(w.text), w.block, w.line, w.word)
                        for w in ptr[:count.value]]
            finally:
                self._lib.free(ptr)

    def page_size(self, number: int) -> Tuple[float, float]:
        """(width, height) of page `number` (from 1) as displayed, in points."""
        number = operator.index(number)
        with self._calls:
            handle = self._live()
            self._page_number(handle, number)
            w, h = ctypes.c_double(), ctypes.c_double()
            if not self._lib.doc_page_size(handle, number, ctypes.byref(w), ctypes.byref(h)):
                raise self._page_failure()
            return (w.value, h.value)

    def text(self, mode: Optional[str] = None, threads: Optional[int] = None) -> str:
        """Text of all pages separated by form feeds.  `threads` pages are
        read at once (0: one per core; default: the document's `threads`),
        with the same text as one thread gives."""
        m = self._mode_of(mode)
        n = self._threads if threads is None else _threads(threads)
        with self._calls:
            handle = self._live()
            length = ctypes.c_size_t()
            if n != self._threads:
                self._lib.doc_set_threads(handle, n)
            try:
                ptr = self._lib.doc_text_mode(handle, m, 0, ctypes.byref(length))
            finally:
                if n != self._threads:
                    self._lib.doc_set_threads(handle, self._threads)
            if not ptr:
                raise self._lib.error()
            text = _decode(self._lib.take_block(ptr, length.value))
            self._warn_if_cut(handle, "the text")
            return text

    def search(self, phrase: Union[str, bytes], mode: Optional[str] = None) -> List[int]:
        """Ascending page numbers (from 1) of the pages holding `phrase`
        (white space ignored, ASCII letters in either case) in the text of
        the mode; [] when none."""
        phrase = _phrase_bytes(phrase)
        m = self._mode_of(mode)
        with self._calls:
            handle = self._live()
            pages = ctypes.POINTER(ctypes.c_int)()
            n = self._lib.doc_search_mode(handle, phrase, m, 0, ctypes.byref(pages))
            if n < 0:
                raise self._lib.error()
            self._warn_if_cut(handle, "the search")
            if not pages:
                return []
            try:
                return pages[:n]
            finally:
                self._lib.free(pages)

    # -- document information

    def info(self, key: str) -> Optional[str]:
        """Entry `key` of the document information dictionary ("Title",
        "Producer", "Trapped" ...) as str: text strings decoded, strings
        of encrypted files decrypted, names without their slash; None when
        the file has no such entry or it is neither a string nor a name."""
        k = key.encode("ascii") if isinstance(key, str) else None
        if not k or b"\0" in k:
            raise ValueError("key must be a non-empty ASCII str without NUL")
        if self._lib.doc_info is None:
            raise PdfTextError("the library %s reads no document information (pdftext_doc_info)" % self._lib.path)
        with self._calls:
            value = ctypes.c_void_p()
            r = self._lib.doc_info(self._live(), k, ctypes.byref(value))
            if r < 0:
                raise self._lib.error()
            if r == 0:
                return None
            try:
                return _decode(ctypes.string_at(value.value))
            finally:
                self._lib.free(value)

    @property
    def metadata(self) -> Dict[str, Optional[str]]:
        """Title, Author, Subject, Keywords, Creator, Producer, CreationDate
        and ModDate of the document information, as str (dates as written,
        "D:20240131120000+01'00'"), None where the file gives none."""
        return {k: self.info(k) for k in METADATA_KEYS}


class Page:
    """Page `number` (from 1; `index` from 0) of an open Document.

    Before pages were objects, iterating a Document gave page texts; a Page
    still compares equal to its text and passes str methods to it, with a
    DeprecationWarning (use page.text())."""

    def __init__(self, document: Document, number: int) -> None:
        self.document = document
        self.number = number

    @property
    def index(self) -> int:
        return self.number - 1

    def __repr__(self) -> str:
        return "<pdftext.Page %d of %r>" % (self.number, self.document.name)

    @property
    def size(self) -> Tuple[float, float]:
        """(width, height) as displayed: the crop box turned by /Rotate."""
        return self.document.page_size(self.number)

    def text(self, mode: Optional[str] = None) -> str:
        """The page's text in `mode` (the document's by default)."""
        return self.document.page(self.number, mode)

    def words(self) -> List[Word]:
        """The words in reading order as tuples (x0, y0, x1, y1, text,
        block, line, word), the shape of PyMuPDF's get_text("words"): the
        box on the page as displayed (origin top left, y down, points),
        and block, line in block and word in line counted from 0."""
        return self.document.words(self.number)

    def search(self, phrase: Union[str, bytes], mode: Optional[str] = None) -> bool:
        """Whether the page holds `phrase`, matched as Document.search
        matches it (white space ignored, ASCII letters in either case)."""
        want = _normalise(_phrase_bytes(phrase)[:_PHRASE_LIMIT])
        return bool(want) and want in _normalise(self.text(mode).encode("utf-8"))

    def __str__(self) -> str:
        return self.text()

    # -- the page as its text, as iteration gave it before: deprecated

    def _as_text(self, what: str) -> str:
        warnings.warn("iterating a pdftext.Document gives Page objects now; %s uses the page as its text: "
                      "call page.text() (or iterate doc.texts())" % what, DeprecationWarning, stacklevel=3)
        return self.text()

    def __eq__(self, other: object) -> bool:
        if isinstance(other, str):
            return self._as_text("==") == other
        if isinstance(other, Page):
            return self.document is other.document and self.number == other.number
        return NotImplemented

    def __hash__(self) -> int:
        return hash((id(self.document), self.number))

    def __contains__(self, s: str) -> bool:
        return s in self._as_text("'in'")

    def __len__(self) -> int:
        return len(self._as_text("len()"))

    def __add__(self, other: str) -> str:
        return self._as_text("+") + other

    def __radd__(self, other: str) -> str:
        return other + self._as_text("+")

    def __getattr__(self, name: str) -> Any:
        if name.startswith("_") or not hasattr(str, name):
            raise AttributeError("'Page' object has no attribute %r" % name)
        return getattr(self._as_text("str.%s" % name), name)


# -- one-call shortcuts: each opens the source, answers and closes it.


def _source(source: Any) -> Any:
    """What the shortcuts open.  They once took paths only, bytes among
    them; now bytes are contents, as for Document, unless they cannot be
    a PDF (no "%PDF-" in their first kilobyte), when they are still taken
    as a path, with a DeprecationWarning."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        b = bytes(source)
        if b"%PDF-" not in b[:1024]:
            warnings.warn("bytes given to a pdftext shortcut are the PDF's contents now; pass a path as str "
                          "or os.PathLike (os.fsdecode(path))", DeprecationWarning, stacklevel=3)
            return _BytesPath(b)
        return b
    return source


def page_count(source: Source, *, password: Optional[str] = None, library: Union[str, Library, None] = None) -> int:
    """Number of pages of a PDF (a path, its contents or a binary file)."""
    with Document(_source(source), password=password, library=library) as doc:
        return len(doc)


def extract_page(source: Source, number: int, *, mode: str = "raw", password: Optional[str] = None,
                 library: Union[str, Library, None] = None) -> str:
    """Text of page `number` (from 1) of a PDF, by default as the library's
    one-call function gives it (raw text)."""
    with Document(_source(source), mode=mode, password=password, library=library) as doc:
        return doc.page(number)


def extract_all(source: Source, *, mode: str = "raw", password: Optional[str] = None,
                library: Union[str, Library, None] = None) -> str:
    """Text of all pages of a PDF separated by form feeds, by default as
    the library's one-call function gives it (raw text)."""
    with Document(_source(source), mode=mode, password=password, library=library) as doc:
        return doc.text()


def to_file(source: Source, out_path: Union[str, "os.PathLike[str]", "os.PathLike[bytes]"], *,
            library: Union[str, Library, None] = None) -> None:
    """Writes the raw text of all pages of a PDF to `out_path` (UTF-8)."""
    src = _source(source)
    if isinstance(src, (str, os.PathLike)):
        lib = load_library(library)
        if not lib.to_file(encode_path(src), encode_path(out_path)):
            err = lib.error()
            if str(err).startswith(("cannot open ", "read error on ")):
                err = open_error(str(err), encode_path(src))
            raise err
        return
    text = extract_all(src, library=library)
    with open(out_path, "wb") as f:
        f.write(text.encode("utf-8"))


def search(source: Source, phrase: Union[str, bytes], *, mode: str = "raw", password: Optional[str] = None,
           library: Union[str, Library, None] = None) -> List[int]:
    """Ascending numbers of the pages of a PDF that hold `phrase`, without
    a limit on their number; [] when none.  A file that cannot be read
    raises PdfTextError (unlike the C pdftext_search, whose JSON answer is
    then simply empty).  Searches the raw text by default."""
    with Document(_source(source), mode=mode, password=password, library=library) as doc:
        return doc.search(phrase)


class _BytesPath(os.PathLike):
    """A bytes path that Document reads as a path, not as contents."""

    def __init__(self, b: bytes) -> None:
        self._b = b

    def __fspath__(self) -> bytes:
        return self._b

    def __str__(self) -> str:
        return os.fsdecode(self._b)
