#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build, then the
# sanitizer build (AddressSanitizer, UBSan, -funsigned-char).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
jobs=$(nproc)
for preset in release sanitize; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== package"
bash scripts/package-test.sh
