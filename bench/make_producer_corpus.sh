#!/bin/bash
# Builds a corpus of PDF files from many real producers, for word scoring
# with wordscore.py: reports of several pages with prose, headings, lists,
# a table, footnotes, accented Latin, some Greek and Cyrillic, a few files
# in Hebrew, Persian or Arabic, sub- and superscripts, the TeX logo and the
# fi/fl/ffi ligatures; plus documentation PDFs that Debian's -doc packages
# ship (older pdfTeX, XeTeX, dvipdfmx, Apache FOP, wkhtmltopdf, Quartz,
# LibreOffice 5, Ghostscript).  The text is written below or composed from
# fixed sentences with fixed seeds, so a rerun makes the same documents;
# LibreOffice, Chromium and cairo still stamp the time into their files.
# Not committed: only this script is.
#
# Usage: bench/make_producer_corpus.sh [DIR]   (default bench/producer-corpus)
#
# It installs nothing.  What each producer needs (Debian 12 packages):
#   pdfTeX     pdflatex        texlive-latex-base texlive-latex-recommended
#                              texlive-fonts-recommended lmodern
#   XeTeX      xelatex         texlive-xetex fonts-texgyre fonts-dejavu-core
#                              fonts-freefont-ttf fonts-noto-core culmus
#   LuaTeX     lualatex        texlive-luatex (luahbtex, fonts with HarfBuzz)
#   LibreOffice soffice        libreoffice-writer-nogui fonts-liberation2
#   Chromium   chromium        chromium
#   cairo      rsvg-convert    librsvg2-bin; and python3-cairo
#   reportlab  python3         python3-reportlab
#   groff      groff, gropdf   groff ghostscript
#   enscript   enscript        enscript ghostscript
#   R          Rscript         r-base-core
#   Texinfo    texi2pdf        texinfo (and texlive-xetex for its XeTeX run)
#   Ghostscript ps2pdf         ghostscript
#   Tesseract  tesseract       tesseract-ocr poppler-utils (OCR of pages of the
#                              files above, rendered at 200 dpi: scans with an
#                              invisible text layer)
#   Debian doc packages        apt-get download + dpkg -x (needs the network
#                              to Debian's mirror; skipped when it fails)
# All at once:
#   apt-get install -y --no-install-recommends texlive-latex-base \
#     texlive-latex-recommended texlive-fonts-recommended lmodern texlive-xetex \
#     texlive-luatex fonts-texgyre fonts-dejavu-core fonts-freefont-ttf \
#     fonts-noto-core culmus fonts-liberation2 libreoffice-writer-nogui \
#     chromium librsvg2-bin python3-cairo python3-reportlab groff ghostscript \
#     enscript r-base-core texinfo poppler-utils tesseract-ocr
# A producer whose tool is missing is skipped, and the apt-get line that
# brings it is printed.  At the end the folder holds PRODUCERS.tsv: each
# file with the Producer and Creator that pdfinfo reads from it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/producer-corpus}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1 TZ=UTC LC_ALL=C.UTF-8
PY3=/usr/bin/python3   # Debian's Python, which has reportlab and cairo
gen() { "$PY3" "$work/gen.py" "$@"; }

need() { # need TOOL PACKAGE...: true if TOOL is there, else says how to get it
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "skip: '$1' not found; apt-get install -y --no-install-recommends ${*:2}" >&2
  return 1
}
pyneed() { # pyneed MODULE PACKAGE
  "$PY3" -c "import $1" 2>/dev/null && return 0
  echo "skip: python module '$1' not found; apt-get install -y --no-install-recommends $2" >&2
  return 1
}
keep() { # keep FILE NAME: copies a made PDF into the corpus, or says it failed
  if [ -s "$1" ]; then cp "$1" "$out/$2.pdf"; else echo "failed: $2" >&2; fi
}

mkdir -p "$work/tex" "$work/lo" "$work/web" "$work/misc" "$work/deb"
cat > "$work/gen.py" <<'PY'
# Content generator for bench/make_producer_corpus.sh: builds documents from
# fixed sentences and a seeded sentence grammar, and writes them as LaTeX,
# HTML, ODT, DOCX, groff, Texinfo, plain text, SVG, PostScript or through
# reportlab and pycairo.  Usage: gen.py FORMAT OUT VARIANT [SEED]
import html
import random
import re
import sys
import zipfile

SUBJ = ["the survey team", "our small office", "the district engineer", "each field crew",
        "the committee", "the river authority", "a local historian", "the printer",
        "the harbour master", "the village council", "the official observer",
        "the library staff", "an efficient clerk", "the ferry company", "the first inspector",
        "the regional museum", "a young geologist", "the weather station"]
VERB = ["recorded", "measured", "described", "compared", "collected", "revised", "published",
        "examined", "noticed", "confirmed", "questioned", "defined", "reflected on",
        "influenced", "mapped", "photographed", "reported", "filed", "checked", "studied"]
OBJ = ["the flow of water", "the efficient use of paper", "several difficult cases",
       "the final figures", "a fluffy layer of silt", "the afflicted villages",
       "the office records", "the first draft", "an unusual suffix in the names",
       "the level of the lake", "the old harbour wall", "the spring floods",
       "a list of official stations", "the shape of the riverbed", "the fjord crossings",
       "the cost of the new bridge", "the sheets of the survey", "a set of affine corrections",
       "the monthly rainfall", "the rate of erosion", "the coffee accounts", "the waffle stand"]
ADV = ["in the early spring", "after a long delay", "with great care", "during the flood season",
       "near the old bridge", "at the northern station", "for the second time",
       "without official approval", "in the last week of June", "by the light of a lamp",
       "on behalf of the council", "at the request of the office", "in a rather hurried way",
       "before the first frost", "along the eastern bank"]
CONN = ["However,", "In addition,", "As a result,", "Meanwhile,", "Later,", "In most cases,",
        "For this reason,", "At first,", "In the end,", "Nevertheless,", "On the whole,"]
CLAUSE = ["because the fjord was frozen", "while the staff waited for the boat",
          "although the figures were incomplete", "so that others could follow the method",
          "when the water level fell", "which surprised the staff", "as the rules required",
          "since the old maps were unreliable", "until the weather improved",
          "after the flood had passed", "even though the budget was small"]
FOOTNOTES = ["See the annual report of 1932, pages 14 to 19.",
             "The figures were later corrected by the district office.",
             "A copy of the original sheet is kept in the regional archive.",
             "This station was closed in 1961 and reopened in 1974.",
             "Measured at noon, with the gauge cleaned beforehand.",
             "Private communication from the harbour master.",
             "The affidavit was signed by two official witnesses."]

LATIN = [
    "The survey team met in Zürich at the Café Müller, where Mr. Dvořák ordered crème brûlée "
    "and a naïve señor from São Paulo explained the façade of the old Hôtel de Ville.",
    "Names in the register include Ægir, Łukasz Żółć, Søren Kierkegaard, Ångström, "
    "Jiří Přibyl, Ödön Gárdonyi and Ñúñez; the office stood in the Straße des Friedens.",
    "Fußgänger in Køge, Poznań and Cluj-Napoca noticed the “official” notice—written "
    "in señorita Peña’s neat hand—about the élan of the coöperative’s déjà vu.",
]
CURRENCY = "Prices were quoted as 12 €, £3 and 500 ¥, which the clerk thought “fair enough”…"
GREEK = ["Η ομάδα μέτρησε τη στάθμη του νερού στο ποτάμι δώδεκα φορές.",
         "Η τελική έκθεση δημοσιεύθηκε στο τέλος του καλοκαιριού.",
         "Σε κάθε σταθμό καταγράφηκαν η θερμοκρασία, η ροή και το βάθος."]
RUSSIAN = ["Экспедиция измерила уровень воды в реке двенадцать раз.",
           "Окончательный отчёт был опубликован в конце лета.",
           "На каждой станции записывали температуру, расход и глубину воды."]
HEBREW = ["הצוות מדד את גובה המים בנהר 12 פעמים בשנת 2023.",
          "הדוח הסופי פורסם בסוף הקיץ, אחרי עיכוב ארוך.",
          "בכל תחנה נרשמו הטמפרטורה, הזרימה ועומק המים.",
          "התוצאות הושוו לנתונים של 1998 ושל 2010.",
          "רוב התושבים בכפרים הסמוכים עזרו לצוות באיסוף הדגימות.",
          "המשרד הציבורי ביקש עותק של הנתונים לפני הפרסום.",
          "ספריית העיר שומרת את הארכיון המלא בקומה השנייה.",
          "הגשר הישן נבנה בשנת 1921 ותוקן פעמיים מאז."]
PERSIAN = ["گروه سطح آب رودخانه را ۱۲ بار در سال ۱۴۰۲ اندازه گرفت.",
           "گزارش نهایی پس از تأخیری طولانی در پایان تابستان منتشر شد.",
           "در هر ایستگاه دما، جریان و عمق آب ثبت شد.",
           "نتایج با داده‌های سال ۱۳۷۷ و ۱۳۸۹ مقایسه شد.",
           "بیشتر ساکنان روستاهای نزدیک در جمع‌آوری نمونه‌ها به گروه کمک کردند.",
           "اداره‌ی دولتی پیش از انتشار یک نسخه از داده‌ها را درخواست کرد.",
           "کتابخانه‌ی شهر بایگانی کامل را در طبقه‌ی دوم نگه می‌دارد.",
           "پل قدیمی در سال ۱۳۰۰ ساخته شد و از آن زمان دو بار تعمیر شده است."]
ARABIC = ["قاس الفريق مستوى الماء في النهر 12 مرة في عام 2023.",
          "نُشر التقرير النهائي في نهاية الصيف بعد تأخير طويل.",
          "سُجلت في كل محطة درجة الحرارة والتدفق وعمق الماء.",
          "قورنت النتائج ببيانات عامي 1998 و2010."]
RTL_TEXT = {"he": HEBREW, "fa": PERSIAN, "ar": ARABIC}
RTL_HEAD = {"he": ("דוח על מפלס המים בנהר", ["מבוא", "שיטות", "תוצאות", "סיכום"],
                   ["מדידת עומק המים", "דגימת מים בכל תחנה", "רישום הטמפרטורה"],
                   ["תחנה", "עומק במטרים", "הערות"], [["צפון", "3.2", "זרימה חזקה"],
                   ["מרכז", "4.7", "ללא שינוי"], ["דרום", "2.9", "נבדק פעמיים"]]),
            "fa": ("گزارشی درباره‌ی سطح آب رودخانه", ["مقدمه", "روش‌ها", "نتایج", "جمع‌بندی"],
                   ["اندازه‌گیری عمق آب", "نمونه‌برداری در هر ایستگاه", "ثبت دما"],
                   ["ایستگاه", "عمق به متر", "توضیح"], [["شمال", "۳٫۲", "جریان تند"],
                   ["مرکز", "۴٫۷", "بدون تغییر"], ["جنوب", "۲٫۹", "دو بار بررسی شد"]]),
            "ar": ("تقرير عن مستوى الماء في النهر", ["مقدمة", "الطرق", "النتائج", "خلاصة"],
                   ["قياس عمق الماء", "أخذ عينات في كل محطة", "تسجيل درجة الحرارة"],
                   ["المحطة", "العمق بالمتر", "ملاحظات"], [["الشمال", "3.2", "تيار قوي"],
                   ["الوسط", "4.7", "دون تغيير"], ["الجنوب", "2.9", "فحص مرتين"]])}
MATH = ("The discharge $Q$ follows the rule $Q = k h^{2}$, where $h_{0}$ is the depth at "
        "the gauge; in the notes we write $x_{1} + y^{2} = z_{10}$, and the samples held "
        "H$_{2}$O with traces of CO$_{2}$ over an area of 12 m$^{2}$.")
TEXLOGO = ("The report was typeset with @TeX@ and @LaTeX@; the office staff found the "
           "official figures difficult to reconcile, so an efficient clerk rechecked the "
           "affine corrections and the fluffy notes in the file.")
TITLES = ["A Survey of the Northern River", "Notes from a Provincial Printing Office",
          "The Fjord Ferry Service, 1920 to 1960", "Rainfall and Erosion in the Upper Valley",
          "A Short History of the Harbour Library", "Field Reports of the District Engineer"]
AUTHORS = ["Margaret Ellison and Tomás Ferreira", "J. R. Whitfield", "Anna Kowalczyk",
           "Henrik Solberg and Claire Dufresne", "The Editorial Office", "Paul Okafor"]
SECTIONS = ["Introduction", "Methods", "Results", "Discussion", "Names and Places",
            "Conclusions", "Background", "Sources and Archives"]
METHOD_ITEMS = ["Depth was measured at each station with a weighted line.",
                "Flow was estimated from the time a float took to pass two marks.",
                "Samples were filed in numbered bottles and sent to the office.",
                "Each sheet was checked twice before it was copied into the register."]
SOURCE_ITEMS = ["Annual reports of the river authority, 1921 to 1960.",
                "Letters of the harbour master, kept in the regional museum.",
                "The official survey sheets, second edition.",
                "Interviews with the ferry staff, recorded in 1979."]


def cap(s):
    return s[0].upper() + s[1:]


