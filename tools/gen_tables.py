#!/usr/bin/env python3
"""Generates the built-in tables of tarnwick-pdftext from the files in data/.

    src/data/agl_tab.cpp      the glyph-name table (agl_tab) from data/glyphlist.txt
    src/data/widths.cpp       the 14 standard-font width tables, ascenders and
                              descenders from data/afm/*.afm
    src/data/unicode_tab.cpp  the character tables of the clean text builder
                              (bidirectional classes, combining classes,
                              canonical pairs, spacing accents, ligatures)
                              from data/unicode/*.txt
    src/data/encodings.cpp    MacRoman, Standard, MacExpert, Symbol and
                              ZapfDingbats encodings from data/encodings/
    src/data/cff_tab.cpp      CFF standard strings, encodings and charsets
                              from data/cff/
    src/data/mac_glyphs.cpp   the 258 standard Macintosh glyph names of
                              TrueType post tables from data/truetype/
    src/data/cjk_tab.cpp      predefined CJK CMaps and the Adobe collections'
                              CID-to-Unicode tables from data/cjk/
    src/decode/crypto_tab.cpp the constants of MD5, SHA-256/384/512 and the
                              AES S-boxes, computed from their definitions
                              (no input file), and SASLprep's mapped-to-
                              nothing and space tables from Python's
                              stringprep module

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


def afm_extents(rel):
    """Returns (Ascender, Descender) of an AFM file's header."""
    found = {}
    for line in read_bytes(rel).decode("latin-1").split("\n"):
        tok = line.split()
        if len(tok) == 2 and tok[0] in ("Ascender", "Descender"):
            try:
                found[tok[0]] = int(tok[1])
            except ValueError:
                raise DataError("%s: malformed %s line" % (rel, tok[0]))
        if line.startswith("StartCharMetrics"):
            break
    if len(found) != 2:
        raise DataError("%s: no Ascender or Descender" % rel)
    return found["Ascender"], found["Descender"]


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


def build_nfkd(chars):
    """(keys, pool): the full compatibility decomposition of every code
    point with a decomposition (canonical or compatibility, applied until
    none is left), as sorted keys cp << 21 | offset and one pool of code
    points; a sentinel key after the last (cp 0x1FFFFF) ends the pool."""
    memo = {}

    def full(cp):
        if cp in memo:
            return memo[cp]
        f = chars.get(cp)
        if not f or not f[5]:
            return [cp]
        parts = [int(v, 16) for v in f[5].split() if not v.startswith("<")]
        out = []
        for part in parts:
            out += full(part)
        memo[cp] = out
        return out
    keys, pool = [], []
    for cp in sorted(chars):
        if chars[cp][5]:
            keys.append(cp << 21 | len(pool))
            pool += full(cp)
    keys.append(0x1FFFFF << 21 | len(pool))
    if len(pool) >= 1 << 21:
        raise DataError("the NFKD pool is too large for its offsets")
    return keys, pool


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
    nfkd_keys, nfkd_pool = build_nfkd(chars)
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
    out.append("// Full compatibility decompositions (NFKD) of the code points that have")
    out.append("// one, Hangul syllables aside: key = code point << 21 | the offset of its")
    out.append("// code points in nfkd_pool, ascending; the next key's offset ends them")
    out.append("// (a last key of code point 0x1FFFFF ends the pool).")
    out.append(count_check("NFKD_COUNT", len(nfkd_keys)))
    out.append("const uint64_t nfkd_keys[] = {")
    for i in range(0, len(nfkd_keys), 4):
        out.append("    " + " ".join("0x%012XULL," % k for k in nfkd_keys[i:i + 4]))
    out.append("};")
    out.append(count_check("NFKD_POOL_COUNT", len(nfkd_pool)))
    out.append("const uint32_t nfkd_pool[] = {")
    for i in range(0, len(nfkd_pool), 8):
        out.append("    " + " ".join("0x%04X," % v for v in nfkd_pool[i:i + 8]))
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


# ---- Encodings -----------------------------------------------------------------

# The simple-font encodings, from Ghostscript's encoding vectors, as Unicode
# code points by code.  (C table, vector name, file) in the order written;
# StandardEncoding first, since the others copy parts of it.
ENC_DIR = "data/encodings"
ENC_OUT = "src/data/encodings.cpp"
ZAPF_LIST = ENC_DIR + "/zapfdingbats.txt"
ENC_VECTORS = [
    ("standard_encoding", "StandardEncoding", "gs_std_e.ps"),
    ("mac_roman_encoding", "MacRomanEncoding", "gs_mro_e.ps"),
    ("mac_expert_encoding", "MacExpertEncoding", "gs_mex_e.ps"),
    ("symbol_encoding", "SymbolEncoding", "gs_sym_e.ps"),
    ("zapf_dingbats_encoding", "DingbatsEncoding", "gs_dbt_e.ps"),
    # ISOLatin1Encoding only as the source of PDFDocEncoding's runs.
    (None, "ISOLatin1Encoding", "gs_il1_e.ps"),
    # The encoding of text strings without a byte order mark (document
    # information, annotation texts).
    ("pdf_doc_encoding", "PDFDocEncoding", "gs_pdf_e.ps"),
]
# Glyph names a vector must have at a code, and the code point that name
# must give, to catch a misread file.
ENC_ANCHORS = [
    ("StandardEncoding", 0x27, "quoteright", 0x2019),
    ("StandardEncoding", 0x41, "A", 0x41),
    ("StandardEncoding", 0xA1, "exclamdown", 0xA1),
    ("StandardEncoding", 0xFB, "germandbls", 0xDF),
    ("MacRomanEncoding", 0x27, "quotesingle", 0x27),
    ("MacRomanEncoding", 0x80, "Adieresis", 0xC4),
    ("MacRomanEncoding", 0xFF, "caron", 0x2C7),
    ("MacExpertEncoding", 0x56, "ff", 0xFB00),
    ("SymbolEncoding", 0x61, "alpha", 0x3B1),
    ("SymbolEncoding", 0xAE, "arrowright", 0x2192),
    ("ZapfDingbats", 0x34, "a20", 0x2714),
    ("ZapfDingbats", 0xFE, "a191", 0x27BE),
    ("PDFDocEncoding", 0x18, "breve", 0x2D8),
    ("PDFDocEncoding", 0x27, "quotesingle", 0x27),
    ("PDFDocEncoding", 0x2D, "hyphen", 0x2D),
    ("PDFDocEncoding", 0x80, "bullet", 0x2022),
    ("PDFDocEncoding", 0x8A, "minus", 0x2212),
    ("PDFDocEncoding", 0xA0, "Euro", 0x20AC),
    ("PDFDocEncoding", 0xE9, "eacute", 0xE9),
]
ZAPF_EXPECTED = 201
# The built-in encodings of Symbol and Dingbats must be the codes of the
# URW fonts' metrics in data/afm, name for name.
ENC_AFMS = {"SymbolEncoding": "s050000l.afm", "DingbatsEncoding": "d050000l.afm"}
# The Private Use Area: Adobe's corporate-use code points, which no reader's
# font shows as the glyph meant.
PUA_FIRST, PUA_LAST = 0xE000, 0xF8FF


def ps_tokens(rel):
    """The tokens of a PostScript file without its comments: /names, numbers,
    braces and executable names.  Strings and other syntax are refused, so
    that nothing is skipped unseen."""
    text = read_bytes(rel).decode("ascii")
    tokens = []
    for lineno, line in enumerate(text.split("\n"), 1):
        line = line.split("%", 1)[0]
        for tok in re.findall(r"[{}]|[^\s{}]+", line):
            if not re.match(r"^(/{0,2}[A-Za-z_.][A-Za-z0-9_.]*|-?[0-9]+|[{}])$", tok):
                raise DataError("%s:%d: unexpected PostScript %r" % (rel, lineno, tok))
            tokens.append((tok, lineno))
    return tokens


