#!/usr/bin/env bash
# Whole-process speed and peak memory of kvadrelot-cli beside uchardet, enca
# and iconv, all in one run on the same files:
#   start-up    an empty input
#   short       one sentence of ten words in KOI8-R
#   200 words   the text of bench/Text200.h in KOI8-R
#   50 MB       that text repeated to 50 MB, KOI8-R
# kvadrelot-cli runs `decode` (it finds the code page and writes UTF-8);
# uchardet and `enca -L ru` only name the code page; iconv converts from a
# code page it is told, which is the floor for a converter.
#
# Usage: bench/whole_process.sh [--build build/release] [--markdown FILE]
# Needs hyperfine, uchardet, enca and GNU time (scripts/setup-debian.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build/release
markdown=
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --markdown) markdown=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--markdown FILE]" >&2; exit 2 ;;
  esac
done
cli=$build/cli/kvadrelot-cli
for tool in "$cli" hyperfine uchardet enca iconv /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "$0: $tool not found" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

: > "$work/empty.txt"
printf 'Съешь же ещё этих мягких французских булок, да выпей чаю.\n' | iconv -t KOI8-R > "$work/short.txt"
sed -n '/kText200Utf8 =/,/;$/s/^ *"\(.*\)"[;]*$/\1/p' "$here/Text200.h" | tr -d '\n' |
  { IFS= read -r -d '' text || true; printf '%b\n' "$text"; } | iconv -t KOI8-R > "$work/200words.txt"
[ "$(wc -c < "$work/200words.txt")" -gt 1000 ] || { echo "$0: cannot read bench/Text200.h" >&2; exit 1; }
cp "$work/200words.txt" "$work/50mb.txt"
while [ "$(wc -c < "$work/50mb.txt")" -lt 52428800 ]; do
  cat "$work/50mb.txt" "$work/50mb.txt" > "$work/double" && mv "$work/double" "$work/50mb.txt"
done
head -c 52428800 "$work/50mb.txt" > "$work/cut" && mv "$work/cut" "$work/50mb.txt"

inputs=(empty short 200words 50mb)
labels=("start-up (empty input)" "short text (10 words)" "200 words" "50 MB KOI8-R")
tools=(kvadrelot uchardet enca iconv)
command_for() {  # tool file
  case $1 in
    kvadrelot) echo "$cli decode $2" ;;
    uchardet) echo "uchardet $2" ;;
    enca) echo "enca -L ru $2" ;;
    iconv) echo "iconv -f KOI8-R -t UTF-8 $2" ;;
  esac
}

for input in "${inputs[@]}"; do
  file=$work/$input.txt
  runs=(--warmup 3 --min-runs 30)
  [ "$input" = 50mb ] && runs=(--warmup 1 --runs 3)
  cmds=()
  for tool in "${tools[@]}"; do cmds+=("$(command_for "$tool" "$file")"); done
  # No shell: hyperfine starts each program itself and discards its output.
  # -i: enca exits with 1 when it recognises nothing (the empty input).
  hyperfine -N -i --style none "${runs[@]}" --export-json "$work/$input.json" "${cmds[@]}" > /dev/null
  for tool in "${tools[@]}"; do
    # shellcheck disable=SC2046
    /usr/bin/time -f '%M' -o "$work/$input.$tool.rss" $(command_for "$tool" "$file") > /dev/null 2>&1 || true
  done
done

python3 - "$work" "$markdown" "${labels[@]}" <<'EOF'
import json, os, sys
work, markdown, labels = sys.argv[1], sys.argv[2], sys.argv[3:]
inputs = ["empty", "short", "200words", "50mb"]
tools = ["kvadrelot", "uchardet", "enca", "iconv"]
names = ["kvadrelot-cli decode", "uchardet", "enca -L ru", "iconv -f KOI8-R -t UTF-8"]
lines = ["| Input | " + " | ".join(names) + " |", "|---" * (len(names) + 1) + "|"]
ratio = {}
for label, inp in zip(labels, inputs):
    results = json.load(open(os.path.join(work, inp + ".json")))["results"]
    cells = []
    for tool, r in zip(tools, results):
        rss = open(os.path.join(work, f"{inp}.{tool}.rss")).read().split()[-1]
        cpu = r["user"] + r["system"]
        unit = "s" if r["mean"] >= 1 else "ms"
        scale = 1 if unit == "s" else 1000
        digits = 2 if unit == "s" else 1
        cells.append(f"{r['mean'] * scale:.{digits}f} ± {r['stddev'] * scale:.{digits}f} {unit} "
                     f"(CPU {cpu * scale:.{digits}f}), {int(rss) / 1024:.1f} MB")
        ratio[(inp, tool)] = (r["mean"], cpu)
    lines.append(f"| {label} | " + " | ".join(cells) + " |")
table = "\n".join(lines)
print(table)
for inp in inputs:
    k, u = ratio[(inp, "kvadrelot")], ratio[(inp, "uchardet")]
    print(f"{inp}: kvadrelot-cli / uchardet = {k[0] / u[0]:.2f} wall, {k[1] / u[1]:.2f} CPU")
if markdown:
    with open(markdown, "w") as f:
        f.write(table + "\n")
EOF
