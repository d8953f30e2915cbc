#!/usr/bin/env python3
"""The most any recogniser could restore of the quality benchmark's short texts.

For the 1-4 word cases of one Russian source, an oracle that knows the source
itself (every window of one to four words it holds, and how often) and the
benchmark's own way of garbling text takes, for each case's bytes, the text
that most probably gave them:

    P(text | bytes)  ~  sum over variants and chains of  P(variant) P(text) P(chain | text)

over the variants a short text can stand in: correct Windows-1251 (small
letters or capitals), one code page, one wrong conversion, two, and capitals
in one code page or after one wrong conversion, drawn as often as the
benchmark draws them (the same number of cases each; --weight draws one
more or less often). Where several texts are
equally probable (a text in small letters after one chain, and the same text
in capitals after another, can be the same bytes) the oracle is right by the
share it would guess.

With --all-sizes the longer cases are scored too, by an oracle that knows
each case's text but not its case: it weighs the text as written, in small
letters and in capitals, each as probable as the source holds it. What it
still loses are exact twins, a text after one chain and the same text in
another case after another (small letters after two wrong conversions are
the bytes of capitals after one, where KOI8-R swaps case).

No recogniser knows the test text as this oracle does, so its figures are a
ceiling: a target above them cannot be met, and the distance to them shows
what the text itself decides and what the recogniser leaves.

    bench/quality/ceiling.py [--source fortunes-ru] [--weight caps-conv1=0.3] [--per 600] [--seed 1] [--all-sizes]
"""
import argparse
import collections
import concurrent.futures
import itertools
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "recog", "data")]
import quality as Q  # noqa: E402

VARIANTS = ["one-cp", "conv1", "conv2", "caps", "caps-conv1"]
CODECS = Q.CODECS


def window_prior(paras):
    """P(text) of a 1-4 word window, as pick_text draws them (a length, then a place)."""
    words = [w for p in paras for w in p.split(" ")]
    prior = collections.Counter()
    for n in range(1, 5):
        windows = len(words) - n + 1
        for i in range(windows):
            prior[Q.plain(" ".join(words[i:i + n]))] += 1.0 / (4 * windows)
    capitals = collections.Counter()
    for text, p in prior.items():
        capitals[text.upper()] += p
    return prior, capitals


def first_steps(data, original, last_target):
    """The (source, target, output) steps wrong_conversions may draw next."""
    steps = ((src, dst, Q.wrong_step(data, original, src, dst, last_target))
             for src, dst in itertools.permutations(CODECS, 2))
    return [step for step in steps if step[2] is not None]


def undo(data, src, dst):
    """The bytes that converting from `src` to `dst` turned into `data`, or None."""
    try:
        before = data.decode(dst).encode(src)
    except (UnicodeDecodeError, UnicodeEncodeError):
        return None
    return before if Q.convert(before, src, dst) == data else None


def texts_in(data):
    """(codec, text) for each code page that reads `data` and writes it back."""
    for codec in CODECS:
        try:
            text = data.decode(codec)
        except UnicodeDecodeError:
            continue
        if text.encode(codec) == data:
            yield codec, text


WEIGHTED = ["win1251", "win1251-caps"] + VARIANTS


def posterior(data, prior, capitals, weight):
    """{text: unnormalised P(text | data)} over the short-text variants, each as often as `weight` says."""
    post = collections.defaultdict(float)

    def add(text, p_text, p_chain, variant):
        if p_text:
            post[text] += p_text * p_chain * weight[variant]

    for codec, text in texts_in(data):
        if codec == "cp1251":  # correct text, in small letters or capitals
            add(text, prior.get(text, 0.0), 1.0, "win1251")
            add(text, capitals.get(text, 0.0), 1.0, "win1251-caps")
        else:  # one code page, in small letters or capitals
            add(text, prior.get(text, 0.0), 1.0 / 4, "one-cp")
            add(text, capitals.get(text, 0.0), 1.0 / 4, "caps")
    for src, dst in itertools.permutations(CODECS, 2):
        before = undo(data, src, dst)
        if before is None:
            continue
        # One wrong conversion, of small letters or capitals.
        for _codec, text in texts_in(before):
            p_small, p_caps = prior.get(text, 0.0), capitals.get(text, 0.0)
            if p_small or p_caps:
                steps = first_steps(before, text, None)
                if any((s, d) == (src, dst) for s, d, _o in steps):
                    add(text, p_small, 1.0 / 5 / len(steps), "conv1")
                    add(text, p_caps, 1.0 / 5 / len(steps), "caps-conv1")
        # Two, the second of them this one.
        for src1, dst1 in itertools.permutations(CODECS, 2):
            if src == dst1:
                continue
            first = undo(before, src1, dst1)
            if first is None:
                continue
            for _codec, text in texts_in(first):
                p_small = prior.get(text, 0.0)
                if not p_small:
                    continue
                steps1 = first_steps(first, text, None)
                if not any((s, d, o) == (src1, dst1, before) for s, d, o in steps1):
                    continue
                steps2 = first_steps(before, text, dst1)
                add(text, p_small, 1.0 / 5 / len(steps1) / len(steps2), "conv2")
    return post