def parse_ps_vector(rel, vector, known):
    """The 256 glyph names (None for .notdef) of the array that follows the
    literal /vector in the file.  Its items are literal names and runs
    copied from an earlier vector, 'Name first count getinterval aload pop';
    the array ends at the count 256."""
    tokens = ps_tokens(rel)
    starts = [i for i, (t, _) in enumerate(tokens) if t == "/" + vector]
    if not starts:
        raise DataError("%s: no /%s" % (rel, vector))
    names = []
    i = starts[0] + 1
    while True:
        if i >= len(tokens):
            raise DataError("%s: /%s does not end" % (rel, vector))
        tok, lineno = tokens[i]
        if tok.startswith("/") and not tok.startswith("//"):
            names.append(None if tok == "/.notdef" else tok[1:])
            i += 1
            continue
        if tok in known:
            run = [t for t, _ in tokens[i:i + 6]]
            if (len(run) != 6 or not re.match(r"^[0-9]+$", run[1])
                    or not re.match(r"^[0-9]+$", run[2])
                    or run[3:] != ["getinterval", "aload", "pop"]):
                raise DataError("%s:%d: unexpected use of %s" % (rel, lineno, tok))
            first, count = int(run[1]), int(run[2])
            if first + count > 256:
                raise DataError("%s:%d: interval out of %s" % (rel, lineno, tok))
            names.extend(known[tok][first:first + count])
            i += 6
            continue
        if tok != "256" or len(names) != 256:
            raise DataError("%s:%d: /%s has %d names, then %s"
                            % (rel, lineno, vector, len(names), tok))
        return names


