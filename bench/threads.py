#!/usr/bin/python3
"""Pages of one document on several threads: the big document of the
benchmark corpus (bench/corpus, role "big": a book of 1,179 pages) through
`pdftext -j N FILE OUT` for N = 1, 2 and 4, repetitions interleaved, each
timed without a wrapper (peak memory from one more run of each N under
GNU time -v), OUT in /dev/shm.  Prints per N the median wall time, its speed-up over
one thread, the peak memory and its ratio to one thread's, and checks that
every run wrote the same bytes as one thread.

Targets (a 2-core machine): 2 threads at least 1.7 x as fast as one, with
at most 1.5 x its peak memory.

usage: bench/threads.py [-r REPS] [--build DIR] [--mode MODE] [FILE]
  --build DIR   folder with a Release build of pdftext (default:
                build-bench, or $PDFTEXT_BENCH_BUILD; bench/compare builds it)
  --mode MODE   raw, clean (default), layout, reading, bbox or tsv
Exit status 0 when measured, 1 when a run failed or wrote other bytes.
"""
import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
T_SPEEDUP = 1.7
T_MEMORY = 1.5


def big_file():
    with open(os.path.join(BENCH, 'corpus', 'manifest.tsv')) as f:
        rows = [line.rstrip('\n').split('\t') for line in f][1:]
    for r in rows:
        if r[3] == 'big':
            return os.path.join(BENCH, 'corpus', r[0])
    sys.exit('threads: no big document in bench/corpus/manifest.tsv (run bench/compare first)')


def run(exe, mode, jobs, pdf, out):
    """One timed run: (seconds, digest of OUT).  No timing wrapper's own
    start-up (GNU time's: a few ms) counts in the program's time."""
    flag = [] if mode == 'clean' else ['-' + mode]
    argv = [exe, '-q', '-j', str(jobs)] + flag + [pdf, out]
    t0 = time.perf_counter()
    p = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    dt = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit('threads: %s failed (%d): %s' % (' '.join(argv), p.returncode, p.stderr[-500:]))
    with open(out, 'rb') as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    return dt, digest


def peak(exe, mode, jobs, pdf, out):
    """Peak RSS in KiB of one run under GNU time -v."""
    flag = [] if mode == 'clean' else ['-' + mode]
    argv = ['/usr/bin/time', '-v', exe, '-q', '-j', str(jobs)] + flag + [pdf, out]
    p = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        sys.exit('threads: %s failed (%d): %s' % (' '.join(argv), p.returncode, p.stderr[-500:]))
    for line in p.stderr.splitlines():
        line = line.strip()
        if line.startswith('Maximum resident set size (kbytes):'):
            return int(line.split(':')[1])
    return 0


def main():
    ap = argparse.ArgumentParser(description='pages of one document on several threads')
    ap.add_argument('-r', type=int, default=5, dest='reps')
    ap.add_argument('--build', default=os.environ.get('PDFTEXT_BENCH_BUILD', os.path.join(ROOT, 'build-bench')))
    ap.add_argument('--mode', default='clean', choices=['raw', 'clean', 'layout', 'reading', 'bbox', 'tsv'])
    ap.add_argument('file', nargs='?')
    a = ap.parse_args()
    exe = os.path.join(a.build, 'pdftext')
    if not os.access(exe, os.X_OK):
        sys.exit('threads: no %s (build it, e.g. with bench/compare)' % exe)
    pdf = a.file or big_file()
    counts = (1, 2, 4)
    times = {n: [] for n in counts}
    peaks = {n: 0 for n in counts}
    digests = set()
    # The text goes to memory (/dev/shm where there is one): a disk's
    # write-back makes the wall times of one run swing by 20%.
    shm = '/dev/shm' if os.path.isdir('/dev/shm') and os.access('/dev/shm', os.W_OK) else None
    with tempfile.TemporaryDirectory(dir=shm) as tmp:
        out = os.path.join(tmp, 'out.txt')
        run(exe, a.mode, 1, pdf, out)  # warms the page cache
        for _ in range(a.reps):
            for n in counts:
                dt, digest = run(exe, a.mode, n, pdf, out)
                times[n].append(dt)
                digests.add(digest)
        for n in counts:
            peaks[n] = peak(exe, a.mode, n, pdf, out)
    print('%s, mode %s, %d repetitions (median wall time, peak RSS)' % (os.path.basename(pdf), a.mode, a.reps))
    one = statistics.median(times[1])
    for n in counts:
        t = statistics.median(times[n])
        print('  -j %d  %7.3f s  x%.2f  %7d KiB  x%.2f' % (n, t, one / t, peaks[n], peaks[n] / max(1, peaks[1])))
    speed2 = one / statistics.median(times[2])
    mem2 = peaks[2] / max(1, peaks[1])
    print('same bytes with every -j: %s' % ('yes' if len(digests) == 1 else 'NO'))
    print('2 threads: x%.2f faster (target %.1f): %s; memory x%.2f (target at most %.1f): %s' % (
        speed2, T_SPEEDUP, 'PASS' if speed2 >= T_SPEEDUP else 'FAIL',
        mem2, T_MEMORY, 'PASS' if mem2 <= T_MEMORY else 'FAIL'))
    return 0 if len(digests) == 1 else 1


if __name__ == '__main__':
    sys.exit(main())
