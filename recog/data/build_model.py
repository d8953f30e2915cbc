#!/usr/bin/env python3
"""Builds the recogniser's data from Russian text that Debian packages ship.

Reads the packages listed in SOURCES (manual pages, documentation, program
help, translation catalogues, word lists), cuts them into paragraphs, holds
out every paragraph whose hash falls in one tenth as the development set and
some packages whole (never trained on: they measure other kinds of text), and
from the rest writes:

  recog/RecogData.cpp   letter-trigram counts, the fallback word list and the
                        Unicode characters of the five code pages
  recog/data/SOURCES.md package versions and licences of what was read

Usage:
  build_model.py                 rebuild RecogData.cpp and SOURCES.md
  build_model.py --dev-out FILE  also write the held-out paragraphs (UTF-8,
                                 one a line) to FILE
  build_model.py --held-out-dir DIR
                                 also write each package held out whole to
                                 DIR/PACKAGE.txt (UTF-8, a paragraph a line)
  build_model.py --dev-only --dev-out FILE
                                 only write the held-out paragraphs

Standard library only. It first runs scripts/setup-debian.sh with the
packages it reads (which installs only what is missing); --no-setup skips that.
"""

import argparse
import collections
import glob
import gzip
import hashlib
import html.parser
import os
import re
import struct
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
RECOG = os.path.dirname(HERE)

PACKAGES = ["manpages-ru", "maint-guide-ru", "developers-reference-ru", "aptitude-doc-ru"]

# The five code pages in the program's order 'A'..'E'.
CODECS = ["cp1251", "koi8_r", "cp866", "iso8859_5", "mac_cyrillic"]

# ---------------------------------------------------------------- paragraphs

_space_re = re.compile(r"\s+")
_cyr_word_re = re.compile(r"[А-Яа-яЁё]+")
_letter_re = re.compile(r"[A-Za-zА-Яа-яЁё]")


def _clean(text):
    return _space_re.sub(" ", text).strip()


def _split_blank(text):
    """Paragraphs of a plain text: blocks between blank lines."""
    for block in re.split(r"\n\s*\n", text):
        block = _clean(block)
        if block:
            yield block


def man_paragraphs(path):
    """Renders one man page with groff and yields its paragraphs."""
    with gzip.open(path, "rb") as f:
        source = f.read()
    if source.lstrip().startswith(b".so "):
        return
    try:
        out = subprocess.run(
            ["sh", "-c", "preconv -e utf-8 | groff -t -man -Tutf8 -P-cbou -rLL=4000n -rHY=0"],
            input=source, capture_output=True, timeout=60, check=False).stdout
    except subprocess.TimeoutExpired:
        return
    text = out.decode("utf-8", errors="replace")
    yield from _split_blank(text)


class _BlockText(html.parser.HTMLParser):
    """Collects the text of an HTML page cut at block elements."""

    BLOCKS = {"p", "li", "dd", "dt", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
              "div", "pre", "br", "tr", "blockquote", "title"}
    SKIP = {"script", "style"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.blocks = []
        self.current = []
        self.skipping = 0

    def _flush(self):
        text = _clean("".join(self.current))
        if text:
            self.blocks.append(text)
        self.current = []

    def handle_starttag(self, tag, attrs):
        if tag in self.SKIP:
            self.skipping += 1
        elif tag in self.BLOCKS:
            self._flush()

    def handle_endtag(self, tag):
        if tag in self.SKIP:
            self.skipping = max(0, self.skipping - 1)
        elif tag in self.BLOCKS:
            self._flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)


def html_paragraphs(path):
    with open(path, "rb") as f:
        parser = _BlockText()
        parser.feed(f.read().decode("utf-8", errors="replace"))
        parser.close()
        parser._flush()
    yield from parser.blocks


def text_paragraphs(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        yield from _split_blank(f.read().decode("utf-8", errors="replace"))


def pdf_paragraphs(path):
    """Paragraphs of a PDF document, through poppler's pdftotext."""
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True,
                         timeout=120, check=False).stdout
    # Words broken across lines by a hyphen are joined again.
    text = re.sub(r"(\w)-\n(\w)", r"\1\2", out.decode("utf-8", errors="replace"))
    yield from _split_blank(text)