def sentence(r, notes):
    t = r.randrange(5)
    s, v, o, a = r.choice(SUBJ), r.choice(VERB), r.choice(OBJ), r.choice(ADV)
    if t == 0:
        out = "%s %s %s %s %s." % (r.choice(CONN), s, v, o, a)
    elif t == 1:
        out = "%s %s %s, %s." % (cap(s), v, o, r.choice(CLAUSE))
    elif t == 2:
        out = "%s %s %s %s, and %s %s %s." % (cap(s), v, o, a, r.choice(SUBJ), r.choice(VERB), r.choice(OBJ))
    elif t == 3:
        out = "%s, %s %s %s." % (cap(a), s, v, o)
    else:
        out = "%s %s %s %s %s." % (r.choice(CONN), s, v, o, r.choice(CLAUSE))
    if notes and r.random() < 0.06:
        out += "[^%s]" % r.choice(FOOTNOTES)
    return out


def paragraph(r, n=None, notes=True):
    return " ".join(sentence(r, notes) for _ in range(n or r.randint(4, 7)))


def table(r, caption="Measurements at the stations"):
    rows = []
    for name in ["North Gate", "Mill Pond", "Old Bridge", "Ferry Landing", "South Weir"]:
        rows.append([name, "%.1f" % r.uniform(1, 9), "%d" % r.randint(12, 480),
                     r.choice(["clear", "muddy", "flood mark", "ice", "checked twice"])])
    return {"t": "table", "caption": caption,
            "head": ["Station", "Depth (m)", "Flow (m³/s)", "Remarks"], "rows": rows}


def make_doc(seed, scripts=("latin",), size=3, notes=True):
    """scripts: which of latin, sym, el, ru, he, fa, ar the producer can show.
    size: number of generated paragraphs per section (about a page per 2)."""
    r = random.Random(seed)
    doc = {"title": TITLES[seed % len(TITLES)], "author": AUTHORS[seed % len(AUTHORS)],
           "date": "November %d" % (1990 + seed), "sections": [], "lang": "en"}
    doc["abstract"] = paragraph(r, 3, False)
    secs = SECTIONS[:]
    names = secs[:2] + r.sample(secs[2:], 4)
    for i, name in enumerate(names):
        blocks = [{"t": "p", "text": paragraph(r, notes=notes)} for _ in range(size)]
        if name == "Methods":
            blocks.insert(1, {"t": "ol", "items": METHOD_ITEMS})
        if name == "Results":
            blocks.insert(1, table(r))
            blocks.append({"t": "p", "text": MATH})
        if name == "Sources and Archives" or i == 5:
            blocks.append({"t": "ul", "items": SOURCE_ITEMS})
        if name == "Names and Places" or i == 4:
            blocks.append({"t": "p", "text": LATIN[r.randrange(3)]})
            if "sym" in scripts:
                blocks.append({"t": "p", "text": CURRENCY})
            if "el" in scripts:
                blocks.append({"t": "p", "text": " ".join(GREEK), "script": "el"})
            if "ru" in scripts:
                blocks.append({"t": "p", "text": " ".join(RUSSIAN), "script": "ru"})
            for k in ("he", "fa", "ar"):
                if k in scripts:
                    blocks.append({"t": "p", "text": " ".join(r.sample(RTL_TEXT[k], 3)), "script": k})
        if i == 1:
            blocks.append({"t": "p", "text": TEXLOGO})
        if i == 0:
            blocks.append({"t": "p", "text": LATIN[seed % 3]})
        doc["sections"].append({"title": name, "blocks": blocks})
    return doc


def make_rtl_doc(seed, lang, size=3):
    """A document whose body is right-to-left (he, fa or ar), with an English line."""
    r = random.Random(seed)
    title, heads, items, head, rows = RTL_HEAD[lang]
    sents = RTL_TEXT[lang]
    doc = {"title": title, "author": "", "date": "", "sections": [], "lang": lang,
           "abstract": None}
    for i, h in enumerate(heads):
        blocks = []
        for _ in range(size):
            blocks.append({"t": "p", "text": " ".join(r.sample(sents, min(4, len(sents)))), "script": lang})
        if i == 1:
            blocks.insert(1, {"t": "ol", "items": items, "script": lang})
        if i == 2:
            blocks.insert(1, {"t": "table", "caption": "", "head": head, "rows": rows, "script": lang})
            blocks.append({"t": "p", "text": "Station readings (English summary): depth 3.2 m at the north gate, 4.7 m in the centre."})
        doc["sections"].append({"title": h, "blocks": blocks, "script": lang})
    return doc


# ---- inline markup: **bold**, //italic//, [^note], @TeX@, @LaTeX@, $math$
INLINE = re.compile(r"\*\*(.+?)\*\*|//(.+?)//|\[\^(.+?)\]|@(TeX|LaTeX)@|\$(.*?)\$")


def inline(text):
    out, pos = [], 0
    for m in INLINE.finditer(text):
        if m.start() > pos:
            out.append(("t", text[pos:m.start()]))
        if m.group(1):
            out.append(("b", m.group(1)))
        elif m.group(2):
            out.append(("i", m.group(2)))
        elif m.group(3):
            out.append(("fn", m.group(3)))
        elif m.group(4):
            out.append((m.group(4).lower(), m.group(4)))
        else:
            out.append(("math", m.group(5)))
        pos = m.end()
    if pos < len(text):
        out.append(("t", text[pos:]))
    return out


MATHTOK = re.compile(r"([A-Za-z])|(\d+)|_\{([^}]*)\}|\^\{([^}]*)\}|(\s+)|(.)")


def math_tokens(m):
    """-> list of (kind, text): var, num, sub, sup, space, op"""
    out = []
    for t in MATHTOK.finditer(m):
        if t.group(1):
            out.append(("var", t.group(1)))
        elif t.group(2):
            out.append(("num", t.group(2)))
        elif t.group(3) is not None:
            out.append(("sub", t.group(3)))
        elif t.group(4) is not None:
            out.append(("sup", t.group(4)))
        elif t.group(5):
            out.append(("space", " "))
        else:
            out.append(("op", t.group(6)))
    return out


def plain(text, notes=None):
    """Text without markup; footnotes are numbered into notes if a list is given."""
    out = []
    for k, v in inline(text):
        if k == "fn":
            if notes is not None:
                notes.append(v)
                out.append("[%d]" % len(notes))
        elif k == "math":
            for mk, mv in math_tokens(v):
                out.append({"sub": "_" + mv, "sup": "^" + mv}.get(mk, mv))
        else:
            out.append(v)
    return "".join(out)


# ---- LaTeX (pdfTeX, XeTeX, LuaTeX)
TEX_ESC = {"\\": r"\textbackslash{}", "&": r"\&", "%": r"\%", "#": r"\#", "_": r"\_",
           "{": r"\{", "}": r"\}", "~": r"\textasciitilde{}", "^": r"\textasciicircum{}",
           "$": r"\$"}


def tex_esc(s):
    return "".join(TEX_ESC.get(c, c) for c in s)


def tex_inline(text, rtl=None):
    out = []
    for k, v in inline(text):
        if k == "t":
            s = tex_esc(v)
            ltr = r"([0-9A-Za-z\u06f0-\u06f9][0-9A-Za-z\u06f0-\u06f9.,()\u066b]*[0-9A-Za-z\u06f0-\u06f9)]|[0-9A-Za-z\u06f0-\u06f9])"
            if rtl == "xetex":  # digits and Latin runs left to right inside \beginR
                s = re.sub(ltr, r"\\beginL \1\\endL{}", s)
            elif rtl == "luatex":  # HarfBuzz would otherwise lay out digits right to left
                s = re.sub(ltr, r"{\\textdir TLT \1}", s)
            out.append(s)
        elif k == "b":
            out.append(r"\textbf{%s}" % tex_esc(v))
        elif k == "i":
            out.append(r"\emph{%s}" % tex_esc(v))
        elif k == "fn":
            out.append(r"\footnote{%s}" % tex_esc(v))
        elif k == "tex":
            out.append(r"\TeX{}")
        elif k == "latex":
            out.append(r"\LaTeX{}")
        elif k == "math":
            out.append("$%s$" % v)
    return "".join(out)


def latex(doc, engine, variant):
    opts = {"pdftex": {"ot1": ("11pt", "", ""),
                       "lmodern": ("11pt", r"\usepackage[T1]{fontenc}\usepackage{lmodern}\usepackage{hyperref}", ""),
                       "times": ("10pt,twocolumn", r"\usepackage[T1]{fontenc}\usepackage{mathptmx}", ""),
                       "palatino": ("11pt", r"\usepackage[T1]{fontenc}\usepackage{mathpazo}\usepackage{microtype}", ""),
                       "report": ("11pt", "", "report")},
            "xetex": {"dejavu": ("11pt", r"\usepackage{fontspec}\setmainfont{DejaVu Serif}", ""),
                      "pagella": ("11pt", r"\usepackage{fontspec}\setmainfont{TeX Gyre Pagella}\newfontfamily\intlfont{FreeSerif}", ""),
                      "freeserif": ("12pt", r"\usepackage{fontspec}\setmainfont{FreeSerif}", ""),
                      "noto": ("11pt", r"\usepackage{fontspec}\setmainfont{Noto Serif}", "")},
            "luatex": {"lm": ("11pt", r"\usepackage{fontspec}\setmainfont{Latin Modern Roman}[Renderer=HarfBuzz]", ""),
                       "termes": ("11pt", r"\usepackage{fontspec}\setmainfont{TeX Gyre Termes}[Renderer=HarfBuzz]\newfontfamily\intlfont{FreeSerif}[Renderer=HarfBuzz]", ""),
                       "freeserif": ("11pt,twocolumn", r"\usepackage{fontspec}\setmainfont{FreeSerif}[Renderer=HarfBuzz]", ""),
                       "noto": ("11pt", r"\usepackage{fontspec}\setmainfont{Noto Serif}[Renderer=HarfBuzz]", "")},
            }[engine][variant]
    size, pre, cls = opts
    cls = cls or "article"
    L = [r"\documentclass[%s,a4paper]{%s}" % (size, cls), pre, r"\usepackage[margin=25mm]{geometry}"]
    if engine == "xetex":
        L.append(r"\TeXXeTstate=1")
        L.append(r"\newfontfamily\hebfont{Frank Ruehl CLM}[Script=Hebrew]")
        L.append(r"\newfontfamily\arabfont{Noto Naskh Arabic}[Script=Arabic]")
    if engine == "luatex":
        L.append(r"\newfontfamily\hebfont{David CLM}[Script=Hebrew,Renderer=HarfBuzz]")
        L.append(r"\newfontfamily\arabfont{Noto Naskh Arabic}[Script=Arabic,Renderer=HarfBuzz]")
    if r"\intlfont" not in pre:
        L.append(r"\let\intlfont\relax")
    L += [r"\title{%s}" % tex_esc(doc["title"]), r"\author{%s}" % tex_esc(doc["author"]),
          r"\date{%s}" % doc["date"], r"\begin{document}", r"\maketitle"]
    if cls == "report":
        L.append(r"\tableofcontents")
    if doc.get("abstract"):
        L += [r"\begin{abstract}", tex_inline(doc["abstract"]), r"\end{abstract}"]
    for sec in doc["sections"]:
        L.append((r"\chapter{%s}" if cls == "report" else r"\section{%s}") % tex_esc(sec["title"]))
        for b in sec["blocks"]:
            sc = b.get("script")
            if b["t"] == "p":
                if sc in ("he", "fa", "ar"):
                    font = r"\hebfont" if sc == "he" else r"\arabfont"
                    if engine == "xetex":
                        L.append(r"{%s\beginR %s\endR\par}" % (font, tex_inline(b["text"], "xetex")))
                    else:
                        L.append(r"{\pardir TRT\textdir TRT%s\noindent %s\par}" % (font, tex_inline(b["text"], "luatex")))
                elif sc in ("el", "ru"):
                    L.append(r"{\intlfont %s\par}" % tex_inline(b["text"]))
                else:
                    L.append(tex_inline(b["text"]))
                L.append("")
            elif b["t"] in ("ul", "ol"):
                env = "itemize" if b["t"] == "ul" else "enumerate"
                L.append(r"\begin{%s}" % env)
                L += [r"\item %s" % tex_inline(i) for i in b["items"]]
                L.append(r"\end{%s}" % env)
            elif b["t"] == "table":
                L += [r"\begin{table}[htbp]", r"\centering", r"\caption{%s}" % tex_esc(b["caption"]),
                      r"\begin{tabular}{lrrl}", r"\hline",
                      " & ".join(tex_esc(h).replace("m³/s", r"m$^3$/s") for h in b["head"]) + r" \\", r"\hline"]
                L += [" & ".join(tex_esc(c) for c in row) + r" \\" for row in b["rows"]]
                L += [r"\hline", r"\end{tabular}", r"\end{table}"]
    L.append(r"\end{document}")
    return "\n".join(L) + "\n"


