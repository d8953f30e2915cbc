#!/usr/bin/env python3
"""Quality benchmark of the recognisers against uchardet and enca.

Russian test text comes from two places (see recog/data/SOURCES.md):

  dev        the development set: paragraphs that recog/data/build_model.py
             keeps out of training; settings are tuned on one half of it
             (--part tune) and measured on the other (--part test)
  PACKAGE    each package that build_model.py holds out whole (a help set, a
             collection of sayings and dialogue): never trained nor tuned on

From each, cases in four sizes (1-4, 5-20, 21-100 and 101-400 words):

  Russian texts to restore
    one-cp      the text in KOI8-R, DOS 866, ISO 8859-5 or Mac Cyrillic
    conv1       the text in one code page, then one wrong conversion made by a
                standard converter (bytes read as code page Y, written as Z)
    conv2       two such wrong conversions
    caps        the text in capitals, in KOI8-R, DOS 866, ISO 8859-5 or Mac
                Cyrillic
    caps-conv1  the text in capitals, in one of the five code pages, then one
                wrong conversion
    utf8        the text in UTF-8
    utf8-as     UTF-8 read as one of the five code pages and saved as UTF-8
    utf8-as2    two such layers
    utf8-wide-as  the text with characters that no Cyrillic code page has
                (é, ≈, ✓, emoji, typographic quotes), UTF-8 read as one code
                page and saved as UTF-8: every character must come back
    two-cp      the text cut in two lines between words, each line of 25
                letters or more, each in another of the five code pages (a
                reply quoting a letter): both must come back
  Texts to leave as they are
    win1251     Russian already in Windows-1251
    win1251-caps  the same in capitals
    utf8-wide   Russian in UTF-8 with characters outside Windows-1251
    win1251-typo  Russian in Windows-1251 with one slip of a typist (a
                neighbouring key, a letter left out, doubled or two swapped)
                or a surname made of another word: text as people write it
    win1251-glued  Russian in Windows-1251 with a dash, bullet or ellipsis
                glued before one word, or quotes glued around one

and, once, texts in other languages to leave as they are: Ukrainian in
Windows-1251 (man pages, GIMP help, translation catalogues, the hunspell word
list), Bulgarian in Windows-1251 (translation catalogues, the hunspell word
list), English in ASCII and French, German, Spanish, Italian, Portuguese in
Windows-1252 (the system's man pages).

Each case runs through `best` and `classic` (the two methods of kvadrelot-cli
decode, through bench's batch runner, which makes the same calls in one
process), uchardet and enca. A Russian case counts as restored when the output
reads as the original text; a case to leave counts when its bytes come back
unchanged (for uchardet and enca: when the code page they name reads it as the
original text).

Usage: bench/quality/quality.py [--build build/release] [--per 600]
       [--markdown bench/QUALITY.md] [--seed 1] [--part test]
It first runs scripts/setup-debian.sh with the packages it needs (those
recog/data/build_model.py reads, the Ukrainian and Bulgarian sources, uchardet,
enca); --no-setup skips that. Once its corpora are extracted, it takes about
9 minutes on a 2-core machine (113,165 cases at --per 600, the figures of
bench/QUALITY.md; another seed moves a 1-4 word figure of 600 cases by up
to two points); it is not part of CI.
"""

import argparse
import glob
import os
import random
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "recog", "data"))
import build_model  # noqa: E402

CODECS = build_model.CODECS  # WIN, KOI, DOS, ISO, MAC
NAMES = ["win", "koi", "dos", "iso", "mac"]
BUCKETS = [(1, 4), (5, 20), (21, 100), (101, 400)]
RESTORE = ["one-cp", "conv1", "conv2", "caps", "caps-conv1", "utf8", "utf8-as", "utf8-as2", "utf8-wide-as",
           "latin-as", "utf8-as-latin", "cp437-as", "utf8-as-strict", "utf8-as-latin-strict", "two-cp", "cyr-as"]