def fortune_paragraphs(path):
    """The sayings of a fortune file, one paragraph each (quoted dialogue kept as it is)."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", errors="replace")
    for saying in re.split(r"^%\s*$", text, flags=re.MULTILINE):
        saying = _clean(saying)
        if saying:
            yield saying


_placeholder_re = re.compile(r"%(\d+\$)?[-+ #0]*\d*(\.\d+)?[hlLqjzt]*[a-zA-Z%]|\{[^{}]*\}|\$\w+(?:\.\w+)*\|?|<[^<>]*>")


def _message(text):
    """A translated message as a person reads it: no access-key marks, no
    printf or template placeholders, no markup, one line."""
    text = _placeholder_re.sub(" ", text)
    text = re.sub(r"[_&~](?=\w)", "", text)
    return _clean(text.replace("\\n", " "))


def mo_paragraphs(path):
    """The translations of a compiled gettext catalogue, one paragraph per
    message (plural forms apart)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 28:
        return
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    n, _orig, trans = struct.unpack(order + "III", data[8:20])
    for i in range(n):
        length, offset = struct.unpack(order + "II", data[trans + 8 * i:trans + 8 * i + 8])
        raw = data[offset:offset + length]
        if i == 0 and b"Content-Type" in raw:
            continue  # the catalogue's header
        for form in raw.split(b"\0"):
            msg = _message(form.decode("utf-8", errors="replace"))
            if msg:
                yield msg


_ftl_re = re.compile(r"^(?:-?[\w-]+|\s+\.[\w-]+)\s*=\s*(.*)$|^\s+([^\s\[*}.].*)$")
_properties_re = re.compile(r"^[\w.-]+\s*=\s*(.*)$")


def xpi_paragraphs(path):
    """The strings of a browser language pack (Fluent, .properties and .dtd files)."""
    with zipfile.ZipFile(path) as z:
        for name in sorted(z.namelist()):
            if not name.endswith((".ftl", ".properties", ".dtd")):
                continue
            text = z.read(name).decode("utf-8", errors="replace")
            if name.endswith(".dtd"):
                values = re.findall(r'<!ENTITY\s+\S+\s+"([^"]*)"', text)
            else:
                rx = _ftl_re if name.endswith(".ftl") else _properties_re
                values = [next((g for g in m.groups() if g), "") for m in map(rx.match, text.splitlines()) if m]
            for value in values:
                msg = _message(value)
                if msg:
                    yield msg


def thesaurus_paragraphs(path):
    """The synonym lists of a MyThes thesaurus, one list a paragraph."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8-sig", errors="replace").splitlines()[1:]
    for line in lines:
        if line.startswith("("):
            words = [w for w in line.split("|")[1:] if w]
            if words:
                yield ", ".join(words)


def word_list_paragraphs(path, per=12):
    """The stems of a hunspell dictionary in groups of `per`, in the file's order."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8", errors="replace").splitlines()[1:]
    words = [line.split("/")[0].strip() for line in lines if line.strip()]
    for i in range(0, len(words), per):
        yield " ".join(words[i:i + per])


def is_russian(paragraph):
    """Mostly Cyrillic letters and at least three Cyrillic words."""
    letters = _letter_re.findall(paragraph)
    cyr = sum(1 for c in letters if c >= "А")
    return cyr >= 0.6 * max(1, len(letters)) and len(_cyr_word_re.findall(paragraph)) >= 3


def is_russian_message(paragraph):
    """A short interface message: mostly Cyrillic letters, one word is enough."""
    letters = _letter_re.findall(paragraph)
    cyr = sum(1 for c in letters if c >= "А")
    return cyr >= 0.6 * max(1, len(letters)) and bool(_cyr_word_re.search(paragraph))


def package_files(package, pattern):
    """Files of an installed Debian package whose path matches `pattern`, sorted."""
    out = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True).stdout
    rx = re.compile(pattern)
    return sorted(p for p in out.splitlines() if rx.search(p) and os.path.isfile(p) and not os.path.islink(p))


