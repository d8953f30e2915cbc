#!/usr/bin/env python3
"""Case by case, what one build of the recogniser decides otherwise than another.

Both builds' batch runners read the same generated cases; every case whose
verdict, output or judgement differs is printed, marked + (now right), -
(now wrong) or = (another outcome, right or wrong alike), then the sums.

    bench/quality/compare.py --base build/before --new build/release [--cases tune]

Case sets (--cases):
  tune     the tuning half of the development set, the other languages and
           the list of short texts (seed 31): where rules are tuned
  test     the test half and the held-out sources (seed 47)
  quality  the quality benchmark's own draw (seed 1, --part test)
A rule is kept when it loses nothing on any of them. --seed draws another
sample of the same set; --set passes a setting to both runners (name=value),
--new-set to the new one alone.
--lines cuts each text of 5 words or more into some six lines (at spaces,
in the input and the text alike), for the rules that read a text line by
line, which a text of one line never meets.
"""
import argparse
import collections
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "recog", "data")]
import quality as Q  # noqa: E402

SEEDS = {"tune": 31, "test": 47, "quality": 1}


def make_cases(kind, seed, per, cache):
    russian = Q.russian_corpora(cache)
    if kind == "tune":
        russian = {"dev": Q.dev_part(russian["dev"], "tune")}
        return Q.build_cases(seed, per, russian, Q.other_corpora(cache)) + Q.short_text_cases()
    russian["dev"] = Q.dev_part(russian["dev"], "test")
    if kind == "test":
        return Q.build_cases(seed, per, russian, {})
    return Q.build_cases(seed, per, russian, Q.other_corpora(cache)) + Q.short_text_cases()


def in_lines(cases):
    """The cases cut at some of their spaces into lines: the same spaces, by
    their order, in the input and the text (no conversion moves a space)."""
    out = []
    for case in cases:
        data, text = case[4], case[5]
        if case[3] < 1:
            continue
        in_data = [i for i, b in enumerate(data) if b == 0x20]
        in_text = [i for i, ch in enumerate(text) if ch == " "]
        if len(in_data) != len(in_text) or len(in_data) < 4:
            continue
        step = max(3, len(in_data) // 6)
        order = range(step - 1, len(in_data), step)
        data_cuts = {in_data[k] for k in order}
        text_cuts = {in_text[k] for k in order}
        data = bytes(0x0A if i in data_cuts else b for i, b in enumerate(data))
        text = "".join("\n" if i in text_cuts else ch for i, ch in enumerate(text))
        out.append((*case[:4], data, text))
    return out


def run(binary, cases, extra, jobs):
    """The batch runner's rows for `cases`, in `jobs` processes side by side."""
    n = len(cases)
    chunks = [cases[i * n // jobs:(i + 1) * n // jobs] for i in range(jobs)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        parts = list(pool.map(lambda chunk: Q.run_batch(binary, chunk, extra)[0], chunks))
    return [row for part in parts for row in part]


def first_text(row):
    return bytes.fromhex(row[6]).decode("cp1251", "replace") if row[6] else ""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--base", required=True, help="build folder of the recogniser before")
    ap.add_argument("--new", default=os.path.join(Q.ROOT, "build", "release"), help="build folder after")
    ap.add_argument("--cases", choices=sorted(SEEDS), default="tune")
    ap.add_argument("--seed", type=int, help="another draw of the set")
    ap.add_argument("--per", type=int, default=600, help="cases per variant and size")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE", help="a setting for both runners")
    ap.add_argument("--new-set", action="append", default=[], metavar="NAME=VALUE",
                    help="a setting for the new runner alone: --base and --new may name one build")
    ap.add_argument("--lines", action="store_true", help="the texts cut into lines")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--cache", default=os.path.join(Q.ROOT, "build", "release", "quality-cache"))
    args = ap.parse_args()

    base, new = Q.find_binary(args.base, "recog_batch"), Q.find_binary(args.new, "recog_batch")
    extra = ["--no-classic"] + [x for setting in args.set for x in ("--set", setting)]
    new_extra = extra + [x for setting in args.new_set for x in ("--set", setting)]
    for binary, flags in ((base, extra), (new, new_extra)):  # a bad setting fails here, not after the cases are drawn
        probe = subprocess.run([binary, *flags], input=b"", capture_output=True)
        if probe.returncode != 0:
            sys.exit(probe.stderr.decode(errors="replace").strip() or f"{binary}: status {probe.returncode}")
    cases = make_cases(args.cases, args.seed if args.seed is not None else SEEDS[args.cases], args.per, args.cache)
    if args.lines:
        cases = in_lines(cases)
    before = run(base, cases, extra, args.jobs)
    after = run(new, cases, new_extra, args.jobs)

    sums = collections.Counter()
    for case, old, new in zip(cases, before, after):
        was, now = Q.judged_best(case, old), Q.judged_best(case, new)
        if was == now and (old[0], old[7]) == (new[0], new[7]):
            continue
        mark = "=" if was == now else "+" if now else "-"
        sums[mark] += 1
        corpus, _group, variant, bucket, data, expected = case
        print(f"{mark} {corpus} {variant} b{bucket} | expected {expected[:80]!r} | input {Q._as_text(data)[:60]!r}"
              f" | was {old[0]} {first_text(old)[:60]!r} | now {new[0]} {first_text(new)[:60]!r}")
    print(f"{len(cases)} cases: +{sums['+']} -{sums['-']} ={sums['=']}")
    return 1 if sums["-"] else 0


if __name__ == "__main__":
    sys.exit(main())
