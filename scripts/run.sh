#!/usr/bin/env bash
# Builds the program and starts it, by default on a garbled sample text.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kvadrelot kvadrelot-cli
[ $# -gt 0 ] || set -- samples/koi8r-letter.txt
exec build/release/mainwin/kvadrelot "$@"
