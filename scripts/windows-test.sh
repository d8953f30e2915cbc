#!/usr/bin/env bash
# The Windows build of kvadrelot-cli against the Linux one: cross-builds
# kvadrelot-cli.exe with MinGW-w64 (the mingw preset), checks that it needs no
# DLL beyond Windows' own, then runs a table of command lines with both tools
# under wine and the Linux build, each in its own copy of the same input
# files, and compares standard output, standard error, exit status and every
# file left behind, byte for byte. Prints each difference and exits 1 if
# there is one.
#
# Usage: scripts/windows-test.sh [-k]   (-k keeps the work folder for a look)
# Installs what it needs through scripts/setup-debian.sh (MinGW-w64, wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
keep=0
[ "${1:-}" = -k ] && keep=1

bash scripts/setup-debian.sh g++-mingw-w64-x86-64-posix wine wine64
jobs=$(nproc)
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$root
fi

echo "=== build: Linux kvadrelot-cli and kv_bake_tables, then kvadrelot-cli.exe"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target kvadrelot-cli kv_bake_tables
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
linux=$root/build/release/cli/kvadrelot-cli
exe=$root/build/mingw/cli/kvadrelot-cli.exe

echo "=== DLLs that kvadrelot-cli.exe imports"
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$dlls" | tr '\n' ' '
echo
# Windows' own: the kernel, the C runtime every Windows has, the shell's
# command-line splitter.
foreign=$(echo "$dlls" | grep -vxE 'kernel32\.dll|msvcrt\.dll|shell32\.dll|user32\.dll|advapi32\.dll|api-ms-win-.*' || true)
if [ -n "$foreign" ]; then
  echo "kvadrelot-cli.exe needs DLLs that Windows does not bring: $foreign" >&2
  exit 1
fi

work=$root/build/mingw/compare
rm -rf "$work"
mkdir -p "$work/fixtures/in/sub"
export WINEPREFIX=$root/build/mingw/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Windows of our own in the build folder, made on first use; one wine
# server for the whole run instead of one per command.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1 || true
cleanup() {
  wineserver -k 2>/dev/null || true
  ((keep)) || rm -rf "$work"
}
trap cleanup EXIT