KEEP = ["win1251", "win1251-caps", "utf8-wide", "win1251-typo", "win1251-glued"]
# Signs glued before a word (a dash of direct speech, a bullet, an ellipsis)
# and quotes glued around one.
LEADING_SIGNS = ["—", "–", "•", "…"]
QUOTES = [("«", "»"), ("„", "“"), ("“", "”")]
# The rows of the ЙЦУКЕН keyboard, for slips of a neighbouring key.
KEY_ROWS = ["йцукенгшщзхъ", "фывапролджэ", "ячсмитьбю"]
KEY_LETTERS = "".join(KEY_ROWS)  # the small Russian letters but ё
SURNAME_ENDINGS = ["ов", "ин", "ский", "енко", "ук", "ева", "ина", "ян", "ер"]
TOOLS = ["best", "classic", "uchardet", "enca"]
# Translation catalogues of other languages: those of the packages whose
# Russian catalogues are trained on.
CATALOGUES = build_model.CATALOGUE_PACKAGES
# Debian packages the corpora and the other tools come from.
SETUP_PACKAGES = (build_model.PACKAGES + build_model.SETUP_TOOLS
                  + ["manpages-uk", "gimp-help-uk", "hunspell-uk", "hunspell-bg", "uchardet", "enca", "manpages"])

# Characters that some of the five code pages lack, written the way a
# converter's transliteration would, so that every text fits all five.
PLAIN = {"«": '"', "»": '"', "„": '"', "“": '"', "”": '"', "‘": "'", "’": "'", "—": "-",
         "–": "-", "…": "...", "№": "N", "\u00a0": " ", "•": "*", "©": "(c)", "®": "(R)",
         "™": "(TM)", "°": " deg", "±": "+-", "§": "S", "·": "."}

# Characters that no Cyrillic code page holds, put into texts that must keep them.
WIDE = ["é", "ü", "ł", "ß", "≈", "✓", "→", "€", "😊", "½", "ø", "ñ", "№", "«", "»", "—", "…"]


def plain(text):
    out = "".join(PLAIN.get(c, c) for c in text)
    return "".join(c if all(_fits(c, cp) for cp in CODECS) else "?" for c in out)


def _fits(c, codec):
    try:
        c.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def _encodes(text, codec):
    try:
        text.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


# ---------------------------------------------------------------- corpora

def cached(path, build):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f if line.strip()]
    paras = build()
    with open(path, "w", encoding="utf-8") as f:
        for p in paras:
            f.write(p + "\n")
    return paras


def russian_corpora(cache_dir):
    """The development set and each package held out whole, as paragraphs."""
    names = ["dev"] + build_model.HELD_OUT
    paths = {n: os.path.join(cache_dir, f"ru-{n}.txt") for n in names}
    # The development set is what training leaves out: read again when the
    # packages trained on change.
    stamp = os.path.join(cache_dir, "ru-packages.txt")
    packages = "\n".join(build_model.PACKAGES) + "\n"
    fresh = os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == packages
    if not fresh or not all(os.path.exists(p) for p in paths.values()):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, os.path.join(ROOT, "recog", "data", "build_model.py"),
                            "--dev-only", "--no-setup", "--dev-out", paths["dev"], "--held-out-dir", tmp],
                           check=True)
            for n in build_model.HELD_OUT:
                os.replace(os.path.join(tmp, n + ".txt"), paths[n])
        with open(stamp, "w", encoding="utf-8") as f:
            f.write(packages)
    return {n: cached(paths[n], list) for n in names}


def dev_part(paras, part):
    """One half of the development set, by a hash other than the hold-out's."""
    if part == "all":
        return paras
    want = 0 if part == "test" else 1
    return [p for p in paras if build_model.hashlib.sha1(p.encode("utf-8")).digest()[0] % 2 == want]


def spread(paths, limit):
    """A fixed, spread-out choice of `limit` files."""
    return sorted(paths, key=lambda p: build_model.hashlib.md5(p.encode()).hexdigest())[:limit]


def read_docs(docs, accept):
    out, seen = [], set()
    for path, reader in docs:
        for para in reader(path):
            if para not in seen and accept(para):
                seen.add(para)
                out.append(para)
    return out


def man_corpus(langs, accept, limit_files):
    docs = []
    for lang in langs:
        pattern = f"/usr/share/man/{lang}/man*/*.gz" if lang else "/usr/share/man/man[1-8]/*.gz"
        docs += [(p, build_model.man_paragraphs) for p in spread(glob.glob(pattern), limit_files)]
    return read_docs(docs, accept)


def catalogue_corpus(lang, accept):
    docs = []
    for pkg in CATALOGUES:
        docs += [(p, build_model.mo_paragraphs)
                 for p in build_model.package_files(pkg, rf"/{lang}/LC_MESSAGES/[^/]+\.mo$")]
    return read_docs(docs, accept)