def latex_rtl(doc, lang):
    """LuaLaTeX document whose main direction is right to left."""
    font = "David CLM" if lang == "he" else "Noto Naskh Arabic"
    script = "Hebrew" if lang == "he" else "Arabic"
    L = [r"\documentclass[12pt,a4paper]{article}", r"\usepackage{fontspec}",
         r"\usepackage[margin=25mm]{geometry}",
         r"\setmainfont{%s}[Script=%s,Renderer=HarfBuzz]" % (font, script),
         r"\newfontfamily\latinfont{FreeSerif}[Renderer=HarfBuzz]",
         r"\begin{document}", r"\pagedir TRT\pardir TRT\textdir TRT\bodydir TRT",
         r"\begin{center}{\LARGE %s}\end{center}" % doc["title"]]
    for sec in doc["sections"]:
        L.append(r"\section*{%s}" % sec["title"])
        for b in sec["blocks"]:
            if b["t"] == "p":
                if b.get("script"):
                    L.append(tex_inline(b["text"], "luatex") + "\n")
                else:
                    L.append(r"{\pardir TLT\textdir TLT\latinfont %s\par}" % tex_inline(b["text"]))
            elif b["t"] == "ol":
                L.append(r"\begin{enumerate}")
                L += [r"\item %s" % i for i in b["items"]]
                L.append(r"\end{enumerate}")
            elif b["t"] == "table":
                cell = lambda c: r"\textdir TRT " + tex_inline(c, "luatex")
                L += [r"\begin{center}\begin{tabular}{lll}\hline", " & ".join(map(cell, b["head"])) + r"\\\hline"]
                L += [" & ".join(map(cell, row)) + r"\\" for row in b["rows"]]
                L += [r"\hline\end{tabular}\end{center}"]
    L.append(r"\end{document}")
    return "\n".join(L) + "\n"


# ---- HTML (Chromium, LibreOffice)
CSS = {
    "serif": "body{font-family:'DejaVu Serif',serif;font-size:11pt;line-height:1.45;margin:0 1cm;text-align:justify;hyphens:auto}",
    "columns": "body{font-family:'Liberation Sans',sans-serif;font-size:10pt;column-count:2;column-gap:1cm;margin:0}"
               "h1,.author,.abstract{column-span:all}",
    "spaced": "body{font-family:'Liberation Serif',serif;font-size:12pt;letter-spacing:0.06em;word-spacing:0.2em;margin:0 1.5cm}"
              "h1,h2{letter-spacing:0.25em;text-transform:uppercase;font-weight:normal}"
              "p.abstract{letter-spacing:-0.02em}",
    "noto": "body{font-family:'Noto Serif',serif;font-size:11pt;margin:0 1cm}"
            "h2{font-variant:small-caps}table{border-collapse:collapse}td,th{border:1px solid #444;padding:2pt 6pt}",
    "rtl": "body{font-family:'Noto Serif Hebrew','Noto Naskh Arabic','DejaVu Sans',serif;font-size:13pt;margin:0 1.5cm}"
           "table{border-collapse:collapse}td,th{border:1px solid #444;padding:3pt 8pt}",
}
BASECSS = (".tex sub{vertical-align:-0.5ex;margin-left:-0.1667em;margin-right:-0.125em;font-size:1em;text-transform:uppercase}"
           ".latex sup{text-transform:uppercase;font-size:0.75em;vertical-align:0.25em;margin-left:-0.36em;margin-right:-0.15em}"
           ".author{font-style:italic;text-align:center}h1{text-align:center}")


def html_inline(text, notes):
    out = []
    for k, v in inline(text):
        e = html.escape(v, quote=False)
        if k == "t":
            out.append(e)
        elif k == "b":
            out.append("<b>%s</b>" % e)
        elif k == "i":
            out.append("<i>%s</i>" % e)
        elif k == "fn":
            notes.append(e)
            out.append('<sup><a href="#n%d">%d</a></sup>' % (len(notes), len(notes)))
        elif k == "tex":
            out.append('<span class="tex">T<sub>e</sub>X</span>')
        elif k == "latex":
            out.append('<span class="latex">L<sup>a</sup>T<sub>e</sub>X</span>')
        elif k == "math":
            for mk, mv in math_tokens(v):
                out.append({"var": "<i>%s</i>", "sub": "<sub>%s</sub>", "sup": "<sup>%s</sup>"}.get(mk, "%s") % html.escape(mv))
    return "".join(out)


def html_doc(doc, style):
    lang = doc.get("lang", "en")
    rtl = lang in ("he", "fa", "ar")
    notes = []
    B = ['<!DOCTYPE html>', '<html lang="%s"%s><head><meta charset="utf-8"><title>%s</title>'
         % (lang, ' dir="rtl"' if rtl else "", html.escape(doc["title"])),
         "<style>%s%s</style></head><body>" % (CSS[style], BASECSS), "<h1>%s</h1>" % html.escape(doc["title"])]
    if doc.get("author"):
        B.append('<p class="author">%s, %s</p>' % (html.escape(doc["author"]), doc["date"]))
    if doc.get("abstract"):
        B.append('<p class="abstract"><b>Abstract.</b> %s</p>' % html_inline(doc["abstract"], notes))
    for sec in doc["sections"]:
        B.append("<h2>%s</h2>" % html.escape(sec["title"]))
        for b in sec["blocks"]:
            sc = b.get("script")
            attr = ' lang="%s"' % sc if sc else ""
            if sc in ("he", "fa", "ar") and not rtl:
                attr += ' dir="rtl"'
            if not sc and rtl:
                attr = ' lang="en" dir="ltr"'
            if b["t"] == "p":
                B.append("<p%s>%s</p>" % (attr, html_inline(b["text"], notes)))
            elif b["t"] in ("ul", "ol"):
                B.append("<%s%s>%s</%s>" % (b["t"], attr, "".join("<li>%s</li>" % html_inline(i, notes) for i in b["items"]), b["t"]))
            elif b["t"] == "table":
                B.append("<table%s>%s<tr>%s</tr>%s</table>" % (
                    attr, "<caption>%s</caption>" % html.escape(b["caption"]) if b["caption"] else "",
                    "".join("<th>%s</th>" % html.escape(h) for h in b["head"]),
                    "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % html.escape(c) for c in row) for row in b["rows"])))
    if notes:
        B.append("<h2>Notes</h2><ol>%s</ol>" % "".join('<li id="n%d">%s</li>' % (i + 1, n) for i, n in enumerate(notes)))
    B.append("</body></html>")
    return "\n".join(B) + "\n"


# ---- OpenDocument text (.odt) and Word (.docx) for LibreOffice
def x(s):
    return html.escape(s, quote=True)


ODT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'office:version="1.3"')


def odt_inline(text, state):
    out = []
    for k, v in inline(text):
        if k == "t":
            out.append(x(v))
        elif k in ("b", "i"):
            out.append('<text:span text:style-name="T%s">%s</text:span>' % (k, x(v)))
        elif k == "fn":
            state["n"] += 1
            out.append('<text:note text:id="ftn%d" text:note-class="footnote"><text:note-citation>%d</text:note-citation>'
                       '<text:note-body><text:p text:style-name="Footnote">%s</text:p></text:note-body></text:note>'
                       % (state["n"], state["n"], x(v)))
        elif k in ("tex", "latex"):
            out.append(v)
        elif k == "math":
            for mk, mv in math_tokens(v):
                if mk == "var":
                    out.append('<text:span text:style-name="Ti">%s</text:span>' % x(mv))
                elif mk in ("sub", "sup"):
                    out.append('<text:span text:style-name="T%s">%s</text:span>' % (mk, x(mv)))
                else:
                    out.append(x(mv))
    return "".join(out)


def odt(doc, path, font, complex_font):
    rtl_doc = doc.get("lang") in ("he", "fa", "ar")
    state = {"n": 0}
    body = ['<text:p text:style-name="Title">%s</text:p>' % x(doc["title"])]
    if doc.get("author"):
        body.append('<text:p text:style-name="Subtitle">%s, %s</text:p>' % (x(doc["author"]), doc["date"]))
    if doc.get("abstract"):
        body.append('<text:p text:style-name="Body"><text:span text:style-name="Tb">Abstract. </text:span>%s</text:p>'
                    % odt_inline(doc["abstract"], state))
    for sec in doc["sections"]:
        body.append('<text:h text:style-name="H1" text:outline-level="1">%s</text:h>' % x(sec["title"]))
        for b in sec["blocks"]:
            sc = b.get("script")
            ps = "Body"
            if sc in ("he", "fa", "ar"):
                ps = "RTL"
            elif rtl_doc:
                ps = "LTR"
            if b["t"] == "p":
                body.append('<text:p text:style-name="%s">%s</text:p>' % (ps, odt_inline(b["text"], state)))
            elif b["t"] in ("ul", "ol"):
                body.append('<text:list text:style-name="%s">' % ("LB" if b["t"] == "ul" else "LN"))
                body += ['<text:list-item><text:p text:style-name="%s">%s</text:p></text:list-item>'
                         % (ps if ps != "Body" else "List", odt_inline(i, state)) for i in b["items"]]
                body.append("</text:list>")
            elif b["t"] == "table":
                if b["caption"]:
                    body.append('<text:p text:style-name="Caption">%s</text:p>' % x(b["caption"]))
                n = len(b["head"])
                body.append('<table:table table:name="T%d" table:style-name="Tbl">' % len(body))
                body.append('<table:table-column table:number-columns-repeated="%d"/>' % n)
                for row, st in [(b["head"], "Tb")] + [(rw, None) for rw in b["rows"]]:
                    body.append("<table:table-row>")
                    for c in row:
                        inner = '<text:span text:style-name="Tb">%s</text:span>' % x(c) if st else x(c)
                        body.append('<table:table-cell table:style-name="Cell" office:value-type="string"><text:p text:style-name="%s">%s</text:p></table:table-cell>'
                                    % ("RTL" if sc else "Cellp", inner))
                    body.append("</table:table-row>")
                body.append("</table:table>")
    auto = ('<office:automatic-styles>'
            '<style:style style:name="Tb" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-complex="bold"/></style:style>'
            '<style:style style:name="Ti" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>'
            '<style:style style:name="Tsub" style:family="text"><style:text-properties style:text-position="sub 58%%"/></style:style>'
            '<style:style style:name="Tsup" style:family="text"><style:text-properties style:text-position="super 58%%"/></style:style>'
            '<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="center"%s/></style:style>'
            '<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:padding="0.08cm" fo:border="0.5pt solid #000000"/></style:style>'
            '<text:list-style style:name="LB"><text:list-level-style-bullet text:level="1" text:bullet-char="•">'
            '<style:list-level-properties text:space-before="0.4cm" text:min-label-width="0.5cm"/></text:list-level-style-bullet></text:list-style>'
            '<text:list-style style:name="LN"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1">'
            '<style:list-level-properties text:space-before="0.4cm" text:min-label-width="0.6cm"/></text:list-level-style-number></text:list-style>'
            '</office:automatic-styles>') % (' style:writing-mode="rl-tb"' if rtl_doc else "")
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s>%s'
               '<office:body><office:text>%s</office:text></office:body></office:document-content>'
               % (ODT_NS, auto, "".join(body)))
    rtl_props = '<style:paragraph-properties style:writing-mode="rl-tb" fo:text-align="start"/>'
    def pstyle(name, props, text_props="", parent="Standard"):
        return ('<style:style style:name="%s" style:family="paragraph" style:parent-style-name="%s">%s'
                '<style:text-properties %s/></style:style>' % (name, parent, props, text_props))
    styles = ('<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s>'
              '<office:font-face-decls><style:font-face style:name="%s" svg:font-family="\'%s\'"/>'
              '<style:font-face style:name="%s" svg:font-family="\'%s\'"/></office:font-face-decls>'
              '<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name="%s" '
              'fo:font-size="11pt" style:font-name-complex="%s" style:font-size-complex="12pt" fo:language="en" fo:country="GB"/></style:default-style>'
              '<style:style style:name="Standard" style:family="paragraph"/>%s%s%s%s%s%s%s%s%s%s</office:styles>'
              '<office:automatic-styles><style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" '
              'fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.2cm" fo:margin-right="2.2cm"%s/>'
              '</style:page-layout></office:automatic-styles><office:master-styles><style:master-page style:name="Standard" '
              'style:page-layout-name="PL"/></office:master-styles></office:document-styles>') % (
        ODT_NS, font, font, complex_font, complex_font, font, complex_font,
        pstyle("Body", '<style:paragraph-properties fo:margin-bottom="0.2cm" fo:text-align="justify"%s/>' % (' style:writing-mode="lr-tb"' if rtl_doc else "")),
        pstyle("LTR", '<style:paragraph-properties fo:margin-bottom="0.2cm" style:writing-mode="lr-tb" fo:text-align="left"/>'),
        pstyle("RTL", rtl_props),
        pstyle("List", '<style:paragraph-properties fo:margin-bottom="0.1cm"/>'),
        pstyle("Cellp", ""),
        pstyle("Title", '<style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.3cm"/>', 'fo:font-size="20pt" fo:font-weight="bold" style:font-size-complex="20pt"'),
        pstyle("Subtitle", '<style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.5cm"/>', 'fo:font-style="italic"'),
        pstyle("H1", '<style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>', 'fo:font-size="14pt" fo:font-weight="bold" style:font-size-complex="15pt" style:font-weight-complex="bold"'),
        pstyle("Caption", '<style:paragraph-properties fo:text-align="center"/>', 'fo:font-style="italic"'),
        pstyle("Footnote", "", 'fo:font-size="9pt"'),
        ' style:writing-mode="rl-tb"' if rtl_doc else "")
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
                '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype", (1980, 1, 1, 0, 0, 0)), "application/vnd.oasis.opendocument.text")
        for name, data in (("content.xml", content), ("styles.xml", styles), ("META-INF/manifest.xml", manifest)):
            z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)


