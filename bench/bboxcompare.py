#!/usr/bin/python3
"""Compares the word boxes a command prints against those of pdftotext -bbox.

usage: bench/bboxcompare.py --cmd 'build/pdftext -bbox {pdf} -'
                            [--ref-cmd CMD] [--timeout S] [--tsv FILE] [-v]
                            PATH...

PATH is a PDF file or a folder searched recursively for *.pdf.  Both the
command (--cmd) and the reference (--ref-cmd, default
'pdftotext -bbox {pdf} -') are split like a shell line and run without a
shell, {pdf} replaced by the file's name; both must print pdftotext's -bbox
XHTML: <page width=.. height=..> elements holding
<word xMin=.. yMin=.. xMax=.. yMax=..>text</word> (-bbox-layout output, with
its flow/block/line wrappers, reads the same).

Per page, the two word lists are matched by text, in order
(difflib.SequenceMatcher, autojunk off; only its equal blocks count), and for
every matched pair the intersection-over-union (IoU) of the two boxes is
computed.  Pages are paired by number; words of pages the command lacks stay
unmatched, and a differing page count is noted.

A second pass pairs the words left over on both sides that have the same
text, in order of place on the page: words of blocks the two read in
another order (a table by rows against by columns) match there.  Its
share and median IoU are printed as "any order" beside the in-order
figures, which alone decide the exit status.

Per file it prints the reference words, the share of them matched and the
median IoU of the matched pairs.  A command that fails (non-zero exit, no
<page> in its output) or runs longer than --timeout seconds (default 60)
counts as 0 matched, with the reason; a file the reference fails on is
listed and left out of the totals.  Overall it prints the share of all
reference words matched (target >= 0.95), the median IoU over all matched
words (target >= 0.9), and the mean of the per-file values.

--tsv FILE writes one row per file (file, reference pages, command pages,
reference words, matched words, share, median IoU, note); -v prints a line
per page, with the matched pair of lowest IoU.

Exit status: 0 when both targets are met, 1 when one is missed, 2 on bad
usage or when no file had reference words.
"""
import argparse
import difflib
import html
import os
import re
import shlex
import signal
import statistics
import subprocess
import sys

SHARE_TARGET, IOU_TARGET = 0.95, 0.9
TOKEN = re.compile(r'<page\b[^>]*>|<word\b([^>]*)>(.*?)</word>', re.S)
ATTR = re.compile(r'(\w+)="([^"]*)"')


def find_pdfs(paths):
    """The PDF files named or found below the folders named, in order."""
    out = []
    for p in paths:
        if os.path.isdir(p):
            for d, dirs, files in os.walk(p):
                dirs.sort()
                out += [os.path.join(d, f) for f in sorted(files)
                        if f.lower().endswith('.pdf')]
        else:
            out.append(p)
    return out


def run(template, pdf, timeout):
    """Runs the command for pdf; returns (stdout text, None) or (None, reason)."""
    argv = [a.replace('{pdf}', pdf) for a in shlex.split(template)]
    try:
        # Own session, so a timeout kills the whole group (pipelines in sh -c).
        p = subprocess.Popen(argv, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True)
    except OSError as e:
        return None, 'cannot run: %s' % e
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return None, 'timeout after %g s' % timeout
    if p.returncode != 0:
        msg = err.decode('utf-8', 'replace').strip().splitlines()
        return None, 'exit %d%s' % (p.returncode, ': ' + msg[0] if msg else '')
    return out.decode('utf-8', 'replace'), None


def parse(text):
    """-bbox XHTML to a list of pages, each a list of (word, box)."""
    pages = []
    for m in TOKEN.finditer(text):
        if m.group(1) is None:
            pages.append([])
            continue
        a = dict(ATTR.findall(m.group(1)))
        try:
            box = tuple(float(a[k]) for k in ('xMin', 'yMin', 'xMax', 'yMax'))
        except (KeyError, ValueError):
            continue                       # a word without a usable box
        if not pages:
            pages.append([])
        pages[-1].append((html.unescape(m.group(2)).strip(), box))
    return pages


def iou(a, b):
    """Intersection over union of two boxes (x0, y0, x1, y1)."""
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    inter = max(w, 0.0) * max(h, 0.0)
    union = ((a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1])
             - inter)
    if union <= 0:                         # both boxes without area
        return 1.0 if a == b else 0.0
    return inter / union


def compare_page(ref, cand):
    """IoU of every pair matched by text, in order; and of the pairs the
    second pass adds out of order."""
    sm = difflib.SequenceMatcher(None, [w for w, _ in ref],
                                 [w for w, _ in cand], autojunk=False)
    blocks = sm.get_matching_blocks()
    pairs = [(ref[i + k][0], iou(ref[i + k][1], cand[j + k][1]))
             for i, j, n in blocks for k in range(n)]
    # Second pass: words left over on both sides with the same text, paired
    # in order of place on the page (top to bottom, left to right).  They
    # are the words of blocks read in another order (table rows against
    # columns), which the reading-order score judges; here only their
    # boxes count.
    used_r = set(i + k for i, _, n in blocks for k in range(n))
    used_c = set(j + k for _, j, n in blocks for k in range(n))
    left_r, left_c = {}, {}
    for i, (w, b) in enumerate(ref):
        if i not in used_r:
            left_r.setdefault(w, []).append(b)
    for j, (w, b) in enumerate(cand):
        if j not in used_c:
            left_c.setdefault(w, []).append(b)
    moved = []
    for w, rb in left_r.items():
        cb = sorted(left_c.get(w, []), key=lambda b: (b[1], b[0]))
        rb.sort(key=lambda b: (b[1], b[0]))
        moved += [(w, iou(a, b)) for a, b in zip(rb, cb)]
    return pairs, moved


