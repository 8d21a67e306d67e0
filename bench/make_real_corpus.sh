#!/bin/sh
# Collects the PDFs that Debian packages installed on this machine ship
# (documentation of TeX Live, fonts, libraries ...) into a folder of links,
# for tools such as wordscore.py.  Not committed: the links point into
# /usr.  Usage: bench/make_real_corpus.sh [DIR] (default bench/real-corpus).
# More producers come with more packages, e.g. apt-get install texlive-doc-en
# or apt-get download of a package's -doc and dpkg -x.
set -eu
out=${1:-$(dirname "$0")/real-corpus}
mkdir -p "$out"
find /usr/share -name '*.pdf' -size +8k 2>/dev/null | sort | while read -r f; do
  name=$(printf '%s' "$f" | sed 's|^/usr/share/||; s|/|_|g')
  ln -sf "$f" "$out/$name"
done
echo "$(ls "$out" | wc -l) files in $out"