def docx(doc, path, font, cs_font):
    W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    notes = []
    rtl_doc = doc.get("lang") in ("he", "fa", "ar")

    def run(t, props="", rtl=False):
        if rtl:
            props += "<w:rtl/>"
        return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % ("<w:rPr>%s</w:rPr>" % props if props else "", x(t))

    def runs(text, rtl=False):
        out = []
        for k, v in inline(text):
            if k == "t" or k in ("tex", "latex"):
                out.append(run(v, rtl=rtl))
            elif k == "b":
                out.append(run(v, "<w:b/>", rtl))
            elif k == "i":
                out.append(run(v, "<w:i/>", rtl))
            elif k == "fn":
                notes.append(v)
                out.append('<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="%d"/></w:r>' % (len(notes) + 1))
            elif k == "math":
                for mk, mv in math_tokens(v):
                    out.append(run(mv, {"var": "<w:i/>", "sub": '<w:vertAlign w:val="subscript"/>',
                                        "sup": '<w:vertAlign w:val="superscript"/>'}.get(mk, "")))
        return "".join(out)

    def para(content, style=None, rtl=False, ind=None):
        ppr = ""
        if style:
            ppr += '<w:pStyle w:val="%s"/>' % style
        if rtl:
            ppr += "<w:bidi/>"
        if ind:
            ppr += '<w:ind w:left="720" w:hanging="360"/>'
        return "<w:p>%s%s</w:p>" % ("<w:pPr>%s</w:pPr>" % ppr if ppr else "", content)

    B = [para(run(doc["title"], rtl=rtl_doc), "Title", rtl_doc)]
    if doc.get("author"):
        B.append(para(run("%s, %s" % (doc["author"], doc["date"]), "<w:i/>"), "Subtitle"))
    if doc.get("abstract"):
        B.append(para(run("Abstract. ", "<w:b/>") + runs(doc["abstract"])))
    for sec in doc["sections"]:
        B.append(para(run(sec["title"], rtl=rtl_doc), "Heading1", rtl_doc))
        for b in sec["blocks"]:
            rtl = b.get("script") in ("he", "fa", "ar")
            if b["t"] == "p":
                B.append(para(runs(b["text"], rtl), None, rtl))
            elif b["t"] in ("ul", "ol"):
                for n, it in enumerate(b["items"]):
                    mark = "•\t" if b["t"] == "ul" else "%d.\t" % (n + 1)
                    B.append(para(run(mark, rtl=rtl) + runs(it, rtl), None, rtl, True))
            elif b["t"] == "table":
                if b["caption"]:
                    B.append(para(run(b["caption"], "<w:i/>"), "Caption"))
                rows = []
                for i, row in enumerate([b["head"]] + b["rows"]):
                    rows.append("<w:tr>%s</w:tr>" % "".join(
                        '<w:tc><w:tcPr><w:tcW w:w="2200" w:type="dxa"/></w:tcPr>%s</w:tc>'
                        % para(run(c, "<w:b/>" if i == 0 else "", rtl), None, rtl) for c in row))
                border = "".join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % s
                                 for s in ("top", "left", "bottom", "right", "insideH", "insideV"))
                B.append('<w:tbl><w:tblPr>%s<w:tblW w:w="0" w:type="auto"/><w:jc w:val="center"/><w:tblBorders>%s</w:tblBorders></w:tblPr>'
                         '<w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % ("<w:bidiVisual/>" if rtl else "", border,
                                                                 '<w:gridCol w:w="2200"/>' * len(b["head"]), "".join(rows)))
                B.append(para(""))
    sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1247" w:bottom="1134" '
            'w:left="1247" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s%s</w:body></w:document>'
                % (W, "".join(B), sect))
    fn = ['<w:footnote w:type="separator" w:id="0"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>',
          '<w:footnote w:type="continuationSeparator" w:id="1"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>']
    for i, n in enumerate(notes):
        fn.append('<w:footnote w:id="%d"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr><w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr>'
                  '<w:footnoteRef/></w:r>%s</w:p></w:footnote>' % (i + 2, run(" " + n)))
    footnotes = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes %s>%s</w:footnotes>' % (W, "".join(fn))

    def style(sid, name, ppr="", rpr="", typ="paragraph"):
        return ('<w:style w:type="%s" w:styleId="%s"><w:name w:val="%s"/>%s%s</w:style>'
                % (typ, sid, name, "<w:pPr>%s</w:pPr>" % ppr if ppr else "", "<w:rPr>%s</w:rPr>" % rpr if rpr else ""))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles %s><w:docDefaults><w:rPrDefault><w:rPr>'
              '<w:rFonts w:ascii="%s" w:hAnsi="%s" w:cs="%s"/><w:sz w:val="22"/><w:szCs w:val="24"/><w:lang w:val="en-GB" w:bidi="%s"/></w:rPr></w:rPrDefault>'
              '<w:pPrDefault><w:pPr><w:spacing w:after="120"/><w:jc w:val="both"/></w:pPr></w:pPrDefault></w:docDefaults>%s%s%s%s%s%s%s</w:styles>') % (
        W, font, font, cs_font, {"he": "he-IL", "fa": "fa-IR", "ar": "ar-SA"}.get(doc.get("lang"), "he-IL"),
        style("Normal", "Normal"),
        style("Title", "Title", '<w:jc w:val="center"/>', '<w:b/><w:sz w:val="40"/><w:szCs w:val="40"/>'),
        style("Subtitle", "Subtitle", '<w:jc w:val="center"/>'),
        style("Heading1", "heading 1", '<w:keepNext/><w:spacing w:before="240" w:after="120"/><w:jc w:val="left"/><w:outlineLvl w:val="0"/>',
              '<w:b/><w:bCs/><w:sz w:val="28"/><w:szCs w:val="30"/>'),
        style("Caption", "caption", '<w:jc w:val="center"/>'),
        style("FootnoteText", "footnote text", "", '<w:sz w:val="18"/>'),
        style("FootnoteReference", "footnote reference", "", '<w:vertAlign w:val="superscript"/>', "character"))
    ct = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
          '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
          '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    drels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
             '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/></Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("[Content_Types].xml", ct), ("_rels/.rels", rels), ("word/document.xml", document),
                           ("word/_rels/document.xml.rels", drels), ("word/styles.xml", styles), ("word/footnotes.xml", footnotes)):
            z.writestr(zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)


# ---- groff (ms with eqn and tbl), Texinfo, plain text for enscript
TEXLOGO_ROFF = r"T\h'-.1667m'\v'.224m'E\v'-.224m'\h'-.125m'X"


def roff_esc(s):
    s = s.replace("\\", r"\e")
    return s


def roff_inline(text, notes_inline):
    """Returns text with one sentence per line; footnotes as .FS blocks after the line."""
    out = []
    for k, v in inline(text):
        if k == "t":
            out.append(roff_esc(v))
        elif k == "b":
            out.append(r"\fB%s\fP" % roff_esc(v))
        elif k == "i":
            out.append(r"\fI%s\fP" % roff_esc(v))
        elif k == "fn":
            out.append("\\**\n.FS\n%s\n.FE\n" % roff_esc(v))
        elif k == "tex":
            out.append(TEXLOGO_ROFF)
        elif k == "latex":
            out.append(r"L\h'-.36m'\v'-.15m'\s-2A\s+2\v'.15m'\h'-.15m'" + TEXLOGO_ROFF)
        elif k == "math":
            toks = math_tokens(v)
            if toks and toks[0][0] in ("sub", "sup"):  # text subscript such as H2O
                out.append("".join((r"\d\s-2%s\s+2\u" if mk == "sub" else r"\u\s-2%s\s+2\d") % mv for mk, mv in toks))
            else:
                eq = []
                for mk, mv in toks:
                    eq.append(" sub {%s}" % mv if mk == "sub" else " sup {%s}" % mv if mk == "sup" else mv)
                out.append("$%s$" % "".join(eq).replace("  ", " "))
    s = "".join(out)
    # one sentence per line, lines never start with a dot
    s = re.sub(r"([.;]) (?=[A-Z])", "\\1\n", s)
    return "\n".join(("\\&" + l if l.startswith((".", "'")) and not l.startswith((".FS", ".FE")) else l)
                     for l in s.split("\n") if l != "")


# letters that groff's PostScript fonts lack, built from a letter and an accent
ROFF_CHARS = [".char \\[u0072_030C] \\o'r\\[ah]'", ".char \\[u006E_0301] \\o'n\\[aa]'",
              ".char \\[u005A_0307] \\o'Z\\[a.]'", ".char \\[u007A_0307] \\o'z\\[a.]'"]


def ms(doc):
    L = ROFF_CHARS + [".EQ", "delim $$", ".EN", ".TL", roff_esc(doc["title"]), ".AU", roff_esc(doc["author"])]
    if doc.get("abstract"):
        L += [".AB", roff_inline(doc["abstract"], None), ".AE"]
    n = 0
    for sec in doc["sections"]:
        L += [".NH 1", roff_esc(sec["title"])]
        for b in sec["blocks"]:
            if b["t"] == "p":
                L += [".PP", roff_inline(b["text"], None)]
            elif b["t"] in ("ul", "ol"):
                for i, it in enumerate(b["items"]):
                    L += [r".IP \(bu 3" if b["t"] == "ul" else ".IP %d. 4" % (i + 1), roff_inline(it, None)]
            elif b["t"] == "table":
                L += [".KS", ".ce", r"\fITable 1. %s\fP" % roff_esc(b["caption"]), ".TS", "center box tab(@);",
                      "lb | rb | rb | lb", "l | r | r | l.",
                      "@".join(h.replace("m³/s", r"m\u\s-23\s+2\d/s") for h in b["head"]), "_"]
                L += ["@".join(row) for row in b["rows"]]
                L += [".TE", ".KE"]
    return "\n".join(L) + "\n"


def man_page(seed):
    r = random.Random(seed)
    L = ROFF_CHARS + ['.TH RIVERLOG 1 "November 2023" "riverlog 2.1" "User Commands"', ".SH NAME",
         r"riverlog \- record and summarise river gauge readings", ".SH SYNOPSIS", ".B riverlog",
         r"[\fB\-s\fR \fIstation\fR] [\fB\-f\fR \fIformat\fR] [\fB\-\-affine\fR] \fIfile\fR .\|.\|.",
         ".SH DESCRIPTION", r"\fBriverlog\fR reads the gauge sheets named on the command line and prints the official figures.",
         roff_inline(paragraph(r, 4, False), None), ".PP", roff_inline(paragraph(r, 5, False), None), ".SH OPTIONS"]
    for opt, arg, desc in [("-s", "station", "Only report the readings of the given station."),
                           ("-f", "format", "Write the summary as text, csv or the fixed office format."),
                           ("--affine", "", "Apply the affine correction of the 1932 survey to every depth."),
                           ("--flood", "", "Mark the readings taken during the flood season."),
                           ("-q", "", "Be quiet: print only the final figures."),
                           ("--suffix", "text", "Append text to the name of every output file.")]:
        L += [".TP", r"\fB%s\fR%s" % (opt.replace("-", r"\-"), r" \fI%s\fR" % arg if arg else ""), desc]
    L += [".SH EXAMPLES", ".nf", ".RS", r"riverlog \-s \(dqNorth Gate\(dq \-f csv 1932/*.sheet",
          r"riverlog \-\-affine \-\-suffix .fixed sheets/ferry\-landing.sheet", ".RE", ".fi",
          ".SH FILES", ".TP", ".I /etc/riverlog.conf", "The list of stations and their official names.",
          ".SH NOTES", roff_inline(paragraph(r, 4, False), None), ".SH AUTHOR",
          r"Written by Søren Ångström and Jiří Přibyl.", ".SH SEE ALSO", r".BR gauge (5),", ".BR floodmap (1)"]
    return "\n".join(L) + "\n"


def texi_esc(s):
    return s.replace("@", "@@").replace("{", "@{").replace("}", "@}")


def texi_inline(text):
    out = []
    for k, v in inline(text):
        if k == "t":
            out.append(texi_esc(v))
        elif k == "b":
            out.append("@strong{%s}" % texi_esc(v))
        elif k == "i":
            out.append("@emph{%s}" % texi_esc(v))
        elif k == "fn":
            out.append("@footnote{%s}" % texi_esc(v))
        elif k == "tex":
            out.append("@TeX{}")
        elif k == "latex":
            out.append("@LaTeX{}")
        elif k == "math":
            out.append("@math{%s}" % v.replace("{", "@{").replace("}", "@}").replace("@{", "{").replace("@}", "}"))
    return "".join(out)


def texinfo(doc, name):
    L = [r"\input texinfo", "@setfilename %s.info" % name, "@documentencoding UTF-8",
         "@settitle %s" % texi_esc(doc["title"]), "@titlepage", "@title %s" % texi_esc(doc["title"]),
         "@author %s" % texi_esc(doc["author"]), "@end titlepage", "@contents", "@ifnottex", "@node Top",
         "@top %s" % texi_esc(doc["title"]), texi_inline(doc["abstract"]), "@end ifnottex", "", "@menu"]
    L += ["* %s::" % s["title"] for s in doc["sections"]]
    L.append("@end menu")
    for sec in doc["sections"]:
        L += ["", "@node %s" % sec["title"], "@chapter %s" % texi_esc(sec["title"])]
        for b in sec["blocks"]:
            if b["t"] == "p":
                L += [texi_inline(b["text"]), ""]
            elif b["t"] in ("ul", "ol"):
                L.append("@itemize @bullet" if b["t"] == "ul" else "@enumerate")
                L += ["@item %s" % texi_inline(i) for i in b["items"]]
                L.append("@end itemize" if b["t"] == "ul" else "@end enumerate")
            elif b["t"] == "table":
                L += ["@float Table", "@multitable @columnfractions .3 .2 .2 .3",
                      "@headitem " + " @tab ".join(texi_esc(h) for h in b["head"])]
                L += ["@item " + " @tab ".join(texi_esc(c) for c in row) for row in b["rows"]]
                L += ["@end multitable", "@caption{%s}" % texi_esc(b["caption"]), "@end float", ""]
    L.append("@bye")
    return "\n".join(L) + "\n"



