#!/usr/bin/env bash
# Builds the Debian package from the release build, installs it on this
# machine, and runs the installed kvadrelot-cli on the samples: each must come
# out as the build tree's tool writes it, with the packaged dictionary in use.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/release
cmake --preset release >/dev/null
# Only what the package holds is built; installing does not build the tests.
cmake -S . -B "$build" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kvadrelot kvadrelot-cli kv_words
(cd "$build" && rm -f kvadrelot_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$root/$build"/kvadrelot_*.deb)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get install -y -qq --reinstall "$deb" >/dev/null

fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }
listed=$(dpkg -L kvadrelot)
for f in /usr/bin/kvadrelot /usr/bin/kvadrelot-cli /usr/share/man/man1/kvadrelot-cli.1 /usr/share/man/man1/kvadrelot.1 \
         /usr/share/bash-completion/completions/kvadrelot-cli /usr/share/applications/kvadrelot.desktop \
         /usr/share/icons/hicolor/scalable/apps/kvadrelot.svg /usr/share/kvadrelot/russian-words.marisa; do
  check grep -qx "$f" <<<"$listed"
done
# Every shared library the programs need is there through the dependencies.
check bash -c '! ldd /usr/bin/kvadrelot /usr/bin/kvadrelot-cli | grep -q "not found"'
# The installed tool finds its dictionary: no fallback note in --version.
check bash -c '! /usr/bin/kvadrelot-cli --version | grep -q dictionary'
check bash -c 'man -w kvadrelot-cli >/dev/null'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
/usr/bin/kvadrelot-cli decode -O "$tmp/installed" samples/*.txt 2>"$tmp/err" || status=$?
"$build/cli/kvadrelot-cli" decode -O "$tmp/built" samples/*.txt 2>/dev/null || true
check test "$status" -le 1
check diff -r "$tmp/built" "$tmp/installed"
check grep -q "files: .* converted" "$tmp/err"
# A sample known to be KOI8-R comes back as Russian.
check grep -q "Дорогая Марина" "$tmp/installed/samples/koi8r-letter.txt"
n=$(ls samples/*.txt | wc -l)
echo "package $(basename "$deb"): $n samples decoded by the installed kvadrelot-cli"
exit $fail