def word_list_corpus(dic, accept, seed=7):
    """Stems of a hunspell word list in random order, twelve a line."""
    words = [w for para in build_model.word_list_paragraphs(dic, per=1) for w in para.split(" ") if w]
    random.Random(seed).shuffle(words)
    paras = [" ".join(words[i:i + 12]) for i in range(0, len(words), 12)]
    return [p for p in paras if accept(p)]


_ukr_re = re.compile(r"[іїєґІЇЄҐ]")
_rus_re = re.compile(r"[ыъэёЫЪЭЁ]")


def is_ukrainian(p):
    return (len(build_model._cyr_word_re.findall(p)) >= 1 and _ukr_re.search(p)
            and not _rus_re.search(p) and _encodes(p, "cp1251"))


def is_bulgarian(p):
    return len(build_model._cyr_word_re.findall(p)) >= 1 and _encodes(p, "cp1251") and not _ukr_re.search(p)


def other_corpora(cache_dir):
    """Texts in other languages, name -> (paragraphs, code page)."""
    def c(name, build):
        return cached(os.path.join(cache_dir, name + ".txt"), build)

    gimp_uk = [(p, build_model.html_paragraphs)
               for p in spread(build_model.package_files("gimp-help-uk", r"/help/uk/.*\.html$"), 200)]
    corpora = {
        "ukrainian (manpages-uk)": (c("uk-man", lambda: man_corpus(["uk"], is_ukrainian, 120)), "cp1251"),
        "ukrainian (gimp-help-uk)": (c("uk-gimp", lambda: read_docs(gimp_uk, is_ukrainian)), "cp1251"),
        "ukrainian (catalogues)": (c("uk-mo", lambda: catalogue_corpus("uk", is_ukrainian)), "cp1251"),
        "ukrainian (hunspell-uk)": (c("uk-words", lambda: word_list_corpus(
            "/usr/share/hunspell/uk_UA.dic", lambda p: _encodes(p, "cp1251"))), "cp1251"),
        "bulgarian (catalogues)": (c("bg-mo", lambda: catalogue_corpus("bg", is_bulgarian)), "cp1251"),
        "bulgarian (hunspell-bg)": (c("bg-words", lambda: word_list_corpus(
            "/usr/share/hunspell/bg_BG.dic", lambda p: _encodes(p, "cp1251"))), "cp1251"),
        "english": (c("english", lambda: man_corpus(
            [""], lambda p: p.isascii() and len(re.findall(r"[A-Za-z]{3,}", p)) >= 3, 60)), "ascii"),
        "western": (c("western", lambda: man_corpus(
            ["de", "fr", "es", "it", "pt"],
            lambda p: (not p.isascii() and _encodes(p, "cp1252") and len(re.findall(r"[A-Za-zÀ-ÿ]{3,}", p)) >= 3
                       and not re.search(r"[\u0400-\u04ff]", p)), 30)), "cp1252"),
    }
    corpora["western (UTF-8)"] = (corpora["western"][0], "utf-8")
    return corpora


# ---------------------------------------------------------------- cases

def pick_text(rng, paras, lo, hi, accept_window):
    """A window of lo..hi words from consecutive paragraphs."""
    for _ in range(200):
        n = rng.randint(lo, hi)
        start = rng.randrange(len(paras))
        words = []
        i = start
        while len(words) < n + 400 and i < len(paras) and i < start + 40:
            words += paras[i].split(" ")
            i += 1
        if len(words) < n:
            continue
        off = rng.randrange(0, len(words) - n + 1) if n < 50 else 0
        window = words[off:off + n]
        if accept_window(window):
            return " ".join(window)
    return None


def mostly_cyrillic(window):
    cyr = sum(1 for w in window if build_model._cyr_word_re.search(w))
    return cyr * 2 >= len(window) and cyr >= 1


def has_high(window):
    return any(not w.isascii() for w in window)


def convert(data, src, dst):
    """A standard converter reading `data` as `src` and writing `dst`; None when lossy."""
    try:
        out = data.decode(src).encode(dst)
    except (UnicodeDecodeError, UnicodeEncodeError):
        return None
    return out if out.decode(dst).encode(src) == data else None


def utf8_as(data, codec):
    try:
        return data.decode(codec).encode("utf-8")
    except UnicodeDecodeError:
        return None


# Windows-1252 where it differs from ISO 8859-1: 0x80..0x9F but the five
# bytes it leaves undefined, which browsers read as ISO 8859-1 does.
CP1252_C1 = {b: bytes([b]).decode("cp1252") for b in range(0x80, 0xA0) if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)}