class Source:
    """One Debian package read for the corpus.

    genre      what kind of Russian it holds
    held_out   never trained on nor tuned on: measured on its own
    files      (pattern of its paths, reader) pairs
    weight     what one trigram of it counts for in training
    """

    def __init__(self, package, genre, files, held_out=False, weight=1):
        self.package = package
        self.weight = weight
        self.genre = genre
        self.files = files
        self.held_out = held_out

    def documents(self):
        docs = []
        for pattern, reader in self.files:
            docs += [(p, reader) for p in package_files(self.package, pattern)
                     if not (reader is man_paragraphs and CHARSET_PAGE.search(p))]
        return docs

    def paragraphs(self):
        for path, reader in self.documents():
            # An interface message counts with one Russian word; running text needs three.
            accept = is_russian_message if reader in (mo_paragraphs, xpi_paragraphs) else is_russian
            for para in reader(path):
                if accept(para):
                    yield para


# Packages whose Russian translation catalogues are read: the tools of a
# Debian system, its desktop libraries and two big office and browser ones.
CATALOGUE_PACKAGES = [
    "coreutils", "bash", "apt", "libapt-pkg6.0", "dpkg", "libdpkg-perl", "findutils", "grep", "sed", "tar",
    "diffutils", "libc-l10n", "binutils-common", "make", "wget", "git", "gettext", "login", "systemd",
    "man-db", "adduser", "psmisc", "gnupg-l10n", "iso-codes", "xkb-data", "shared-mime-info",
    "libglib2.0-data", "libgtk-3-common", "appstream",
]
# A strategy game whose campaigns are told in dialogue and narration: the
# speech of people, not of manuals.
GAME_PACKAGES = ["wesnoth-1.16-data"] + ["wesnoth-1.16-" + c for c in (
    "did", "dm", "dw", "ei", "httt", "l", "low", "nr", "sof", "sota", "sotbe", "thot", "trow", "tsg", "ttb", "utbs")]
# Word lists make rare words as frequent as common ones: they count for less.
WORD_LIST_WEIGHT = 0.25
_MO_RU = r"/ru/LC_MESSAGES/[^/]+\.mo$"
_MAN_RU = r"^/usr/share/man/ru/man[^/]*/[^/]+\.gz$"

SOURCES = [
    Source("manpages-ru", "manual pages", [(_MAN_RU, man_paragraphs)]),
    Source("passwd", "manual pages", [(_MAN_RU, man_paragraphs)]),
    Source("maint-guide-ru", "documentation", [(r"\.ru\.txt\.gz$|/maint-guide-ru/.*\.txt\.gz$", text_paragraphs)]),
    Source("developers-reference-ru", "documentation",
           [(r"/developers-reference/ru/(?!developers-reference\.html).*\.html$", html_paragraphs)]),
    Source("aptitude-doc-ru", "documentation", [(r"/html/ru/.*\.html$", html_paragraphs)]),
    Source("debian-faq-ru", "questions and answers", [(r"/FAQ/ru/.*\.html$", html_paragraphs)]),
    Source("libreoffice-help-ru", "program help", [(r"/help/ru/text/.*\.html$", html_paragraphs)]),
    Source("kicad-doc-ru", "program help", [(r"/help/ru/[^/]+\.html$", html_paragraphs)]),
    Source("doublecmd-help-ru", "program help", [(r"/doc/ru/[^/]+\.html$", html_paragraphs)]),
    Source("instead-doc-ru", "manual of a game engine", [(r"/ru/.*\.pdf$", pdf_paragraphs)]),
    Source("gimp-help-ru", "program help", [(r"/help/ru/.*\.html$", html_paragraphs)], held_out=True),
    Source("fortunes-ru", "sayings, jokes and dialogue",
           [(r"/fortunes/ru/[^./]+$", fortune_paragraphs)], held_out=True),
    Source("firefox-esr-l10n-ru", "interface messages", [(r"\.xpi$", xpi_paragraphs)]),
    Source("libreoffice-l10n-ru", "interface messages", [(_MO_RU, mo_paragraphs)]),
] + [Source(p, "interface messages (and manual pages)", [(_MO_RU, mo_paragraphs), (_MAN_RU, man_paragraphs)])
     for p in CATALOGUE_PACKAGES] + [
    Source(p, "game story and dialogue", [(_MO_RU, mo_paragraphs)]) for p in GAME_PACKAGES] + [
    Source("mythes-ru", "word lists (synonyms)", [(r"\.dat$", thesaurus_paragraphs)], weight=WORD_LIST_WEIGHT),
    Source("hunspell-ru", "word lists (stems)", [(r"/ru_RU\.dic$", word_list_paragraphs)],
           weight=WORD_LIST_WEIGHT),
]

