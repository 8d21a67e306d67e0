"""PDF to UTF-8 text through the tarnwick-pdftext shared library.

    import pdftext
    with pdftext.Document("report.pdf") as doc:
        print(len(doc), doc.page(1))
    pdftext.search("report.pdf", "net income")   # -> [2, 5]

Failures raise PdfTextError with the library's message (EncryptedError for
encrypted files).  See load_library for how the library is found.
"""

import ctypes
import operator
import os
import threading
import warnings

from ._native import EncryptedError, Library, PdfTextError, TruncatedWarning, encode_path, load_library

__all__ = [
    "Document",
    "Page",
    "PdfTextError",
    "EncryptedError",
    "TruncatedWarning",
    "Library",
    "load_library",
    "version",
    "page_count",
    "extract_page",
    "extract_all",
    "to_file",
    "search",
]

__version__ = "0.2.0"

_INT_MAX = 2**31 - 1


def version(library=None):
    """Version of the loaded library, e.g. "0.2.0"."""
    return load_library(library).version


def _decode(raw):
    return raw.decode("utf-8")


def _phrase_bytes(phrase):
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


def _cap(value, name):
    if value is None:
        return 0
    value = operator.index(value)
    if value < 1 or value > _ULLONG_MAX:
        raise ValueError("%s must be a positive number of bytes or units, or None" % name)
    return value


def _mode_number(mode):
    try:
        return MODES[mode]
    except (KeyError, TypeError):
        raise ValueError("unknown text mode %r (one of: %s)" % (mode, ", ".join(MODES))) from None