def latin_read(data, rng):
    """Bytes read as Western European text and saved as UTF-8: as Windows-1252
    or as ISO 8859-1."""
    text = data.decode("latin-1")
    return (text if rng.random() < 0.5 else text.translate(CP1252_C1)).encode("utf-8")


def wide(rng, text):
    """The text with two to four characters that no Cyrillic code page has,
    put between its words."""
    words = text.split(" ")
    for _ in range(rng.randint(2, 4)):
        words.insert(rng.randint(0, len(words)), rng.choice(WIDE))
    return " ".join(words)


def wrong_step(data, original, src, dst, last_target):
    """What a wrong conversion of `data` from `src` to `dst` makes, or None where
    wrong_conversions never takes that step: `data` is read as something other
    than what it is (`last_target` wrote it; before the first step, `original`
    encoded in `src` is no other), and the converter changes it without loss."""
    if src == last_target or (last_target is None and data == original.encode(src)):
        return None
    out = convert(data, src, dst)
    return out if out is not None and out != data else None


def wrong_conversions(rng, data, original, count):
    """`data` after `count` wrong conversions by a standard converter, or None."""
    src_code = None
    for _ in range(count):
        for _attempt in range(20):
            src, dst = rng.sample(CODECS, 2)
            out = wrong_step(data, original, src, dst, src_code)
            if out is not None:
                data, src_code = out, dst
                break
        else:
            return None
    return data


def make_restore_case(rng, variant, text):
    """(bytes of `text` garbled as the variant says, the text to get back), or None to draw again."""
    text = plain(text)
    if variant == "one-cp":
        return text.encode(rng.choice(CODECS[1:])), text
    if variant in ("conv1", "conv2"):
        data = text.encode(rng.choice(CODECS))
        return wrong_conversions(rng, data, text, 1 if variant == "conv1" else 2), text
    if variant == "caps":
        text = text.upper()
        return text.encode(rng.choice(CODECS[1:])), text
    if variant == "caps-conv1":
        text = text.upper()
        return wrong_conversions(rng, text.encode(rng.choice(CODECS)), text, 1), text
    if variant == "utf8":
        return text.encode("utf-8"), text
    if variant in ("utf8-as", "utf8-as2", "utf8-wide-as"):
        if variant == "utf8-wide-as":
            text = wide(rng, text)
        data = text.encode("utf-8")
        for _ in range(2 if variant == "utf8-as2" else 1):
            data = utf8_as(data, rng.choice(CODECS))
            if data is None:
                return None
        return data, text
    if variant == "latin-as":
        return latin_read(text.encode(rng.choice(CODECS)), rng), text
    if variant == "utf8-as-latin":
        return latin_read(text.encode("utf-8"), rng), text
    if variant == "cp437-as":  # as unzip shows names that DOS 866 wrote
        return text.encode("cp866").decode("cp437").encode("utf-8"), text
    if variant == "utf8-as-strict":
        # Read as Windows-1251 by a decoder that has no character for 0x98
        # (the second byte of "И"): "�" in its place, "?" once saved in an
        # 8-bit code page (then read back as UTF-8, or kept in Windows-1251),
        # or nothing. Only texts that hold it.
        data = text.encode("utf-8")
        if b"\x98" not in data:
            return None
        how = rng.choice(["replace", "question", "ignore", "question-1251"])
        read = data.decode("cp1251", errors="ignore" if how == "ignore" else "replace")
        if how.startswith("question"):
            read = read.replace("\ufffd", "?")
        return read.encode("cp1251" if how == "question-1251" else "utf-8"), text
    if variant == "utf8-as-latin-strict":
        # Read as Windows-1252 by a decoder that has no character for the
        # five bytes it leaves undefined ("с", "э", "я", "А", "Н" lose their
        # second byte): "�", "?" or nothing in its place. Only texts that hold one.
        data = text.encode("utf-8")
        if not any(b in data for b in (b"\x81", b"\x8d", b"\x8f", b"\x90", b"\x9d")):
            return None
        how = rng.choice(["replace", "question", "ignore"])
        read = data.decode("cp1252", errors="ignore" if how == "ignore" else "replace")
        return (read.replace("\ufffd", "?") if how == "question" else read).encode("utf-8"), text
    if variant == "cyr-as":
        # One of the five read as another (as a terminal or a DOS program
        # shows it) and saved as UTF-8: "╤·х°№" for "Съешь", Windows-1251
        # read as DOS 866. Only pairs where every byte has a character.
        written, read = rng.sample(CODECS, 2)
        try:
            return text.encode(written).decode(read).encode("utf-8"), text
        except UnicodeDecodeError:
            return None
    if variant == "two-cp":
        # Cut between words where each line keeps at least 25 letters, as
        # near the middle as may be.
        spaces = [i for i, ch in enumerate(text) if ch == " "]
        letters = [sum(ch.isalpha() for ch in text[:i]) for i in spaces]
        total = sum(ch.isalpha() for ch in text)
        cuts = [i for i, n in zip(spaces, letters) if n >= 25 and total - n >= 25]
        if not cuts:
            return None
        cut = min(cuts, key=lambda i: abs(2 * i - len(text)))
        first, second = rng.sample(CODECS, 2)
        return text[:cut].encode(first) + b"\n" + text[cut + 1:].encode(second), text[:cut] + "\n" + text[cut + 1:]
    raise ValueError(variant)


