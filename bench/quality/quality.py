#!/usr/bin/env python3
"""Quality benchmark of the recognisers against uchardet and enca.

Builds test cases from the paragraphs that recog/data/build_model.py holds out
of training, in four sizes (1-4, 5-20, 21-100 and 101-400 words):

  Russian texts to restore
    one-cp     the text in KOI8-R, DOS 866, ISO 8859-5 or Mac Cyrillic
    conv1      the text in one code page, then one wrong conversion made by a
               standard converter (bytes read as code page Y, written as Z)
    conv2      two such wrong conversions
    utf8       the text in UTF-8
    utf8-as    UTF-8 read as one of the five code pages and saved as UTF-8
    utf8-as2   two such layers
  Texts to leave as they are
    win1251    Russian already in Windows-1251
    ukrainian  Ukrainian in Windows-1251 (manpages-uk)
    english    English in ASCII (the system's man pages)
    western    French, German, Spanish, Italian, Portuguese in cp1252

and runs on each `best` and `classic` (the two methods of kvadrelot-cli decode,
through bench's batch runner, which makes the same calls in one process),
uchardet and enca. A Russian case counts as restored when the output reads as
the original text; a case of the second group counts when it is left
unchanged (for uchardet and enca: when the code page they name reads it as
the original text).

Usage: bench/quality/quality.py [--build build/release] [--per 100]
       [--markdown bench/QUALITY.md] [--seed 1]
It first runs scripts/setup-debian.sh with the packages it needs (the
documentation of recog/data/build_model.py, manpages-uk, uchardet, enca);
--no-setup skips that.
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
RESTORE = ["one-cp", "conv1", "conv2", "utf8", "utf8-as", "utf8-as2"]
KEEP = ["win1251", "ukrainian", "english", "western"]
TOOLS = ["best", "classic", "uchardet", "enca"]
# Debian packages the corpora and the other tools come from.
SETUP_PACKAGES = build_model.PACKAGES + ["manpages-uk", "uchardet", "enca", "groff-base", "manpages"]

# Characters that some of the five code pages lack, written the way a
# converter's transliteration would, so that every text fits all five.
PLAIN = {"«": '"', "»": '"', "„": '"', "“": '"', "”": '"', "‘": "'", "’": "'", "—": "-",
         "–": "-", "…": "...", "№": "N", "\u00a0": " ", "•": "*", "©": "(c)", "®": "(R)",
         "™": "(TM)", "°": " deg", "±": "+-", "§": "S", "·": "."}


def plain(text):
    out = "".join(PLAIN.get(c, c) for c in text)
    return "".join(c if all(_fits(c, cp) for cp in CODECS) else "?" for c in out)


def _fits(c, codec):
    try:
        c.encode(codec)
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


def russian_dev(cache_dir):
    def build():
        path = os.path.join(cache_dir, "dev.txt")
        subprocess.run([sys.executable, os.path.join(ROOT, "recog", "data", "build_model.py"),
                        "--dev-only", "--no-setup", "--dev-out", path], check=True)
        with open(path, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f if line.strip()]
    return cached(os.path.join(cache_dir, "dev-ru.txt"), build)


def dev_part(paras, part):
    """One half of the held-out paragraphs, by a hash other than the hold-out's."""
    if part == "all":
        return paras
    want = 0 if part == "test" else 1
    return [p for p in paras if build_model.hashlib.sha1(p.encode("utf-8")).digest()[0] % 2 == want]


def man_corpus(langs, accept, limit_files):
    files = []
    for lang in langs:
        pattern = f"/usr/share/man/{lang}/man*/*.gz" if lang else "/usr/share/man/man[1-8]/*.gz"
        found = sorted(glob.glob(pattern))
        # A fixed, spread-out choice of pages.
        found.sort(key=lambda p: build_model.hashlib.md5(p.encode()).hexdigest())
        files += found[:limit_files]
    out, seen = [], set()
    for path in files:
        for para in build_model.man_paragraphs(path):
            if para not in seen and accept(para):
                seen.add(para)
                out.append(para)
    return out


_ukr_re = re.compile(r"[іїєґІЇЄҐ]")
_rus_re = re.compile(r"[ыъэёЫЪЭЁ]")


