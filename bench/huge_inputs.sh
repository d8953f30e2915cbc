#!/usr/bin/env bash
# Huge and hostile inputs through kvadrelot-cli, beside iconv on the same file
# in the same run: wall time and peak resident memory (GNU time) of
#   detect                 the classic search and the recogniser's verdict
#   decode                 the recogniser's reading, converted block by block
#   recode --from koi      a named conversion to UTF-8
#   iconv -f KOI8-R        the same conversion by iconv, the floor
# on three files of the same size:
#   koi        Russian text in KOI8-R, lines of some hundred bytes
#   one-line   the same text with every line break made a space: one line
#   one-byte   a single byte (0xC1, a letter in every code page) repeated
# Every output goes to /dev/null. A command that fails, is killed or takes
# more than --timeout seconds is reported with its status; the classic search
# (detect) is given --time-limit so that it stops as on Ctrl+C.
#
# Usage: bench/huge_inputs.sh [--build build/release] [--mb 1024] [--timeout 900]
#                             [--time-limit 120] [--work DIR] [--markdown FILE]
# Needs GNU time and iconv (scripts/setup-debian.sh); the files need three
# times --mb of room in --work (default: a temporary folder under /var/tmp).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build/release
mb=1024
timeout=900
time_limit=120
work_parent=/var/tmp
markdown=
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --mb) mb=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --time-limit) time_limit=$2; shift 2 ;;
    --work) work_parent=$2; shift 2 ;;
    --markdown) markdown=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--mb MB] [--timeout S] [--time-limit S] [--work DIR] [--markdown FILE]" >&2
       exit 2 ;;
  esac
done
cli=$build/cli/kvadrelot-cli
for tool in "$cli" iconv /usr/bin/time timeout; do
  command -v "$tool" > /dev/null || { echo "$0: $tool not found" >&2; exit 2; }
done

work=$(mktemp -d "$work_parent/kv-huge.XXXXXX")
trap 'rm -rf "$work"' EXIT
bytes=$((mb * 1024 * 1024))

# Doubles a seed file until it holds `bytes` bytes, then cuts it there.
grow() {  # seed out
  cp "$1" "$2"
  while [ "$(stat -c %s "$2")" -lt "$bytes" ]; do
    cat "$2" "$2" > "$2.double" && mv "$2.double" "$2"
  done
  truncate -s "$bytes" "$2"
}
grow "$root/samples/koi8r-letter.txt" "$work/koi"
tr '\r\n' '  ' < "$work/koi" > "$work/one-line"
printf '\301' > "$work/byte"
grow "$work/byte" "$work/one-byte"
rm "$work/byte"

inputs=(koi one-line one-byte)
commands=(detect decode recode iconv)
command_for() {  # command file
  case $1 in
    detect) echo "$cli detect --time-limit $time_limit $2" ;;
    decode) echo "$cli decode $2" ;;
    recode) echo "$cli recode --from koi --to utf8 $2" ;;
    iconv) echo "iconv -f KOI8-R -t UTF-8 $2" ;;
  esac
}

declare -A seconds memory status
for input in "${inputs[@]}"; do
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2046
    set +e
    /usr/bin/time -f '%e %M' -o "$work/time" timeout "$timeout" $(command_for "$c" "$work/$input") \
      > /dev/null 2> "$work/err"
    rc=$?
    set -e
    read -r s kb < <(tail -1 "$work/time")
    seconds[$input,$c]=$s
    memory[$input,$c]=$((kb / 1024))
    status[$input,$c]=$rc
    printf '%-9s %-7s %8s s %7s MiB  status %s  %s\n' "$input" "$c" "$s" "$((kb / 1024))" "$rc" \
      "$(head -c 120 "$work/err" | tr '\n' ' ')"
  done
done

table() {
  echo "| file ($mb MiB) | command | wall time | peak memory | status |"
  echo "|---|---|---:|---:|---|"
  for input in "${inputs[@]}"; do
    for c in "${commands[@]}"; do
      echo "| $input | $c | ${seconds[$input,$c]} s | ${memory[$input,$c]} MiB | ${status[$input,$c]} |"
    done
  done
}
echo
table
[ -z "$markdown" ] || table > "$markdown"