def with_slip(rng, text, paras):
    """The text with one slip of a typist (a neighbouring key, a letter left
    out, doubled or two swapped), or with a surname made of a word of another
    paragraph put between its words; None to draw again."""
    letters = [i for i, ch in enumerate(text) if ch.lower() in KEY_LETTERS + "ё"]
    if not letters:
        return None
    i = rng.choice(letters)
    kind = rng.random()
    if kind < 0.35:
        row = next((r for r in KEY_ROWS if text[i].lower() in r), None)
        if row is None:
            return None
        j = row.index(text[i].lower())
        slip = row[j + rng.choice([-1, 1])] if 0 < j < len(row) - 1 else row[1 if j == 0 else j - 1]
        return text[:i] + (slip.upper() if text[i].isupper() else slip) + text[i + 1:]
    if kind < 0.5:
        return text[:i] + text[i + 1:]
    if kind < 0.6:
        return text[:i] + text[i] + text[i:]
    if kind < 0.7:
        if i + 1 >= len(text) or not text[i + 1].isalpha():
            return None
        return text[:i] + text[i + 1] + text[i] + text[i + 2:]
    other = rng.choice(paras).split(" ")
    stems = [w for w in other if len(w) > 3 and all(ch in KEY_LETTERS for ch in w)]
    if not stems:
        return None
    stem = stems[0][:rng.randint(3, min(6, len(stems[0])))]
    words = text.split(" ")
    words.insert(rng.randint(0, len(words)), stem[0].upper() + stem[1:] + rng.choice(SURNAME_ENDINGS))
    return " ".join(words)


def with_glued_sign(rng, text):
    """The text with a sign glued before one of its words, or quotes glued around it."""
    words = text.split(" ")
    i = rng.randrange(len(words))
    if rng.random() < 0.7:
        words[i] = rng.choice(LEADING_SIGNS) + words[i]
    else:
        left, right = rng.choice(QUOTES)
        words[i] = left + words[i] + right
    return " ".join(words)


def make_keep_case(rng, variant, text, codec, paras=None):
    """Bytes of a readable text that must come back as they are, or None."""
    if variant == "win1251-glued":
        text = with_glued_sign(rng, plain(text))
        text = "".join(c if _encodes(c, "cp1251") else "?" for c in text)
        return text.encode("cp1251"), text
    if variant == "win1251-typo":
        text = with_slip(rng, plain(text), paras)
        if text is None:
            return None
        text = "".join(c if _encodes(c, "cp1251") else "?" for c in text)
        return text.encode("cp1251"), text
    if variant in ("win1251", "win1251-caps"):
        text = "".join(c if _encodes(c, "cp1251") else "?" for c in text)
        if variant == "win1251-caps":
            text = text.upper()
        return text.encode("cp1251"), text
    if variant == "utf8-wide":
        text = wide(rng, text)
        return text.encode("utf-8"), text
    try:
        data = text.encode(codec)
    except UnicodeEncodeError:
        return None
    if codec in ("cp1252", "utf-8") and data.isascii():
        return None
    return data, text