def ukrainian(cache_dir):
    def accept(p):
        return (len(build_model._cyr_word_re.findall(p)) >= 1 and _ukr_re.search(p)
                and not _rus_re.search(p) and _encodes(p, "cp1251"))
    return cached(os.path.join(cache_dir, "ukrainian.txt"),
                  lambda: man_corpus(["uk"], accept, 120))


def english(cache_dir):
    def accept(p):
        return p.isascii() and len(re.findall(r"[A-Za-z]{3,}", p)) >= 3
    return cached(os.path.join(cache_dir, "english.txt"), lambda: man_corpus([""], accept, 60))


def western(cache_dir):
    def accept(p):
        return (not p.isascii() and _encodes(p, "cp1252")
                and len(re.findall(r"[A-Za-zÀ-ÿ]{3,}", p)) >= 3
                and not re.search(r"[\u0400-\u04ff]", p))
    return cached(os.path.join(cache_dir, "western.txt"),
                  lambda: man_corpus(["de", "fr", "es", "it", "pt"], accept, 30))


def _encodes(text, codec):
    try:
        text.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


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


def has_high(enc):
    return lambda window: any(not w.isascii() for w in window) or enc == "ascii"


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


def make_restore_case(rng, variant, text):
    """Bytes of `text` garbled as the variant says, or None to draw again."""
    if variant == "one-cp":
        return plain(text).encode(rng.choice(CODECS[1:]))
    if variant in ("conv1", "conv2"):
        data = plain(text).encode(rng.choice(CODECS))
        src_code = None
        for _ in range(1 if variant == "conv1" else 2):
            for _attempt in range(20):
                src, dst = rng.sample(CODECS, 2)
                # A wrong conversion: read as something other than what it is.
                if src == src_code or (src_code is None and data == plain(text).encode(src)):
                    continue
                out = convert(data, src, dst)
                if out is not None and out != data:
                    data, src_code = out, dst
                    break
            else:
                return None
        return data
    if variant == "utf8":
        return plain(text).encode("utf-8")
    if variant in ("utf8-as", "utf8-as2"):
        data = plain(text).encode("utf-8")
        for _ in range(1 if variant == "utf8-as" else 2):
            data = utf8_as(data, rng.choice(CODECS))
            if data is None:
                return None
        return data
    raise ValueError(variant)


def build_cases(rng, per, corpora):
    cases = []  # (group, variant, bucket, input bytes, expected text)
    ru = corpora["ru"]
    for variant in RESTORE:
        for b, (lo, hi) in enumerate(BUCKETS):
            made = 0
            for _ in range(per * 20):
                if made == per:
                    break
                text = pick_text(rng, ru, lo, hi, mostly_cyrillic)
                if text is None:
                    break
                data = make_restore_case(rng, variant, text)
                if data is None:
                    continue
                cases.append(("restore", variant, b, data, plain(text)))
                made += 1
    keep = {"win1251": (ru, "cp1251", mostly_cyrillic),
            "ukrainian": (corpora["uk"], "cp1251", mostly_cyrillic),
            "english": (corpora["en"], "ascii", lambda w: True),
            "western": (corpora["west"], "cp1252", has_high("cp1252"))}
    for variant in KEEP:
        paras, codec, accept = keep[variant]
        for b, (lo, hi) in enumerate(BUCKETS):
            made = 0
            for _ in range(per * 5):
                if made == per:
                    break
                text = pick_text(rng, paras, lo, hi, accept)
                if text is None:
                    break
                if variant == "win1251":
                    text = "".join(c if _encodes(c, "cp1251") else "?" for c in text)
                try:
                    data = text.encode(codec)
                except UnicodeEncodeError:
                    continue
                if variant == "western" and data.isascii():
                    continue
                cases.append(("keep", variant, b, data, text))
                made += 1
    return cases


# ---------------------------------------------------------------- tools

def find_binary(build, name):
    for path in glob.glob(os.path.join(build, "**", name), recursive=True):
        if os.access(path, os.X_OK) and os.path.isfile(path):
            return path
    sys.exit(f"{name} not found under {build}: build it first")


def run_batch(binary, cases, extra=()):
    stdin = b"".join(str(len(c[3])).encode() + b"\n" + c[3] for c in cases)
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
    group, _variant, _b, data, expected = case
    codec = codec_of(name) if name else None
    if codec is None:
        return False
    try:
        return data.decode(codec) == expected
    except UnicodeDecodeError:
        return False


