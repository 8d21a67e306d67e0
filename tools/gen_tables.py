#!/usr/bin/env python3
"""Generates the built-in tables of tarnwick-pdftext from the files in data/.

    src/data/agl_tab.cpp      the glyph-name table (agl_tab) from data/glyphlist.txt
    src/data/widths.cpp       the 14 standard-font width tables from data/afm/*.afm
    src/data/unicode_tab.cpp  the character tables of the clean text builder
                              (bidirectional classes, combining classes,
                              canonical pairs, spacing accents, ligatures)
                              from data/unicode/*.txt

Run it from anywhere:  python3 tools/gen_tables.py
With --check it writes nothing and exits with status 1 when a committed file
differs from what it would generate.

The output depends only on the input files (no dates, no paths), so running
the script twice gives the same bytes.
"""

import argparse
import codecs
import hashlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")
GLYPHLIST = "data/glyphlist.txt"
AGL_OUT = "src/data/agl_tab.cpp"
WIDTHS_OUT = "src/data/widths.cpp"
UNICODE_DATA = "data/unicode/UnicodeData.txt"
UNICODE_EXCLUSIONS = "data/unicode/CompositionExclusions.txt"
UNICODE_BIDI = "data/unicode/DerivedBidiClass.txt"
UNICODE_OUT = "src/data/unicode_tab.cpp"
MAX_CP = 0x10FFFF

# The glyph-name table keeps the single-valued entries up to this code point.
AGL_MAX_CP = 0x266F
AGL_EXPECTED = 2972