def textwrap_fill(s, width):
    import textwrap
    return textwrap.wrap(s, width) or [""]


def plain_text(doc, width=72):
    notes = []
    L = [doc["title"].center(width).rstrip(), ("%s, %s" % (doc["author"], doc["date"])).center(width).rstrip(), ""]
    if doc.get("abstract"):
        L += textwrap_fill("Abstract. " + plain(doc["abstract"], notes), width) + [""]
    for n, sec in enumerate(doc["sections"]):
        h = "%d. %s" % (n + 1, sec["title"])
        L += [h, "-" * len(h), ""]
        for b in sec["blocks"]:
            if b["t"] == "p":
                L += textwrap_fill(plain(b["text"], notes), width) + [""]
            elif b["t"] in ("ul", "ol"):
                for i, it in enumerate(b["items"]):
                    mark = "  * " if b["t"] == "ul" else "  %d. " % (i + 1)
                    lines = textwrap_fill(plain(it, notes), width - len(mark))
                    L += [mark + lines[0]] + [" " * len(mark) + l for l in lines[1:]]
                L.append("")
            elif b["t"] == "table":
                rows = [b["head"]] + b["rows"]
                w = [max(len(r[i]) for r in rows) + 2 for i in range(len(b["head"]))]
                L.append("  Table: " + b["caption"])
                for j, row in enumerate(rows):
                    L.append("  " + "".join(c.ljust(w[i]) if i in (0, 3) else c.rjust(w[i] - 2) + "  " for i, c in enumerate(row)).rstrip())
                    if j == 0:
                        L.append("  " + "-" * (sum(w) - 2))
                L.append("")
    if notes:
        L += ["Notes", "-----", ""]
        for i, n in enumerate(notes):
            L += textwrap_fill("[%d] %s" % (i + 1, n), width)
    return "\n".join(L) + "\n"


def fold_to(text, enc):
    """Replaces characters that enc cannot hold by their base letters."""
    import unicodedata
    out = []
    for ch in text:
        try:
            ch.encode(enc)
            out.append(ch)
        except UnicodeEncodeError:
            subst = {"Ł": "L", "ł": "l", "€": "EUR", "“": '"', "”": '"', "’": "'", "—": "--", "…": "...", "–": "-", "³": "3"}
            if ch in subst:
                out.append(subst[ch])
            else:
                out.append("".join(c for c in unicodedata.normalize("NFKD", ch) if not unicodedata.combining(c)))
    return "".join(out)


# ---- SVG pages for rsvg-convert
def svg_pages(doc, variant, seed):
    W, H, M = 595, 842, 60
    pages, cur = [], []
    y = [M]
    notes = []

    def newpage():
        pages.append(cur[:])
        del cur[:]
        y[0] = M

    def line(s, size=11, weight="normal", anchor="start", xpos=M, extra="", family="DejaVu Serif"):
        if y[0] + size * 1.4 > H - M:
            newpage()
        y[0] += size * 1.4
        cur.append('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" text-anchor="%s"%s>%s</text>'
                   % (xpos, y[0], family, size, weight, anchor, extra, s))

    def para(s, size=11):
        for l in textwrap_fill(s, int((W - 2 * M) / (size * 0.56))):
            line(html.escape(l), size)
        y[0] += 6

    if variant == "report":
        line(html.escape(doc["title"]), 18, "bold", "middle", W / 2)
        line(html.escape(doc["author"]), 11, "normal", "middle", W / 2, ' font-style="italic"')
        y[0] += 10
        for n, sec in enumerate(doc["sections"]):
            y[0] += 6
            line("%d %s" % (n + 1, html.escape(sec["title"])), 13, "bold")
            for b in sec["blocks"]:
                if b["t"] == "p" and b["text"] == MATH:
                    line('Water is H<tspan baseline-shift="sub" font-size="8">2</tspan>O, the area 12 m'
                         '<tspan baseline-shift="super" font-size="8">2</tspan>, and '
                         '<tspan font-style="italic">x</tspan><tspan baseline-shift="sub" font-size="8">1</tspan> + '
                         '<tspan font-style="italic">y</tspan><tspan baseline-shift="super" font-size="8">2</tspan> = '
                         '<tspan font-style="italic">z</tspan><tspan baseline-shift="sub" font-size="8">10</tspan>.')
                    y[0] += 6
                elif b["t"] == "p":
                    para(plain(b["text"], notes))
                elif b["t"] in ("ul", "ol"):
                    for i, it in enumerate(b["items"]):
                        line(("• " if b["t"] == "ul" else "%d. " % (i + 1)) + html.escape(plain(it, notes)), 10.5, xpos=M + 14)
                    y[0] += 6
                elif b["t"] == "table":
                    xs = [M + 20, M + 150, M + 250, M + 330]
                    top = y[0] + 4
                    line("Table. " + html.escape(b["caption"]), 10, "normal", "middle", W / 2, ' font-style="italic"')
                    for j, row in enumerate([b["head"]] + b["rows"]):
                        if y[0] + 20 > H - M:
                            newpage()
                        y[0] += 15
                        for i, c in enumerate(row):
                            cur.append('<text x="%g" y="%g" font-family="DejaVu Sans" font-size="9.5"%s>%s</text>'
                                       % (xs[i], y[0], ' font-weight="bold"' if j == 0 else "", html.escape(c)))
                        if j == 0:
                            cur.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="black" stroke-width="0.6"/>' % (M + 15, y[0] + 4, W - M - 15, y[0] + 4))
                    y[0] += 12
        if notes:
            line("Notes", 13, "bold")
            for i, n in enumerate(notes):
                line("%d. %s" % (i + 1, html.escape(n)), 9)
        newpage()
    elif variant == "poster":
        r = random.Random(seed)
        cur.append('<text x="297" y="90" font-family="DejaVu Serif" font-size="30" text-anchor="middle" letter-spacing="3">HARBOUR LIBRARY</text>')
        cur.append('<text x="297" y="125" font-family="DejaVu Serif" font-size="15" text-anchor="middle" font-style="italic">Open day on Saturday, 14 October — free entry</text>')
        cur.append('<text transform="translate(520 420) rotate(-90)" font-family="DejaVu Sans" font-size="12" text-anchor="middle">Printed by the harbour office, 1978</text>')
        cur.append('<text transform="translate(300 470) rotate(-20)" font-family="DejaVu Sans" font-size="48" fill="#bbb" text-anchor="middle">FIFTY YEARS</text>')
        y[0] = 160
        for s in ["Exhibitions of the fjord ferry service and the official survey sheets.",
                  "Talks on the affine maps of the upper valley, with coffee and waffles.",
                  "A reading of Søren’s letters from Køge, in Danish and in English."]:
            line(html.escape(s), 13, xpos=70)
        y[0] += 10
        cur.append('<text x="70" y="%g" font-family="DejaVu Serif" font-size="12">Programme:</text>' % (y[0] + 16))
        y[0] += 20
        for t, what in [("10:00", "Opening by the harbour master"), ("11:30", "The efficient office, 1920–1960"),
                        ("14:00", "Greek and Cyrillic in the archive: Αρχείο, Архив"), ("16:15", "Closing words")]:
            y[0] += 18
            cur.append('<text x="130" y="%g" font-family="DejaVu Sans Mono" font-size="11" text-anchor="end">%s</text>' % (y[0], t))
            cur.append('<text x="145" y="%g" font-family="DejaVu Sans" font-size="11">%s</text>' % (y[0], html.escape(what)))
        y[0] += 20
        for _ in range(4):
            para(paragraph(r, 3, False), 10.5)
        cur.append('<g transform="translate(70 780) scale(0.8 1.2)"><text font-family="DejaVu Serif" font-size="10">Scaled footer: all figures are official and final.</text></g>')
        newpage()
    else:  # chart
        r = random.Random(seed)
        vals = [r.randint(20, 95) for _ in range(6)]
        months = ["January", "February", "March", "April", "May", "June"]
        cur.append('<text x="297" y="80" font-family="DejaVu Sans" font-size="18" text-anchor="middle">Monthly rainfall at the North Gate</text>')
        cur.append('<line x1="100" y1="500" x2="520" y2="500" stroke="black"/><line x1="100" y1="500" x2="100" y2="150" stroke="black"/>')
        for i, v in enumerate(vals):
            x0 = 115 + i * 68
            cur.append('<rect x="%d" y="%g" width="45" height="%g" fill="#7aa"/>' % (x0, 500 - v * 3.5, v * 3.5))
            cur.append('<text x="%g" y="%g" font-family="DejaVu Sans" font-size="10" text-anchor="middle">%d mm</text>' % (x0 + 22.5, 495 - v * 3.5, v))
            cur.append('<text transform="translate(%g 512) rotate(45)" font-family="DejaVu Sans" font-size="10">%s</text>' % (x0 + 15, months[i]))
        for t in range(0, 101, 25):
            cur.append('<text x="92" y="%g" font-family="DejaVu Sans" font-size="9" text-anchor="end">%d</text>' % (504 - t * 3.5, t))
        cur.append('<text transform="translate(60 330) rotate(-90)" font-family="DejaVu Sans" font-size="11" text-anchor="middle">Rainfall (mm)</text>')
        cur.append('<rect x="380" y="160" width="130" height="40" fill="none" stroke="black"/>'
                   '<rect x="390" y="172" width="12" height="12" fill="#7aa"/>'
                   '<text x="410" y="182" font-family="DejaVu Sans" font-size="10">Rain gauge, 1952</text>')
        y[0] = 590
        para("Figure 1. Rainfall in the first half of 1952, measured each morning at the North Gate station. "
             "The figures for March are affected by a flooded gauge; the official report gives them as estimates.", 10)
        newpage()
    out = []
    for p in pages:
        out.append('<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="595pt" height="842pt" '
                   'viewBox="0 0 595 842"><rect width="595" height="842" fill="white"/>\n%s\n</svg>\n' % "\n".join(p))
    return out


# ---- PostScript for Ghostscript
def ps_str(s):
    b = fold_to(s, "latin-1").encode("latin-1")
    return "(" + "".join(chr(c) if 32 <= c < 127 and c not in b"()\\" else "\\%03o" % c for c in b) + ")"


PS_HEAD = r"""%!PS-Adobe-3.0
%%Pages: (atend)
%%DocumentMedia: A4 595 842 0 () ()
%%EndComments
/reencode { % /new /base -> font with ISOLatin1Encoding
  findfont dup length dict begin
    { 1 index /FID ne { def } { pop pop } ifelse } forall
    /Encoding ISOLatin1Encoding def currentdict end definefont pop } def
/Times-L /Times-Roman reencode
/Times-BL /Times-Bold reencode
/Times-IL /Times-Italic reencode
/Helv-L /Helvetica reencode
/lm 72 def /rm 523 def /y 770 def /lead 14 def /page 1 def
/newline { /y y lead sub def y 72 lt { footer showpage /page page 1 add def /y 770 def } if lm y moveto } def
/footer { gsave /Helv-L findfont 8 scalefont setfont 297 40 moveto page 3 string cvs dup stringwidth pop 2 div neg 0 rmoveto show grestore } def
/space ( ) def
% words para: sets the words of an array, breaking lines by their widths
/para {
  lm y moveto
  { dup stringwidth pop currentpoint pop add rm gt { newline } if
    show space show } forall
  newline } def
/heading { /y y 8 sub def lm y moveto gsave /Times-BL findfont 13 scalefont setfont show grestore newline } def
"""


