#!/usr/bin/python3
"""Checks that a command's physical layout keeps the columns of pdftotext -layout.

usage: bench/layoutcols.py --cmd 'build/pdftext -layout {pdf} -'
                           [--ref-cmd CMD] [--timeout S] [--tsv FILE] [-v]
                           PATH...

PATH is a PDF file or a folder searched recursively for *.pdf.  The command
(--cmd) and the reference (--ref-cmd, default 'pdftotext -layout {pdf} -')
are split like a shell line and run without a shell, {pdf} replaced by the
file's name; their text is split into pages at form feeds.

Column lines: reference lines holding two or more cells, a cell being a run
of words and the cells parted by a column gap of 2 or more spaces (tables,
two-column text).  For each column line the command's line is looked up on
the same page: first a line with the same words (as a multiset, lines with
equal words paired in order), else the line sharing the most words with it,
if that is at least half of the reference line's words ("found").  The
columns are kept when the reference cells appear, each as a run of words, in
the same order in that line, and no two neighbouring cells merge: between
them the command's line also has a gap of 2 or more spaces.

Per file it prints the reference column lines, the lines found and the lines
with their columns kept; overall the share of column lines kept.  A command
that fails or runs longer than --timeout seconds (default 60) keeps nothing,
with the reason; a file the reference fails on is listed and left out of the
totals.  A differing page count is noted.

--tsv FILE writes one row per file (file, reference pages, command pages,
column lines, found, kept, share, note); -v prints every column line not
kept, with the reason, the reference line and the command's line.

Exit status: 0 when every column line is kept, 1 when not, 2 on bad usage
or when the reference has no column line.
"""
import argparse
import collections
import os
import re
import shlex
import signal
import subprocess
import sys

GAP = re.compile(r'\s{2,}|\t')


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


def pages_of(text):
    """Text to pages of lines; the form feed after the last page ends nothing."""
    pages = text.split('\f')
    if len(pages) > 1 and not pages[-1].strip():
        pages.pop()
    return [p.split('\n') for p in pages]


def cells_of(line):
    """The cells of a line, each a list of words."""
    return [c.split() for c in GAP.split(line.strip()) if c.strip()]


def columns_kept(ref_cells, cand_line):
    """None when the cells keep their order and gaps in cand_line, else why not."""
    words, cell_no = [], []
    for i, cell in enumerate(cells_of(cand_line)):
        words += cell
        cell_no += [i] * len(cell)
    spans, pos = [], 0
    for cell in ref_cells:
        # Earliest run of the cell's words after the cell before it.
        n = len(cell)
        at = next((i for i in range(pos, len(words) - n + 1)
                   if words[i:i + n] == cell), None)
        if at is None:
            return 'cell %r missing or out of order' % ' '.join(cell)
        spans.append((at, at + n))
        pos = at + n
    for k in range(1, len(spans)):
        if cell_no[spans[k - 1][1] - 1] == cell_no[spans[k][0]]:
            return 'cells %r and %r merged' % (' '.join(ref_cells[k - 1]),
                                               ' '.join(ref_cells[k]))
    return None


def check_page(ref_lines, cand_lines):
    """(column lines, found, kept, [(reason, ref line, cand line)]) of a page."""
    bags = [collections.Counter(line.split()) for line in cand_lines]
    exact = collections.defaultdict(list)
    for i, line in enumerate(cand_lines):
        exact[tuple(sorted(line.split()))].append(i)
    ncol = found = kept = 0
    misses = []
    for line in ref_lines:
        # Every line takes its same-words partner, so equal lines pair in order.
        ws = line.split()
        same = exact.get(tuple(sorted(ws)))
        best = same.pop(0) if same else None
        cells = cells_of(line)
        if len(cells) < 2:
            continue
        ncol += 1
        if best is None:
            bag = collections.Counter(ws)
            shared = [sum((bag & b).values()) for b in bags]
            best = max(range(len(shared)), key=shared.__getitem__, default=None)
            if best is None or 2 * shared[best] < len(ws):
                misses.append(('not found', line, ''))
                continue
        found += 1
        why = columns_kept(cells, cand_lines[best])
        if why:
            misses.append((why, line, cand_lines[best]))
        else:
            kept += 1
    return ncol, found, kept, misses


def share(a, b):
    return '%.3f' % (a / b) if b else '-'


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)   # quiet end under head
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--cmd', required=True, help='command, {pdf} is the file')
    ap.add_argument('--ref-cmd', default='pdftotext -layout {pdf} -')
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

    rows = []
    tot = [0, 0, 0]                        # column lines, found, kept
    print('%6s %6s %6s %6s  %s' % ('lines', 'found', 'kept', 'share', 'file'))
    for pdf in pdfs:
        out, why = run(args.ref_cmd, pdf, args.timeout)
        if out is None:
            print('%6s %6s %6s %6s  %s  reference failed: %s' % (
                '-', '-', '-', '-', pdf, why))
            rows.append((pdf, 0, 0, 0, 0, 0, '-', 'reference failed: ' + why))
            continue
        ref = pages_of(out)
        out, why = run(args.cmd, pdf, args.timeout)
        cand = pages_of(out) if out is not None else []
        notes = [why] if why else []
        if cand and len(cand) != len(ref):
            notes.append('pages %d, reference %d' % (len(cand), len(ref)))
        counts, detail = [0, 0, 0], []
        for no, lines in enumerate(ref, 1):
            c = check_page(lines, cand[no - 1] if no <= len(cand) else [])
            counts = [a + b for a, b in zip(counts, c)]
            for reason, rline, cline in c[3]:
                detail.append('        page %d: %s\n          ref: %s\n'
                              '          cmd: %s' % (no, reason, rline.strip(),
                                                     cline.strip()))
        tot = [a + b for a, b in zip(tot, counts)]
        note = '; '.join(notes)
        print('%6d %6d %6d %6s  %s%s' % (*counts, share(counts[2], counts[0]),
                                         pdf, '  ' + note if note else ''))
        if args.verbose and out is not None:   # not every line of a failure
            for line in detail:
                print(line)
        rows.append((pdf, len(ref), len(cand), *counts,
                     share(counts[2], counts[0]), note))

    if args.tsv:
        with open(args.tsv, 'w', encoding='utf-8') as f:
            f.write('file\tref_pages\tpages\tcolumn_lines\tfound\tkept\t'
                    'share\tnote\n')
            for r in rows:
                f.write('\t'.join(str(x).replace('\t', ' ') for x in r) + '\n')

    print('files %d, column lines %d, found %d, kept %d' % (len(pdfs), *tot))
    if not tot[0]:
        print('no column lines in the reference')
        return 2
    print('columns kept: share %s' % share(tot[2], tot[0]))
    return 0 if tot[2] == tot[0] else 1


if __name__ == '__main__':
    sys.exit(main())
