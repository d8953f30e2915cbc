#!/bin/bash
# Whole-process speed of `kvadrelot-cli recode` beside `cat` copying the same
# file in the same run: a 256 MiB file of random bytes, both written to a file
# in the same folder (memory-backed /dev/shm unless TMPDIR names another, so
# that the disk's write-back does not decide), five runs of each taken in
# turn, the median wall time and the largest resident memory.
# Usage: bench/recode_vs_cat.sh [path/to/kvadrelot-cli] [MiB]
set -euo pipefail
cli=${1:-build/release/cli/kvadrelot-cli}
mib=${2:-256}
base=${TMPDIR:-/dev/shm}
[[ -d $base ]] || base=/tmp
work=$(mktemp -d "$base/kv-recode.XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c $((mib << 20)) /dev/urandom >"$work/in"

# One run: wall seconds and resident memory (KiB), appended to the named file.
run_once() {
  local log=$1 start end kib
  shift
  start=$(date +%s.%N)
  kib=$( { /usr/bin/time -f %M "$@" >"$work/out"; } 2>&1 | tail -1)
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc -l) $kib" >>"$log"
}

# The median time and the largest memory of a log.
summary() {
  printf '%s %s\n' "$(cut -d' ' -f1 "$1" | sort -g | sed -n 3p)" "$(cut -d' ' -f2 "$1" | sort -n | tail -1)"
}

cat "$work/in" >/dev/null  # the input in the page cache for both
for _ in 1 2 3 4 5; do
  run_once "$work/cat.log" cat "$work/in"
  run_once "$work/kv.log" "$cli" recode --from koi --to win "$work/in"
done
read -r cat_s cat_kib < <(summary "$work/cat.log")
read -r kv_s kv_kib < <(summary "$work/kv.log")
printf 'file            %d MiB in %s\n' "$mib" "$base"
printf 'cat             %.3f s   %6d KiB\n' "$cat_s" "$cat_kib"
printf 'recode koi->win %.3f s   %6d KiB\n' "$kv_s" "$kv_kib"
printf 'ratio           %.2f (limit 1.5)\n' "$(echo "$kv_s / $cat_s" | bc -l)"