def cases_of(seed, per, corpus, group, variant, accept, codec=None):
    """Up to `per` cases of each size: (corpus, group, variant, bucket, input bytes, expected text).

    Each cell draws from a generator of its own, seeded by the seed and the
    cell's names, so that a cell's cases do not depend on which other cells
    there are or on how many paragraphs another source had (the manual pages
    installed differ from machine to machine)."""
    rng = random.Random(f"{seed}/{corpus[0]}/{group}/{variant}")
    out = []
    for b, (lo, hi) in enumerate(BUCKETS):
        made = 0
        for _ in range(per * 20):
            if made == per:
                break
            text = pick_text(rng, corpus[1], lo, hi, accept)
            if text is None:
                break
            made_case = (make_restore_case(rng, variant, text) if group == "restore"
                         else make_keep_case(rng, variant, text, codec, corpus[1]))
            if made_case is None or made_case[0] is None:
                continue
            out.append((corpus[0], group, variant, b, *made_case))
            made += 1
    return out


SHORT_TEXTS = "short texts (list)"


def short_text_cases():
    """Each short correct Windows-1251 text of bench/quality/short-texts.txt once, to be left alone."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "short-texts.txt")
    with open(path, encoding="utf-8") as f:
        texts = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    return [("other", "keep", SHORT_TEXTS, next(b for b, (lo, hi) in enumerate(BUCKETS) if len(t.split()) <= hi),
             t.encode("cp1251"), t) for t in texts]


def build_cases(seed, per, russian, others):
    cases = []
    for name, paras in russian.items():
        for variant in RESTORE:
            cases += cases_of(seed, per, (name, paras), "restore", variant, mostly_cyrillic)
        for variant in KEEP:
            cases += cases_of(seed, per, (name, paras), "keep", variant, mostly_cyrillic)
    for name, (paras, codec) in others.items():
        accept = (has_high if codec in ("cp1252", "utf-8") else mostly_cyrillic if codec == "cp1251"
                  else (lambda w: True))
        cases += cases_of(seed, per, ("other", paras), "keep", name, accept, codec)
    return cases


# ---------------------------------------------------------------- tools

def find_binary(build, name):
    for path in glob.glob(os.path.join(build, "**", name), recursive=True):
        if os.access(path, os.X_OK) and os.path.isfile(path):
            return path
    sys.exit(f"{name} not found under {build}: build it first")


def run_batch(binary, cases, extra=()):
    stdin = b"".join(str(len(c[4])).encode() + b"\n" + c[4] for c in cases)
    t0 = time.time()
    out = subprocess.run([binary, *extra], input=stdin, capture_output=True, check=True).stdout.decode()
    elapsed = time.time() - t0
    rows = [line.split("\t") for line in out.splitlines()]
    assert len(rows) == len(cases), (len(rows), len(cases))
    return rows, elapsed


UCHARDET = {"WINDOWS-1251": "cp1251", "KOI8-R": "koi8_r", "IBM866": "cp866", "ISO-8859-5": "iso8859_5",
            "MAC-CYRILLIC": "mac_cyrillic", "UTF-8": "utf-8", "ASCII": "ascii", "WINDOWS-1252": "cp1252",
            "ISO-8859-1": "latin-1", "ISO-8859-15": "iso8859_15", "MACCYRILLIC": "mac_cyrillic",
            "CP1251": "cp1251", "CP1252": "cp1252", "CP866": "cp866", "KOI8-U": "koi8_u"}


def codec_of(name):
    name = name.strip().upper()
    if name in UCHARDET:
        return UCHARDET[name]
    try:
        import codecs
        return codecs.lookup(name.lower()).name
    except LookupError:
        return None


def run_detector(command, paths):
    """Charset name per path from `command` (uchardet or enca -i), run in chunks."""
    names = {}
    for i in range(0, len(paths), 200):
        chunk = paths[i:i + 200]
        out = subprocess.run(command + chunk, capture_output=True).stdout.decode("utf-8", "replace")
        for line in out.splitlines():
            path, _, name = line.rpartition(": ")
            names[path] = name
    return [names.get(p, "") for p in paths]


def judged_by_detector(case, name):
    data, expected = case[4], case[5]
    codec = codec_of(name) if name else None
    if codec is None:
        return False
    try:
        return data.decode(codec) == expected
    except UnicodeDecodeError:
        return False


def judged_best(case, row):
    """Whether `best` restored (or left alone) the case, from the batch runner's row:
    verdict, chain, Windows-1251 output, classic output, margin, first
    candidate's chain and output, UTF-8 output."""
    _corpus, group, _variant, _b, data, expected = case
    if row[0] != "apply":
        # The input comes back as it is, read as UTF-8 when it is, else as Windows-1251.
        return group == "keep" or _as_text(data) == expected
    if group == "restore":
        return bytes.fromhex(row[7]).decode("utf-8", "replace") == expected
    return (bytes.fromhex(row[7]) if _is_utf8(data) else bytes.fromhex(row[2])) == data


