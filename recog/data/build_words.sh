#!/usr/bin/env bash
# Expands hunspell's Russian dictionary into every word form it accepts, in
# Windows-1251, and stores them in a marisa trie for the recogniser.
#
# Usage: build_words.sh AFF DIC LIST WORDS
#   AFF, DIC  hunspell's ru_RU.aff and ru_RU.dic (any encoding that their SET
#             line names and iconv knows)
#   LIST      the sorted word forms, one a line (kept for the tests)
#   WORDS     the file the program maps: a marisa trie when its name ends in
#             .marisa, otherwise the sorted list under the line
#             "kvadrelot-words-sorted 1" (for a build without marisa)
# Needs unmunch (hunspell-tools), iconv, and for a trie marisa-build (marisa).
set -euo pipefail

aff=$1 dic=$2 list=$3 words=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

encoding=$(sed -n 's/^SET[[:space:]]\{1,\}\([^[:space:]]*\).*/\1/p' "$aff" | head -n 1 | tr -d '\r')
case ${encoding^^} in
  '' | MICROSOFT-CP1251 | CP1251 | WINDOWS-1251) encoding=CP1251 ;;
esac

# unmunch compares affix conditions byte by byte, which is only right for a
# one-byte encoding: give it both files in Windows-1251.
{
  echo "SET CP1251"
  grep -v '^SET[[:space:]]' "$aff"
} | iconv -f "$encoding" -t CP1251 > "$work/ru.aff"
iconv -f "$encoding" -t CP1251 "$dic" > "$work/ru.dic"

unmunch "$work/ru.dic" "$work/ru.aff" > "$work/forms" 2> "$work/unmunch.log" || {
  cat "$work/unmunch.log" >&2
  exit 1
}

# hunspell also accepts, in capitals throughout, a word that mixes cases
# ("АвтоВАЗ", "АВТОВАЗ"); add that form.
upper=$'\xc0-\xdf\xa8'
lower=$'\xe0-\xff\xb8'
grep -a "^..*[$upper]" "$work/forms" | grep -a "[$lower]" | tr "$lower" "$upper" >> "$work/forms" || true

sort -u "$work/forms" > "$work/list"
count=$(wc -l < "$work/list")
if [ "$count" -lt 100000 ]; then
  echo "build_words.sh: only $count word forms from $dic" >&2
  exit 1
fi
mkdir -p "$(dirname "$words")" "$(dirname "$list")"
if [[ $words == *.marisa ]]; then
  marisa-build -o "$work/words" "$work/list" 2> /dev/null
else
  { echo "kvadrelot-words-sorted 1"; cat "$work/list"; } > "$work/words"
fi
mv "$work/list" "$list"
mv "$work/words" "$words"
echo "build_words.sh: $count word forms"