def parse_zapf_list(raw):
    """{name: code point} of the ITC Zapf Dingbats Glyph List."""
    table = {}
    for lineno, line in enumerate(raw.decode("ascii").split("\n"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"^(a[0-9]+);([0-9A-F]{4})$", line)
        if not m:
            raise DataError("%s:%d: malformed line" % (ZAPF_LIST, lineno))
        if m.group(1) in table:
            raise DataError("%s:%d: duplicate name %s" % (ZAPF_LIST, lineno, m.group(1)))
        table[m.group(1)] = int(m.group(2), 16)
    if len(table) != ZAPF_EXPECTED:
        raise DataError("%s has %d names, expected %d" % (ZAPF_LIST, len(table), ZAPF_EXPECTED))
    return table


def glyph_code_point(name, lists):
    """(code point, None) of a glyph name through the first list that has
    it, or (0, why) when it gives no character a reader expects: several
    values, a private-use one, or none."""
    for names in lists:
        if name in names:
            values = names[name]
            if len(values) != 1:
                return 0, "several values %s" % " ".join("U+%04X" % v for v in values)
            if PUA_FIRST <= values[0] <= PUA_LAST:
                return 0, "private use U+%04X" % values[0]
            if values[0] > 0xFFFF:
                return 0, "U+%04X above 16 bits" % values[0]
            return values[0], None
    return 0, "not in the glyph lists"


def gen_encodings(agl_all):
    agl = dict(agl_all)
    raw_zapf = read_bytes(ZAPF_LIST)
    zapf = {n: [v] for n, v in parse_zapf_list(raw_zapf).items()}
    clash = sorted(set(zapf) & set(agl))
    if clash:
        raise DataError("%s: %s also in %s" % (ZAPF_LIST, ", ".join(clash), GLYPHLIST))
    known = {}
    tables = []
    for cname, vector, fname in ENC_VECTORS:
        rel = ENC_DIR + "/" + fname
        names = parse_ps_vector(rel, vector, known)
        known[vector] = names
        if vector in ENC_AFMS:
            afm = {c: n for c, _, n in parse_afm("data/afm/" + ENC_AFMS[vector]) if c >= 0}
            for code, name in enumerate(names):
                if afm.get(code) != name:
                    raise DataError("%s: code 0x%02X is %s, data/afm/%s has %s"
                                    % (rel, code, name, ENC_AFMS[vector], afm.get(code)))
        lists = [zapf, agl] if vector == "DingbatsEncoding" else [agl]
        cps = []
        unmapped = []
        for code, name in enumerate(names):
            if name is None:
                cps.append(0)
                continue
            c_string(name)  # refuses a name C cannot hold as it is
            cp, why = glyph_code_point(name, lists)
            cps.append(cp)
            if why:
                unmapped.append((code, name, why))
        tables.append((cname, vector, rel, names, cps, unmapped))
    by_vector = {t[1]: t for t in tables}
    by_vector["ZapfDingbats"] = by_vector["DingbatsEncoding"]
    for vector, code, name, cp in ENC_ANCHORS:
        _, _, rel, names, cps, _ = by_vector[vector]
        if names[code] != name or cps[code] != cp:
            raise DataError("%s: code 0x%02X is %s U+%04X, expected %s U+%04X"
                            % (rel, code, names[code], cps[code], name, cp))

    out = []
    out.append("// generated by tools/gen_tables.py from %s/; do not edit." % ENC_DIR)
    for _, _, rel, _, _, _ in tables:
        out.append("// %s, SHA-256 %s" % (rel, sha256(read_bytes(rel))))
    out.append("// %s, SHA-256 %s" % (ZAPF_LIST, sha256(raw_zapf)))
    out.append("// %s, SHA-256 %s" % (GLYPHLIST, sha256(read_bytes(GLYPHLIST))))
    out.append("// The encoding vectors (glyph names by code) of Ghostscript's encoding")
    out.append("// files, Copyright (C) 2001-2021 Artifex Software, Inc.; only the vectors")
    out.append("// are used.  Names map to Unicode through the Adobe Glyph List and the ITC")
    out.append("// Zapf Dingbats Glyph List, Copyright 2002-2019 Adobe, BSD-3-Clause.  A name")
    out.append("// with several values or a private-use one, or in neither list, gives 0.")
    out.append("// See data/README.md.")
    out.append("")
    out.append('#include "data/tables.h"')
    out.append("")
    out.append("namespace pdftext {")
    for cname, vector, rel, names, cps, unmapped in tables:
        if cname is None:
            continue
        out.append("")
        out.append("// /%s of %s." % (vector, rel))
        if unmapped:
            out.append("// Names left 0:")
            for code, name, why in unmapped:
                out.append("//   0x%02X %s: %s" % (code, name, why))
        out.append("const uint16_t %s[256] = {" % cname)
        for row in range(0, 256, 8):
            vals = ", ".join("0x%04X" % v for v in cps[row:row + 8])
            out.append("    %s,  // 0x%02X" % (vals, row))
        out.append("};")
    names = by_vector["StandardEncoding"][3]
    out.append("")
    out.append("// The glyph names of /StandardEncoding, null for .notdef.")
    out.append("const char* const standard_encoding_names[256] = {")
    for row in range(0, 256, 8):
        vals = ", ".join(c_string(n) if n else "nullptr" for n in names[row:row + 8])
        out.append("    %s,  // 0x%02X" % (vals, row))
    out.append("};")
    out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


# ---- TrueType post names ------------------------------------------------------

# The 258 standard Macintosh glyph names that the post tables of formats 1
# and 2 index, from fontTools' standardGlyphOrder.py.  The file is read as
# text and its list literal evaluated by ast; fontTools is not imported.
MAC_GLYPHS_SRC = "data/truetype/standardGlyphOrder.py"
MAC_GLYPHS_OUT = "src/data/mac_glyphs.cpp"
MAC_GLYPH_COUNT = 258
# Names that must stand at these indexes, to catch a misread file.
MAC_GLYPH_ANCHORS = [(0, ".notdef"), (1, ".null"), (3, "space"), (36, "A"),
                     (68, "a"), (257, "dcroat")]


def parse_mac_glyphs(raw):
    """The list of names assigned to standardGlyphOrder in the file."""
    import ast
    try:
        tree = ast.parse(raw.decode("ascii"), MAC_GLYPHS_SRC)
    except SyntaxError as e:
        raise DataError("%s: %s" % (MAC_GLYPHS_SRC, e))
    values = [node.value for node in tree.body
              if isinstance(node, ast.Assign) and len(node.targets) == 1
              and isinstance(node.targets[0], ast.Name)
              and node.targets[0].id == "standardGlyphOrder"]
    if len(values) != 1:
        raise DataError("%s: not one assignment to standardGlyphOrder" % MAC_GLYPHS_SRC)
    names = ast.literal_eval(values[0])
    if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
        raise DataError("%s: standardGlyphOrder is not a list of names" % MAC_GLYPHS_SRC)
    if len(names) != MAC_GLYPH_COUNT:
        raise DataError("%s: %d names, expected %d" % (MAC_GLYPHS_SRC, len(names), MAC_GLYPH_COUNT))
    if len(set(names)) != len(names):
        raise DataError("%s: a name is repeated" % MAC_GLYPHS_SRC)
    for i, name in MAC_GLYPH_ANCHORS:
        if names[i] != name:
            raise DataError("%s: index %d is %s, expected %s" % (MAC_GLYPHS_SRC, i, names[i], name))
    return names


def gen_mac_glyphs():
    raw = read_bytes(MAC_GLYPHS_SRC)
    names = parse_mac_glyphs(raw)
    out = []
    out.append("// generated by tools/gen_tables.py from %s; do not edit." % MAC_GLYPHS_SRC)
    out.append("// Source SHA-256 %s." % sha256(raw))
    out.append("// The standard Macintosh glyph names by the index the post tables of")
    out.append("// formats 1 and 2 give.  From fontTools, Copyright 1996- Just van Rossum,")
    out.append("// MIT (Expat) license; see data/truetype/LICENSE-fonttools and data/README.md.")
    out.append("")
    out.append('#include "data/tables.h"')
    out.append("")
    out.append("namespace pdftext {")
    out.append("")
    out.append(count_check("MAC_GLYPH_COUNT", len(names)))
    out.append("const char* const mac_glyph_names[] = {")
    for i, name in enumerate(names):
        out.append("    %s,  // %d" % (c_string(name), i))
    out.append("};")
    out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


# ---- CFF ----------------------------------------------------------------------

# The predefined data of bare CFF fonts, as string ids (SIDs): the 391
# standard strings, the Standard and Expert encodings (code -> SID) and the
# predefined charsets (glyph id -> SID).  The strings and charsets come from
# fontTools' cffLib (the lines that hold them), the Standard encoding's names from fontTools'
# StandardEncoding.py (both read as text through ast; fontTools is not
# imported), the Expert encoding's names from Ghostscript's ExpertEncoding
# resource.
CFF_DIR = "data/cff"
CFF_LIB = CFF_DIR + "/cffLib-strings.py"
CFF_STD_ENC = CFF_DIR + "/StandardEncoding.py"
CFF_EXPERT_ENC = CFF_DIR + "/ExpertEncoding"
CFF_OUT = "src/data/cff_tab.cpp"
CFF_STD_COUNT = 391
# (list in cffLib-strings.py, count) of the predefined charsets; .notdef first.
CFF_CHARSETS = [("cffISOAdobeStrings", 229), ("cffIExpertStrings", 166),
                ("cffExpertSubsetStrings", 87)]
# (encoding, code, SID) that must hold, to catch a misread file.
CFF_ANCHORS = [("standard", 0x20, 1), ("standard", 0x41, 34), ("standard", 0x7E, 95),
               ("standard", 0xA1, 96), ("standard", 0xFB, 149),
               ("expert", 0x20, 1), ("expert", 0x21, 229), ("expert", 0x3D, 250),
               ("expert", 0x56, 266),
               ("expert", 0xFF, 378)]


def python_lists(rel, wanted):
    """{name: list} of the module-level assignments `name = [...]` of a
    Python file, evaluated as literals."""
    import ast
    try:
        tree = ast.parse(read_bytes(rel).decode("utf-8"), rel)
    except SyntaxError as e:
        raise DataError("%s: %s" % (rel, e))
    found = {}
    for node in tree.body:
        if (isinstance(node, ast.Assign) and len(node.targets) == 1
                and isinstance(node.targets[0], ast.Name) and node.targets[0].id in wanted):
            name = node.targets[0].id
            if name in found:
                raise DataError("%s: %s assigned twice" % (rel, name))
            value = ast.literal_eval(node.value)
            if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
                raise DataError("%s: %s is not a list of strings" % (rel, name))
            found[name] = value
    for name in wanted:
        if name not in found:
            raise DataError("%s: no %s" % (rel, name))
    return found


def parse_expert_encoding(rel):
    """The 256 names of the array after /ExpertEncoding [ in the file."""
    text = read_bytes(rel).decode("ascii")
    tokens = " ".join(line.split("%", 1)[0] for line in text.split("\n")).split()
    try:
        start = tokens.index("/ExpertEncoding")
        end = tokens.index("]", start)
    except ValueError:
        raise DataError("%s: no /ExpertEncoding [ ... ]" % rel)
    if tokens[start + 1] != "[":
        raise DataError("%s: /ExpertEncoding is not an array" % rel)
    names = tokens[start + 2:end]
    if len(names) != 256 or not all(re.match(r"^/[A-Za-z0-9.]+$", n) for n in names):
        raise DataError("%s: /ExpertEncoding has %d items, expected 256 names" % (rel, len(names)))
    return [n[1:] for n in names]


def build_cff():
    lists = python_lists(CFF_LIB, ["cffStandardStrings"] + [n for n, _ in CFF_CHARSETS])
    strings = lists["cffStandardStrings"]
    if len(strings) != CFF_STD_COUNT or len(set(strings)) != CFF_STD_COUNT:
        raise DataError("%s: %d standard strings (or repeats), expected %d"
                        % (CFF_LIB, len(strings), CFF_STD_COUNT))
    for s in strings:
        c_string(s)
    sid = {s: i for i, s in enumerate(strings)}

    def sids(rel, what, names):
        missing = [n for n in names if n not in sid]
        if missing:
            raise DataError("%s: %s names %s, not a standard string" % (rel, what, missing[0]))
        return [sid[n] for n in names]

    charsets = []
    for name, count in CFF_CHARSETS:
        table = sids(CFF_LIB, name, lists[name])
        if len(table) != count or table[0] != 0 or len(set(table)) != count:
            raise DataError("%s: %s has %d distinct names, expected %d from .notdef"
                            % (CFF_LIB, name, len(set(table)), count))
        charsets.append(table)
    if charsets[0] != list(range(CFF_CHARSETS[0][1])):
        raise DataError("%s: the ISOAdobe charset is not SIDs 0 to %d in order"
                        % (CFF_LIB, CFF_CHARSETS[0][1] - 1))
    standard = python_lists(CFF_STD_ENC, ["StandardEncoding"])["StandardEncoding"]
    if len(standard) != 256:
        raise DataError("%s: %d codes, expected 256" % (CFF_STD_ENC, len(standard)))
    encodings = {"standard": sids(CFF_STD_ENC, "StandardEncoding", standard),
                 "expert": sids(CFF_EXPERT_ENC, "ExpertEncoding",
                                parse_expert_encoding(CFF_EXPERT_ENC))}
    for enc, code, want in CFF_ANCHORS:
        if encodings[enc][code] != want:
            raise DataError("%s encoding: code 0x%02X is SID %d, expected %d"
                            % (enc, code, encodings[enc][code], want))
    if max(encodings["standard"]) > 255:
        raise DataError("%s: a SID above 255" % CFF_STD_ENC)
    expert_set = set(charsets[1])
    if not set(encodings["expert"]) <= expert_set:
        raise DataError("%s: a glyph outside the Expert charset" % CFF_EXPERT_ENC)
    return strings, encodings, charsets


def gen_cff():
    strings, encodings, charsets = build_cff()
    out = []
    out.append("// generated by tools/gen_tables.py from %s/; do not edit." % CFF_DIR)
    for rel in (CFF_LIB, CFF_STD_ENC, CFF_EXPERT_ENC):
        out.append("// %s, SHA-256 %s" % (rel, sha256(read_bytes(rel))))
    out.append("// The CFF standard strings and predefined charsets from fontTools' cffLib,")
    out.append("// the Standard encoding from fontTools' StandardEncoding.py (MIT, Copyright")
    out.append("// 1996- Just van Rossum), the Expert encoding from Ghostscript's")
    out.append("// ExpertEncoding (Copyright (C) 2001-2021 Artifex Software, Inc.), as")
    out.append("// string ids.  See data/README.md.")
    out.append("")
    out.append('#include "data/tables.h"')
    out.append("")
    out.append("namespace pdftext {")
    out.append("")
    out.append("// The standard strings end to end; string i is cff_std_pool[off[i]..off[i+1]).")
    out.append(count_check("CFF_STD_STRING_COUNT", len(strings)))
    out.append("const char cff_std_pool[] =")
    offsets = [0]
    for i, s in enumerate(strings):
        out.append("    %s  // %d" % (c_string(s), i))
        offsets.append(offsets[-1] + len(s))
    out[-1] = out[-1].replace("  //", ";  //", 1)
    if offsets[-1] > 0xFFFF:
        raise DataError("the standard strings exceed 64 KiB")
    out.append("const uint16_t cff_std_off[CFF_STD_STRING_COUNT + 1] = {")
    for row in range(0, len(offsets), 12):
        out.append("    %s," % ", ".join("%4d" % v for v in offsets[row:row + 12]))
    out.append("};")
    for cname, ctype, key in (("cff_standard_encoding", "uint8_t", "standard"),
                              ("cff_expert_encoding", "uint16_t", "expert")):
        out.append("")
        out.append("// The %s encoding: code -> SID (0: none)." % key.capitalize())
        out.append("const %s %s[256] = {" % (ctype, cname))
        for row in range(0, 256, 16):
            vals = ", ".join("%3d" % v for v in encodings[key][row:row + 16])
            out.append("    %s,  // 0x%02X" % (vals, row))
        out.append("};")
    out.append("")
    out.append("// The ISOAdobe charset is SIDs 0 to %d in order (checked by the script)."
               % (CFF_CHARSETS[0][1] - 1))
    out.append(count_check("CFF_ISOADOBE_COUNT", CFF_CHARSETS[0][1]))
    for (name, _), table, cname, count in (
            (CFF_CHARSETS[1], charsets[1], "cff_expert_charset", "CFF_EXPERT_COUNT"),
            (CFF_CHARSETS[2], charsets[2], "cff_expert_subset_charset", "CFF_EXPERT_SUBSET_COUNT")):
        out.append("")
        out.append("// %s: glyph id -> SID." % name)
        out.append(count_check(count, len(table)))
        out.append("const uint16_t %s[] = {" % cname)
        for row in range(0, len(table), 12):
            out.append("    %s," % ", ".join("%3d" % v for v in table[row:row + 12]))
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
            ENC_OUT: gen_encodings(agl_all),
            MAC_GLYPHS_OUT: gen_mac_glyphs(),
            CFF_OUT: gen_cff(),
            CJK_OUT: gen_cjk(),
            CRYPTO_OUT: gen_crypto(),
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
    out.append("// Each table above and its font's Ascender and Descender, in thousandths")
    out.append("// of the font size.")
    out.append("const std_font_extent std_font_extents[STD_FONT_COUNT] = {")
    for name, _ in results:
        asc, desc = afm_extents("data/afm/" + afm_of[name])
        out.append("    {%s, %d, %d}," % (name, asc, desc))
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


# ---- Crypto constants ----------------------------------------------------------

# The hash and cipher constants the security handler needs, computed exactly
# from how their standards define them, so that no digit is typed by hand:
# MD5's T[i] = floor(2^32 |sin(i + 1)|) (RFC 1321), SHA-2's round constants
# and initial values from the fractional parts of cube and square roots of
# the first primes (FIPS 180-4), and the AES S-box from the inverse in
# GF(2^8) followed by the affine map (FIPS 197).
CRYPTO_OUT = "src/decode/crypto_tab.cpp"


def first_primes(n):
    ps = []
    k = 2
    while len(ps) < n:
        if all(k % p for p in ps):
            ps.append(k)
        k += 1
    return ps


def iroot(v, k):
    """The integer k-th root of v (floor)."""
    lo, hi = 0, 1 << (v.bit_length() // k + 1)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if mid ** k <= v:
            lo = mid
        else:
            hi = mid - 1
    return lo


def frac_root(p, k, bits):
    """The first `bits` bits of the fractional part of p^(1/k)."""
    return iroot(p << (k * bits), k) & ((1 << bits) - 1)


def md5_sines():
    """floor(2^32 |sin(i)|) for i = 1..64, by the sine's series in exact
    rationals (2^-120 is far below what the floor can notice)."""
    from fractions import Fraction
    # pi to 60 digits, as a rational from its Machin formula.
    def arctan_inv(x, terms=80):
        s, xp = Fraction(0), Fraction(1, x)
        for n in range(terms):
            s += Fraction((-1) ** n, 2 * n + 1) * xp
            xp /= x * x
        return s
    pi = 16 * arctan_inv(5) - 4 * arctan_inv(239)
    out = []
    for i in range(1, 65):
        x = Fraction(i) % (2 * pi)
        if x > pi:
            x -= 2 * pi
        term, s, n = x, Fraction(0), 1
        while abs(term) > Fraction(1, 1 << 120):
            s += term
            term = -term * x * x / ((n + 1) * (n + 2))
            n += 2
        out.append(int(abs(s) * (1 << 32)))
    return out


def aes_sbox():
    def mul(a, b):
        r = 0
        while b:
            if b & 1:
                r ^= a
            a = ((a << 1) ^ 0x11B) if a & 0x80 else a << 1
            b >>= 1
        return r
    inv = [0] * 256
    for a in range(1, 256):
        for b in range(1, 256):
            if mul(a, b) == 1:
                inv[a] = b
                break
    box = []
    for a in range(256):
        b = inv[a]
        v = b
        for k in range(1, 5):
            v ^= ((b << k) | (b >> (8 - k))) & 0xFF
        box.append(v ^ 0x63)
    return box


def gen_crypto():
    primes = first_primes(80)
    md5 = md5_sines()
    k256 = [frac_root(p, 3, 32) for p in primes[:64]]
    h256 = [frac_root(p, 2, 32) for p in primes[:8]]
    k512 = [frac_root(p, 3, 64) for p in primes[:80]]
    h512 = [frac_root(p, 2, 64) for p in primes[:8]]
    h384 = [frac_root(p, 2, 64) for p in primes[8:16]]
    import stringprep
    # RFC 3454's tables B.1 (mapped to nothing) and C.1.2 (non-ASCII
    # spaces), which SASLprep (RFC 4013) applies to revision 5 and 6
    # passwords, from Python's stringprep module.
    nothing = [c for c in range(0x110000) if stringprep.in_table_b1(chr(c))]
    spaces = [c for c in range(0x110000) if stringprep.in_table_c12(chr(c))]
    sbox = aes_sbox()
    inv_sbox = [0] * 256
    for i, v in enumerate(sbox):
        inv_sbox[v] = i
    # Spot checks against the values the standards print.
    if md5[0] != 0xD76AA478 or k256[0] != 0x428A2F98 or h256[0] != 0x6A09E667 or \
            k512[79] != 0x6C44198C4A475817 or h384[0] != 0xCBBB9D5DC1059ED8 or \
            sbox[0] != 0x63 or sbox[0x53] != 0xED:
        raise DataError("crypto constants do not match their standards")

    def rows(vals, fmt, per):
        return ["    " + ", ".join(fmt % v for v in vals[i:i + per]) + "," for i in range(0, len(vals), per)]
    out = ["// generated by tools/gen_tables.py; do not edit.",
           "// Constants of MD5 (RFC 1321), SHA-2 (FIPS 180-4) and AES (FIPS 197),",
           "// computed from their definitions, and the stringprep tables B.1 and",
           "// C.1.2 (RFC 3454) from Python's stringprep module.",
           "",
           '#include "decode/crypto_tab.h"',
           "",
           "namespace pdftext {",
           ""]
    for name, typ, vals, fmt, per in (
            ("md5_t", "uint32_t", md5, "0x%08X", 8),
            ("sha256_k", "uint32_t", k256, "0x%08X", 8),
            ("sha256_h", "uint32_t", h256, "0x%08X", 8),
            ("sha512_k", "uint64_t", k512, "0x%016XULL", 4),
            ("sha512_h", "uint64_t", h512, "0x%016XULL", 4),
            ("sha384_h", "uint64_t", h384, "0x%016XULL", 4),
            ("aes_sbox", "uint8_t", sbox, "0x%02X", 16),
            ("aes_inv_sbox", "uint8_t", inv_sbox, "0x%02X", 16),
            ("saslprep_nothing", "uint32_t", nothing, "0x%04X", 8),
            ("saslprep_space", "uint32_t", spaces, "0x%04X", 8)):
        out.append("const %s %s[%d] = {" % (typ, name, len(vals)))
        out += rows(vals, fmt, per)
        out.append("};")
        out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


# ---- CJK: predefined CMaps and the Adobe character collections ----------------

# Code -> CID for the predefined CMaps of composite fonts and CID -> Unicode
# for the four Adobe character collections, from Debian's poppler-data (the
# CMap files of Adobe's cmap-resources and the cidToUnicode files).
CJK_DIR = "data/cjk"
CJK_OUT = "src/data/cjk_tab.cpp"
# (enum value in src/data/cjk.h, CIDSystemInfo Ordering), in enum order.
CJK_COLLECTIONS = [("CJK_JAPAN1", "Japan1"), ("CJK_GB1", "GB1"),
                   ("CJK_CNS1", "CNS1"), ("CJK_KOREA1", "Korea1")]
# The CMaps, in the order written.  Each is stored as the codes where it
# differs from a base: a -V CMap its -H (the CMap its file uses), the others
# the base given here, or nothing.  CJK_INVERSE is the collection's CID whose
# Unicode value is the code.  A base that is a CMap comes earlier in the list.
CJK_INVERSE = "inverse"
CJK_CMAPS = [
    ("90ms-RKSJ-H", None), ("90ms-RKSJ-V", None),
    ("EUC-H", None), ("EUC-V", None),
    ("UniJIS-UTF16-H", CJK_INVERSE), ("UniJIS-UTF16-V", None),
    ("UniJIS-UCS2-H", "UniJIS-UTF16-H"), ("UniJIS-UCS2-V", None),
    ("GBK-EUC-H", None), ("GBK-EUC-V", None),
    ("GB-EUC-H", "GBK-EUC-H"), ("GB-EUC-V", None),
    ("UniGB-UTF16-H", CJK_INVERSE), ("UniGB-UTF16-V", None),
    ("UniGB-UCS2-H", "UniGB-UTF16-H"), ("UniGB-UCS2-V", None),
    ("ETen-B5-H", None), ("ETen-B5-V", None),
    ("B5pc-H", "ETen-B5-H"), ("B5pc-V", None),
    ("UniCNS-UTF16-H", CJK_INVERSE), ("UniCNS-UTF16-V", None),
    ("UniCNS-UCS2-H", "UniCNS-UTF16-H"), ("UniCNS-UCS2-V", None),
    ("KSCms-UHC-H", None), ("KSCms-UHC-V", None),
    ("KSC-EUC-H", "KSCms-UHC-H"), ("KSC-EUC-V", None),
    ("UniKS-UTF16-H", CJK_INVERSE), ("UniKS-UTF16-V", None),
    ("UniKS-UCS2-H", "UniKS-UTF16-H"), ("UniKS-UCS2-V", None),
]
CJK_NAME_MAX = 15
# Codes and CIDs that must come out, and CID -> Unicode values, to catch a
# misread file: (CMap, code, CID) and (Ordering, CID, code point).
CJK_CODE_ANCHORS = [
    ("90ms-RKSJ-H", "41", 264), ("90ms-RKSJ-H", "82a0", 843),
    ("90ms-RKSJ-V", "8141", 7887), ("90ms-RKSJ-V", "82a0", 843),
    ("UniJIS-UCS2-H", "3042", 843), ("UniJIS-UTF16-H", "d840dc0b", 13839),
    ("GB-EUC-H", "b0a1", 940), ("KSC-EUC-H", "b0a1", 1086),
]
CJK_UNICODE_ANCHORS = [
    ("Japan1", 843, 0x3042), ("Japan1", 264, 0x41), ("Japan1", 13839, 0x2000B), ("GB1", 940, 0x554A),
    ("Korea1", 1086, 0xAC00), ("CNS1", 1, 0x20),
]
# Segment kinds, as enum cjk_seg_kind in src/data/cjk.h.
CJK_GAP, CJK_CONST, CJK_RUN, CJK_LIT = range(4)
CJK_KIND_NAMES = ["CJK_SEG_GAP", "CJK_SEG_CONST", "CJK_SEG_RUN", "CJK_SEG_LIT"]
CJK_KEY_BITS = 21
CJK_VALUE_BITS = 25
# The bytes of a segment and of a literal entry, which the packing weighs.
CJK_SEG_BYTES = 6
CJK_LIT_BYTES = 2
# Code points above U+FFFF sit in a literal as 0xD800 + their index in
# cjk_sup, which holds their low 16 bits; all are in this plane.
CJK_SUP_PLANE = 0x20000
CJK_SUP_ESCAPE = 0xD800
CJK_SUP_MAX = 0x800
# Tokens of a CMap file: comments, hex strings, literal strings without
# nesting or escapes, names, brackets and bare words.
CJK_TOKEN = re.compile(rb"%[^\r\n]*|<[0-9A-Fa-f \t\r\n]*>|\([^()\\]*\)"
                       rb"|/[^\s/<>\[\]{}()%]*|[\[\]{}]|[^\s/<>\[\]{}()%]+")
# begin... keyword -> (end keyword, items per row, list the rows go to).
CJK_SECTIONS = {
    "begincodespacerange": ("endcodespacerange", 2, "codespace"),
    "begincidrange": ("endcidrange", 3, "cid"),
    "begincidchar": ("endcidchar", 2, "cid"),
    "beginnotdefrange": ("endnotdefrange", 3, "notdef"),
    "beginnotdefchar": ("endnotdefchar", 2, "notdef"),
}


def cjk_cmap_path(ordering, name):
    return "%s/cMap/Adobe-%s/%s" % (CJK_DIR, ordering, name)


def cjk_tokens(rel):
    raw = read_bytes(rel)
    toks = []
    pos = 0
    for m in CJK_TOKEN.finditer(raw):
        if raw[pos:m.start()].strip():
            raise DataError("%s: unexpected %r" % (rel, raw[pos:m.start()].strip()[:20]))
        pos = m.end()
        if not m.group(0).startswith(b"%"):
            toks.append(m.group(0).decode("ascii"))
    if raw[pos:].strip():
        raise DataError("%s: unexpected text at the end" % rel)
    return toks


def cjk_hex(rel, tok):
    h = "".join(tok[1:-1].split()) if tok.startswith("<") and tok.endswith(">") else ""
    if not h or len(h) % 2 or len(h) > 8:
        raise DataError("%s: bad code %r" % (rel, tok))
    return bytes.fromhex(h)


def parse_cjk_cmap(rel):
    """The parts of a CMap file: name, Registry, Ordering, WMode, the CMap it
    uses, codespace ranges [(lo, hi)], and CID and notdef mappings
    [(lo, hi, cid)] as byte strings.  Mapping operators other than these
    (bfrange, bfchar) are refused."""
    toks = cjk_tokens(rel)
    info = {"name": None, "registry": None, "ordering": None, "wmode": 0,
            "usecmap": None, "codespace": [], "cid": [], "notdef": []}
    i = 0
    while i < len(toks):
        t = toks[i]
        if t in CJK_SECTIONS:
            end, width, key = CJK_SECTIONS[t]
            if end not in toks[i + 1:] or i == 0 or not toks[i - 1].isdigit():
                raise DataError("%s: malformed %s" % (rel, t))
            j = toks.index(end, i + 1)
            body = toks[i + 1:j]
            if len(body) != int(toks[i - 1]) * width:
                raise DataError("%s: %s count does not match its rows" % (rel, t))
            for k in range(0, len(body), width):
                row = body[k:k + width]
                lo = cjk_hex(rel, row[0])
                hi = cjk_hex(rel, row[1]) if width == 3 or key == "codespace" else lo
                # A range varies in its last byte only, so that the byte
                # ranges and the integer range agree.
                if len(lo) != len(hi) or lo > hi or (key != "codespace" and lo[:-1] != hi[:-1]):
                    raise DataError("%s: bad range %s %s" % (rel, row[0], row[1]))
                if key == "codespace":
                    info[key].append((lo, hi))
                elif not row[-1].isdigit():
                    raise DataError("%s: bad CID %r" % (rel, row[-1]))
                else:
                    info[key].append((lo, hi, int(row[-1])))
            i = j + 1
            continue
        if t.startswith("begin") and t.endswith(("range", "char")):
            raise DataError("%s: unexpected %s" % (rel, t))
        if t == "usecmap":
            if i == 0 or not toks[i - 1].startswith("/") or info["usecmap"]:
                raise DataError("%s: malformed usecmap" % rel)
            info["usecmap"] = toks[i - 1][1:]
        elif t == "def" and i >= 2:
            key, val = toks[i - 2], toks[i - 1]
            if key == "/WMode":
                info["wmode"] = int(val)
            elif key in ("/Registry", "/Ordering") and val.startswith("("):
                info[key[1:].lower()] = val[1:-1]
            elif key == "/CMapName":
                info["name"] = val[1:]
        i += 1
    return info


def cjk_key(code):
    """The number a code is stored under: its bytes big-endian, but a 4-byte
    UTF-16 surrogate pair gives its code point (0x10000-0x10FFFF)."""
    if len(code) == 4:
        hi, lo = code[0] << 8 | code[1], code[2] << 8 | code[3]
        if not (0xD800 <= hi <= 0xDBFF and 0xDC00 <= lo <= 0xDFFF):
            raise ValueError("4-byte code %s is not a surrogate pair" % code.hex())
        return 0x10000 + ((hi - 0xD800) << 10 | (lo - 0xDC00))
    return int.from_bytes(code, "big")


def cjk_codespace_keys(rel, codespace):
    """Checks that every code length has its own keys, and returns a test of
    whether a key is in the codespace."""
    spans = {}
    for lo, hi in codespace:
        if len(lo) == 3:
            raise DataError("%s: 3-byte codes are not supported" % rel)
        if len(lo) == 4 and (lo[0] < 0xD8 or hi[0] > 0xDB or lo[2] < 0xDC or hi[2] > 0xDF):
            raise DataError("%s: 4-byte codes other than surrogate pairs" % rel)
        span = spans.setdefault(len(lo), [cjk_key(lo), cjk_key(hi)])
        span[0], span[1] = min(span[0], cjk_key(lo)), max(span[1], cjk_key(hi))
    ordered = sorted(spans.values())
    for a, b in zip(ordered, ordered[1:]):
        if a[1] >= b[0]:
            raise DataError("%s: codes of different lengths share keys" % rel)

    def contains(key):
        for lo, hi in codespace:
            n = len(lo)
            if n == 4:
                if key < 0x10000:
                    continue
                v = key - 0x10000
                code = (0xD800 + (v >> 10)).to_bytes(2, "big") + (0xDC00 + (v & 0x3FF)).to_bytes(2, "big")
            elif key >> (8 * n):
                continue
            else:
                code = key.to_bytes(n, "big")
            if all(a <= c <= b for a, c, b in zip(lo, code, hi)):
                return True
        return False
    return contains


def cjk_chain(infos, name, seen):
    """(codespace, {key: CID}, {key: notdef CID}) of a CMap and the CMaps it
    uses; a file's own mappings replace those of the CMap it uses."""
    info = infos[name]
    if name in seen:
        raise DataError("%s: usecmap loop" % name)
    if info["usecmap"]:
        if info["usecmap"] not in infos:
            raise DataError("%s uses %s, which is not in %s" % (name, info["usecmap"], CJK_DIR))
        codespace, cids, notdefs = cjk_chain(infos, info["usecmap"], seen + (name,))
        codespace, cids, notdefs = codespace + info["codespace"], dict(cids), dict(notdefs)
    else:
        codespace, cids, notdefs = list(info["codespace"]), {}, {}
    for key, target in (("notdef", notdefs), ("cid", cids)):
        for lo, hi, cid in info[key]:
            first, last = cjk_key(lo), cjk_key(hi)
            for k in range(first, last + 1):
                target[k] = cid + (k - first if key == "cid" else 0)
    return codespace, cids, notdefs


def cjk_resolve(infos, name):
    """(codespace, {key: CID}, test of a key being in the codespace) of a
    CMap; notdef mappings give the codes no CID mapping gives."""
    codespace, cids, notdefs = cjk_chain(infos, name, ())
    contains = cjk_codespace_keys(infos[name]["rel"], codespace)
    final = dict(notdefs)
    final.update(cids)
    for k in final:
        if not contains(k):
            raise DataError("%s: code key 0x%X outside the codespace" % (name, k))
    return codespace, final, contains


def parse_cid_to_unicode(rel):
    """The code point of each CID (a line each, in hex; the first of several,
    0 for none)."""
    text = read_bytes(rel).decode("ascii")
    if not text.endswith("\n"):
        raise DataError("%s: no newline at the end" % rel)
    values = []
    for lineno, line in enumerate(text[:-1].split("\n"), 1):
        if not re.match(r"^[0-9A-Fa-f]{4,6}( [0-9A-Fa-f]{4,6})*$", line):
            raise DataError("%s:%d: malformed line" % (rel, lineno))
        v = int(line.split()[0], 16)
        if v > MAX_CP or 0xD800 <= v <= 0xDFFF:
            raise DataError("%s:%d: not a code point" % (rel, lineno))
        values.append(v)
    return values


def cjk_pack(care, fill, lit_cost):
    """Segments [(first key, kind, value)] holding the (key, value) pairs of
    care (ascending), at the least bytes.  A segment covers the keys up to
    the next one: CONST gives its value, RUN its value plus the key's
    distance from the first, LIT the literal values (a list) and GAP
    nothing.  Keys between those of care may go in a literal as fill(key);
    lit_cost(v) is the bytes of a literal value."""
    pieces = []  # [first, length, value, step]: constant (0) or rising (1)
    for k, v in care:
        if pieces:
            p = pieces[-1]
            step = v - (p[2] + (p[1] - 1) * (p[3] or 0))
            if k == p[0] + p[1] and step in (0, 1) and p[3] in (None, step):
                p[1] += 1
                p[3] = step
                continue
        pieces.append([k, 1, v, None])
    seq = []  # (first, length, piece or None for a gap)
    for p in pieces:
        if seq and seq[-1][0] + seq[-1][1] < p[0]:
            end = seq[-1][0] + seq[-1][1]
            seq.append((end, p[0] - end, None))
        seq.append((p[0], p[1], p))
    # Least bytes up to each item, ending outside (0) or inside (1) a literal.
    seg, inf = CJK_SEG_BYTES, float("inf")
    cost = [0, inf]
    back = []
    for first, length, p in seq:
        if p is None:
            lit = sum(lit_cost(fill(k)) for k in range(first, first + length))
            own = (min(cost) + seg, 0 if cost[0] <= cost[1] else 1)
            inside = (cost[1] + lit, 1)
        else:
            lit = sum(lit_cost(p[2] + i * (p[3] or 0)) for i in range(length))
            own = (min(cost) + seg, 0 if cost[0] <= cost[1] else 1)
            inside = min((cost[1] + lit, 1), (cost[0] + seg + lit, 0))
        back.append((own[1], inside[1]))
        cost = [own[0], inside[0]]
    state = 0 if cost[0] <= cost[1] else 1
    choice = []
    for i in range(len(seq) - 1, -1, -1):
        choice.append(state)
        state = back[i][state]
    choice.reverse()
    segs = []
    for (first, length, p), inlit in zip(seq, choice):
        if inlit:
            values = [fill(k) for k in range(first, first + length)] if p is None else \
                [p[2] + i * (p[3] or 0) for i in range(length)]
            if segs and segs[-1][1] == CJK_LIT and segs[-1][0] + len(segs[-1][2]) == first:
                segs[-1][2].extend(values)
            else:
                segs.append((first, CJK_LIT, values))
        elif p is None:
            segs.append((first, CJK_GAP, 0))
        else:
            segs.append((first, CJK_RUN if p[3] == 1 else CJK_CONST, p[2]))
    if seq:
        segs.append((seq[-1][0] + seq[-1][1], CJK_GAP, 0))
    return segs


def cjk_seg_get(firsts, segs, key):
    """What a lookup in packed segments gives (firsts: their first keys):
    None in a gap, else the value."""
    import bisect
    i = bisect.bisect_right(firsts, key) - 1
    if i < 0 or segs[i][1] == CJK_GAP:
        return None
    first, kind, value = segs[i]
    if kind == CJK_CONST:
        return value
    return value + key - first if kind == CJK_RUN else value[key - first]


def gen_cjk():
    digests = []
    # CID -> Unicode, and the inverse: the CIDs in order of their code points,
    # one per code point (the one the collection's UTF-16 CMap gives, else
    # the lowest).
    uni = {}
    for _, ordering in CJK_COLLECTIONS:
        rel = "%s/cidToUnicode/Adobe-%s" % (CJK_DIR, ordering)
        digests.append((rel, sha256(read_bytes(rel))))
        uni[ordering] = parse_cid_to_unicode(rel)
    infos = {}
    for name, _ in CJK_CMAPS:
        found = [o for _, o in CJK_COLLECTIONS if os.path.exists(os.path.join(ROOT, cjk_cmap_path(o, name)))]
        if len(found) != 1:
            raise DataError("CMap %s: found in %d collections of %s" % (name, len(found), CJK_DIR))
        rel = cjk_cmap_path(found[0], name)
        info = parse_cjk_cmap(rel)
        info["rel"] = rel
        if info["name"] != name or info["registry"] != "Adobe" or info["ordering"] != found[0] \
                or info["wmode"] not in (0, 1) or info["wmode"] != name.endswith("-V") \
                or len(name) > CJK_NAME_MAX:
            raise DataError("%s: unexpected name, CIDSystemInfo or WMode" % rel)
        digests.append((rel, sha256(read_bytes(rel))))
        infos[name] = info
    finals = {}
    for name, _ in CJK_CMAPS:
        codespace, final, contains = cjk_resolve(infos, name)
        if any(not 0 <= c < CJK_SUP_ESCAPE for c in final.values()):
            raise DataError("%s: CID out of range" % name)
        finals[name] = (codespace, final, contains)
    inverse = {}
    for _, ordering in CJK_COLLECTIONS:
        u = uni[ordering]
        utf16 = [finals[n][1] for n, b in CJK_CMAPS if b == CJK_INVERSE and infos[n]["ordering"] == ordering]
        if len(utf16) != 1:
            raise DataError("Adobe-%s: not one CMap based on the inverse" % ordering)
        best = {}
        for cid, cp in enumerate(u):
            if cp and cp not in best:
                c = utf16[0].get(cp)
                best[cp] = c if c is not None and c < len(u) and u[c] == cp else cid
        inverse[ordering] = best

    def uni_cost(v):
        return CJK_LIT_BYTES * (2 if v > 0xFFFF else 1)

    def cid_cost(_):
        return CJK_LIT_BYTES

    maps = []  # (label, segments)
    coll_maps = {}
    for _, ordering in CJK_COLLECTIONS:
        u = uni[ordering]
        to_uni = cjk_pack([(c, v) for c, v in enumerate(u) if v], lambda k: 0, uni_cost)
        by_cp = [inverse[ordering][cp] for cp in sorted(inverse[ordering])]
        inv = cjk_pack(list(enumerate(by_cp)), lambda k: 0, cid_cost)
        for segs, values in ((to_uni, u), (inv, by_cp)):
            firsts = [seg[0] for seg in segs]
            for k, v in enumerate(values):
                if (cjk_seg_get(firsts, segs, k) or 0) != v:
                    raise DataError("Adobe-%s: packing changed key %d" % (ordering, k))
        coll_maps[ordering] = (len(maps), len(maps) + 1, len(by_cp), len(u))
        maps.append(("CID -> Unicode, Adobe-%s" % ordering, to_uni))
        maps.append(("Adobe-%s CIDs by code point" % ordering, inv))

    cmaps = []  # (name, ordering, vertical, codespace, map index, base, limit)
    index = {}
    for name, base in CJK_CMAPS:
        info = infos[name]
        codespace, final, contains = finals[name]
        if info["usecmap"]:
            if base is not None:
                raise DataError("%s: a CMap that uses %s takes it as its base" % (name, info["usecmap"]))
            base = info["usecmap"]
        if base not in (None, CJK_INVERSE) and (base not in index or infos[base]["ordering"] != info["ordering"]):
            raise DataError("%s: base %s is not an earlier CMap of its collection" % (name, base))
        limit = max(final.values()) if base is not None else 0xFFFF
        if base is None:
            parent = {}.get
        elif base == CJK_INVERSE:
            parent = inverse[info["ordering"]].get
        else:
            parent = finals[base][1].get

        def through(k, parent=parent, limit=limit):
            v = parent(k) or 0
            return v if v <= limit else 0
        keys = set(final)
        b = base
        while b not in (None, CJK_INVERSE):
            keys |= set(finals[b][1])
            b = cmaps[index[b]][5]
        if b == CJK_INVERSE:
            keys |= set(inverse[info["ordering"]])
        keys = sorted(k for k in keys if contains(k))
        care = [(k, final.get(k, 0)) for k in keys if final.get(k, 0) != through(k)]
        segs = cjk_pack(care, lambda k: final.get(k, 0), cid_cost)
        firsts = [seg[0] for seg in segs]
        for k in keys:
            got = cjk_seg_get(firsts, segs, k)
            if (through(k) if got is None else got) != final.get(k, 0):
                raise DataError("%s: packing changed key 0x%X" % (name, k))
        index[name] = len(cmaps)
        cmaps.append((name, info["ordering"], info["wmode"], codespace, len(maps), base, limit))
        maps.append((name + (" over " + base if base else ""), segs))
    for name, code, cid in CJK_CODE_ANCHORS:
        got = finals[name][1].get(cjk_key(bytes.fromhex(code)), 0)
        if got != cid:
            raise DataError("%s: code <%s> gives CID %d, expected %d" % (name, code, got, cid))
    for ordering, cid, cp in CJK_UNICODE_ANCHORS:
        if uni[ordering][cid] != cp:
            raise DataError("Adobe-%s: CID %d gives U+%04X, expected U+%04X"
                            % (ordering, cid, uni[ordering][cid], cp))

    # Lay the segments and literals out.
    seg_rows, lits, sups, spans, sup_index = [], [], [], [], {}
    for label, segs in maps:
        spans.append((len(seg_rows), len(seg_rows) + len(segs)))
        for first, kind, value in segs:
            if kind == CJK_LIT:
                off = len(lits)
                for v in value:
                    if v > 0xFFFF:
                        if v >> 16 != CJK_SUP_PLANE >> 16:
                            raise DataError("U+%04X: not in the one supplementary plane" % v)
                        if v not in sup_index:
                            sup_index[v] = len(sups)
                            sups.append(v & 0xFFFF)
                        if sup_index[v] >= CJK_SUP_MAX:
                            raise DataError("more supplementary code points than escapes")
                        v = CJK_SUP_ESCAPE + sup_index[v]
                    lits.append(v)
                value = off
            if first >> CJK_KEY_BITS or value >> CJK_VALUE_BITS:
                raise DataError("%s: segment does not fit its bits" % label)
            seg_rows.append((first, kind, value, label if len(seg_rows) == spans[-1][0] else None))
    codespaces = []
    cs_index = []
    for _, _, _, codespace, _, _, _ in cmaps:
        rows = sorted(codespace, key=lambda r: (len(r[0]), r[0]))
        for i in range(len(codespaces) - len(rows) + 1):
            if codespaces[i:i + len(rows)] == rows:
                cs_index.append((i, len(rows)))
                break
        else:
            cs_index.append((len(codespaces), len(rows)))
            codespaces.extend(rows)

    def words(values, per_line):
        return ["    %s,  // %d" % (",".join("0x%04X" % v for v in values[i:i + per_line]), i)
                for i in range(0, len(values), per_line)]

    def count_line(name, n):
        return 'static_assert(%s == %d, "set %s in data/cjk.h to %d");' % (name, n, name, n)

    enums = {o: e for e, o in CJK_COLLECTIONS}
    out = []
    out.append("// generated by tools/gen_tables.py from %s/; do not edit." % CJK_DIR)
    for rel, digest in digests:
        out.append("// %s, SHA-256 %s" % (rel, digest))
    out.append("// The CMap files: Copyright 1990-2019 Adobe, BSD-3-Clause.  The")
    out.append("// cidToUnicode files: Copyright Glyph & Cog, LLC, GNU GPL version 2.")
    out.append("// See data/cjk/LICENSE-poppler-data and data/README.md.")
    out.append("//")
    out.append("// Each map is a run of segments, ascending by first key; a segment")
    out.append("// covers the keys up to the next one (GAP: none, or the base's; CONST:")
    out.append("// its value; RUN: value + key - first; LIT: cjk_lit[value + key - first]).")
    out.append("// A CMap holds only the codes where it differs from its base.")
    out.append("")
    out.append('#include "data/cjk.h"')
    out.append("")
    out.append("namespace pdftext {")
    out.append("")
    out.append('static_assert(CJK_SUP_ESCAPE == 0x%X && CJK_SUP_PLANE == 0x%X && CJK_NAME_MAX == %d,'
               % (CJK_SUP_ESCAPE, CJK_SUP_PLANE, CJK_NAME_MAX))
    out.append('              "set the constants in data/cjk.h as tools/gen_tables.py has them");')
    out.append("")
    out.append("// Low 16 bits of the code points above U+FFFF (plane 0x%X) that literals" % (CJK_SUP_PLANE >> 16))
    out.append("// hold as 0x%04X + index." % CJK_SUP_ESCAPE)
    out.append(count_line("CJK_SUP_COUNT", len(sups)))
    out.append("const uint16_t cjk_sup[] = {")
    out.extend(words(sups, 16))
    out.append("};")
    out.append("")
    out.append(count_line("CJK_LIT_COUNT", len(lits)))
    out.append("const uint16_t cjk_lit[] = {")
    out.extend(words(lits, 16))
    out.append("};")
    out.append("")
    out.append(count_line("CJK_SEG_COUNT", len(seg_rows)))
    out.append("const cjk_seg cjk_segs[] = {")
    for first, kind, value, label in seg_rows:
        if label:
            out.append("    // %s" % label)
        out.append("    cjk_seg_make(0x%04X, %s, %d)," % (first, CJK_KIND_NAMES[kind], value))
    out.append("};")
    out.append("")
    out.append("// Codespace ranges, shortest codes first: length, first bytes, last bytes.")
    out.append(count_line("CJK_CODESPACE_COUNT", len(codespaces)))
    out.append("const cjk_codespace cjk_codespaces[] = {")
    for lo, hi in codespaces:
        out.append("    {%d, {%s}, {%s}}," % (len(lo), ", ".join("0x%02X" % b for b in lo.ljust(4, b"\0")),
                                             ", ".join("0x%02X" % b for b in hi.ljust(4, b"\0"))))
    out.append("};")
    out.append("")
    out.append("// Per collection: CID -> Unicode, and its CIDs by code point.")
    out.append("const cjk_collection_tab cjk_collections[CJK_COLLECTION_COUNT] = {")
    for _, ordering in CJK_COLLECTIONS:
        to_uni, inv, inv_count, cid_count = coll_maps[ordering]
        out.append("    {{%d, %d}, {%d, %d}, %d, %d},  // Adobe-%s" % (
            spans[to_uni] + spans[inv] + (inv_count, cid_count, ordering)))
    out.append("};")
    out.append("")
    out.append("// The CMaps: name, segments, base, CID limit of values from the base,")
    out.append("// collection, vertical, codespace ranges.")
    out.append(count_line("CJK_CMAP_COUNT", len(cmaps)))
    out.append("const cjk_cmap cjk_cmaps[] = {")
    for i, (name, ordering, vertical, _, m, base, limit) in enumerate(cmaps):
        b = "CJK_BASE_NONE" if base is None else "CJK_BASE_INVERSE" if base == CJK_INVERSE else str(index[base])
        out.append('    {"%s", {%d, %d}, %s, %d, %s, %s, %d, %d},  // %d' % (
            name, spans[m][0], spans[m][1], b, limit, enums[ordering],
            "true" if vertical else "false", cs_index[i][0], cs_index[i][1], i))
    out.append("};")
    out.append("")
    out.append("}  // namespace pdftext")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.exit(main())