PACKAGES = [s.package for s in SOURCES]
# Tools the readers run: groff for man pages, pdftotext for PDF manuals.
SETUP_TOOLS = ["groff-base", "poppler-utils"]
HELD_OUT = [s.package for s in SOURCES if s.held_out]


def source(package):
    return next(s for s in SOURCES if s.package == package)


def is_held_out(paragraph):
    """The deterministic tenth of paragraphs kept out of training."""
    return hashlib.md5(paragraph.encode("utf-8")).digest()[0] % 10 == 0


def man_sources(lang):
    """The man pages of one language as (path, reader) pairs."""
    return [(p, man_paragraphs) for p in sorted(glob.glob(f"/usr/share/man/{lang}/man*/*.gz"))
            if not CHARSET_PAGE.search(p)]


# ---------------------------------------------------------------- the model

# Symbols of the letter model, over Windows-1251 bytes. A run of bytes below
# 0x80 is one symbol: SP when it holds white space, AS otherwise. Each Russian
# letter is a symbol, the same for both cases; other high bytes fall into
# classes.
SP, AS, DASH, QUOTE, NUMERO, ELLIPSIS, NBSP, RARE, OTHER, UKR = range(10)
FIRST_LETTER = 10
SYMBOLS = FIRST_LETTER + 33
CLASSES = {DASH: b"\x96\x97", QUOTE: b"\xab\xbb\x84\x93\x94\x91\x92\x82", NUMERO: b"\xb9",
           ELLIPSIS: b"\x85", NBSP: b"\xa0", UKR: b"\xb2\xb3\xaf\xbf\xaa\xba\xa5\xb4",
           RARE: b"\x88\x89\x86\x87\x8b\x9b\x95\x99\xa7\xa9\xae\xb0\xb1\xb7"}


def byte_symbol(b):
    if b >= 0xC0:
        return FIRST_LETTER + ((b - 0xC0) & 0x1F)
    if b in (0xA8, 0xB8):
        return FIRST_LETTER + 32
    for cls, members in CLASSES.items():
        if b in members:
            return cls
    return OTHER


# Man pages that list the characters of code pages: tables, not text.
CHARSET_PAGE = re.compile(r"/(iso[_-]?8859|koi8|cp125|ascii|charsets|latin|utf-?8|unicode|armscii|georgian)",
                          re.IGNORECASE)


def symbols(data):
    """Symbol sequence of Windows-1251 bytes: two SP before (so that the first
    symbol is scored in the context of a text's start), one SP after."""
    out = [SP, SP]
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b >= 0x80:
            out.append(byte_symbol(b))
            i += 1
            continue
        spaced = False
        while i < n and data[i] < 0x80:
            spaced = spaced or data[i] in b" \t\r\n\f\v"
            i += 1
        s = SP if spaced else AS
        if not (s == SP and out[-1] == SP):
            out.append(s)
    if out[-1] != SP:
        out.append(SP)
    return out


def train(paras):
    counts = collections.Counter()
    words = collections.Counter()
    for para in paras:
        data = para.encode("cp1251", errors="replace")
        s = symbols(data)
        for i in range(len(s) - 2):
            counts[(s[i] * SYMBOLS + s[i + 1]) * SYMBOLS + s[i + 2]] += 1
        for w in _cyr_word_re.findall(para):
            words[w.lower()] += 1
    return counts, words


# ---------------------------------------------------------------- output

