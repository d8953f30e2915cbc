#!/usr/bin/env bash
# Builds the program and starts it on a garbled sample text.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -x build/release/mainwin/kvadrelot ]; then
  exec build/release/mainwin/kvadrelot "$@"
fi
exec build/release/cli/kvadrelot-cli decode "${@:-samples/koi8r-letter.txt}"