# Windows-1252 code -> glyph name whose width the Latin tables hold.  Codes
# without a name (0x00-0x1F, 0x7F, the five unassigned positions 0x81, 0x8D,
# 0x8F, 0x90, 0x9D, and 0xA0) get width 0.  0xAD takes the width of "minus",
# not of the hyphen.
WINANSI_NAMES = {
    0x20: "space", 0x21: "exclam", 0x22: "quotedbl", 0x23: "numbersign",
    0x24: "dollar", 0x25: "percent", 0x26: "ampersand", 0x27: "quotesingle",
    0x28: "parenleft", 0x29: "parenright", 0x2A: "asterisk", 0x2B: "plus",
    0x2C: "comma", 0x2D: "hyphen", 0x2E: "period", 0x2F: "slash",
    0x30: "zero", 0x31: "one", 0x32: "two", 0x33: "three", 0x34: "four",
    0x35: "five", 0x36: "six", 0x37: "seven", 0x38: "eight", 0x39: "nine",
    0x3A: "colon", 0x3B: "semicolon", 0x3C: "less", 0x3D: "equal",
    0x3E: "greater", 0x3F: "question", 0x40: "at",
    0x5B: "bracketleft", 0x5C: "backslash", 0x5D: "bracketright",
    0x5E: "asciicircum", 0x5F: "underscore", 0x60: "grave",
    0x7B: "braceleft", 0x7C: "bar", 0x7D: "braceright", 0x7E: "asciitilde",
    0x80: "Euro", 0x82: "quotesinglbase", 0x83: "florin",
    0x84: "quotedblbase", 0x85: "ellipsis", 0x86: "dagger", 0x87: "daggerdbl",
    0x88: "circumflex", 0x89: "perthousand", 0x8A: "Scaron",
    0x8B: "guilsinglleft", 0x8C: "OE", 0x8E: "Zcaron",
    0x91: "quoteleft", 0x92: "quoteright", 0x93: "quotedblleft",
    0x94: "quotedblright", 0x95: "bullet", 0x96: "endash", 0x97: "emdash",
    0x98: "tilde", 0x99: "trademark", 0x9A: "scaron", 0x9B: "guilsinglright",
    0x9C: "oe", 0x9E: "zcaron", 0x9F: "Ydieresis",
    0xA1: "exclamdown", 0xA2: "cent", 0xA3: "sterling", 0xA4: "currency",
    0xA5: "yen", 0xA6: "brokenbar", 0xA7: "section", 0xA8: "dieresis",
    0xA9: "copyright", 0xAA: "ordfeminine", 0xAB: "guillemotleft",
    0xAC: "logicalnot", 0xAD: "minus", 0xAE: "registered", 0xAF: "macron",
    0xB0: "degree", 0xB1: "plusminus", 0xB2: "twosuperior",
    0xB3: "threesuperior", 0xB4: "acute", 0xB5: "mu", 0xB6: "paragraph",
    0xB7: "periodcentered", 0xB8: "cedilla", 0xB9: "onesuperior",
    0xBA: "ordmasculine", 0xBB: "guillemotright", 0xBC: "onequarter",
    0xBD: "onehalf", 0xBE: "threequarters", 0xBF: "questiondown",
    0xC0: "Agrave", 0xC1: "Aacute", 0xC2: "Acircumflex", 0xC3: "Atilde",
    0xC4: "Adieresis", 0xC5: "Aring", 0xC6: "AE", 0xC7: "Ccedilla",
    0xC8: "Egrave", 0xC9: "Eacute", 0xCA: "Ecircumflex", 0xCB: "Edieresis",
    0xCC: "Igrave", 0xCD: "Iacute", 0xCE: "Icircumflex", 0xCF: "Idieresis",
    0xD0: "Eth", 0xD1: "Ntilde", 0xD2: "Ograve", 0xD3: "Oacute",
    0xD4: "Ocircumflex", 0xD5: "Otilde", 0xD6: "Odieresis", 0xD7: "multiply",
    0xD8: "Oslash", 0xD9: "Ugrave", 0xDA: "Uacute", 0xDB: "Ucircumflex",
    0xDC: "Udieresis", 0xDD: "Yacute", 0xDE: "Thorn", 0xDF: "germandbls",
    0xE0: "agrave", 0xE1: "aacute", 0xE2: "acircumflex", 0xE3: "atilde",
    0xE4: "adieresis", 0xE5: "aring", 0xE6: "ae", 0xE7: "ccedilla",
    0xE8: "egrave", 0xE9: "eacute", 0xEA: "ecircumflex", 0xEB: "edieresis",
    0xEC: "igrave", 0xED: "iacute", 0xEE: "icircumflex", 0xEF: "idieresis",
    0xF0: "eth", 0xF1: "ntilde", 0xF2: "ograve", 0xF3: "oacute",
    0xF4: "ocircumflex", 0xF5: "otilde", 0xF6: "odieresis", 0xF7: "divide",
    0xF8: "oslash", 0xF9: "ugrave", 0xFA: "uacute", 0xFB: "ucircumflex",
    0xFC: "udieresis", 0xFD: "yacute", 0xFE: "thorn", 0xFF: "ydieresis",
}
for _c in range(26):
    WINANSI_NAMES[0x41 + _c] = chr(0x41 + _c)
    WINANSI_NAMES[0x61 + _c] = chr(0x61 + _c)

# (table, AFM file, indexing) in the order the tables are written.
TABLES = [
    ("courier_widths", "n022003l.afm", "winansi"),
    ("courier_bold_widths", "n022004l.afm", "winansi"),
    ("courier_oblique_widths", "n022023l.afm", "winansi"),
    ("courier_boldoblique_widths", "n022024l.afm", "winansi"),
    ("helvetica_widths", "n019003l.afm", "winansi"),
    ("helvetica_bold_widths", "n019004l.afm", "winansi"),
    ("helvetica_oblique_widths", "n019023l.afm", "winansi"),
    ("helvetica_boldoblique_widths", "n019024l.afm", "winansi"),
    ("times_roman_widths", "n021003l.afm", "winansi"),
    ("times_bold_widths", "n021004l.afm", "winansi"),
    ("times_italic_widths", "n021023l.afm", "winansi"),
    ("times_bolditalic_widths", "n021024l.afm", "winansi"),
    ("symbol_widths", "s050000l.afm", "builtin"),
    ("zapfdingbats_widths", "d050000l.afm", "builtin"),
]


class DataError(Exception):
    pass


