#!/usr/bin/env python3
"""Tunes the recogniser's margin thresholds on the tuning half of the held-out text.

Builds the cases of quality.py (--part tune), runs the batch runner once with
the margin gate off, and for each pair (floor, short) from a grid reports what
the gate would give: a conversion stays applied only when its margin is at
least floor + short / (Cyrillic letters of its output). Prints, per pair, the
restored and left-unchanged shares for 1-4 words and for all sizes.

Usage: bench/quality/tune_margin.py [--build build/release] [--per 200]
       [--set name=value ...]   (other settings, as recog_batch takes them)
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import quality  # noqa: E402


def cyrillic_letters(data):
    return sum(1 for b in data[:16384] if b >= 0xC0 or b in (0xA8, 0xB8, 0xB2, 0xB3, 0xAF, 0xBF, 0xAA, 0xBA, 0xA5, 0xB4))


def main():
    ap = argparse.ArgumentParser(description="Tunes the margin thresholds")
    ap.add_argument("--build", default=os.path.join(quality.ROOT, "build", "release"))
    ap.add_argument("--per", type=int, default=200)
    ap.add_argument("--seed", type=int, default=2)
    ap.add_argument("--set", action="append", default=[], help="name=value for recog_batch")
    ap.add_argument("--floors", default="0,0.5,1,2,3")
    ap.add_argument("--shorts", default="0,10,20,30,40,60")
    ap.add_argument("--real", action="store_true",
                    help="run the batch once per pair with the gate on instead of simulating it")
    args = ap.parse_args()
    cache = os.path.join(args.build, "quality-cache")
    os.makedirs(cache, exist_ok=True)
    russian = {"dev": quality.dev_part(quality.russian_corpora(cache)["dev"], "tune")}
    others = quality.other_corpora(cache)
    cases = quality.build_cases(args.seed, args.per, russian, others)
    batch = quality.find_binary(args.build, "recog_batch")
    settings = []
    for kv in args.set:
        settings += ["--set", kv]
    floors = [float(x) for x in args.floors.split(",")]
    shorts = [float(x) for x in args.shorts.split(",")]
    variants = quality.RESTORE + quality.KEEP + list(others)
    header = "floor short | " + " | ".join(f"{v} 1-4/all" for v in variants)

    def line(floor, short, res):
        cells = []
        for v in variants:
            n1, k1 = res.get((v, True), (0, 0))
            n, k = res.get((v, None), (0, 0))
            cells.append(f"{100.0 * k1 / max(1, n1):5.1f}/{100.0 * k / max(1, n):5.1f}")
        return f"{floor:5.1f} {short:5.1f} | " + " | ".join(cells)

    if args.real:
        print(header)
        for floor in floors:
            for short in shorts:
                rows, _ = quality.run_batch(batch, cases, ["--no-classic", *settings, "--set", f"marginfloor={floor}",
                                                           "--set", f"marginshort={short}"])
                res = {}
                for case, row in zip(cases, rows):
                    variant, bucket = case[2], case[3]
                    ok = quality.judged_best(case, row)
                    for key in ((variant, bucket == 0), (variant, None)):
                        n, k = res.get(key, (0, 0))
                        res[key] = (n + 1, k + ok)
                print(line(floor, short, res), flush=True)
        return

    rows, elapsed = quality.run_batch(batch, cases, ["--no-classic", "--set", "marginfloor=-1e9", "--set",
                                                     "marginshort=0", *settings])
    print(f"{len(cases)} cases, {elapsed:.1f} s", file=sys.stderr)

    facts = []  # (group, variant, bucket, applied, right, margin, letters, chain)
    for case, row in zip(cases, rows):
        _corpus, group, variant, bucket, _data, _expected = case
        applied = row[0] == "apply"
        margin = float(row[4])
        right = quality.judged_best(case, row)
        facts.append((group, variant, bucket, applied, right, margin, cyrillic_letters(bytes.fromhex(row[6])), row[1]))

    def score(floor, short):
        res = {}
        for group, variant, bucket, applied, right, margin, letters, chain in facts:
            # UTF-8 read as it is needs no lead.
            gated = applied and chain != "utf-8\u2014>win  " and margin < floor + short / max(1, letters)
            # A gated conversion leaves the input as it came.
            ok = (False if group == "restore" else True) if gated else right
            for key in ((variant, bucket == 0), (variant, None)):
                n, k = res.get(key, (0, 0))
                res[key] = (n + 1, k + ok)
        return res

    print(header)
    for floor in floors:
        for short in shorts:
            print(line(floor, short, score(floor, short)))


if __name__ == "__main__":
    main()