def package_info(pkg):
    """Version and licence names of an installed package, from dpkg and its
    copyright file (machine-readable fields first, then the common licences
    it refers to, then the licence texts it quotes)."""
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                             capture_output=True, text=True).stdout.strip() or "not installed"
    path = f"/usr/share/doc/{pkg}/copyright"
    text = ""
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    licences = {m.strip() for m in re.findall(r"^License:[ \t]*(\S.*)$", text, flags=re.MULTILINE)}
    if not licences:
        licences = {m.rstrip(".") for m in re.findall(r"/usr/share/common-licenses/([\w.+-]+)", text)}
    if not licences:
        if re.search(r"GNU General Public License", text):
            licences.add("GPL")
        if re.search(r"Permission is hereby granted", text):
            licences.add("MIT/X11-style")
    return version, sorted(licences)


# The heading from which SOURCES.md is kept as it stands.
KEPT_SECTION = "## Russian word forms"


def write_sources(path, stats, word_count):
    lines = [
        "# Sources of the recogniser's data",
        "",
        "Generated by `recog/data/build_model.py` from Debian packages installed on the",
        "build machine. The letter-trigram counts and the fallback word list in",
        "`recog/RecogData.cpp` are derived from the training paragraphs below. Two kinds",
        "of text take no part in them:",
        "",
        "- the development set: every paragraph of a trained package whose MD5 starts",
        "  with a byte divisible by 10; the recogniser's settings are tuned on it;",
        "- whole packages held out (marked *held out*): neither trained nor tuned on,",
        "  they measure how the recogniser does on kinds of text it has never seen.",
        "",
        "Each package's own licence terms apply to its text; the licences below are",
        "those its Debian copyright file names. The model holds only counts of letter",
        "triples and a list of frequent words, not the text itself.",
        "",
        "| Package | Version | Kind of text | Licence | Paragraphs (training / development) |",
        "|---|---|---|---|---|",
    ]
    for src in SOURCES:
        version, licences = package_info(src.package)
        train_n, dev_n = stats.get(src.package, (0, 0))
        counts = f"*held out*: {dev_n}" if src.held_out else f"{train_n} / {dev_n}"
        lines.append(f"| {src.package} | {version} | {src.genre} | "
                     f"{', '.join(licences) or 'see its copyright file'} | {counts} |")
    lines += [
        "",
        "Translation catalogues are read from the packages' `ru/LC_MESSAGES` folders;",
        "word lists enter as groups of words, at a lower weight than running text",
        f"({WORD_LIST_WEIGHT} of a count per trigram).",
        "The code pages' Unicode characters come from Python's standard codecs "
        "(cp1251, koi8_r, cp866, iso8859_5, mac_cyrillic).",
        f"The fallback word list holds the {word_count} most frequent words of the training paragraphs.",
        "",
    ]
    # What follows the generated part (the word forms, written by hand) stays.
    tail = ""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
        at = old.find("\n" + KEPT_SECTION)
        if at >= 0:
            tail = old[at:]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + tail)