def median(xs):
    return statistics.median(xs) if xs else None


def fmt(x):
    return '-' if x is None else '%.3f' % x


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)   # quiet end under head
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--cmd', required=True, help='command, {pdf} is the file')
    ap.add_argument('--ref-cmd', default='pdftotext -bbox {pdf} -')
    ap.add_argument('--timeout', type=float, default=60.0)
    ap.add_argument('--tsv', help='write a row per file to this file')
    ap.add_argument('-v', '--verbose', action='store_true')
    ap.add_argument('paths', nargs='+', metavar='PATH')
    args = ap.parse_args()
    for t in (args.cmd, args.ref_cmd):
        if '{pdf}' not in t:
            ap.error('command without {pdf}: %s' % t)
    pdfs = find_pdfs(args.paths)
    if not pdfs:
        ap.error('no PDF files found')

    rows, all_ious, any_ious, shares, medians = [], [], [], [], []
    total_ref = total_matched = 0
    print('%7s %6s %6s  %s' % ('words', 'share', 'IoU', 'file'))
    for pdf in pdfs:
        out, why = run(args.ref_cmd, pdf, args.timeout)
        ref = parse(out) if out is not None else []
        if not ref:
            why = why or 'no <page> in output'
            print('%7s %6s %6s  %s  reference failed: %s' % ('-', '-', '-', pdf, why))
            rows.append((pdf, 0, 0, 0, 0, '', '', 'reference failed: ' + why))
            continue
        out, why = run(args.cmd, pdf, args.timeout)
        cand = parse(out) if out is not None else []
        if out is not None and not cand:
            why = 'no <page> in output'
        notes = [why] if why else []
        if cand and len(cand) != len(ref):
            notes.append('pages %d, reference %d' % (len(cand), len(ref)))
        nref = sum(len(p) for p in ref)
        ious, detail, moved = [], [], []
        for no, rpage in enumerate(ref, 1):
            pairs, more = compare_page(rpage, cand[no - 1]) if no <= len(cand) else ([], [])
            ious += [v for _, v in pairs]
            moved += [v for _, v in more]
            if args.verbose:
                worst = min(pairs, key=lambda p: p[1]) if pairs else None
                detail.append('        page %d: %d words, %d matched, IoU %s%s' % (
                    no, len(rpage), len(pairs), fmt(median([v for _, v in pairs])),
                    ', lowest %.3f %r' % (worst[1], worst[0]) if worst else ''))
        share = len(ious) / nref if nref else None
        med = median(ious)
        if nref:                           # empty files count in no mean
            shares.append(share)
        if med is not None:
            medians.append(med)
        total_ref += nref
        total_matched += len(ious)
        all_ious += ious
        any_ious += ious + moved
        note = '; '.join(notes)
        print('%7d %6s %6s  %s%s' % (nref, fmt(share), fmt(med), pdf,
                                     '  ' + note if note else ''))
        for line in detail:
            print(line)
        rows.append((pdf, len(ref), len(cand), nref, len(ious),
                     fmt(share), fmt(med), note))

    if args.tsv:
        with open(args.tsv, 'w', encoding='utf-8') as f:
            f.write('file\tref_pages\tpages\tref_words\tmatched\tshare\t'
                    'median_iou\tnote\n')
            for r in rows:
                f.write('\t'.join(str(x).replace('\t', ' ') for x in r) + '\n')

    if not total_ref:
        print('no reference words in any file')
        return 2
    share, med = total_matched / total_ref, median(all_ious)
    ok_share = share >= SHARE_TARGET
    ok_iou = med is not None and med >= IOU_TARGET
    print('files %d, reference words %d, matched %d' % (
        len(pdfs), total_ref, total_matched))
    print('matched share %.4f (target >= %.2f) %s' % (
        share, SHARE_TARGET, 'PASS' if ok_share else 'FAIL'))
    print('median IoU    %s (target >= %.2f) %s' % (
        fmt(med), IOU_TARGET, 'PASS' if ok_iou else 'FAIL'))
    print('any order:    share %.4f, median IoU %s (in-order pairs and words '
          'of the same text left over, paired by place)' % (
              len(any_ious) / total_ref, fmt(median(any_ious))))
    print('mean per file: share %s, median IoU %s' % (
        fmt(statistics.mean(shares) if shares else None),
        fmt(statistics.mean(medians) if medians else None)))
    return 0 if ok_share and ok_iou else 1


if __name__ == '__main__':
    sys.exit(main())
