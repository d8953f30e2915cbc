#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build, then the
# sanitizer build (AddressSanitizer, UBSan, -funsigned-char), then each fuzz
# target for a short while (KV_FUZZ_SECONDS, 20 by default; 0 skips them),
# the Debian package, and the Windows build of kvadrelot-cli under wine
# against the Linux one (KV_WINDOWS_TEST=0 skips it).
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
seconds=${KV_FUZZ_SECONDS:-20}
if ((seconds > 0)); then
  echo "=== fuzz, ${seconds} s per target"
  KV_FUZZ_JOBS=$jobs bash fuzz/run.sh "$seconds"
fi
echo "=== package"
bash scripts/package-test.sh
if [ "${KV_WINDOWS_TEST:-1}" != 0 ]; then
  echo "=== windows"
  bash scripts/windows-test.sh
fi