def ps_doc(doc, variant, seed):
    r = random.Random(seed)
    if variant == "report":
        L = [PS_HEAD, "%%Page: 1 1", "/Times-L findfont 11 scalefont setfont", "lm y moveto",
             "gsave /Times-BL findfont 18 scalefont setfont %s dup stringwidth pop 2 div 297 exch sub y moveto show grestore newline newline"
             % ps_str(doc["title"])]
        notes = []
        for sec in doc["sections"]:
            L.append("%s heading" % ps_str(sec["title"]))
            for b in sec["blocks"]:
                if b["t"] == "p":
                    words = plain(b["text"], notes).split()
                    L.append("[" + "\n ".join(ps_str(w) for w in words) + "] para")
                elif b["t"] in ("ul", "ol"):
                    for i, it in enumerate(b["items"]):
                        L.append("[%s %s] para" % (ps_str("-" if b["t"] == "ul" else "%d." % (i + 1)), " ".join(ps_str(w) for w in it.split())))
                elif b["t"] == "table":
                    L.append("gsave /Helv-L findfont 9 scalefont setfont")
                    for row in [b["head"]] + b["rows"]:
                        L.append("newline " + " ".join("%d y moveto %s show" % (90 + 110 * i, ps_str(c)) for i, c in enumerate(row)))
                    L.append("grestore newline")
        if notes:
            L.append("(Notes) heading")
            for i, n in enumerate(notes):
                L.append("[%s] para" % " ".join(ps_str(w) for w in ("%d. %s" % (i + 1, n)).split()))
        L += ["footer showpage", "%%Trailer", "%%EOF"]
        return "\n".join(L) + "\n"
    if variant == "tricks":
        words = paragraph(r, 3, False)
        return PS_HEAD + "%%Page: 1 1\n" + "\n".join([
            "/Times-BL findfont 20 scalefont setfont 72 760 moveto (Notes on Letter Spacing) show",
            "/Times-L findfont 12 scalefont setfont",
            "72 720 moveto 2 0 %s ashow" % ps_str("Spaced out with ashow: official figures"),
            "72 700 moveto 6 0 8#040 %s widthshow" % ps_str("Wide word spaces from widthshow in the office file"),
            "72 680 moveto 0.5 0 %s ashow" % ps_str("Slightly tracked affine corrections"),
            "72 660 moveto { pop pop 1 0 rmoveto } %s kshow" % ps_str("Kerned by kshow: efficient fluffy waffles"),
            "gsave 300 560 translate 30 rotate 0 0 moveto %s show grestore" % ps_str("Rotated thirty degrees"),
            "gsave 72 520 translate 1.6 0.7 scale 0 0 moveto %s show grestore" % ps_str("Stretched wide and low"),
            "gsave 540 300 translate 90 rotate 0 0 moveto %s show grestore" % ps_str("Along the right margin"),
            "/Symbol findfont 14 scalefont setfont 72 470 moveto (a + b = g) show",
            "/Times-L findfont 12 scalefont setfont 180 470 moveto %s show" % ps_str("(alpha plus beta is gamma, in the Symbol font)"),
            "72 440 moveto %s show" % ps_str("Accents: café, naïve, Zürich, São Paulo, Ærø, Malmö, Señor Núñez."),
            "72 420 moveto (x) show 0 -3 rmoveto /Times-L findfont 8 scalefont setfont (1) show 0 3 rmoveto",
            "/Times-L findfont 12 scalefont setfont ( + y) show 0 5 rmoveto /Times-L findfont 8 scalefont setfont (2) show",
            "0 -5 rmoveto /Times-L findfont 12 scalefont setfont ( = z) show 0 -3 rmoveto /Times-L findfont 8 scalefont setfont (10) show",
            "/Times-L findfont 11 scalefont setfont /y 390 def",
            "[" + " ".join(ps_str(w) for w in words.split()) + "] para",
            "footer showpage", "%%Trailer", "%%EOF"]) + "\n"
    # table
    rows = [["Station", "Depth", "Flow", "Remarks"]] + table(r)["rows"]
    L = [PS_HEAD, "%%Page: 1 1", "/Times-BL findfont 16 scalefont setfont 72 760 moveto (Gauge Readings, Spring 1952) show",
         "0.6 setlinewidth"]
    yy = 720
    for j, row in enumerate(rows * 3 if False else rows):
        L.append("72 %d moveto 523 %d lineto stroke" % (yy + 14, yy + 14))
        L.append("/%s findfont 10 scalefont setfont" % ("Times-BL" if j == 0 else "Times-L"))
        for i, c in enumerate(row):
            x0 = [78, 220, 300, 380][i]
            if i in (1, 2) and j:
                L.append("%d %d moveto %s dup stringwidth pop neg 0 rmoveto show" % (x0 + 50, yy, ps_str(c)))
            else:
                L.append("%d %d moveto %s show" % (x0, yy, ps_str(c)))
        yy -= 18
    L.append("72 %d moveto 523 %d lineto stroke" % (yy + 14, yy + 14))
    L.append("/Times-L findfont 11 scalefont setfont /y %d def" % (yy - 20))
    for _ in range(3):
        L.append("[" + " ".join(ps_str(w) for w in paragraph(r, 5, False).split()) + "] para")
    L += ["footer showpage", "%%Trailer", "%%EOF"]
    return "\n".join(L) + "\n"


# ---- reportlab
def rl_markup(text, notes):
    out = []
    for k, v in inline(text):
        e = html.escape(v, quote=False)
        if k in ("t", "tex", "latex"):
            out.append(e)
        elif k == "b":
            out.append("<b>%s</b>" % e)
        elif k == "i":
            out.append("<i>%s</i>" % e)
        elif k == "fn":
            notes.append(e)
            out.append("<super>%d</super>" % len(notes))
        elif k == "math":
            for mk, mv in math_tokens(v):
                out.append({"var": "<i>%s</i>", "sub": "<sub>%s</sub>", "sup": "<super>%s</super>"}.get(mk, "%s") % html.escape(mv))
    return "".join(out)