def write_data(path, counts, top_words):
    out = []
    out.append("// Generated by recog/data/build_model.py; do not edit.")
    out.append("// Letter-trigram counts of Russian documentation, the fallback word list and")
    out.append("// the Unicode characters of the five code pages.")
    out.append('#include "RecogData.h"')
    out.append("")
    out.append("namespace kvrecog::data {")
    out.append("")
    out.append(f"const std::size_t kTrigramEntries = {len(counts)};")
    out.append(f"// Pairs (key - previous key, count), keys ascending; key = (a*{SYMBOLS} + b)*{SYMBOLS} + c.")
    out.append("const std::uint32_t kTrigramPacked[] = {")
    prev = 0
    row = []
    for key in sorted(counts):
        row.append(f"{key - prev},{counts[key]}")
        prev = key
        if len(row) == 16:
            out.append(",".join(row) + ",")
            row = []
    if row:
        out.append(",".join(row) + ",")
    out.append("};")
    out.append("")
    out.append("// Most frequent words of the training text, lower case, UTF-8, one space apart.")
    out.append("const char* const kFallbackWords =")
    line = []
    for w in top_words:
        line.append(w)
        if len(line) == 12:
            out.append('  "' + " ".join(line) + ' "')
            line = []
    if line:
        out.append('  "' + " ".join(line) + '"')
    out.append("  ;")
    out.append("")
    out.append("// Unicode character of each byte 0x80..0xFF, 0 where the code page has none;")
    out.append("// rows in the order WIN, KOI, DOS, ISO, MAC.")
    out.append("const char16_t kCodePageChars[5][128] = {")
    for codec in CODECS:
        out.append(f"  {{  // {codec}")
        chars = []
        for b in range(0x80, 0x100):
            try:
                chars.append(ord(bytes([b]).decode(codec)))
            except UnicodeDecodeError:
                chars.append(0)
        for r in range(0, 128, 8):
            out.append("    " + ", ".join(f"0x{c:04X}" for c in chars[r:r + 8])
                       + f",  // 0x{0x80 + r:02X}")
        out.append("  },")
    out.append("};")
    out.append("")
    out.append("}  // namespace kvrecog::data")
    out.append("")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def read_corpus(held_out_dir=None):
    """Training paragraphs with their weights, development paragraphs, and
    per-package counts. Held-out packages are read first, so that a paragraph
    they share with a trained package is never trained on."""
    seen = set()
    stats = {}
    for src in SOURCES:
        if not src.held_out:
            continue
        paras = []
        for para in src.paragraphs():
            if para not in seen:
                seen.add(para)
                paras.append(para)
        stats[src.package] = (0, len(paras))
        if held_out_dir:
            with open(os.path.join(held_out_dir, src.package + ".txt"), "w", encoding="utf-8") as f:
                f.writelines(p + "\n" for p in paras)
    train_paras = collections.defaultdict(list)  # weight -> paragraphs
    dev_paras = []
    for src in SOURCES:
        if src.held_out:
            continue
        t = d = 0
        for para in src.paragraphs():
            if para in seen:
                continue
            seen.add(para)
            if is_held_out(para):
                dev_paras.append(para)
                d += 1
            else:
                train_paras[src.weight].append(para)
                t += 1
        stats[src.package] = (t, d)
    return train_paras, dev_paras, stats


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dev-out", help="write the held-out paragraphs here")
    ap.add_argument("--held-out-dir", help="write each held-out package's paragraphs here, as PACKAGE.txt")
    ap.add_argument("--dev-only", action="store_true", help="write only the held-out paragraphs")
    ap.add_argument("--words", type=int, default=6000, help="size of the fallback word list")
    ap.add_argument("--no-setup", action="store_true", help="do not check the Debian packages first")
    args = ap.parse_args()
    if not args.no_setup:
        subprocess.run(["bash", os.path.join(os.path.dirname(RECOG), "scripts", "setup-debian.sh"),
                        *PACKAGES, *SETUP_TOOLS], check=True)

    train_paras, dev_paras, stats = read_corpus(args.held_out_dir)
    n_train = sum(len(v) for v in train_paras.values())
    if not n_train:
        sys.exit("no Russian paragraphs found: install " + " ".join(PACKAGES))
    print(f"{n_train} training and {len(dev_paras)} development paragraphs", file=sys.stderr)

    if args.dev_out:
        with open(args.dev_out, "w", encoding="utf-8") as f:
            for para in dev_paras:
                f.write(para + "\n")
    if args.dev_only:
        return

    counts, words = collections.Counter(), collections.Counter()
    for weight, paras in sorted(train_paras.items()):
        c, w = train(paras)
        for key, n in c.items():
            counts[key] += n * weight
        if weight == 1:  # word lists would make every word equally frequent
            words.update(w)
    counts = collections.Counter({k: max(1, round(n)) for k, n in counts.items()})
    top = [w for w, _ in words.most_common() if len(w) > 1 or w in "авиксоуяж"][: args.words]
    write_data(os.path.join(RECOG, "RecogData.cpp"), counts, top)
    write_sources(os.path.join(HERE, "SOURCES.md"), stats, len(top))
    print(f"{len(counts)} trigrams, {len(top)} words", file=sys.stderr)


if __name__ == "__main__":
    main()