def _as_text(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1251", "replace")


def judged_classic(case, row):
    _corpus, group, _variant, _b, data, expected = case
    out = bytes.fromhex(row[3])
    if group == "restore":
        return out.decode("cp1251", "replace") == expected
    return out == data


def _is_utf8(data):
    try:
        data.decode("utf-8")
        return not data.isascii()
    except UnicodeDecodeError:
        return False


# ---------------------------------------------------------------- report

def pct(ok, n):
    return f"{100.0 * ok / n:.1f}" if n else "-"


def table(cases, verdicts, corpus, group, variants):
    header = "| Variant | " + " | ".join(f"{lo}-{hi} words" for lo, hi in BUCKETS) + " | all |"
    lines = [header, "|---|" + "---|" * (len(BUCKETS) + 1)]
    for variant in variants:
        cells = []
        for b in list(range(len(BUCKETS))) + [None]:
            idx = [i for i, c in enumerate(cases)
                   if c[0] == corpus and c[1] == group and c[2] == variant and (b is None or c[3] == b)]
            if not idx:
                cells.append("-")
                continue
            cells.append(" / ".join(pct(sum(verdicts[t][i] for i in idx), len(idx)) for t in TOOLS)
                         + f" (n={len(idx)})")
        lines.append(f"| {variant} | " + " | ".join(cells) + " |")
    return lines + [""]


def is_case_twin(case):
    """Whether the input already reads, in Windows-1251, as the expected text in
    other letter case, every word cased as words are ("СЛОВО", "Слово",
    "слово"; not Mac Cyrillic's "длЯ"): the tool leaves such readable text as
    it stands."""
    expected = case[5]
    try:
        reading = case[4].decode("cp1251")
    except UnicodeDecodeError:
        return False
    if reading == expected or reading.lower() != expected.lower():
        return False
    return all(w.islower() or w.isupper() or w.istitle() for w in re.findall(r"[\u0400-\u04ff]{2,}", reading))


def twins_table(cases, verdicts, corpus):
    """Restored cases counted again without the exact case twins among them."""
    header = "| Variant | twins among the cases: 1-4 words / all | restored without them: 1-4 words / all |"
    lines = [header, "|---|---|---|"]
    for variant in RESTORE:
        idx = [i for i, c in enumerate(cases) if c[0] == corpus and c[1] == "restore" and c[2] == variant]
        short = [i for i in idx if cases[i][3] == 0]
        twins = {i for i in idx if is_case_twin(cases[i])}
        if not twins:
            continue
        rest = [[i for i in part if i not in twins] for part in (short, idx)]
        lines.append(f"| {variant} | {len(twins & set(short))} / {len(twins)} | "
                     + " / ".join(pct(sum(verdicts['best'][i] for i in part), len(part)) for part in rest) + " |")
    return lines + [""] if len(lines) > 2 else []


def summary(cases, verdicts, corpus, variants):
    """One line per variant: the shortest texts and all sizes, every tool."""
    lines = ["| Variant | 1-4 words | all sizes |", "|---|---|---|"]
    for variant in variants:
        cells = []
        for short in (True, False):
            idx = [i for i, c in enumerate(cases) if c[0] == corpus and c[2] == variant and (not short or c[3] == 0)]
            cells.append(" / ".join(pct(sum(verdicts[t][i] for i in idx), len(idx)) for t in TOOLS) if idx else "-")
        lines.append(f"| {variant} | " + " | ".join(cells) + " |")
    return lines + [""]


def summaries(cases, verdicts, russian):
    """Compact tables for the README: restored and left unchanged per corpus."""
    lines = []
    for name in russian:
        title = "development set" if name == "dev" else f"{name} (held out whole)"
        lines += [f"#### {title}", "", LEGEND, ""]
        lines += summary(cases, verdicts, name, RESTORE + KEEP)
    lines += ["#### Other languages and short texts, left unchanged", "", LEGEND, ""]
    lines += summary(cases, verdicts, "other", sorted({c[2] for c in cases if c[0] == "other"},
                                                      key=[c[2] for c in cases].index))
    return lines


LEGEND = "Each cell: `decode --method best` / `decode --method classic` / uchardet / enca."


def tables(cases, verdicts, russian, part):
    lines = []
    for name in russian:
        if name == "dev":
            lines.append(f"## Development set ({part} half of the paragraphs held out of training)")
        else:
            src = build_model.source(name)
            lines.append(f"## {name}: {src.genre} (held out whole: never trained nor tuned on)")
        lines.append("")
        for group, variants, title in (("restore", RESTORE, "Restored"), ("keep", KEEP, "Left unchanged")):
            lines += [f"### {title} (% of cases)", "", LEGEND, ""]
            lines += table(cases, verdicts, name, group, variants)
        twins = twins_table(cases, verdicts, name)
        if twins:
            lines += ["### Exact case twins", "",
                      "Cases whose input already reads, in Windows-1251, as the expected text in another letter "
                      "case, every word cased as words are (lowercase ISO 8859-5 converted as if it were "
                      "Windows-1251 reads as correct capitals). Readable text is left as it stands, so these "
                      "count as failures above; `best` only:", ""]
            lines += twins
    lines += ["## Other languages and short texts, left unchanged (% of cases)", "", LEGEND, ""]
    lines += table(cases, verdicts, "other", "keep", sorted({c[2] for c in cases if c[0] == "other"},
                                                            key=[c[2] for c in cases].index))
    return lines


def main():
    ap = argparse.ArgumentParser(description="Quality benchmark of the recognisers")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--per", type=int, default=600, help="cases per variant and size")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cache", default=None, help="folder for the extracted corpora")
    ap.add_argument("--markdown", help="also write the tables to this file")
    ap.add_argument("--summary", help="also write compact tables (for the README) to this file")
    ap.add_argument("--part", choices=["test", "tune", "all"], default="test",
                    help="half of the development set: tune settings on one, measure on the other")
    ap.add_argument("--only", choices=["dev", "held-out", "all"], default="all",
                    help="which Russian corpora to measure (dev: tuning runs)")
    ap.add_argument("--batch-args", default="", help="extra arguments for the batch runner")
    ap.add_argument("--no-setup", action="store_true", help="do not check the Debian packages first")
    args = ap.parse_args()

    t_start = time.time()
    if not args.no_setup:
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup-debian.sh"), *SETUP_PACKAGES], check=True)
    cache = args.cache or os.path.join(args.build, "quality-cache")
    os.makedirs(cache, exist_ok=True)
    russian = russian_corpora(cache)
    russian["dev"] = dev_part(russian["dev"], args.part)
    if args.only == "dev":
        russian = {"dev": russian["dev"]}
    elif args.only == "held-out":
        del russian["dev"]
    others = other_corpora(cache)
    for k, v in russian.items():
        print(f"{k}: {len(v)} paragraphs", file=sys.stderr)
    for k, (v, _codec) in others.items():
        print(f"{k}: {len(v)} paragraphs", file=sys.stderr)
    cases = build_cases(args.seed, args.per, russian, others) + short_text_cases()
    print(f"{len(cases)} cases", file=sys.stderr)

    batch = find_binary(args.build, "recog_batch")
    rows, elapsed = run_batch(batch, cases, args.batch_args.split())
    print(f"best and classic: {elapsed:.1f} s", file=sys.stderr)

    verdicts = {"best": [judged_best(c, r) for c, r in zip(cases, rows)],
                "classic": [judged_classic(c, r) for c, r in zip(cases, rows)]}
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, case in enumerate(cases):
            path = os.path.join(tmp, f"{i:05d}.txt")
            with open(path, "wb") as f:
                f.write(case[4])
            paths.append(path)
        for tool, command in (("uchardet", ["uchardet"]), ("enca", ["enca", "-L", "russian", "-i"])):
            names = run_detector(command, paths)
            verdicts[tool] = [judged_by_detector(c, n) for c, n in zip(cases, names)]

    report = "\n".join(tables(cases, verdicts, russian, args.part))
    print(report)
    print(f"run time: {time.time() - t_start:.0f} s", file=sys.stderr)
    if args.summary:
        with open(args.summary, "w", encoding="utf-8") as f:
            f.write("\n".join(summaries(cases, verdicts, russian)) + "\n")
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write("# Recognition quality\n\n")
            f.write("Generated by `bench/quality/quality.py "
                    f"--per {args.per} --seed {args.seed} --part {args.part}`. The sources of the "
                    "Russian text and what was held out are listed in `recog/data/SOURCES.md`; "
                    "the settings were tuned on the other half of the development set.\n\n")
            f.write(report + "\n")


if __name__ == "__main__":
    main()
