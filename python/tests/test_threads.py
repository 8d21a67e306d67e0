"""One Document, many Python threads: the library releases the GIL in its
calls and a handle serves threads at once, so every answer is the one a
single thread gets, and the calls over all pages read them on threads of
their own when asked."""
import random
import threading

import pytest

import pdftext
from conftest import data

FILES = ["latex_article.pdf", "groff_guide.pdf", "lo_japanese.pdf", "reportlab_quarterly.pdf"]
MODES = ["raw", "clean", "layout", "reading", "words"]


def ask(doc, number, mode):
    page = doc[number - 1]
    return page.words() if mode == "words" else page.text(mode=mode)


@pytest.mark.parametrize("name", FILES)
def test_threads_on_one_document_get_one_threads_answers(name):
    with pdftext.Document(data(name)) as doc:
        n = len(doc)
        want = {(p, m): ask(doc, p, m) for p in range(1, n + 1) for m in MODES}
        want_all = {m: doc.text(mode=m) for m in MODES[:4]}
    for rounds in range(20):
        # A fresh document each round: the threads race to fill its caches.
        with pdftext.Document(data(name)) as doc:
            bad = []
            start = threading.Barrier(8)

            def work(seed):
                r = random.Random(seed)
                start.wait()
                for _ in range(10):
                    p, m = r.randint(1, n), r.choice(MODES)
                    if ask(doc, p, m) != want[(p, m)]:
                        bad.append((seed, p, m))
                if seed == 0:
                    for m in MODES[:4]:
                        if doc.text(mode=m, threads=3) != want_all[m]:
                            bad.append((seed, "all", m))

            threads = [threading.Thread(target=work, args=(rounds * 8 + t,)) for t in range(8)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            assert bad == []


@pytest.mark.parametrize("threads", [1, 2, 4, 0])
def test_text_with_threads_is_the_text(threads):
    with pdftext.Document(data("latex_article.pdf")) as doc:
        for mode in ["raw", "clean", "layout", "reading"]:
            assert doc.text(mode=mode, threads=threads) == doc.text(mode=mode)
        with pytest.raises(ValueError):
            doc.text(threads=-1)


def test_close_waits_for_calls_in_other_threads():
    # close() while other threads read pages: each call either answers in
    # full or fails with ValueError (closed), never reads a freed handle.
    doc = pdftext.Document(data("latex_article.pdf"))
    want = [page.text() for page in doc]
    outcomes = []
    running = threading.Barrier(5)

    def read():
        running.wait()
        for _ in range(50):
            try:
                outcomes.append(doc[1].text() == want[1])
            except ValueError:
                outcomes.append("closed")

    threads = [threading.Thread(target=read) for _ in range(4)]
    for t in threads:
        t.start()
    running.wait()
    doc.close()
    for t in threads:
        t.join()
    assert False not in outcomes
    assert doc.closed