class Document:
    """An open PDF: from a path (str, bytes path or os.PathLike) or from the
    file's contents (bytes, bytearray, memoryview).

    `mode` chooses how page texts are built: "clean" (the default) for
    content order with spaces and lines worked out from the glyphs' places
    and sizes, right-to-left text in logical order and ligatures as
    letters; "raw" for the text of the one-call functions (extract_page,
    extract_all); "layout" for the physical layout (words at the columns
    their places give, table cells apart); "reading" for blocks in reading
    order, column by column.  Each method can also take a mode of its own.
    load_page(n) gives a Page, whose words() are the words with boxes.

    Note that bytes mean contents; pass a bytes path as os.fsdecode(path) or
    a pathlib.Path.  The library keeps its own copy of contents, so the
    buffer may change after the call.

    An encrypted file opens with `password` (str, the user's or the
    owner's; default: the empty user password); EncryptedError when it is
    missing or wrong.  `is_encrypted` and `permissions` tell what the file
    said; the permissions are not enforced.

    `max_memory` (bytes) and `max_work` (units of about one byte decoded or
    written) cap each later call; None keeps the library's own bounds (see
    set_limits).  When a limit or a cap leaves text out, the call returns
    what was made and warns with TruncatedWarning naming the first page
    cut; failures, out of memory among them, raise PdfTextError.

    Methods take a lock: one thread at a time uses the handle, and the
    document may be shared between threads.  close() (or leaving the
    `with` block) releases it; later calls raise ValueError.
    """

    def __init__(self, source, *, mode="clean", password=None, library=None, max_memory=None, max_work=None):
        self._mode = _mode_number(mode)
        self.mode = mode
        caps = (_cap(max_memory, "max_memory"), _cap(max_work, "max_work"))
        self._lib = load_library(library)
        self._lock = threading.Lock()
        self._handle = None
        pw = None if password is None else password.encode("utf-8")
        if isinstance(source, (bytes, bytearray, memoryview)):
            data = source if isinstance(source, bytes) else memoryview(source).tobytes()
            handle = self._lib.open_memory_password(data, len(data), pw)
            self.name = "<memory>"
        else:
            path = encode_path(source)
            handle = self._lib.open_password(path, pw)
            self.name = source if isinstance(source, str) else str(source)
        if not handle:
            raise self._lib.error()
        self._handle = handle
        perms = ctypes.c_uint(0)
        revision = self._lib.doc_encryption(handle, ctypes.byref(perms))
        self.is_encrypted = revision > 0
        self.permissions = perms.value if revision > 0 else None
        if caps != (0, 0):
            self._lib.doc_set_limits(handle, *caps)

    def set_limits(self, max_memory=None, max_work=None):
        """Caps every later call: `max_memory` bytes of decoded content held
        at once, of a page's text and of the joined text; `max_work` units
        of work per call (about one byte decoded, scanned or written).
        None is the library's own bound.  Hitting a cap cuts text (with a
        TruncatedWarning), it does not fail."""
        caps = (_cap(max_memory, "max_memory"), _cap(max_work, "max_work"))
        with self._lock:
            self._lib.doc_set_limits(self._live(), *caps)

    def _warn_if_cut(self, handle, what):
        # Called under the lock, right after a call that succeeded.
        page = ctypes.c_int()
        if self._lib.doc_last_status(handle, ctypes.byref(page)) == _CUT:
            warnings.warn(
                "%s of %s is incomplete: a limit cut the text of page %d" % (what, self.name, page.value),
                TruncatedWarning,
                stacklevel=3,
            )

    # -- life time

    def close(self):
        with self._lock:
            handle, self._handle = self._handle, None
            if handle:
                self._lib.close(handle)

    @property
    def closed(self):
        return self._handle is None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # Only when close() was never called; the lock is not needed then.
        handle = getattr(self, "_handle", None)
        if handle:
            self._handle = None
            try:
                self._lib.close(handle)
            except Exception:
                pass

    def __repr__(self):
        state = "closed" if self.closed else "open"
        return "<pdftext.Document %r %s>" % (self.name, state)

    def _live(self):
        if self._handle is None:
            raise ValueError("operation on a closed pdftext.Document")
        return self._handle

    # -- contents

    def page_count(self):
        """Number of pages; PdfTextError for a file without a page tree."""
        with self._lock:
            n = self._lib.doc_page_count(self._live())
            if n < 0:
                raise self._lib.error()
            return n

    def __len__(self):
        return self.page_count()

    def _mode_of(self, mode):
        return self._mode if mode is None else _mode_number(mode)

    def page(self, number, mode=None):
        """Text of page `number`, counted from 1."""
        number = operator.index(number)
        m = self._mode_of(mode)
        with self._lock:
            handle = self._live()
            if number > _INT_MAX:
                # Would wrap around in a C int; the library's wording.
                n = self._lib.doc_page_count(handle)
                raise PdfTextError(
                    "page %d out of range (document has %d pages)" % (number, max(n, 0))
                )
            if number < 1:
                raise PdfTextError("page number must be >= 1 (got %d)" % number)
            length = ctypes.c_size_t()
            ptr = self._lib.doc_page_text_mode(handle, number, m, 0, ctypes.byref(length))
            if not ptr:
                raise self._lib.error()
            text = _decode(self._lib.take_block(ptr, length.value))
            self._warn_if_cut(handle, "page %d" % number)
            return text

    def load_page(self, number):
        """Page `number` (counted from 1) as a Page object."""
        number = operator.index(number)
        n = self.page_count()
        if not 1 <= number <= n:
            raise PdfTextError("page %d out of range (document has %d pages)" % (number, n))
        return Page(self, number)

    def words(self, number):
        """The words of page `number` with their boxes (see Page.words)."""
        number = operator.index(number)
        with self._lock:
            handle = self._live()
            if not 1 <= number <= _INT_MAX:
                raise PdfTextError("page number must be >= 1 (got %d)" % number if number < 1 else
                                   "page %d out of range" % number)
            count = ctypes.c_size_t()
            ptr = self._lib.doc_page_words(handle, number, 0, ctypes.byref(count))
            if not ptr:
                raise self._lib.error()
            try:
                return [(w.x0, w.y0, w.x1, w.y1, _decode(w.text), w.block, w.line, w.word)
                        for w in ptr[:count.value]]
            finally:
                self._lib.free(ptr)

    def page_size(self, number):
        """(width, height) of page `number` as displayed, in points."""
        number = operator.index(number)
        with self._lock:
            w, h = ctypes.c_double(), ctypes.c_double()
            if not 1 <= number <= _INT_MAX or not self._lib.doc_page_size(
                    self._live(), number, ctypes.byref(w), ctypes.byref(h)):
                raise self._lib.error() if 1 <= number <= _INT_MAX else PdfTextError(
                    "page number must be >= 1 (got %d)" % number)
            return (w.value, h.value)

    def __iter__(self):
        """The page texts, first page first."""
        for number in range(1, self.page_count() + 1):
            yield self.page(number)

    def text(self, mode=None):
        """Text of all pages separated by form feeds."""
        m = self._mode_of(mode)
        with self._lock:
            handle = self._live()
            length = ctypes.c_size_t()
            ptr = self._lib.doc_text_mode(handle, m, 0, ctypes.byref(length))
            if not ptr:
                raise self._lib.error()
            text = _decode(self._lib.take_block(ptr, length.value))
            self._warn_if_cut(handle, "the text")
            return text

    def search(self, phrase, mode=None):
        """Ascending page numbers of the pages holding `phrase` (white space
        ignored, ASCII letters in either case) in the text of the mode; []
        when none."""
        phrase = _phrase_bytes(phrase)
        m = self._mode_of(mode)
        with self._lock:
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