def read_bytes(rel):
    with open(os.path.join(ROOT, rel), "rb") as f:
        return f.read()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def parse_glyphlist(raw):
    """Returns (all entries, [(name, cp)] kept for the table, sorted)."""
    entries = []
    seen = set()
    for lineno, line in enumerate(raw.decode("ascii").split("\n"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(";")
        if len(parts) != 2 or not parts[0]:
            raise DataError("%s:%d: malformed line" % (GLYPHLIST, lineno))
        name = parts[0]
        if name in seen:
            raise DataError("%s:%d: duplicate name %s" % (GLYPHLIST, lineno, name))
        seen.add(name)
        values = [int(v, 16) for v in parts[1].split()]
        if not values:
            raise DataError("%s:%d: no value" % (GLYPHLIST, lineno))
        entries.append((name, values))
    kept = [(n, v[0]) for n, v in entries if len(v) == 1 and v[0] <= AGL_MAX_CP]
    # Byte order of the names, the order strcmp gives.
    kept.sort(key=lambda e: e[0].encode("ascii"))
    if len(kept) != AGL_EXPECTED:
        raise DataError("%s gives %d table rows, expected %d"
                        % (GLYPHLIST, len(kept), AGL_EXPECTED))
    return entries, kept


def parse_afm(rel):
    """Returns [(code, width, name)] of the CharMetrics lines of an AFM file."""
    glyphs = []
    names = set()
    text = read_bytes(rel).decode("latin-1")
    in_metrics = False
    for lineno, line in enumerate(text.split("\n"), 1):
        line = line.strip()
        if line.startswith("StartCharMetrics"):
            in_metrics = True
            continue
        if line.startswith("EndCharMetrics"):
            break
        if not in_metrics or not line:
            continue
        fields = {}
        for item in line.split(";"):
            tok = item.split()
            if tok:
                fields[tok[0]] = tok[1:]
        try:
            code = int(fields["C"][0])
            width = int(fields["WX"][0])
            name = fields["N"][0]
        except (KeyError, IndexError, ValueError):
            raise DataError("%s:%d: malformed metrics line" % (rel, lineno))
        if name in names:
            raise DataError("%s:%d: duplicate glyph %s" % (rel, lineno, name))
        names.add(name)
        glyphs.append((code, width, name))
    if not glyphs:
        raise DataError("%s: no character metrics" % rel)
    return glyphs


def check_winansi_names(agl_all):
    """Each name must be the AGL name of the Windows-1252 character at its
    code (0xAD excepted, which deliberately names minus)."""
    agl = dict(agl_all)
    for code, name in sorted(WINANSI_NAMES.items()):
        want = 0x2212 if code == 0xAD else ord(codecs.decode(bytes([code]), "cp1252"))
        if agl.get(name) != [want]:
            raise DataError("Windows-1252 name %s at 0x%02X does not map to U+%04X"
                            % (name, code, want))


def build_widths(name, afm, kind):
    rel = "data/afm/" + afm
    glyphs = parse_afm(rel)
    table = [0] * 256
    if kind == "winansi":
        by_name = {n: w for _, w, n in glyphs}
        for code, gname in WINANSI_NAMES.items():
            if gname not in by_name:
                raise DataError("%s: %s has no glyph %s" % (rel, name, gname))
            table[code] = by_name[gname]
    else:
        for code, width, gname in glyphs:
            if code < 0:
                continue
            if code > 255 or table[code] != 0:
                raise DataError("%s: bad or repeated code %d (%s)" % (rel, code, gname))
            table[code] = width
    for w in table:
        if not -32768 <= w <= 32767:
            raise DataError("%s: width %d does not fit 16 bits" % (rel, w))
    return table


def c_string(s):
    # Glyph names are printable ASCII without quotes or backslashes; refuse
    # anything else rather than escape it.
    if any(ch in '"\\' or not 0x20 < ord(ch) < 0x7F for ch in s):
        raise DataError("unexpected character in glyph name %r" % s)
    return '"' + s + '"'


def gen_agl(raw, kept):
    out = []
    out.append("// generated by tools/gen_tables.py from %s; do not edit." % GLYPHLIST)
    out.append("// Source SHA-256 %s." % sha256(raw))
    out.append("// The Adobe Glyph List entries with one code point, at most U+%04X," % AGL_MAX_CP)
    out.append("// sorted by the byte order of their names (the order of strcmp).")
    out.append("// Adobe Glyph List: Copyright 2002-2019 Adobe (http://www.adobe.com/),")
    out.append("// BSD-3-Clause; see data/README.md.")
    out.append("")
    out.append('#include "data/tables.h"')
    out.append("")
    out.append("namespace pdftext {")
    out.append("")
    out.append("const agl_entry agl_tab[AGL_COUNT] = {")
    for i, (name, cp) in enumerate(kept):
        out.append("    {%s, 0x%04X},  // %d" % (c_string(name), cp, i))
    out.append("};")
    out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


# ---- Unicode character tables -----------------------------------------------

# The folded classes in the order of enum bidi_class in src/data/tables.h,
# and the Unicode bidirectional classes each one takes.  A class in none of
# them is an error, so that a new class is placed by a person.
BIDI_FOLDED = [
    ("BIDI_L", ["L"]),
    ("BIDI_R", ["R", "AL"]),
    ("BIDI_EN", ["EN"]),
    ("BIDI_AN", ["AN"]),
    ("BIDI_SEP", ["ES", "ET", "CS"]),
    ("BIDI_NSM", ["NSM"]),
    ("BIDI_ON", ["B", "S", "WS", "ON", "BN", "LRE", "LRO", "RLE", "RLO", "PDF",
                 "LRI", "RLI", "FSI", "PDI"]),
]
BIDI_FOLD = {cls: i for i, (_, classes) in enumerate(BIDI_FOLDED) for cls in classes}

# The ligatures ligature_letters answers: U+FB00 to U+FB06.
LIGATURE_FIRST = 0xFB00
LIGATURE_COUNT = 7

# Combining marks an accent may stand for: Combining Diacritical Marks.
MARKS_FIRST, MARKS_LAST = 0x0300, 0x036F
# ASCII has three spacing accents; ~ is a math symbol (Sm), so the general
# category alone does not find it.
ASCII_ACCENTS = (0x5E, 0x60, 0x7E)


def parse_unicode_data(raw):
    """Returns ({cp: fields}, [(first, last, fields)] of the First/Last
    ranges), fields being the 15 semicolon-separated fields of a line."""
    chars = {}
    ranges = []
    prev = -1
    pending = None
    for lineno, line in enumerate(raw.decode("ascii").split("\n"), 1):
        if not line:
            continue
        f = line.split(";")
        if len(f) != 15:
            raise DataError("%s:%d: %d fields, expected 15" % (UNICODE_DATA, lineno, len(f)))
        cp = int(f[0], 16)
        if cp <= prev or cp > MAX_CP:
            raise DataError("%s:%d: code point out of order" % (UNICODE_DATA, lineno))
        prev = cp
        if f[1].endswith(", First>"):
            pending = (cp, f)
            continue
        if f[1].endswith(", Last>"):
            if pending is None or pending[1][1][:-len("First>")] != f[1][:-len("Last>")]:
                raise DataError("%s:%d: Last without its First" % (UNICODE_DATA, lineno))
            ranges.append((pending[0], cp, pending[1]))
            pending = None
            continue
        if pending is not None:
            raise DataError("%s:%d: First without its Last" % (UNICODE_DATA, lineno))
        chars[cp] = f
    return chars, ranges


def unicode_version(raw, rel):
    """The version in the first line of a data file, '# Name-15.0.0.txt'."""
    first = raw.decode("utf-8").split("\n", 1)[0]
    name = os.path.basename(rel)[:-len(".txt")]
    prefix = "# %s-" % name
    if not first.startswith(prefix) or not first.endswith(".txt"):
        raise DataError("%s: no version line" % rel)
    return first[len(prefix):-len(".txt")]


def parse_exclusions(raw):
    excluded = set()
    for lineno, line in enumerate(raw.decode("utf-8").split("\n"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        cp = int(line, 16)
        if cp in excluded:
            raise DataError("%s:%d: repeated code point" % (UNICODE_EXCLUSIONS, lineno))
        excluded.add(cp)
    return excluded


def parse_bidi(raw):
    """Returns (class names, bytearray of a class index per code point).

    Code points the file does not list take the value of the last
    '@missing' line that covers them (the file's defaults: L overall, R or
    AL in the blocks of right-to-left scripts, ET for currency symbols).
    The long names of those lines are matched to the short ones through the
    file's own section headers, '# Bidi_Class=Long_Name'."""
    names = []
    index = {}
    long_to_short = {}
    missing = []
    listed = []
    section = None
    for lineno, line in enumerate(raw.decode("utf-8").split("\n"), 1):
        m = re.match(r"# @missing: ([0-9A-F]{4,6})\.\.([0-9A-F]{4,6}); (\w+)$", line)
        if m:
            missing.append((int(m.group(1), 16), int(m.group(2), 16), m.group(3), lineno))
            continue
        m = re.match(r"# Bidi_Class=(\w+)$", line)
        if m:
            section = m.group(1)
            continue
        data = line.split("#", 1)[0].strip()
        if not data:
            continue
        m = re.match(r"([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*(\w+)$", data)
        if not m or section is None:
            raise DataError("%s:%d: malformed line" % (UNICODE_BIDI, lineno))
        first = int(m.group(1), 16)
        last = int(m.group(2), 16) if m.group(2) else first
        cls = m.group(3)
        if long_to_short.setdefault(section, cls) != cls:
            raise DataError("%s:%d: %s in section %s" % (UNICODE_BIDI, lineno, cls, section))
        if not first <= last <= MAX_CP:
            raise DataError("%s:%d: bad range" % (UNICODE_BIDI, lineno))
        if cls not in index:
            index[cls] = len(names)
            names.append(cls)
        listed.append((first, last, index[cls], lineno))
    if not missing or missing[0][:3] != (0, MAX_CP, "Left_To_Right"):
        raise DataError("%s: the first default is not L for all code points" % UNICODE_BIDI)
    classes = bytearray(MAX_CP + 1)
    for first, last, long_name, lineno in missing:
        if long_name not in long_to_short or not first <= last <= MAX_CP:
            raise DataError("%s:%d: bad default" % (UNICODE_BIDI, lineno))
        classes[first:last + 1] = bytes([index[long_to_short[long_name]]]) * (last - first + 1)
    seen = bytearray(MAX_CP + 1)
    for first, last, i, lineno in listed:
        if seen.find(1, first, last + 1) != -1:
            raise DataError("%s:%d: code point listed twice" % (UNICODE_BIDI, lineno))
        seen[first:last + 1] = b"\x01" * (last - first + 1)
        classes[first:last + 1] = bytes([i]) * (last - first + 1)
    for cls in names:
        if cls not in BIDI_FOLD:
            raise DataError("%s: bidirectional class %s has no folded class" % (UNICODE_BIDI, cls))
    return names, classes


def check_bidi(names, classes, chars, ranges):
    """The class of each assigned code point must be its UnicodeData one."""
    for cp, f in chars.items():
        if names[classes[cp]] != f[4]:
            raise DataError("U+%04X: bidirectional class %s in %s, %s in %s"
                            % (cp, f[4], UNICODE_DATA, names[classes[cp]], UNICODE_BIDI))
    for first, last, f in ranges:
        for cp in range(first, last + 1):
            if names[classes[cp]] != f[4]:
                raise DataError("U+%04X: bidirectional class differs" % cp)


def merged_runs(values, skip):
    """[(first, last, value)] of the runs of equal values, runs of `skip`
    left out."""
    runs = []
    # A run is a byte followed by repeats of itself.
    for m in re.finditer(rb"(.)\1*", bytes(values), re.DOTALL):
        v = m.group(1)[0]
        if v != skip:
            runs.append((m.start(), m.end() - 1, v))
    return runs


def build_bidi(names, classes):
    """(the folded classes of U+0000-U+007F, the merged non-L ranges)."""
    folded = bytes(BIDI_FOLD[n] for n in names)
    fold = bytes(folded[i] if i < len(folded) else 0 for i in range(256))
    values = classes.translate(fold)
    return list(values[:0x80]), merged_runs(values, 0)


def build_ccc(chars, ranges):
    """Merged ranges of equal non-zero canonical combining class."""
    for first, _, f in ranges:
        if f[3] != "0":
            raise DataError("U+%04X: range with a combining class" % first)
    ccc = bytearray(MAX_CP + 1)
    for cp, f in chars.items():
        v = int(f[3])
        if not 0 <= v <= 254:
            raise DataError("U+%04X: combining class %d" % (cp, v))
        ccc[cp] = v
    return merged_runs(ccc, 0)


def canonical(f):
    """The code points of a canonical decomposition, [] for none or a
    compatibility one."""
    if not f[5] or f[5].startswith("<"):
        return []
    return [int(v, 16) for v in f[5].split()]


def build_compose(chars, excluded):
    """[(base, mark, composite)] sorted: the primary composites, which are
    the two-code-point canonical decompositions less the exclusion list and
    those whose decomposition starts with a non-starter.  (Singletons have
    one code point and never enter.)"""
    for cp in excluded:
        if cp not in chars or not canonical(chars[cp]):
            raise DataError("%s: U+%04X has no canonical decomposition"
                            % (UNICODE_EXCLUSIONS, cp))

    def first_of_full(cp):
        d = canonical(chars[cp]) if cp in chars else []
        return first_of_full(d[0]) if d else cp

    def ccc(cp):
        return int(chars[cp][3]) if cp in chars else 0

    pairs = {}
    for cp, f in chars.items():
        d = canonical(f)
        if len(d) != 2 or cp in excluded or ccc(first_of_full(cp)) != 0:
            continue
        for part in d:
            if part not in chars:
                raise DataError("U+%04X decomposes to unassigned U+%04X" % (cp, part))
        if tuple(d) in pairs:
            raise DataError("U+%04X U+%04X composes twice" % tuple(d))
        pairs[tuple(d)] = cp
    return sorted((b, m, c) for (b, m), c in pairs.items())


def build_accents(chars):
    """[(accent, mark, how)] sorted: the spacing characters that stand for
    one combining diacritical mark.  First from a compatibility
    decomposition <compat> 0020 mark; else by name: a modifier character
    (Sk, Lm) or an ASCII accent whose name, with any leading "MODIFIER
    LETTER ", is the name of a mark after "COMBINING "."""
    marks = {f[1]: cp for cp, f in chars.items() if MARKS_FIRST <= cp <= MARKS_LAST}
    accents = []
    for cp, f in sorted(chars.items()):
        d = f[5].split()
        if (len(d) == 3 and d[0] == "<compat>" and d[1] == "0020"
                and MARKS_FIRST <= int(d[2], 16) <= MARKS_LAST):
            accents.append((cp, int(d[2], 16)))
            continue
        if f[2] not in ("Sk", "Lm") and cp not in ASCII_ACCENTS:
            continue
        name = f[1]
        if name.startswith("MODIFIER LETTER "):
            name = name[len("MODIFIER LETTER "):]
        mark = marks.get("COMBINING " + name)
        if mark is not None:
            accents.append((cp, mark))
    for cp, mark in accents:
        if cp > 0xFFFF or int(chars[mark][3]) == 0:
            raise DataError("accent U+%04X: mark U+%04X is not combining" % (cp, mark))
    return accents


def build_ligatures(chars):
    """The letters of the compatibility decompositions of U+FB00-U+FB06."""
    rows = []
    for cp in range(LIGATURE_FIRST, LIGATURE_FIRST + LIGATURE_COUNT):
        f = chars.get(cp)
        d = f[5].split() if f else []
        if len(d) not in (3, 4) or d[0] != "<compat>":
            raise DataError("U+%04X: no compatibility decomposition into 2 or 3 letters" % cp)
        letters = [int(v, 16) for v in d[1:]]
        for v in letters:
            if v > 0xFFFF or v not in chars or not chars[v][2].startswith("L"):
                raise DataError("U+%04X: U+%04X is not a letter" % (cp, v))
        rows.append((cp, letters, f[1]))
    return rows


# Presentation forms presentation_letters answers: Hebrew and Arabic
# (U+FB1D-U+FDFF, U+FE70-U+FEFF), by their decompositions of up to four
# letters (canonical, or tagged with a position or as a compatibility form).
PRESENTATION_RANGES = ((0xFB1D, 0xFDFF), (0xFE70, 0xFEFF))
PRESENTATION_TAGS = ("<initial>", "<medial>", "<final>", "<isolated>", "<compat>")
PRESENTATION_MAX = 4


def build_presentation(chars):
    """(code point, letters) of the presentation forms, ascending."""
    rows = []
    for first, last in PRESENTATION_RANGES:
        for cp in range(first, last + 1):
            f = chars.get(cp)
            d = f[5].split() if f and f[5] else []
            if d and d[0].startswith("<"):
                if d[0] not in PRESENTATION_TAGS:
                    continue
                d = d[1:]
            letters = [int(v, 16) for v in d]
            if not letters or len(letters) > PRESENTATION_MAX or max(letters) > 0xFFFF:
                continue
            rows.append((cp, letters))
    return rows


def count_check(name, n):
    # tables.h declares each table with its count; a longer table does not
    # compile, and this catches a shorter one, which would be padded.
    return 'static_assert(%s == %d, "set %s in data/tables.h to %d");' % (name, n, name, n)


def gen_unicode():
    raw_data = read_bytes(UNICODE_DATA)
    raw_excl = read_bytes(UNICODE_EXCLUSIONS)
    raw_bidi = read_bytes(UNICODE_BIDI)
    version = unicode_version(raw_bidi, UNICODE_BIDI)
    if unicode_version(raw_excl, UNICODE_EXCLUSIONS) != version:
        raise DataError("%s and %s are of different versions" % (UNICODE_EXCLUSIONS, UNICODE_BIDI))
    chars, ranges = parse_unicode_data(raw_data)
    names, classes = parse_bidi(raw_bidi)
    check_bidi(names, classes, chars, ranges)
    bidi_ascii, bidi = build_bidi(names, classes)
    ccc = build_ccc(chars, ranges)
    compose = build_compose(chars, parse_exclusions(raw_excl))
    accents = build_accents(chars)
    ligatures = build_ligatures(chars)
    presentation = build_presentation(chars)
    enum = [name for name, _ in BIDI_FOLDED]

    out = []
    out.append("// generated by tools/gen_tables.py from data/unicode/; do not edit.")
    for rel, raw in ((UNICODE_DATA, raw_data), (UNICODE_EXCLUSIONS, raw_excl),
                     (UNICODE_BIDI, raw_bidi)):
        out.append("// %s, SHA-256 %s" % (rel, sha256(raw)))
    out.append("// Tables derived (folded, merged, filtered) from the Unicode Character")
    out.append("// Database %s.  Copyright 1991-2022 Unicode, Inc.; see" % version)
    out.append("// data/LICENSE-UNICODE and data/README.md.")
    out.append("")
    out.append('#include "data/tables.h"')
    out.append("")
    out.append("namespace pdftext {")
    out.append("")
    out.append("// Folded bidirectional class of U+0000-U+007F.")
    out.append("const bidi_class bidi_ascii[128] = {")
    for row in range(0, 128, 8):
        out.append("    %s,  // 0x%02X" % (", ".join(enum[v] for v in bidi_ascii[row:row + 8]), row))
    out.append("};")
    out.append("")
    out.append("// Ranges whose folded bidirectional class is not BIDI_L, ascending;")
    out.append("// unassigned code points have the class their block defaults to.")
    out.append(count_check("BIDI_RANGE_COUNT", len(bidi)))
    out.append("const uint64_t bidi_ranges[] = {")
    for first, last, v in bidi:
        out.append("    unicode_range(0x%04X, 0x%04X, %s)," % (first, last, enum[v]))
    out.append("};")
    out.append("")
    out.append("// Ranges of one non-zero canonical combining class, ascending.")
    out.append(count_check("CCC_RANGE_COUNT", len(ccc)))
    out.append("const uint64_t ccc_ranges[] = {")
    for first, last, v in ccc:
        out.append("    unicode_range(0x%04X, 0x%04X, %d)," % (first, last, v))
    out.append("};")
    out.append("")
    out.append("// Primary composites by (base, mark), ascending.")
    out.append(count_check("COMPOSE_COUNT", len(compose)))
    out.append("const uint64_t compose_tab[] = {")
    for b, m, c in compose:
        out.append("    compose_entry(0x%04X, 0x%04X, 0x%04X)," % (b, m, c))
    out.append("};")
    out.append("")
    out.append("// Spacing accents and the combining mark each stands for, ascending.")
    out.append(count_check("ACCENT_COUNT", len(accents)))
    out.append("const accent_entry accent_tab[] = {")
    for cp, mark in accents:
        out.append("    {0x%04X, 0x%04X},  // %s -> %s" % (cp, mark, chars[cp][1], chars[mark][1]))
    out.append("};")
    out.append("")
    out.append("// Letters of U+%04X-U+%04X, 0 after the last."
               % (LIGATURE_FIRST, LIGATURE_FIRST + LIGATURE_COUNT - 1))
    out.append(count_check("LIGATURE_COUNT", len(ligatures)))
    out.append("const uint16_t ligature_tab[][3] = {")
    for cp, letters, name in ligatures:
        cells = ", ".join("0x%04X" % v for v in letters + [0] * (3 - len(letters)))
        out.append("    {%s},  // %04X %s" % (cells, cp, name))
    out.append("};")
    out.append("")
    out.append("// Hebrew and Arabic presentation forms and their letters, 0 after the")
    out.append("// last, ascending.")
    out.append(count_check("PRESENTATION_COUNT", len(presentation)))
    out.append("const uint16_t presentation_tab[][%d] = {" % (PRESENTATION_MAX + 1))
    for cp, letters in presentation:
        cells = ", ".join("0x%04X" % v for v in [cp] + letters + [0] * (PRESENTATION_MAX - len(letters)))
        out.append("    {%s},  // %s" % (cells, chars[cp][1]))
    out.append("};")
    out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


def generate():
    raw = read_bytes(GLYPHLIST)
    agl_all, kept = parse_glyphlist(raw)
    check_winansi_names(agl_all)
    results = [(name, build_widths(name, afm, kind)) for name, afm, kind in TABLES]
    digests = {name: sha256(read_bytes("data/afm/" + afm)) for name, afm, _ in TABLES}
    return {AGL_OUT: gen_agl(raw, kept), WIDTHS_OUT: gen_widths(results, digests),
            UNICODE_OUT: gen_unicode()}


def gen_widths(results, digests):
    afm_of = {name: afm for name, afm, _ in TABLES}
    out = []
    out.append("// generated by tools/gen_tables.py from data/afm/*.afm; do not edit.")
    out.append("// Advance widths (WX) of the URW Type 1 clones of the 14 standard fonts,")
    out.append("// in thousandths of the font size.  The Courier, Helvetica and Times")
    out.append("// tables are indexed by Windows-1252 code (looked up by glyph name;")
    out.append("// 0xAD holds minus); Symbol and Dingbats by their own built-in codes.")
    out.append("// URW fonts: GNU GPL version 2; see data/README.md.")
    out.append("")
    out.append('#include "data/tables.h"')
    out.append("")
    out.append("namespace pdftext {")
    for name, table in results:
        out.append("")
        out.append("// data/afm/%s, SHA-256 %s" % (afm_of[name], digests[name]))
        out.append("const int16_t %s[256] = {" % name)
        for row in range(0, 256, 16):
            vals = ", ".join("%4d" % w for w in table[row:row + 16])
            out.append("    %s,  // 0x%02X" % (vals, row))
        out.append("};")
    out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true",
                    help="compare the committed files with what would be "
                         "generated; exit 1 when they differ")
    args = ap.parse_args()
    try:
        files = generate()
    except (DataError, OSError, UnicodeDecodeError, ValueError) as e:
        print("gen_tables: %s" % e, file=sys.stderr)
        return 2
    stale = []
    for rel, text in sorted(files.items()):
        path = os.path.join(ROOT, rel)
        data = text.encode("ascii")
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        for rel in stale:
            print("gen_tables: %s is out of date; run tools/gen_tables.py" % rel,
                  file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
