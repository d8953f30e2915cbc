#!/usr/bin/env python3
"""Whole-process time and peak memory of kvadrelot-cli on a big single-code-page
file, beside iconv converting the same file to UTF-8, in one run.

Builds a KOI8-R file of about --mb megabytes from samples/koi8r-letter.txt,
then runs each command --runs times, interleaved, each writing to a file in a
temporary folder, checks that every command wrote the same bytes as iconv, and
prints the median wall time and the largest peak resident memory of each.

    python3 bench/big_file.py --build build/release --mb 50 --runs 5
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, out_path):
    """Wall seconds and peak resident memory (MiB) of one process."""
    with open(out_path, "wb") as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode("utf-8", "replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed with {proc.returncode}: {err}")
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--mb", type=int, default=50)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    cli = os.path.join(args.build, "cli", "kvadrelot-cli")
    sample = open(os.path.join(ROOT, "samples", "koi8r-letter.txt"), "rb").read()

    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "big.koi")
        # Written piece by piece: a forked child counts its parent's memory
        # until it execs, so the parent keeps none of the file.
        with open(source, "wb") as f:
            for _ in range(args.mb * 1024 * 1024 // len(sample) + 1):
                f.write(sample)
        size = os.path.getsize(source) / (1024 * 1024)
        commands = {
            "kvadrelot-cli decode": [cli, "decode", source],
            "kvadrelot-cli recode --from koi --to utf8": [cli, "recode", "--from", "koi", "--to", "utf8", source],
            "iconv -f koi8-r -t utf-8": ["iconv", "-f", "koi8-r", "-t", "utf-8", source],
        }
        times = {name: [] for name in commands}
        peaks = {name: 0.0 for name in commands}
        outputs = {name: os.path.join(folder, f"out{i}") for i, name in enumerate(commands)}
        for _ in range(args.runs):
            for name, cmd in commands.items():
                elapsed, peak = run(cmd, outputs[name])
                times[name].append(elapsed)
                peaks[name] = max(peaks[name], peak)
        for name in commands:
            same = subprocess.run(["cmp", "-s", outputs[name], outputs["iconv -f koi8-r -t utf-8"]]).returncode == 0
            if not same:
                sys.exit(f"{name} wrote other bytes than iconv")

    print(f"KOI8-R file of {size:.1f} MiB, {args.runs} runs each, interleaved; same output as iconv")
    print("| command | median time, s | peak memory, MiB |")
    print("|---|---|---|")
    for name in commands:
        print(f"| `{name}` | {statistics.median(times[name]):.2f} | {peaks[name]:.0f} |")


if __name__ == "__main__":
    main()