# --- the input files ----------------------------------------------------
fx=$work/fixtures/in
cp samples/*.txt "$fx/"
text='Старый мельник жил у самой реки. Каждое утро он поднимался до рассвета, растапливал печь и слушал,
как вода шумит под колесом. Соседи приносили ему зерно, а он молол его и рассказывал им новости,
услышанные от проезжих купцов. Зимой река замерзала, и мельница молчала до весны.
'
printf '%s' "$text" > "$fx/readable-utf8.txt"
printf '%s' "$text" | iconv -f UTF-8 -t CP1251 > "$fx/readable-1251.txt"
printf '%s' "$text" | iconv -f UTF-8 -t KOI8-R > "$fx/koi8r.txt"
printf '%s' "$text" | iconv -f UTF-8 -t CP866 > "$fx/cp866.txt"
printf '%s' "$text" | iconv -f UTF-8 -t ISO-8859-5 > "$fx/iso8859-5.txt"
printf '%s' "$text" | iconv -f UTF-8 -t MACCYRILLIC > "$fx/maccyrillic.txt"
# UTF-8 read as Windows-1251 and saved as UTF-8 again.
printf '%s' "$text" | iconv -f CP1251 -t UTF-8 > "$fx/utf8-mojibake.txt"
# KOI8-R read as Windows-1251, then that read as DOS 866.
printf '%s' "$text" | iconv -f UTF-8 -t KOI8-R | iconv -f CP1251 -t UTF-8 | iconv -f UTF-8 -t CP866 > "$fx/sub/two-steps.txt"
printf 'Погода 🌧 и 25 °C\n' > "$fx/emoji-utf8.txt"
printf 'plain ASCII only\n' > "$fx/ascii.txt"
: > "$fx/empty.txt"
printf 'ывапр олдж ячсми тьбю йцук енгш щзхъ фыва пролд жэяч смит ьбюй\n' | iconv -f UTF-8 -t KOI8-R > "$fx/sub/noise.txt"
printf 'line one\r\nline two\r\n' | iconv -f UTF-8 -t UTF-8 > "$fx/crlf-ascii.txt"
printf '%s' "$text" | sed 's/$/\r/' | iconv -f UTF-8 -t KOI8-R > "$fx/sub/crlf-koi8r.txt"
# Names outside ASCII: wine hands them over as the Unix locale spells them.
export LC_ALL=C.UTF-8
mkdir -p "$fx/письма"
printf '%s' "$text" | iconv -f UTF-8 -t CP866 > "$fx/письма/письмо-866.txt"
# Past the tool's 1 MiB blocks: 1.7 MB of KOI8-R.
mkdir -p "$work/fixtures/big"
for _ in $(seq 6000); do printf '%s' "$text"; done | iconv -f UTF-8 -t KOI8-R > "$work/fixtures/big/koi8r.txt"
# A second name of one file: writing to it must change both.
ln "$fx/koi8r.txt" "$fx/sub/koi8r-link.txt"

# --- the command lines --------------------------------------------------
# One a line: a name, a tab, then the arguments as the shell reads them
# (run from the copy of the fixtures). "< FILE" at the end is standard input.
# A second tab and arguments: the Windows tool's, where they differ (paths
# written with backslashes, which Linux would take as part of a name).
cases=$(cat <<'EOF'
detect-all	detect in/koi8r.txt in/cp866.txt in/iso8859-5.txt in/maccyrillic.txt in/readable-1251.txt in/readable-utf8.txt in/utf8-mojibake.txt in/sub/two-steps.txt in/ascii.txt in/empty.txt
detect-json	detect --json in/koi8r.txt in/cp866.txt in/iso8859-5.txt in/maccyrillic.txt in/sub/two-steps.txt in/utf8-mojibake.txt in/sub/noise.txt
detect-samples	detect --json in/dos866-price-list.txt in/dos866-report.txt in/iso8859-5-book.txt in/koi8r-letter.txt in/mac-cyrillic-conference.txt in/two-conversions-recipe.txt
detect-stdin	detect --json - < in/cp866.txt
detect-classic-options	detect --json --grade 0 --depth 2 --no-limit in/sub/two-steps.txt
decode-koi8r	decode in/koi8r.txt
decode-cp866	decode in/cp866.txt
decode-iso	decode in/iso8859-5.txt
decode-mac	decode in/maccyrillic.txt
decode-two-steps	decode in/sub/two-steps.txt
decode-mojibake	decode in/utf8-mojibake.txt
decode-readable	decode in/readable-utf8.txt
decode-samples	decode in/dos866-price-list.txt in/dos866-report.txt in/iso8859-5-book.txt in/koi8r-letter.txt in/mac-cyrillic-conference.txt in/two-conversions-recipe.txt in/utf8-read-as-windows-1252-email.txt in/unzip-names-dos866-as-cp437.txt in/utf8-read-strictly-as-windows-1251-ticket.txt in/windows-1251-reply-quoting-a-koi8r-letter.txt in/windows-1251-shown-by-a-dos-console.txt
decode-crlf	decode in/sub/crlf-koi8r.txt in/crlf-ascii.txt
decode-stdin	decode < in/koi8r.txt
decode-classic	decode --method classic in/sub/two-steps.txt
decode-to-win	decode --to win in/koi8r.txt
decode-to-koi	decode --to KOI8-R in/cp866.txt
decode-to-dos	decode --to ibm866 in/iso8859-5.txt
decode-to-iso	decode --to iso-8859-5 in/maccyrillic.txt
decode-to-mac	decode --to x-mac-cyrillic in/koi8r.txt
decode-unchanged	decode in/sub/noise.txt
decode-unmappable	decode --to win in/emoji-utf8.txt
decode-lossy	decode --to win --lossy in/emoji-utf8.txt
decode-output	decode -o out.txt in/koi8r.txt
decode-output-replaces	decode -o in/readable-1251.txt in/cp866.txt
decode-output-hard-link	decode -o in/sub/koi8r-link.txt in/cp866.txt
decode-output-kept-on-error	decode --to win -o in/koi8r.txt in/emoji-utf8.txt
decode-batch	decode -O out in/koi8r.txt in/cp866.txt in/sub/noise.txt in/missing.txt in/readable-utf8.txt
decode-batch-jobs	decode -j 2 -O out in/koi8r.txt in/cp866.txt in/iso8859-5.txt in/maccyrillic.txt
decode-recursive	decode -r -O out --include '*.txt' in
decode-recursive-glob	decode -r -O out --include '[ck]*' --include 'two-?teps.txt' in
decode-in-place	decode --in-place --backup in/koi8r.txt in/cp866.txt
decode-in-place-suffix	decode --in-place --backup=.orig in/sub/two-steps.txt
names-detect	detect --json in/письма/письмо-866.txt
names-output	decode -o вывод.txt in/письма/письмо-866.txt
names-batch	decode -r -O выход in/письма
names-include	decode -r -O out --include 'пис*' in
decode-missing	decode in/missing.txt
decode-folder	decode in/sub
decode-empty	decode in/empty.txt
recode-koi-utf8	recode --from koi --to utf8 in/koi8r.txt
recode-names	recode --from cp1251 --to cp866 in/readable-1251.txt
recode-output	recode --from iso-8859-5 --to KOI8-R -o out.txt in/iso8859-5.txt
recode-stdin	recode --from mac --to win < in/maccyrillic.txt
recode-no-from	recode --to utf8 in/koi8r.txt
recode-bad-name	recode --from cp1252 --to utf8 in/koi8r.txt
bad-option	decode --no-such-option in/koi8r.txt
big-detect	detect --json big/koi8r.txt
big-decode	decode -o out.txt big/koi8r.txt
big-recode-stdin	recode --from koi --to utf8 < big/koi8r.txt
backslash-output	decode -o in/sub/out.txt in/koi8r.txt	decode -o 'in\sub\out.txt' in/koi8r.txt
backslash-batch	decode -O out/x in/sub/two-steps.txt in/koi8r.txt	decode -O 'out\x' 'in\sub\two-steps.txt' in/koi8r.txt
backslash-in-place	decode --in-place --backup in/sub/two-steps.txt	decode --in-place --backup 'in\sub\two-steps.txt'
list	list
version	--version
EOF
)

fail=0
count=0
# Runs one case with `tool` ("linux" or "windows") in a fresh copy.
run_case() {
  local tool=$1 name=$2 args=$3 dir=$work/$1/$2
  mkdir -p "$dir"
  cp -a "$work/fixtures/." "$dir/"
  local stdin=/dev/null
  if [[ $args == *" < "* ]]; then
    stdin=$dir/${args##*< }
    args=${args% < *}
  fi
  local -a argv
  eval "argv=($args)"
  local status=0
  if [ "$tool" = linux ]; then
    (cd "$dir" && "$linux" "${argv[@]}" < "$stdin" > "$dir.out" 2> "$dir.err") || status=$?
  else
    # Wine's own errors are asked for and kept apart from the program's.
    (cd "$dir" && WINEDEBUG=-all,err+all wine "$exe" "${argv[@]}" < "$stdin" > "$dir.out" 2> "$dir.raw") || status=$?
    grep -aE '^[0-9a-f]{4}:err:' "$dir.raw" > "$dir.wine" || true
    grep -avE '^[0-9a-f]{4}:err:' "$dir.raw" > "$dir.err" || true
    rm -f "$dir.raw"
  fi
  echo "$status" > "$dir.status"
}

# The differences between the two runs of case `name`, one a line in `problems`.
compare_case() {
  local name=$1 l=$work/linux/$1 w=$work/windows/$1
  problems=()
  cmp -s "$l.status" "$w.status" || problems+=("exit status $(cat "$l.status") on Linux, $(cat "$w.status") on Windows")
  cmp -s "$l.out" "$w.out" || problems+=("standard output differs: $(cmp "$l.out" "$w.out" 2>&1 | head -1 || true)")
  cmp -s "$l.err" "$w.err" || problems+=("standard error differs (< Linux, > Windows):
$(diff "$l.err" "$w.err" | head -10 || true)")
  diff -r -q "$l" "$w" > /dev/null 2>&1 || problems+=("files left behind differ:
$(diff -r -q "$l" "$w" 2>&1 | sed "s|$work/||g" | head -10 || true)")
  if ((${#problems[@]})) && [ -s "$w.wine" ]; then problems+=("wine said:
$(head -10 "$w.wine")"); fi
  return 0
}

echo "=== comparing kvadrelot-cli.exe under wine with the Linux build"
while IFS=$'\t' read -r name args windows_args; do
  [ -n "$name" ] || continue
  count=$((count + 1))
  run_case linux "$name" "$args"
  run_case windows "$name" "${windows_args:-$args}"
  compare_case "$name"
  first=()
  if ((${#problems[@]})); then
    # Once in a while wine fails to start a program, and says nothing under
    # WINEDEBUG=-all; a case that differs is run again, and both runs shown.
    first=("${problems[@]}")
    rm -rf "$work/windows/$name"
    run_case windows "$name" "${windows_args:-$args}"
    compare_case "$name"
  fi
  if ((${#first[@]})) && ! ((${#problems[@]})); then
    echo "ok   $name (status $(cat "$work/linux/$name.status"); on a second run under wine, the first differed:)"
    printf '       %s\n' "${first[@]}"
  elif ((${#problems[@]})); then
    fail=$((fail + 1))
    echo "FAIL $name: kvadrelot-cli ${windows_args:-$args}"
    printf '  %s\n' "${problems[@]}"
  else
    echo "ok   $name (status $(cat "$work/linux/$name.status"))"
  fi
done <<< "$cases"

# Installed, the word list sits beside the .exe, here in a folder whose name
# is not ASCII; --version names the dictionary only when it falls back to
# the built-in list.
count=$((count + 1))
cmake --install build/mingw --prefix "$work/установка программы" >/dev/null
installed=$(wine "$work/установка программы/bin/kvadrelot-cli.exe" --version 2>&1 || true)
if [[ $installed == *dictionary* ]] || [[ $installed != "kvadrelot-cli "* ]]; then
  fail=$((fail + 1))
  echo "FAIL installed: the installed kvadrelot-cli.exe does not find its word list: $installed"
else
  echo "ok   installed (the word list beside kvadrelot-cli.exe)"
fi

echo "$((count - fail)) passed, $fail failed"
((fail == 0))
