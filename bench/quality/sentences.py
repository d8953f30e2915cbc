#!/usr/bin/env python3
"""How often the recogniser reads whole short sentences wrong, after every
chain of one or two wrong conversions the quality benchmark makes.

Each sentence of bench/quality/sentences.txt is written in each code page
(one-cp: any but Windows-1251), then garbled by every lossless wrong step
(conv1) and every pair of them (conv2), as quality.py garbles its cases;
each distinct input is one case. Prints the wrong cases per variant, and
with --base the same for another build and the cases that differ.

    bench/quality/sentences.py [--build build/release] [--base BUILD] [--block before|after|all] [-v]
"""
import argparse
import collections
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "recog", "data")]
import compare as C  # noqa: E402
import quality as Q  # noqa: E402


def sentences(block):
    """The sentences of one block of the file: before the rules, after them, or all."""
    out, after = [], False
    for line in open(os.path.join(HERE, "sentences.txt"), encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("# ---"):
            after = True
        if not line or line.startswith("#"):
            continue
        if block == "all" or (block == "after") == after:
            out.append(Q.plain(line))
    return out


def cases_of(texts):
    cases = []
    for t in texts:
        for cp in Q.CODECS:
            try:
                d0 = t.encode(cp)
            except UnicodeEncodeError:
                continue
            if cp != "cp1251":
                cases.append(("sentences", "restore", "one-cp", 0, d0, t))
            for s1 in Q.CODECS:
                for t1 in Q.CODECS:
                    d1 = Q.wrong_step(d0, t, s1, t1, None) if s1 != t1 else None
                    if d1 is None:
                        continue
                    cases.append(("sentences", "restore", "conv1", 0, d1, t))
                    for s2 in Q.CODECS:
                        for t2 in Q.CODECS:
                            d2 = Q.wrong_step(d1, t, s2, t2, t1) if s2 != t2 else None
                            if d2 is not None:
                                cases.append(("sentences", "restore", "conv2", 0, d2, t))
    return list(dict.fromkeys(cases))


def wrong(build, cases):
    rows = C.run(Q.find_binary(build, "recog_batch"), cases, ["--no-classic"], os.cpu_count() or 1)
    return rows, [not Q.judged_best(c, r) for c, r in zip(cases, rows)]


def summary(cases, bad):
    tot, n = collections.Counter(), collections.Counter()
    for c, b in zip(cases, bad):
        tot[c[2]] += 1
        n[c[2]] += b
    return ", ".join(f"{v} {n[v]}/{tot[v]}" for v in sorted(tot)) + f"; all {sum(n.values())}/{len(cases)}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(Q.ROOT, "build", "release"))
    ap.add_argument("--base", help="another build to compare with")
    ap.add_argument("--block", choices=["before", "after", "all"], default="all")
    ap.add_argument("-v", action="store_true", help="print each wrong case")
    a = ap.parse_args()
    cases = cases_of(sentences(a.block))
    rows, bad = wrong(a.build, cases)
    if a.v:
        for c, r, b in zip(cases, rows, bad):
            if b:
                print(f"{c[2]} {r[0]}: {c[5]!r} read as {C.first_text(r)!r} ({r[1].strip()})")
    print(f"{a.build}: wrong {summary(cases, bad)}")
    if a.base:
        base_rows, base_bad = wrong(a.base, cases)
        print(f"{a.base}: wrong {summary(cases, base_bad)}")
        for c, r, was, now in zip(cases, rows, base_bad, bad):
            if was != now:
                print(f"{'+' if was else '-'} {c[2]} {c[5]!r}: now {C.first_text(r)!r} | {c[4].hex()}")


if __name__ == "__main__":
    main()
