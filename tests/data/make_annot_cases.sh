#!/bin/sh
# Makes the small PDFs of tests/data/annot/, with text in annotations and
# form fields, each from a real producer, and beside each what pdftotext
# prints of it (NAME.pdftotext.txt, poppler 22.12.0, default mode):
#   lo_form.pdf          LibreOffice Writer, exported with its form fields
#                        (src/lo_form.py through the UNO bridge): two filled
#                        text fields, a ticked check box and a drop-down
#                        list; empty appearances and /NeedAppearances true
#   reportlab_form.pdf   reportlab's acroForm: a text field, a choice, a
#                        check box and a multi-line text field, each with
#                        an appearance
#   mutool_freetext.pdf  mutool run: a FreeText annotation, an "Approved"
#                        stamp and a sticky note added to a page that
#                        mutool create made
#
# CI never runs this; it records how the files were made.  Needs Debian's
# libreoffice-writer-nogui python3-uno python3-reportlab mupdf-tools
# poppler-utils.  Run it from anywhere: tests/data/make_annot_cases.sh
#
# reportlab and mutool files come out byte for byte the same on every run;
# LibreOffice stamps the time of conversion (and an /ID derived from it).
set -eu

cd "$(dirname "$0")"
OUT=$(pwd)/annot
SRC=$(pwd)/src
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1 TZ=UTC LC_ALL=C.UTF-8
PY=/usr/bin/python3           # Debian's python, which has reportlab and uno

note() { printf '== %s\n' "$*" >&2; }

note LibreOffice
"$PY" "$SRC/lo_form.py" "$OUT/lo_form.pdf" "$WORK" >/dev/null 2>&1

note reportlab
"$PY" - "$OUT/reportlab_form.pdf" <<'PYEOF'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300), invariant=1)
c.setFont("Helvetica", 12)
c.drawString(30, 260, "Ferry booking")
c.drawString(30, 220, "Passenger:")
c.acroForm.textfield(name="passenger", value="Grace Hopper", x=110, y=212, width=200, height=22,
                     fontName="Helvetica", fontSize=11, borderWidth=1)
c.drawString(30, 180, "Crossing:")
c.acroForm.choice(name="crossing", value="Stromness", options=["Scrabster", "Stromness"], x=110, y=172,
                  width=120, height=22, fontName="Helvetica", fontSize=11)
c.drawString(30, 140, "Cabin:")
c.acroForm.checkbox(name="cabin", checked=True, x=110, y=136, size=16, buttonStyle="check")
c.drawString(30, 100, "Notes:")
c.acroForm.textfield(name="notes", value="Two bicycles\nOne dog", x=110, y=60, width=200, height=50,
                     fontName="Helvetica", fontSize=10, fieldFlags="multiline")
c.drawString(30, 30, "Thank you.")
c.showPage()
c.save()
PYEOF

note mutool
cat >"$WORK/base.txt" <<'TXT'
%%MediaBox 0 0 400 300
%%Font Helv Helvetica
BT /Helv 12 Tf 30 260 Td (Inspection notes for the pier) Tj ET
BT /Helv 12 Tf 30 230 Td (The east ladder needs a new rung.) Tj ET
TXT
cat >"$WORK/annotate.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(0);
var a = page.createAnnotation("FreeText");
a.setRect([30, 150, 330, 200]);
a.setContents("Checked by the harbour master on Monday.");
a.setDefaultAppearance("Helv", 11, [0]);
a.update();
var s = page.createAnnotation("Stamp");
s.setRect([200, 20, 380, 80]);
s.setIcon("Approved");
s.update();
var t = page.createAnnotation("Text");
t.setRect([350, 250, 370, 270]);
t.setContents("A sticky note that viewers show only as an icon.");
t.update();
doc.save(scriptArgs[1], "compress");
JS
mutool create -o "$WORK/base.pdf" "$WORK/base.txt"
mutool run "$WORK/annotate.js" "$WORK/base.pdf" "$OUT/mutool_freetext.pdf"

for f in "$OUT"/*.pdf; do
    pdftotext -enc UTF-8 "$f" "${f%.pdf}.pdftotext.txt" 2>/dev/null
done
ls -l "$OUT" >&2