def share_right(post, expected):
    """The oracle's expected score: 1 if `expected` alone is the likeliest, 1/k among k equal ones."""
    if not post:
        return 0.0
    top = max(post.values())
    tied = [t for t, p in post.items() if p >= top * (1 - 1e-9)]
    return 1.0 / len(tied) if expected in tied else 0.0


def case_prior(text, source_text, source_capitals):
    """P(text) and P(capitals) for a longer case's text in its three cases, as the source holds them."""
    # A text in capitals is the capitals of a window of the source (upper() keeps these lengths).
    at = source_capitals.find(text.upper())
    written = source_text[at:at + len(text)] if at >= 0 else text
    prior = {t: 1.0 for t in {written, text.lower(), text.upper()} if t in source_text}
    capitals = collections.Counter()
    for t, p in prior.items():
        capitals[t.upper()] += p
    return prior, capitals


_long = {}


def init_long(source_text, weight):
    _long.update(source_text=source_text, source_capitals=source_text.upper(), weight=weight)


def score_long(job):
    data, expected = job
    prior, capitals = case_prior(expected, _long["source_text"], _long["source_capitals"])
    return share_right(posterior(data, prior, capitals, _long["weight"]), expected)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--source", action="append", help="Russian source (default: every held-out one)")
    ap.add_argument("--per", type=int, default=600)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cache", default=os.path.join(Q.ROOT, "build", "release", "quality-cache"))
    ap.add_argument("--weight", action="append", default=[], metavar="VARIANT=W",
                    help="draw a variant W times as often as the others (" + ", ".join(WEIGHTED) + ")")
    ap.add_argument("--all-sizes", action="store_true",
                    help="score every size, the longer ones by an oracle that knows the text but not its case")
    args = ap.parse_args()
    weight = dict.fromkeys(WEIGHTED, 1.0)
    for item in args.weight:
        name, _, value = item.partition("=")
        if name not in weight:
            ap.error(f"no variant {name!r}: " + ", ".join(WEIGHTED))
        try:
            weight[name] = float(value)
        except ValueError:
            ap.error(f"not a number: {item!r}")

    russian = Q.russian_corpora(args.cache)
    russian["dev"] = Q.dev_part(russian["dev"], "test")
    sources = args.source or [name for name in russian if name != "dev"]
    # The benchmark's own cases (each cell is drawn alone, so they are the same here).
    cases = Q.build_cases(args.seed, args.per, russian, {})
    buckets = range(len(Q.BUCKETS)) if args.all_sizes else [0]
    columns = [(v, b) for v in VARIANTS for b in buckets]
    if args.all_sizes:
        columns += [(v, None) for v in VARIANTS]
        names = [f"{v} {lo}-{hi}" for v in VARIANTS for lo, hi in Q.BUCKETS] + [f"{v} all" for v in VARIANTS]
    else:
        names = VARIANTS
    print("| Source | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for source in sources:
        prior, capitals = window_prior(russian[source])
        # Texts are windows of words over paragraphs in a row.
        source_text = " ".join(Q.plain(p) for p in russian[source])
        got = collections.Counter()
        count = collections.Counter()
        long_jobs, long_keys = [], []
        for corpus, _group, variant, bucket, data, expected in cases:
            if corpus != source or bucket not in buckets or variant not in VARIANTS:
                continue
            count[variant, bucket] += 1
            if bucket == 0:
                got[variant, bucket] += share_right(posterior(data, prior, capitals, weight), expected)
            else:
                long_jobs.append((data, expected))
                long_keys.append((variant, bucket))
        if long_jobs:
            with concurrent.futures.ProcessPoolExecutor(initializer=init_long, initargs=(source_text, weight)) as pool:
                for key, share in zip(long_keys, pool.map(score_long, long_jobs, chunksize=16)):
                    got[key] += share
        for v in VARIANTS:
            got[v, None] = sum(got[v, b] for b in buckets)
            count[v, None] = sum(count[v, b] for b in buckets)
        cells = [f"{100.0 * got[k] / count[k]:.1f}" if count[k] else "-" for k in columns]
        print(f"| {source} | " + " | ".join(cells) + " |", flush=True)


if __name__ == "__main__":
    main()
