#!/bin/sh
# Cost of decryption: each PDF of a folder (default bench/corpus) rewritten
# by qpdf three ways -- unencrypted, RC4 128 bits and AES-256 (revision 6),
# both with the empty user password -- and the clean text of each taken
# with the pdftext program of a build, REPS times interleaved; prints the
# total median time of each way and the ratio to unencrypted (target at
# most 1.5).
#
#   bench/crypt_speed.sh BUILD_DIR [FOLDER] [REPS]
set -eu
build=${1:?usage: $0 BUILD_DIR [FOLDER] [REPS]}
folder=${2:-$(dirname "$0")/corpus}
reps=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
n=0
for f in "$folder"/*.pdf; do
  n=$((n + 1))
  qpdf "$f" "$work/$n.plain.pdf" 2>/dev/null || [ $? -eq 3 ] || continue
  qpdf --allow-weak-crypto --encrypt "" owner 128 --use-aes=n -- "$f" "$work/$n.rc4.pdf" 2>/dev/null || [ $? -eq 3 ] || continue
  qpdf --encrypt "" owner 256 -- "$f" "$work/$n.aes256.pdf" 2>/dev/null || [ $? -eq 3 ] || continue
done
python3 - "$build/pdftext" "$work" "$reps" <<'PY'
import glob, os, statistics, subprocess, sys, time
prog, work, reps = sys.argv[1], sys.argv[2], int(sys.argv[3])
ways = ("plain", "rc4", "aes256")
files = sorted({os.path.basename(p).split(".")[0] for p in glob.glob(work + "/*.aes256.pdf")})
times = {(f, w): [] for f in files for w in ways}
for _ in range(reps):
    for f in files:
        for w in ways:
            t = time.perf_counter()
            r = subprocess.run([prog, "%s/%s.%s.pdf" % (work, f, w), "/dev/null"])
            times[(f, w)].append(time.perf_counter() - t)
            if r.returncode:
                sys.exit("pdftext failed on %s.%s" % (f, w))
total = {w: sum(statistics.median(times[(f, w)]) for f in files) for w in ways}
print("files %d, reps %d" % (len(files), reps))
for w in ways:
    print("%-7s %8.1f ms  %.2f x plain" % (w, total[w] * 1000, total[w] / total["plain"]))
PY