class Page:
    """Page `number` (from 1) of an open Document."""

    def __init__(self, document, number):
        self.document = document
        self.number = number

    def __repr__(self):
        return "<pdftext.Page %d of %r>" % (self.number, self.document.name)

    @property
    def size(self):
        """(width, height) as displayed: the crop box turned by /Rotate."""
        return self.document.page_size(self.number)

    def text(self, mode=None):
        """The page's text in `mode` (the document's by default)."""
        return self.document.page(self.number, mode)

    def words(self):
        """The words in reading order as tuples (x0, y0, x1, y1, text,
        block, line, word), the shape of PyMuPDF's get_text("words"): the
        box on the page as displayed (origin top left, y down, points),
        and block, line in block and word in line counted from 0."""
        return self.document.words(self.number)


# -- one-call shortcuts: each opens the file, answers and closes it.


def page_count(path, *, library=None):
    """Number of pages of the PDF at `path`."""
    with Document(_as_path(path), library=library) as doc:
        return doc.page_count()


def extract_page(path, number, *, library=None):
    """Text of page `number` (from 1) of the PDF at `path`, as the library's
    one-call function gives it (raw text)."""
    with Document(_as_path(path), mode="raw", library=library) as doc:
        return doc.page(number)


def extract_all(path, *, library=None):
    """Text of all pages of the PDF at `path`, separated by form feeds, as
    the library's one-call function gives it (raw text)."""
    with Document(_as_path(path), mode="raw", library=library) as doc:
        return doc.text()


def to_file(path, out_path, *, library=None):
    """Writes the text of all pages of the PDF at `path` to `out_path`."""
    lib = load_library(library)
    if not lib.to_file(encode_path(path), encode_path(out_path)):
        raise lib.error()


def search(path, phrase, *, library=None):
    """Ascending numbers of the pages of the PDF at `path` that hold
    `phrase`, without a limit on their number; [] when none.  A file that
    cannot be read raises PdfTextError (unlike the C pdftext_search, whose
    JSON answer is then simply empty).  Searches the raw text."""
    with Document(_as_path(path), mode="raw", library=library) as doc:
        return doc.search(phrase)


def _as_path(path):
    # The shortcuts take paths only: bytes here name a file, as in open().
    if isinstance(path, (bytes, bytearray, memoryview)):
        return _BytesPath(bytes(path))
    return path


class _BytesPath(os.PathLike):
    """A bytes path that Document reads as a path, not as contents."""

    def __init__(self, b):
        self._b = b

    def __fspath__(self):
        return self._b

    def __str__(self):
        return os.fsdecode(self._b)