def reportlab(doc, path, variant, seed):
    from reportlab.lib.pagesizes import A4
    from reportlab.lib.styles import getSampleStyleSheet, ParagraphStyle
    from reportlab.lib.units import cm
    from reportlab.lib import colors
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.platypus import (SimpleDocTemplate, BaseDocTemplate, Frame, PageTemplate, Paragraph,
                                    Spacer, Table, TableStyle, ListFlowable, ListItem)
    from reportlab.pdfgen import canvas
    dv = "/usr/share/fonts/truetype/dejavu/"
    lib = "/usr/share/fonts/truetype/liberation2/"
    pdfmetrics.registerFont(TTFont("DejaVuSerif", dv + "DejaVuSerif.ttf"))
    pdfmetrics.registerFont(TTFont("DejaVuSerif-Bold", dv + "DejaVuSerif-Bold.ttf"))
    pdfmetrics.registerFont(TTFont("DejaVuSerif-Italic", dv + "DejaVuSerif-Italic.ttf"))
    pdfmetrics.registerFont(TTFont("LiberationSerif", lib + "LiberationSerif-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("LiberationSerif-Bold", lib + "LiberationSerif-Bold.ttf"))
    pdfmetrics.registerFont(TTFont("LiberationSerif-Italic", lib + "LiberationSerif-Italic.ttf"))
    from reportlab.lib.fonts import addMapping
    for fam in ("DejaVuSerif", "LiberationSerif"):
        addMapping(fam, 0, 0, fam)
        addMapping(fam, 1, 0, fam + "-Bold")
        addMapping(fam, 0, 1, fam + "-Italic")
        addMapping(fam, 1, 1, fam + "-Bold")
    if variant in ("platypus", "twocol", "helvetica"):
        font = {"platypus": "DejaVuSerif", "twocol": "LiberationSerif", "helvetica": "Helvetica"}[variant]
        bold = {"Helvetica": "Helvetica-Bold"}.get(font, font + "-Bold")
        ss = getSampleStyleSheet()
        body = ParagraphStyle("body", parent=ss["BodyText"], fontName=font, fontSize=10.5, leading=14,
                              alignment=4 if variant != "helvetica" else 0, spaceAfter=6)
        h1 = ParagraphStyle("h1", parent=ss["Heading2"], fontName=bold)
        title = ParagraphStyle("title", parent=ss["Title"], fontName=bold)
        small = ParagraphStyle("small", parent=body, fontSize=8.5, leading=10.5)
        notes, story = [], [Paragraph(html.escape(doc["title"]), title),
                            Paragraph("<i>%s, %s</i>" % (html.escape(doc["author"]), doc["date"]), body)]
        story.append(Paragraph("<b>Abstract.</b> " + rl_markup(doc["abstract"], notes), body))
        for n, sec in enumerate(doc["sections"]):
            story.append(Paragraph("%d. %s" % (n + 1, html.escape(sec["title"])), h1))
            for b in sec["blocks"]:
                if b["t"] == "p":
                    story.append(Paragraph(rl_markup(b["text"], notes), body))
                elif b["t"] in ("ul", "ol"):
                    story.append(ListFlowable([ListItem(Paragraph(rl_markup(i, notes), body)) for i in b["items"]],
                                              bulletType="bullet" if b["t"] == "ul" else "1", start="•" if b["t"] == "ul" else "1",
                                              bulletFontName=font))
                elif b["t"] == "table":
                    t = Table([b["head"]] + b["rows"], hAlign="CENTER")
                    t.setStyle(TableStyle([("FONT", (0, 0), (-1, -1), font, 9.5), ("FONT", (0, 0), (-1, 0), bold, 9.5),
                                           ("GRID", (0, 0), (-1, -1), 0.5, colors.black), ("ALIGN", (1, 1), (2, -1), "RIGHT")]))
                    story += [Spacer(1, 6), t, Paragraph("<i>Table. %s</i>" % html.escape(b["caption"]), small), Spacer(1, 6)]
        if notes:
            story.append(Paragraph("Notes", h1))
            story += [Paragraph("%d. %s" % (i + 1, n), small) for i, n in enumerate(notes)]
        if variant == "twocol":
            d = BaseDocTemplate(path, pagesize=A4, invariant=1, title=doc["title"])
            w = (A4[0] - 4 * cm - 0.8 * cm) / 2
            frames = [Frame(2 * cm, 2 * cm, w, A4[1] - 4 * cm, id="left"),
                      Frame(2 * cm + w + 0.8 * cm, 2 * cm, w, A4[1] - 4 * cm, id="right")]
            def footer(c, d):
                c.saveState()
                c.setFont(font, 8)
                c.drawCentredString(A4[0] / 2, 1.2 * cm, "Page %d" % d.page)
                c.restoreState()
            d.addPageTemplates([PageTemplate(id="two", frames=frames, onPage=footer)])
            d.build(story)
        else:
            SimpleDocTemplate(path, pagesize=A4, invariant=1, title=doc["title"]).build(story)
        return
    r = random.Random(seed)
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    if variant == "transforms":
        c.setFont("Times-Bold", 16)
        c.drawCentredString(A4[0] / 2, 790, "Lines Placed by Transformations")
        c.setFont("Times-Roman", 11)
        y = 760
        for l in textwrap_fill(fold_to(paragraph(r, 6, False), "cp1252"), 88):
            c.saveState()
            c.translate(72, y)          # each line placed by its own cm
            c.drawString(0, 0, l)
            c.restoreState()
            y -= 14
        c.saveState()
        c.translate(300, 470)
        c.rotate(25)
        c.setFont("Helvetica", 14)
        c.drawCentredString(0, 0, "Rotated note: official and final")
        c.restoreState()
        c.saveState()
        c.translate(72, 420)
        c.scale(1.8, 0.7)
        c.setFont("Times-Roman", 11)
        c.drawString(0, 0, "Scaled by the canvas: wide and flat letters")
        c.restoreState()
        c.saveState()
        c.translate(560, 150)
        c.rotate(90)
        c.setFont("Helvetica", 9)
        c.drawString(0, 0, "Printed in the margin, bottom to top")
        c.restoreState()
        # text in a 1 point font, sized by the text matrix
        t = c.beginText()
        t.setTextTransform(11, 0, 0, 11, 72, 380)
        t.setFont("Times-Roman", 1, 1.3)
        for l in textwrap_fill(fold_to(paragraph(r, 5, False), "cp1252"), 88):
            t.textLine(l)
        c.drawText(t)
        t = c.beginText()
        t.setTextTransform(0, 10, -10, 0, 40, 120)
        t.setFont("Helvetica", 1, 1.2)
        t.textLine("Set in a one point font turned by the text matrix.")
        c.drawText(t)
        c.showPage()
        c.setFont("Times-Roman", 11)
        y = 780
        for l in textwrap_fill(fold_to(paragraph(r, 8, False), "cp1252"), 88):
            c.saveState()
            c.translate(72, y)
            c.scale(0.5, 0.5)
            c.setFont("Times-Roman", 22)
            c.drawString(0, 0, l)
            c.restoreState()
            y -= 14
        c.showPage()
    else:  # spacing
        c.setFont("Helvetica-Bold", 15)
        c.drawString(72, 790, "Character and Word Spacing")
        y = 760
        for cs, ws, hs in [(0, 0, 100), (1, 0, 100), (3, 0, 100), (0, 4, 100), (0.5, 2, 100), (0, 0, 80), (0, 0, 120), (-0.3, 0, 100), (0, 0, 100)]:
            t = c.beginText(72, y)
            t.setFont("Times-Roman", 11)
            t.setCharSpace(cs)
            t.setWordSpace(ws)
            t.setHorizScale(hs)
            t.textOut("Tc %g, Tw %g, Tz %g: the efficient office filed the official figures." % (cs, ws, hs))
            c.drawText(t)
            y -= 20
        t = c.beginText(72, y - 10)
        t.setFont("Times-Roman", 12)
        t.textOut("Water is H")
        t.setRise(-3); t.setFont("Times-Roman", 8); t.textOut("2")
        t.setRise(0); t.setFont("Times-Roman", 12); t.textOut("O and the area is 12 m")
        t.setRise(5); t.setFont("Times-Roman", 8); t.textOut("2")
        t.setRise(0); t.setFont("Times-Roman", 12); t.textOut(", so x")
        t.setRise(-3); t.setFont("Times-Roman", 8); t.textOut("1")
        t.setRise(0); t.setFont("Times-Roman", 12); t.textOut(" + y")
        t.setRise(5); t.setFont("Times-Roman", 8); t.textOut("2")
        t.setRise(0); t.setFont("Times-Roman", 12); t.textOut(" = z")
        t.setRise(-3); t.setFont("Times-Roman", 8); t.textOut("10")
        t.setRise(0); t.setFont("Times-Roman", 12); t.textOut(".")
        c.drawText(t)
        y -= 50
        t = c.beginText(72, y)
        t.setFont("DejaVuSerif", 10.5, 14)
        for l in textwrap_fill(paragraph(r, 6, False) + " " + LATIN[1] + " " + " ".join(GREEK) + " " + " ".join(RUSSIAN), 85):
            t.textLine(l)
        c.drawText(t)
        c.showPage()
    c.save()


# ---- pycairo (toy text API)
def cairo_pdf(doc, path, variant, seed):
    import cairo
    W, H, M = 595, 842, 64
    s = cairo.PDFSurface(path, W, H)
    ctx = cairo.Context(s)
    r = random.Random(seed)
    state = {"y": M}

    def font(size, bold=False, italic=False, family="DejaVu Serif"):
        ctx.select_font_face(family, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                             cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        ctx.set_font_size(size)

    def need(h):
        if state["y"] + h > H - M:
            ctx.show_page()
            state["y"] = M

    def lines_of(text, width):
        words, lines, cur = text.split(), [], []
        for w in words:
            trial = " ".join(cur + [w])
            if cur and ctx.text_extents(trial).x_advance > width:
                lines.append(cur)
                cur = [w]
            else:
                cur.append(w)
        if cur:
            lines.append(cur)
        return lines

    def para(text, size=10.5, justify=False, x0=M, width=W - 2 * M):
        font(size)
        ls = lines_of(text, width)
        for i, words in enumerate(ls):
            need(size * 1.45)
            state["y"] += size * 1.45
            if justify and i < len(ls) - 1 and len(words) > 1:
                total = sum(ctx.text_extents(w).x_advance for w in words)
                gap = (width - total) / (len(words) - 1)
                x = x0
                for w in words:  # each word placed on its own
                    ctx.move_to(x, state["y"])
                    ctx.show_text(w)
                    x += ctx.text_extents(w).x_advance + gap
            else:
                ctx.move_to(x0, state["y"])
                ctx.show_text(" ".join(words))
        state["y"] += 5

    if variant in ("report", "justified"):
        notes = []
        font(18, True)
        e = ctx.text_extents(doc["title"])
        state["y"] += 20
        ctx.move_to((W - e.x_advance) / 2, state["y"])
        ctx.show_text(doc["title"])
        state["y"] += 10
        para(doc["author"] + ", " + doc["date"], 11)
        for n, sec in enumerate(doc["sections"]):
            need(40)
            state["y"] += 22
            font(13, True)
            ctx.move_to(M, state["y"])
            ctx.show_text("%d  %s" % (n + 1, sec["title"]))
            state["y"] += 4
            for b in sec["blocks"]:
                if b["t"] == "p":
                    para(plain(b["text"], notes), justify=variant == "justified")
                elif b["t"] in ("ul", "ol"):
                    for i, it in enumerate(b["items"]):
                        para(("• " if b["t"] == "ul" else "%d. " % (i + 1)) + plain(it, notes), x0=M + 16, width=W - 2 * M - 16)
                elif b["t"] == "table":
                    need(120)
                    font(9.5, True)
                    for j, row in enumerate([b["head"]] + b["rows"]):
                        state["y"] += 15
                        font(9.5, j == 0, family="DejaVu Sans")
                        for i, cval in enumerate(row):
                            xx = [M + 10, M + 150, M + 240, M + 320][i]
                            if i in (1, 2) and j:
                                xx += 60 - ctx.text_extents(cval).x_advance
                            ctx.move_to(xx, state["y"])
                            ctx.show_text(cval)
                    state["y"] += 12
        if notes:
            para("Notes: " + " ".join("%d. %s" % (i + 1, n) for i, n in enumerate(notes)), 9)
        ctx.show_page()
    else:  # transform
        font(16, True)
        ctx.move_to(M, 80)
        ctx.show_text("Transformed Text")
        font(11)
        for i, ang in enumerate([0, 15, 45, 90, 180]):
            ctx.save()
            ctx.translate(150 + i * 80, 300)
            ctx.rotate(-ang * 3.14159265 / 180)
            ctx.move_to(0, 0)
            ctx.show_text("angle %d" % ang)
            ctx.restore()
        ctx.save()
        ctx.translate(M, 400)
        ctx.scale(2.0, 1.0)
        ctx.move_to(0, 0)
        ctx.show_text("Twice as wide")
        ctx.restore()
        ctx.save()
        ctx.translate(M, 430)
        ctx.scale(0.6, 1.4)
        ctx.move_to(0, 0)
        ctx.show_text("Narrow and tall letters of the official notice")
        ctx.restore()
        ctx.save()
        mtx = cairo.Matrix(11, 0, -3, 11, 0, 0)   # slanted by the font matrix
        ctx.set_font_matrix(mtx)
        ctx.move_to(M, 470)
        ctx.show_text("Slanted by a font matrix: affine, efficient, fluffy.")
        ctx.restore()
        state["y"] = 500
        para(paragraph(r, 6, False) + " " + " ".join(GREEK[:2]) + " " + RUSSIAN[0])
        ctx.show_page()
    s.finish()


def r_text(doc):
    """Plain paragraphs, one per line, for R's text()."""
    out = [doc["title"]]
    for sec in doc["sections"][:3]:
        out.append("## " + sec["title"])
        out += [fold_to(plain(b["text"]), "latin-1") for b in sec["blocks"] if b["t"] == "p"]
    return "\n".join(out) + "\n"


def main():
    fmt, out, variant = sys.argv[1], sys.argv[2], sys.argv[3]
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    scripts = tuple(sys.argv[5].split(",")) if len(sys.argv) > 5 else ("latin",)
    size = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    if scripts[0] in ("he", "fa", "ar") and len(scripts) == 1:
        doc = make_rtl_doc(seed, scripts[0], size)
    else:
        doc = make_doc(seed, scripts, size)

    def write(text, enc="utf-8"):
        with open(out, "w", encoding=enc) as f:
            f.write(text)
    if fmt in ("pdftex", "xetex", "luatex"):
        write(latex(doc, fmt, variant) if doc["lang"] == "en" else latex_rtl(doc, doc["lang"]))
    elif fmt == "html":
        write(html_doc(doc, variant))
    elif fmt == "odt":
        odt(doc, out, *variant.split(":"))
    elif fmt == "docx":
        docx(doc, out, *variant.split(":"))
    elif fmt == "ms":
        write(ms(doc))
    elif fmt == "man":
        write(man_page(seed))
    elif fmt == "texi":
        write(texinfo(doc, variant))
    elif fmt == "txt":
        write(fold_to(plain_text(doc), "latin-1"), "latin-1")
    elif fmt == "svg":
        for i, p in enumerate(svg_pages(doc, variant, seed)):
            with open("%s-%02d.svg" % (out, i + 1), "w", encoding="utf-8") as f:
                f.write(p)
    elif fmt == "ps":
        write(ps_doc(doc, variant, seed), "latin-1")
    elif fmt == "reportlab":
        reportlab(doc, out, variant, seed)
    elif fmt == "cairo":
        cairo_pdf(doc, out, variant, seed)
    elif fmt == "rtext":
        write(r_text(doc), "latin-1")
    else:
        sys.exit("unknown format " + fmt)


if __name__ == "__main__":
    main()
PY

# ---- pdfTeX: Computer Modern in OT1 (accents drawn apart), T1 Latin Modern
# with hyperref, Times in two columns, Palatino with microtype, a report
# with a table of contents
latex_run() { # ENGINE NAME: runs the engine twice in $work/tex
  (cd "$work/tex" && for i in 1 2; do timeout 300 "$1" -interaction=nonstopmode -halt-on-error "$2.tex" >/dev/null 2>&1 || break; done)
  keep "$work/tex/$2.pdf" "$2"
}
if need pdflatex texlive-latex-base texlive-latex-recommended texlive-fonts-recommended lmodern; then
  n=1
  for v in ot1 lmodern times palatino report; do
    gen pdftex "$work/tex/pdftex_$v.tex" "$v" "$n" latin,sym 3
    latex_run pdflatex "pdftex_$v"
    n=$((n + 1))
  done
fi

# ---- XeTeX: system fonts through fontspec; Greek, Cyrillic, Hebrew and
# Arabic paragraphs (right to left by \beginR)
if need xelatex texlive-xetex fonts-texgyre fonts-dejavu-core fonts-freefont-ttf fonts-noto-core culmus; then
  for item in dejavu:6:latin,sym,he,ar pagella:7:latin,sym,el,ru,he freeserif:8:latin,sym,el,ru noto:9:latin,sym,el,ru,ar; do
    IFS=: read -r v seed scripts <<<"$item"
    gen xetex "$work/tex/xetex_$v.tex" "$v" "$seed" "$scripts" 3
    latex_run xelatex "xetex_$v"
  done
fi

# ---- LuaTeX (luahbtex, fonts shaped by HarfBuzz); two documents that run
# right to left throughout
if need lualatex texlive-luatex fonts-texgyre fonts-freefont-ttf fonts-noto-core culmus; then
  for item in lm:10:latin,sym termes:11:latin,sym,el,ru,he,fa freeserif:12:latin,sym,el,ru noto:13:latin,sym,el,ru,ar; do
    IFS=: read -r v seed scripts <<<"$item"
    gen luatex "$work/tex/luatex_$v.tex" "$v" "$seed" "$scripts" 3
    latex_run lualatex "luatex_$v"
  done
  gen luatex "$work/tex/luatex_rtl_hebrew.tex" x 14 he 3 && latex_run lualatex luatex_rtl_hebrew
  gen luatex "$work/tex/luatex_rtl_persian.tex" x 15 fa 3 && latex_run lualatex luatex_rtl_persian
fi

# ---- LibreOffice Writer: .odt and .docx written here, and an HTML page
if need soffice libreoffice-writer-nogui fonts-liberation2 fonts-dejavu-core fonts-noto-core culmus; then
  gen odt "$work/lo/lo_odt_article.odt" "Liberation Serif:DejaVu Sans" 16 latin,sym,el,ru,he 3
  gen odt "$work/lo/lo_odt_dejavu.odt" "DejaVu Serif:DejaVu Sans" 17 latin,sym,el,ru 5
  gen odt "$work/lo/lo_odt_rtl_hebrew.odt" "Liberation Serif:Noto Serif Hebrew" 18 he 3
  gen docx "$work/lo/lo_docx_article.docx" "Liberation Sans:DejaVu Sans" 19 latin,sym,el,ru,ar 3
  gen docx "$work/lo/lo_docx_rtl_persian.docx" "Liberation Serif:Noto Naskh Arabic" 20 fa 3
  gen html "$work/lo/lo_html_article.html" noto 21 latin,sym,el,ru 3
  (cd "$work/lo" && timeout 600 soffice --headless "-env:UserInstallation=file://$work/lo/profile" \
     --convert-to pdf --outdir "$work/lo" ./*.odt ./*.docx >/dev/null 2>&1
   timeout 300 soffice --headless "-env:UserInstallation=file://$work/lo/profile" \
     --convert-to pdf:writer_web_pdf_Export --outdir "$work/lo" lo_html_article.html >/dev/null 2>&1)
  for f in lo_odt_article lo_odt_dejavu lo_odt_rtl_hebrew lo_docx_article lo_docx_rtl_persian lo_html_article; do
    keep "$work/lo/$f.pdf" "$f"
  done
fi

# ---- Chromium print to PDF (Skia): serif, two CSS columns, letter-spacing,
# a table in small caps, and right-to-left pages in Hebrew, Persian, Arabic
if need chromium chromium fonts-dejavu-core fonts-liberation2 fonts-noto-core culmus; then
  for item in serif:22:latin,sym,el,ru columns:23:latin,sym,el,ru spaced:24:latin,sym noto:25:latin,sym,el,ru,he \
              rtl:26:he rtl:27:fa rtl:28:ar; do
    IFS=: read -r style seed scripts <<<"$item"
    name=chromium_$style
    [ "$style" = rtl ] && name=chromium_rtl_$scripts
    gen html "$work/web/$name.html" "$style" "$seed" "$scripts" 3
    timeout 120 chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
      "--user-data-dir=$work/web/profile" "--print-to-pdf=$work/web/$name.pdf" "file://$work/web/$name.html" >/dev/null 2>&1
    keep "$work/web/$name.pdf" "$name"
  done
fi

# ---- cairo: SVG <text> through rsvg-convert, and pycairo's text calls
if need rsvg-convert librsvg2-bin fonts-dejavu-core; then
  for item in report:29 poster:30 chart:31; do
    IFS=: read -r v seed <<<"$item"
    gen svg "$work/misc/svg_$v" "$v" "$seed" latin,sym,el,ru 3
    timeout 120 rsvg-convert -f pdf -o "$work/misc/rsvg_$v.pdf" "$work/misc/svg_$v"-*.svg
    keep "$work/misc/rsvg_$v.pdf" "cairo_rsvg_$v"
  done
fi
if pyneed cairo python3-cairo; then
  for item in report:32 justified:33 transform:34; do
    IFS=: read -r v seed <<<"$item"
    gen cairo "$work/misc/pycairo_$v.pdf" "$v" "$seed" latin,sym,el,ru 3
    keep "$work/misc/pycairo_$v.pdf" "cairo_py_$v"
  done
fi

# ---- reportlab: platypus documents (TrueType and base-14 fonts, two
# frames), and canvas pages with transformed text, a 1 pt font sized by the
# text matrix, character and word spacing, rise
if pyneed reportlab python3-reportlab; then
  for item in platypus:35:latin,sym,el,ru twocol:36:latin,sym,el,ru helvetica:37:latin transforms:38:latin spacing:39:latin; do
    IFS=: read -r v seed scripts <<<"$item"
    gen reportlab "$work/misc/rl_$v.pdf" "$v" "$seed" "$scripts" 3
    keep "$work/misc/rl_$v.pdf" "reportlab_$v"
  done
fi

# ---- groff: ms with eqn and tbl, and a manual page; PostScript through
# ps2pdf, and groff's own PDF output (gropdf)
if need groff groff ghostscript && need ps2pdf ghostscript; then
  gen ms "$work/misc/a.ms" x 40 latin,sym 3
  gen ms "$work/misc/b.ms" x 41 latin,sym 4
  gen man "$work/misc/riverlog.1" x 42
  groff -k -e -t -ms -Tps "$work/misc/a.ms" 2>/dev/null | ps2pdf - "$work/misc/g1.pdf" && keep "$work/misc/g1.pdf" groff_ps_ms_report
  groff -k -e -t -ms -Tps "$work/misc/b.ms" 2>/dev/null | ps2pdf - "$work/misc/g2.pdf" && keep "$work/misc/g2.pdf" groff_ps_ms_long
  groff -k -man -Tps "$work/misc/riverlog.1" 2>/dev/null | ps2pdf - "$work/misc/g3.pdf" && keep "$work/misc/g3.pdf" groff_ps_man
  if need gropdf groff; then
    groff -k -e -t -ms -Tpdf "$work/misc/a.ms" > "$work/misc/g4.pdf" 2>/dev/null && keep "$work/misc/g4.pdf" groff_pdf_ms_report
    groff -k -e -t -ms -Tpdf "$work/misc/b.ms" > "$work/misc/g5.pdf" 2>/dev/null && keep "$work/misc/g5.pdf" groff_pdf_ms_long
    groff -k -man -Tpdf "$work/misc/riverlog.1" > "$work/misc/g6.pdf" 2>/dev/null && keep "$work/misc/g6.pdf" groff_pdf_man
  fi
fi

# ---- enscript: plain Latin-1 text in Courier, in Times, and two columns
if need enscript enscript ghostscript && need ps2pdf ghostscript; then
  gen txt "$work/misc/report.txt" x 43 latin,sym 3
  gen txt "$work/misc/notes.txt" x 44 latin,sym 2
  (cd "$work/misc" && enscript -q -X latin1 --header='$n||Page $% of $=' -f Courier10 -p - report.txt | ps2pdf - e1.pdf)
  (cd "$work/misc" && enscript -q -B -X latin1 -f Times-Roman11 -p - notes.txt | ps2pdf - e2.pdf)
  (cd "$work/misc" && enscript -q -2r -X latin1 -b 'Field reports|$%' -p - report.txt | ps2pdf - e3.pdf)
  keep "$work/misc/e1.pdf" enscript_courier
  keep "$work/misc/e2.pdf" enscript_times
  keep "$work/misc/e3.pdf" enscript_twocolumn
fi

# ---- R's pdf device: a scatter plot with axis labels, a legend and plotmath,
# bar and pie charts over several pages, panels, and a page of text
if need Rscript r-base-core; then
  gen rtext "$work/misc/rtext.txt" x 45 latin 3
  cat > "$work/misc/plots.R" <<'R'
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]
set.seed(42)
pdf(file.path(out, "r_scatter_legend.pdf"), width = 7, height = 6, useDingbats = FALSE, title = "Depth and flow")
depth <- runif(60, 1, 9); flow <- 12 + 40 * depth + rnorm(60, 0, 30)
station <- factor(sample(c("North Gate", "Mill Pond", "Old Bridge"), 60, TRUE))
plot(depth, flow, pch = as.integer(station), col = as.integer(station),
     xlab = "Depth at the gauge (m)", ylab = expression("Flow (m"^3*"/s)"),
     main = "Depth and flow at three stations, spring 1952")
abline(lm(flow ~ depth), lty = 2)
legend("topleft", legend = levels(station), pch = 1:3, col = 1:3, title = "Station", bty = "n")
text(7, 60, expression(Q == k * h[0]^2 + x[1] + y^2), cex = 1.1)
mtext("Source: official survey sheets, second edition", side = 1, line = 4, cex = 0.8, adj = 1)
dev.off()

pdf(file.path(out, "r_charts_pages.pdf"), width = 8, height = 6, useDingbats = FALSE, title = "Rainfall")
rain <- c(January = 81, February = 64, March = 92, April = 47, May = 38, June = 29)
b <- barplot(rain, col = "grey70", ylim = c(0, 110), ylab = "Rainfall (mm)",
             main = "Monthly rainfall at the North Gate, 1952")
text(b, rain + 5, paste(rain, "mm"))
legend("topright", legend = c("Rain gauge", "Official estimate"), fill = c("grey70", "white"))
pie(c(Ferry = 41, Fishing = 23, Office = 17, Other = 19), main = "Use of the harbour, by share of boats",
    labels = c("Ferry service (41%)", "Fishing fleet (23%)", "Official boats (17%)", "Other (19%)"))
boxplot(split(flow, station), ylab = "Flow", main = "Flow by station", col = "grey90")
mtext("Café Müller and Señor Núñez kindly lent the gauges", side = 1, line = 3)
dev.off()

pdf(file.path(out, "r_panels.pdf"), width = 8, height = 8, useDingbats = FALSE, title = "Panels")
par(mfrow = c(2, 2))
hist(depth, main = "Depth at the gauges", xlab = "Depth (m)", col = "grey80")
plot(1:24, cumsum(rnorm(24)), type = "l", main = "Level of the lake", xlab = "Month", ylab = "Change (cm)")
plot(depth, flow, main = expression(paste("Fit: ", alpha + beta * h, ", ", R^2 == 0.81)), xlab = "h", ylab = "Q")
plot.new(); title("Summary")
text(0.5, 0.7, "Stations: North Gate, Mill Pond, Old Bridge")
text(0.5, 0.5, expression(x[1] + y^2 == z[10]))
text(0.5, 0.3, "Efficient, official and final figures")
dev.off()

lines <- readLines(args[2], encoding = "latin1")
pdf(file.path(out, "r_text_page.pdf"), width = 8.27, height = 11.69, useDingbats = FALSE, title = "Text")
par(mar = c(1, 1, 1, 1))
newpage <- function() { plot.new(); plot.window(c(0, 1), c(0, 1)) }
newpage(); y <- 0.97
for (l in lines) {
  if (startsWith(l, "## ")) {
    y <- y - 0.02
    text(0.02, y, substring(l, 4), adj = c(0, 1), font = 2, cex = 1.1); y <- y - 0.03
  } else {
    for (w in strwrap(l, 95)) {
      if (y < 0.03) { newpage(); y <- 0.97 }
      text(0.02, y, w, adj = c(0, 1), cex = 0.85); y <- y - 0.019
    }
    y <- y - 0.01
  }
}
dev.off()
R
  (cd "$work/misc" && timeout 300 Rscript plots.R "$work/misc" rtext.txt >/dev/null 2>&1)
  for f in r_scatter_legend r_charts_pages r_panels r_text_page; do keep "$work/misc/$f.pdf" "$f"; done
fi

# ---- Texinfo: texi2pdf with pdfTeX, and the same manual through XeTeX
if need texi2pdf texinfo; then
  for item in riverlog:46 ferry:47; do
    IFS=: read -r v seed <<<"$item"
    mkdir -p "$work/texi_$v"
    gen texi "$work/texi_$v/$v.texi" "$v" "$seed" latin,sym 3
    (cd "$work/texi_$v" && timeout 300 texi2pdf -q -c "$v.texi" >/dev/null 2>&1)
    keep "$work/texi_$v/$v.pdf" "texinfo_pdftex_$v"
  done
  if need xetex texlive-xetex; then
    mkdir -p "$work/texi_x"
    gen texi "$work/texi_x/harbour.texi" harbour 48 latin,sym 3
    (cd "$work/texi_x" && TEX=xetex PDFTEX=xetex timeout 300 texi2pdf -q -c harbour.texi >/dev/null 2>&1)
    keep "$work/texi_x/harbour.pdf" texinfo_xetex_harbour
  fi
fi

# ---- Ghostscript: PostScript written here (a report set by a word-wrapping
# procedure, a page of show variants and transforms, a ruled table)
if need ps2pdf ghostscript; then
  for item in report:49 tricks:50 table:51; do
    IFS=: read -r v seed <<<"$item"
    gen ps "$work/misc/ps_$v.ps" "$v" "$seed" latin 3
    ps2pdf "$work/misc/ps_$v.ps" "$work/misc/ps_$v.pdf" 2>/dev/null
    keep "$work/misc/ps_$v.pdf" "gs_ps2pdf_$v"
  done
fi

# ---- Documentation PDFs shipped in Debian packages (producer in brackets)
#   gutenprint-doc (LibreOffice 5.2), esnacc-doc (LibreOffice 7.4),
#   xmlformat-doc (Apache FOP 2.6), rasmol-doc (Mac OS X Quartz from Word),
#   instead-doc-ru (XeTeX 0.99999, Russian), libexplain-doc (groff and
#   Ghostscript 9.54), swig4.0-doc (wkhtmltopdf, Qt 4.8), camlidl-doc
#   (pdfTeX 0.13d), debdelta-doc (pdfTeX 1.40.10), evolver-doc (MiKTeX
#   dvipdfmx), python-reportlab-doc (reportlab), lilypond-doc-pdf-pt
#   (TeX and Ghostscript 10), fop-doc (FOP, CID fonts), fai-doc (dblatex)
DEBDOCS="
gutenprint-doc gutenprint-users-manual.pdf
esnacc-doc Esnacc.pdf
xmlformat-doc tutorial.pdf
xmlformat-doc xmlformat.pdf
rasmol-doc refcardA4.pdf
rasmol-doc manualA4.pdf
instead-doc-ru stead3-ru.pdf
instead-doc-ru modules3-ru.pdf
libexplain-doc readme.pdf
libexplain-doc building.pdf
libexplain-doc new_system_call.pdf
swig4.0-doc SWIGDocumentation.pdf
camlidl-doc camlidl-1.04.doc.pdf
debdelta-doc debdelta_suite.pdf
evolver-doc manual270.pdf
python-reportlab-doc reportlab-userguide.pdf
lilypond-doc-pdf-pt web.pt.pdf
fop-doc cid-fonts.pdf
fai-doc fai-guide.pdf
"
if need apt-get apt && need dpkg dpkg; then
  for pkg in $(printf '%s\n' "$DEBDOCS" | awk 'NF {print $1}' | sort -u); do
    (cd "$work/deb" && timeout 300 apt-get download "$pkg" >/dev/null 2>&1) ||
      { echo "failed: apt-get download $pkg" >&2; continue; }
    mkdir -p "$work/deb/$pkg" && dpkg -x "$work/deb/$pkg"_*.deb "$work/deb/$pkg"
  done
  printf '%s\n' "$DEBDOCS" | while read -r pkg file; do
    [ -n "$pkg" ] || continue
    f=$(find "$work/deb/$pkg" -type f \( -name "$file" -o -name "$file.gz" \) 2>/dev/null | head -n 1)
    [ -n "$f" ] || { echo "failed: $file not in $pkg" >&2; continue; }
    name=deb_${pkg}_$(basename "$file" .pdf)
    case $f in
      *.gz) gzip -dc "$f" > "$out/$name.pdf" ;;
      *) cp "$f" "$out/$name.pdf" ;;
    esac
  done
fi

# ---- Tesseract: pages of files made above, rendered and read by OCR into
# PDFs with an invisible text layer over the page image, as scanners do.
if need tesseract tesseract-ocr && need pdftoppm poppler-utils; then
  mkdir -p "$work/ocr"
  for item in lo_docx_article:1:2 groff_pdf_ms_report:1:1 reportlab_twocol:1:1; do
    src=${item%%:*}; first=${item#*:}; first=${first%%:*}; last=${item##*:}
    [ -f "$out/$src.pdf" ] || { echo "skip: tesseract_$src ($src.pdf not made)" >&2; continue; }
    rm -f "$work/ocr/"*
    pdftoppm -r 200 -f "$first" -l "$last" -png "$out/$src.pdf" "$work/ocr/p" &&
      ls "$work/ocr/"p*.png > "$work/ocr/list.txt" &&
      timeout 600 tesseract "$work/ocr/list.txt" "$work/ocr/t" -l eng pdf >/dev/null 2>&1 &&
      keep "$work/ocr/t.pdf" "tesseract_$src"
  done
fi

# ---- what was made
(cd "$out" && for f in *.pdf; do
   printf '%s\t%s\t%s\n' "$f" "$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Producer: *//p')" \
     "$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Creator: *//p')"
 done > PRODUCERS.tsv) 2>/dev/null
echo "$(ls "$out"/*.pdf 2>/dev/null | wc -l) files, $(du -sh "$out" | cut -f1) in $out"
ls "$out" | sed -n 's/\.pdf$//p' | sed 's/^\(deb\|[a-z]*\)_.*/\1/' | sort | uniq -c
