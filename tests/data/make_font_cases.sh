#!/bin/sh
# Makes the small PDFs of tests/data/fonts/, whose text needs what a font
# itself says about its codes (no ToUnicode map):
#   tex_builtin.pdf        pdfTeX without ToUnicode maps (its default): the
#                          encodings built into Computer Modern's Type 1
#                          programs (math symbols, braces, bullets, ligatures)
#   reportlab_symbol.pdf   reportlab: Symbol, ZapfDingbats and MacRoman text
#                          in the standard fonts, not embedded
#   skia_no_tounicode.pdf  clean/skia_widths.pdf (Chromium) with its ToUnicode
#                          maps removed: the text of its Identity-H TrueType
#                          fonts comes from their programs' cmaps
#   cjk_no_tounicode.pdf   cairo_chinese.pdf with its ToUnicode maps removed:
#                          cairo's subset has no cmap, so nothing maps
#
# CI never runs this; it records how the files were made.  Needs Debian's
# texlive-latex-base texlive-fonts-recommended python3-reportlab qpdf.
set -eu

cd "$(dirname "$0")"
OUT=$(pwd)/fonts
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1 TZ=UTC LC_ALL=C.UTF-8

cat >"$WORK/tex_builtin.tex" <<'TEX'
\documentclass{article}
\pagestyle{empty}
\pdfgentounicode=0
\begin{document}
The official file: $\{x \mid x > 0\}$ and $a \cdot b \le c$.
\begin{itemize}
\item first
\end{itemize}
\end{document}
TEX
(cd "$WORK" && pdflatex -interaction=batchmode tex_builtin.tex >/dev/null)
cp "$WORK/tex_builtin.pdf" "$OUT/"

/usr/bin/python3 - "$OUT/reportlab_symbol.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.pdfmetrics import Font, EmbeddedType1Face
c = canvas.Canvas(sys.argv[1], pagesize=(300, 150), invariant=1)
c.setFont("Symbol", 14)
c.drawString(20, 110, "\u03b1 + \u03b2 = \u03b3 \u2192 \u221e")
c.setFont("ZapfDingbats", 14)
c.drawString(20, 80, "\u2714 \u25cf \u2605")
# Times-Roman under MacRomanEncoding.
pdfmetrics.registerFont(Font("Times-Mac", "Times-Roman", "MacRomanEncoding"))
c.setFont("Times-Mac", 14)
c.drawString(20, 50, "bot\u00f3n \u2020 na\u00efve")
c.showPage()
c.save()
PY

# Removes every /ToUnicode entry of $1 into $2; fix-qdf repairs offsets.
strip_tounicode() {
  qpdf --qdf --object-streams=disable "$1" "$WORK/qdf.pdf" 2>/dev/null || true
  /usr/bin/python3 - "$WORK/qdf.pdf" "$WORK/stripped.pdf" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(re.sub(rb'/ToUnicode \d+ 0 R', b'', data))
PY
  fix-qdf "$WORK/stripped.pdf" >"$WORK/fixed.pdf"
  qpdf --object-streams=generate "$WORK/fixed.pdf" "$2"
}
strip_tounicode clean/skia_widths.pdf "$OUT/skia_no_tounicode.pdf"
strip_tounicode cairo_chinese.pdf "$OUT/cjk_no_tounicode.pdf"
