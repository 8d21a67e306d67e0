#!/usr/bin/python3
"""Non-ASCII coverage of a command's text against pdftotext -raw, with
both texts brought to one form first: NFKC (ligatures, presentation forms
and decomposed accents compare as the letters they stand for) without
the bidi embedding marks pdftotext -raw wraps right-to-left words in, and
with a dotless i or j before a combining accent read as i or j (TeX draws
"í" as an accent over a dotless i).

    bench/nonascii.py [--cmd 'build/pdftext {pdf} -'] PATH...

Prints, per file with at least 10 non-ASCII characters in the reference,
the share of them found in the command's text (as a multiset), and the
mean over those files; with -v also the characters most often missing.
"""
import argparse, collections, os, re, subprocess, sys, unicodedata

MARKS = dict.fromkeys(map(ord, '\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069'))


DOTLESS = re.compile('([\u0131\u0237])(?=[\u0300-\u036f])')


def text(cmd):
    r = subprocess.run(cmd, capture_output=True, timeout=120)
    t = r.stdout.decode('utf-8', 'replace').translate(MARKS)
    t = DOTLESS.sub(lambda m: 'i' if m.group(1) == '\u0131' else 'j', unicodedata.normalize('NFD', t))
    return unicodedata.normalize('NFKC', t)


def pdfs(paths):
    for p in paths:
        if os.path.isdir(p):
            for root, _, files in sorted(os.walk(p)):
                yield from (os.path.join(root, f) for f in sorted(files) if f.endswith('.pdf'))
        else:
            yield p


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--cmd', default='build/pdftext {pdf} -')
    ap.add_argument('-v', action='store_true')
    ap.add_argument('paths', nargs='+')
    a = ap.parse_args()
    shares = []
    for f in pdfs(a.paths):
        ref = collections.Counter(c for c in text(['pdftotext', '-raw', f, '-']) if ord(c) > 127 and not c.isspace())
        if sum(ref.values()) < 10:
            continue
        got = collections.Counter(c for c in text([x.replace('{pdf}', f) for x in a.cmd.split()]) if ord(c) > 127)
        miss = ref - got
        share = 1 - sum(miss.values()) / sum(ref.values())
        shares.append(share)
        extra = ' '.join(f'U+{ord(c):04X}x{n}' for c, n in miss.most_common(6)) if a.v and miss else ''
        print(f'{share:6.3f} {sum(ref.values()):7d}  {f}  {extra}')
    if shares:
        print(f'files {len(shares)}  mean {sum(shares) / len(shares):.3f}  '
              f'at least 0.99: {sum(s >= 0.99 for s in shares)}')


if __name__ == '__main__':
    sys.exit(main())
