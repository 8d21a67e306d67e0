#!/bin/sh
# Makes the small one-page PDFs of tests/data/clean/, one per case, each
# from a real producer:
#   skia_widths.pdf          Chromium print to PDF (Skia): glyphs placed at
#                            fractional widths
#   tf1_scaled_tm.pdf        reportlab: text in a 1 pt font, sized by a
#                            12 0 0 12 x y Tm text matrix
#   cm_placed.pdf            reportlab: every line (and the words of one
#                            line) placed by its own cm
#   repeated_form.pdf        reportlab: one form XObject drawn three times
#   rtl_hebrew.pdf           LibreOffice: a right-to-left Hebrew paragraph
#                            with numbers
#   rtl_persian.pdf          Chromium: Persian with Persian digits and
#                            zero-width non-joiners
#   tex_logo_subscripts.pdf  pdfTeX: the TeX and LaTeX logos, sub- and
#                            superscripts
#   ligatures_accent.pdf     pdfTeX, OT1 encoding: fi/ffi/fl/ff ligatures and
#                            accents drawn as glyphs of their own
#
# CI never runs this; it records how the files were made.  Needs Debian's
# texlive-latex-base texlive-fonts-recommended python3-reportlab chromium
# libreoffice-writer-nogui fonts-dejavu-core fonts-noto-core.
# Run it from anywhere: tests/data/make_clean_cases.sh
#
# pdfTeX and reportlab files come out byte for byte the same on every run;
# Chromium and LibreOffice stamp the time of conversion (and LibreOffice an
# /ID derived from it), so those differ from run to run while their text
# does not.
set -eu

cd "$(dirname "$0")"
OUT=$(pwd)/clean
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1 TZ=UTC LC_ALL=C.UTF-8
PY=/usr/bin/python3           # Debian's python, which has reportlab

note() { printf '== %s\n' "$*" >&2; }

# --- pdfTeX ---------------------------------------------------------------
# pdfTeX hashes the output file name into /ID, so it runs inside $WORK.
latex() { # name: $WORK/name.tex -> clean/name.pdf
    (cd "$WORK" && pdflatex -interaction=nonstopmode -halt-on-error "$1.tex" >"$1.out" 2>&1) ||
        { cat "$WORK/$1.out" >&2; exit 1; }
    cp "$WORK/$1.pdf" "$OUT/$1.pdf"
}
note pdflatex
cat >"$WORK/tex_logo_subscripts.tex" <<'EOF'
\documentclass{article}
\pagestyle{empty}
\begin{document}
The \TeX{} and \LaTeX{} logos, $x_1 + y^2 = z_{10}$ and H$_2$O.
\end{document}
EOF
latex tex_logo_subscripts

# No fontenc: the OT1 fonts have no accented letters, so TeX draws each
# accent as a glyph of its own over or beside the letter.
cat >"$WORK/ligatures_accent.tex" <<'EOF'
\documentclass{article}
\pagestyle{empty}
\setlength{\parindent}{0pt}
\begin{document}
official efficient fluff affine

P\v{r}\'{\i}li\v{s} \v{z}lu\v{t}ou\v{c}k\'{y} k\r{u}\v{n}

na\"{\i}ve caf\'e
\end{document}
EOF
latex ligatures_accent

# --- reportlab --------------------------------------------------------------
note reportlab
"$PY" - "$OUT" <<'EOF'
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase.pdfmetrics import stringWidth

out = sys.argv[1]

# Text in a 1 pt font; the text matrix carries the size: 12 0 0 12 x y Tm.
c = canvas.Canvas(out + "/tf1_scaled_tm.pdf", pagesize=(360, 120), invariant=1)
t = c.beginText()
t.setTextTransform(12, 0, 0, 12, 36, 84)
t.setFont("Helvetica", 1, 1.25)
t.textLine("Set in a one point font and")
t.textLine("scaled to twelve by the text matrix.")
c.drawText(t)
t = c.beginText()
t.setTextTransform(9, 0, 0, 9, 36, 30)
t.setFont("Helvetica", 1, 1.2)
t.textLine("A smaller line: nine points, official and final.")
c.drawText(t)
c.showPage()
c.save()

