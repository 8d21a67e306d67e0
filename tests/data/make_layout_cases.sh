#!/bin/sh
# Makes the small PDFs of tests/data/layout/, each from a real producer,
# and the texts pdftotext gives for them (the reference the tests compare
# the layout and reading order texts with, word for word):
#   writer_table.pdf    LibreOffice Writer: a bordered table of three
#                       columns, a paragraph under it
#   pdftex_twocol.pdf   pdfTeX: a title over two columns of justified text
#                       and a page number under the gutter
#   reportlab_cols.pdf  reportlab: a running header, two columns of ragged
#                       text, a figure caption in the left one, a footer
# and for each NAME.pdf, NAME.layout.txt (pdftotext -layout) and
# NAME.reading.txt (pdftotext without options).
#
# CI never runs this; it records how the files were made.  Needs Debian's
# texlive-latex-base texlive-fonts-recommended python3-reportlab
# libreoffice-writer-nogui poppler-utils.
# Run it from anywhere: tests/data/make_layout_cases.sh
set -eu

cd "$(dirname "$0")"
OUT=$(pwd)/layout
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1 TZ=UTC LC_ALL=C.UTF-8
PY=/usr/bin/python3

note() { printf '== %s\n' "$*" >&2; }

# --- LibreOffice ------------------------------------------------------------
note soffice
cat >"$WORK/writer_table.html" <<'EOF'
<html><body>
<table border="1">
<tr><th>Station</th><th>January</th><th>February</th></tr>
<tr><td>North Quay</td><td>112.5 mm</td><td>98.0 mm</td></tr>
<tr><td>Old Bridge</td><td>131.25 mm</td><td>87.5 mm</td></tr>
</table>
<p>The figures were checked twice before they were copied.</p>
</body></html>
EOF
(cd "$WORK" && soffice --headless --convert-to pdf:writer_pdf_Export writer_table.html >/dev/null 2>&1)
cp "$WORK/writer_table.pdf" "$OUT/"

# --- pdfTeX -----------------------------------------------------------------
note pdflatex
cat >"$WORK/pdftex_twocol.tex" <<'EOF'
\documentclass[twocolumn]{article}
\usepackage[T1]{fontenc}
\usepackage[paperwidth=420pt,paperheight=330pt,margin=30pt]{geometry}
\title{Rain at the Old Bridge}
\author{A. Surveyor}
\date{}
\begin{document}
\maketitle
The survey team measured the rain at the old bridge every morning of
the season and wrote each reading into the register before the boat
left for the harbour office.

The harbour master compared the readings with those of the northern
station and found them close enough to keep the old gauge in service.

\newpage
The figures of the second month were lower, since the dry weather held
for most of it and the river fell by half a metre.

The committee thanked the team for its careful work in the field and
asked for the same survey in the coming year.
\end{document}
EOF
(cd "$WORK" && pdflatex -interaction=nonstopmode -halt-on-error pdftex_twocol.tex >pdftex_twocol.out 2>&1) ||
    { cat "$WORK/pdftex_twocol.out" >&2; exit 1; }
cp "$WORK/pdftex_twocol.pdf" "$OUT/"

# --- reportlab --------------------------------------------------------------
note reportlab
"$PY" - "$OUT/reportlab_cols.pdf" <<'EOF'
import sys
from reportlab.lib.pagesizes import A5
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=A5, invariant=1)
w, h = A5
c.setFont("Helvetica", 8)
c.drawString(40, h - 30, "Northfield Survey Notes")
c.drawRightString(w - 40, h - 30, "Spring 2024")
left = ["The team walked the eastern bank", "every morning and noted the level", "of the river at each marker post."]
right = ["At the northern station the gauge", "was read twice a day and the two", "readings were written side by side.",
         "The boat took the sheets to the", "harbour office every Friday, where", "the clerk copied them into the book."]
c.setFont("Helvetica", 9)
for i, s in enumerate(left):
    c.drawString(40, h - 70 - 12 * i, s)
c.rect(40, h - 200, 160, 90)
c.drawString(40, h - 215, "Figure 1: the marker posts.")
for i, s in enumerate(["The posts were set in 1990 and", "renewed after the flood."]):
    c.drawString(40, h - 240 - 12 * i, s)
for i, s in enumerate(right):
    c.drawString(220, h - 70 - 24 * i, s)
c.setFont("Helvetica", 8)
c.drawCentredString(w / 2, 30, "page 1")
c.showPage()
c.save()
EOF

# --- the reference texts ------------------------------------------------------
note pdftotext
for f in "$OUT"/*.pdf; do
    pdftotext -layout "$f" "${f%.pdf}.layout.txt"
    pdftotext "$f" "${f%.pdf}.reading.txt"
done
