#!/usr/bin/env python3
"""Builds the recogniser's data from Debian's Russian documentation.

Reads the installed packages manpages-ru, maint-guide-ru,
developers-reference-ru and aptitude-doc-ru, cuts them into paragraphs, holds
out every paragraph whose hash falls in one tenth as the development set, and
from the rest writes:

  recog/RecogData.cpp   letter-trigram counts, the fallback word list and the
                        Unicode characters of the five code pages
  recog/data/SOURCES.md package versions and licences of what was read

Usage:
  build_model.py                 rebuild RecogData.cpp and SOURCES.md
  build_model.py --dev-out FILE  also write the held-out paragraphs (UTF-8,
                                 one a line) to FILE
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
import subprocess
import sys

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


def is_russian(paragraph):
    """Mostly Cyrillic letters and at least three Cyrillic words."""
    letters = _letter_re.findall(paragraph)
    cyr = sum(1 for c in letters if c >= "А")
    return cyr >= 0.6 * max(1, len(letters)) and len(_cyr_word_re.findall(paragraph)) >= 3


def sources(man_lang="ru"):
    """(package, list of (path, reader)) for every document read."""
    man = [p for p in sorted(glob.glob(f"/usr/share/man/{man_lang}/man*/*.gz")) if not CHARSET_PAGE.search(p)]
    if man_lang != "ru":
        return [(f"manpages-{man_lang}", [(p, man_paragraphs) for p in man])]
    return [
        ("manpages-ru", [(p, man_paragraphs) for p in man]),
        ("maint-guide-ru", [(p, text_paragraphs) for p in
                            sorted(glob.glob("/usr/share/doc/maint-guide-ru/*.txt.gz"))]),
        ("developers-reference-ru", [(p, html_paragraphs) for p in
                                     [p for p in sorted(glob.glob("/usr/share/developers-reference/ru/*.html"))
                                      if not p.endswith("/developers-reference.html")]]),
        ("aptitude-doc-ru", [(p, html_paragraphs) for p in
                             sorted(glob.glob("/usr/share/doc/aptitude/html/ru/*.html"))]),
    ]


def is_held_out(paragraph):
    """The deterministic tenth of paragraphs kept out of training."""
    return hashlib.md5(paragraph.encode("utf-8")).digest()[0] % 10 == 0


def paragraphs(man_lang="ru", accept=is_russian):
    """Distinct paragraphs of the corpus, in a stable order."""
    seen = set()
    out = []
    for _package, docs in sources(man_lang):
        for path, reader in docs:
            for para in reader(path):
                if para not in seen and accept(para):
                    seen.add(para)
                    out.append(para)
    return out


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
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                             capture_output=True, text=True).stdout.strip() or "not installed"
    licences = set()
    path = f"/usr/share/doc/{pkg}/copyright"
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"License:\s*(\S.*)", line)
                if m:
                    licences.add(m.group(1).strip())
    return version, sorted(licences)


def write_sources(path, stats, word_count):
    lines = [
        "# Sources of the recogniser's data",
        "",
        "Generated by `recog/data/build_model.py` from Debian packages installed on the",
        "build machine. The letter-trigram counts and the fallback word list in",
        "`recog/RecogData.cpp` are derived from the paragraphs below; every paragraph",
        "whose MD5 starts with a byte divisible by 10 is held out as the development",
        "set and takes no part in them.",
        "",
        "| Package | Version | Licence | Paragraphs (training / held out) |",
        "|---|---|---|---|",
    ]
    for pkg in PACKAGES:
        version, licences = package_info(pkg)
        train_n, dev_n = stats.get(pkg, (0, 0))
        lines.append(f"| {pkg} | {version} | {', '.join(licences) or 'see its copyright file'} "
                     f"| {train_n} / {dev_n} |")
    lines += [
        "",
        "The code pages' Unicode characters come from Python's standard codecs "
        "(cp1251, koi8_r, cp866, iso8859_5, mac_cyrillic).",
        f"The fallback word list holds the {word_count} most frequent words of the training paragraphs.",
        "",
    ]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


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


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dev-out", help="write the held-out paragraphs here")
    ap.add_argument("--dev-only", action="store_true", help="write only the held-out paragraphs")
    ap.add_argument("--words", type=int, default=6000, help="size of the fallback word list")
    ap.add_argument("--no-setup", action="store_true", help="do not check the Debian packages first")
    args = ap.parse_args()
    if not args.no_setup:
        subprocess.run(["bash", os.path.join(os.path.dirname(RECOG), "scripts", "setup-debian.sh"),
                        *PACKAGES, "groff-base"], check=True)

    train_paras, dev_paras = [], []
    stats = {}
    seen = set()
    for package, docs in sources():
        t = d = 0
        for path, reader in docs:
            for para in reader(path):
                if para in seen or not is_russian(para):
                    continue
                seen.add(para)
                if is_held_out(para):
                    dev_paras.append(para)
                    d += 1
                else:
                    train_paras.append(para)
                    t += 1
        stats[package] = (t, d)
    if not train_paras:
        sys.exit("no Russian paragraphs found: install " + " ".join(PACKAGES))
    print(f"{len(train_paras)} training and {len(dev_paras)} held-out paragraphs", file=sys.stderr)

    if args.dev_out:
        with open(args.dev_out, "w", encoding="utf-8") as f:
            for para in dev_paras:
                f.write(para + "\n")
    if args.dev_only:
        return

    counts, words = train(train_paras)
    top = [w for w, _ in words.most_common() if len(w) > 1 or w in "авиксоуяж"][: args.words]
    write_data(os.path.join(RECOG, "RecogData.cpp"), counts, top)
    write_sources(os.path.join(HERE, "SOURCES.md"), stats, len(top))
    print(f"{len(counts)} trigrams, {len(top)} words", file=sys.stderr)


if __name__ == "__main__":
    main()