# Each line placed by q 1 0 0 1 x y cm ... Q; the last line word by word.
c = canvas.Canvas(out + "/cm_placed.pdf", pagesize=(360, 120), invariant=1)
c.setFont("Times-Roman", 12)
for i, line in enumerate(["The harbour office kept the ledgers.",
                          "Each line is moved into place by cm."]):
    c.saveState()
    c.translate(36, 90 - 18 * i)
    c.drawString(0, 0, line)
    c.restoreState()
x = 36
for word in "Then every word of this line gets its own.".split():
    c.saveState()
    c.translate(x, 54)
    c.drawString(0, 0, word)
    c.restoreState()
    x += stringWidth(word + " ", "Times-Roman", 12)
c.showPage()
c.save()

# A stamp drawn as one form XObject, three times at different places.
c = canvas.Canvas(out + "/repeated_form.pdf", pagesize=(360, 160), invariant=1)
c.beginForm("stamp")
c.setFont("Helvetica-Bold", 10)
c.drawString(0, 0, "OFFICIAL COPY")
c.rect(-4, -4, 88, 16)
c.endForm()
c.setFont("Times-Roman", 12)
c.drawString(36, 124, "Harbour office, ledger page 12.")
for x, y in [(36, 90), (200, 90), (118, 40)]:
    c.saveState()
    c.translate(x, y)
    c.doForm("stamp")
    c.restoreState()
c.showPage()
c.save()
EOF

# --- Chromium (Skia) -------------------------------------------------------
chrome() { # name: $WORK/name.html -> clean/name.pdf
    chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
        "--user-data-dir=$WORK/chromium" "--print-to-pdf=$OUT/$1.pdf" \
        "file://$WORK/$1.html" >/dev/null 2>&1
}
note chromium
cat >"$WORK/skia_widths.html" <<'EOF'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Ferry</title>
<style>@page { size: 140mm 36mm; margin: 6mm }
body { margin: 0; font-family: 'DejaVu Serif'; font-size: 11pt }</style></head>
<body><p>The official ferry left the fjord at 7:45, and its efficient crew
waved to the harbour office while the café on the quay opened.</p></body></html>
EOF
chrome skia_widths

cat >"$WORK/rtl_persian.html" <<'EOF'
<!DOCTYPE html>
<html lang="fa" dir="rtl"><head><meta charset="utf-8"><title>گزارش</title>
<style>@page { size: 140mm 50mm; margin: 6mm }
body { margin: 0; font-family: 'Noto Naskh Arabic'; font-size: 13pt }</style></head>
<body><p>گروه سطح آب رودخانه را ۱۲ بار در سال ۱۴۰۲ اندازه گرفت.</p>
<p>داده‌ها در کتابخانه‌ی شهر نگهداری می‌شوند.</p></body></html>
EOF
chrome rtl_persian

# --- LibreOffice ------------------------------------------------------------
# A flat OpenDocument file: one right-to-left paragraph in Noto Serif
# Hebrew, which has no digits or punctuation, so LibreOffice takes those
# from a fallback font.
note soffice
cat >"$WORK/rtl_hebrew.fodt" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Noto Serif Hebrew" svg:font-family="'Noto Serif Hebrew'"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name-complex="Noto Serif Hebrew" style:font-size-complex="13pt"
    style:language-complex="he" style:country-complex="IL"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="RTL" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties style:writing-mode="rl-tb" fo:text-align="end" fo:margin-bottom="0.2cm"/>
  </style:style>
  <style:page-layout style:name="PL">
   <style:page-layout-properties fo:page-width="14cm" fo:page-height="4cm" fo:margin-top="0.6cm"
    fo:margin-bottom="0.6cm" fo:margin-left="0.6cm" fo:margin-right="0.6cm"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="PL"/>
 </office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="RTL">הצוות מדד את גובה המים בנהר 12 פעמים בשנת 2023.</text:p>
  <text:p text:style-name="RTL">הדוח הסופי פורסם בסוף הקיץ, אחרי עיכוב ארוך.</text:p>
 </office:text></office:body>
</office:document>
EOF
(cd "$WORK" && soffice --headless "-env:UserInstallation=file://$WORK/lo" \
    --convert-to pdf --outdir "$WORK" rtl_hebrew.fodt >/dev/null 2>&1)
cp "$WORK/rtl_hebrew.pdf" "$OUT/rtl_hebrew.pdf"

ls -l "$OUT" >&2
