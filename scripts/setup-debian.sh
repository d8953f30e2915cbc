#!/usr/bin/env bash
# Installs the Debian packages that building, testing and trying Kvadrelot need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config
  qt6-base-dev libqt6printsupport6 libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  hunspell-ru hunspell-tools marisa libmarisa-dev libhunspell-dev
  hyperfine uchardet enca
  xvfb xauth fonts-dejavu-core
  bc time
  qt6-translations-l10n openbox
  poppler-utils
  dpkg-dev man-db
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Extra packages a caller asks for (the quality benchmark wants the documentation
# corpora, scripts/windows-test.sh MinGW-w64 and wine).
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