# ---------------------------------------------------------------- report

def pct(ok, n):
    return f"{100.0 * ok / n:.1f}" if n else "-"


def tables(cases, verdicts):
    """Markdown tables: one per tool family of variants, buckets as columns."""
    lines = []
    header = "| Variant | " + " | ".join(f"{lo}-{hi} words" for lo, hi in BUCKETS) + " | all |"
    rule = "|---|" + "---|" * (len(BUCKETS) + 1)
    for group, variants, title in (("restore", RESTORE, "Restored (% of cases)"),
                                   ("keep", KEEP, "Left unchanged (% of cases)")):
        lines.append(f"### {title}")
        lines.append("")
        lines.append("Each cell: `decode --method best` / `decode --method classic` / uchardet / enca.")
        lines.append("")
        lines.append(header)
        lines.append(rule)
        for variant in variants:
            cells = []
            for b in list(range(len(BUCKETS))) + [None]:
                idx = [i for i, c in enumerate(cases) if c[1] == variant and (b is None or c[2] == b)]
                if not idx:
                    cells.append("-")
                    continue
                cells.append(" / ".join(pct(sum(verdicts[t][i] for i in idx), len(idx)) for t in TOOLS)
                             + f" (n={len(idx)})")
            lines.append(f"| {variant} | " + " | ".join(cells) + " |")
        lines.append("")
    return lines


def main():
    ap = argparse.ArgumentParser(description="Quality benchmark of the recognisers")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--per", type=int, default=100, help="cases per variant and size")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cache", default=None, help="folder for the extracted corpora")
    ap.add_argument("--markdown", help="also write the tables to this file")
    ap.add_argument("--part", choices=["test", "tune", "all"], default="test",
                    help="half of the held-out Russian paragraphs: tune settings on one, measure on the other")
    ap.add_argument("--batch-args", default="", help="extra arguments for the batch runner")
    ap.add_argument("--no-setup", action="store_true", help="do not check the Debian packages first")
    args = ap.parse_args()

    if not args.no_setup:
        subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup-debian.sh"), *SETUP_PACKAGES], check=True)
    cache = args.cache or os.path.join(args.build, "quality-cache")
    os.makedirs(cache, exist_ok=True)
    corpora = {"ru": dev_part(russian_dev(cache), args.part), "uk": ukrainian(cache), "en": english(cache), "west": western(cache)}
    for k, v in corpora.items():
        print(f"{k}: {len(v)} paragraphs", file=sys.stderr)
    rng = random.Random(args.seed)
    cases = build_cases(rng, args.per, corpora)
    print(f"{len(cases)} cases", file=sys.stderr)

    batch = find_binary(args.build, "recog_batch")
    rows, elapsed = run_batch(batch, cases, args.batch_args.split())
    print(f"best and classic: {elapsed:.1f} s", file=sys.stderr)

    verdicts = {t: [] for t in TOOLS}
    for case, row in zip(cases, rows):
        group, _variant, _b, data, expected = case
        best, classic = bytes.fromhex(row[2]), bytes.fromhex(row[3])
        for tool, out in (("best", best), ("classic", classic)):
            if group == "restore":
                verdicts[tool].append(out.decode("cp1251", "replace") == expected)
            else:
                verdicts[tool].append(out == data)

    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, case in enumerate(cases):
            path = os.path.join(tmp, f"{i:05d}.txt")
            with open(path, "wb") as f:
                f.write(case[3])
            paths.append(path)
        for tool, command in (("uchardet", ["uchardet"]), ("enca", ["enca", "-L", "russian", "-i"])):
            names = run_detector(command, paths)
            verdicts[tool] = [judged_by_detector(c, n) for c, n in zip(cases, names)]

    lines = tables(cases, verdicts)
    report = "\n".join(lines)
    print(report)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write("# Recognition quality\n\n")
            f.write("Generated by `bench/quality/quality.py "
                    f"--per {args.per} --seed {args.seed} --part {args.part}` on the held-out "
                    "paragraphs (never used in training the letter model; the settings were tuned "
                    "on the other half of them).\n\n")
            f.write(report + "\n")


if __name__ == "__main__":
    main()
