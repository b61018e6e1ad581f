#!/usr/bin/env bash
# Builds Brackwell twice (optimised, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test in both builds; then cross-builds the Windows DLLs, 32-bit and then
# 64-bit, and runs their tests under Wine (some compare with the optimised Linux build's
# output; the 64-bit build's side-by-side and installer tests take the 32-bit build's DLLs);
# then runs each fuzz target for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in default asan windows-x86 windows; do
  echo "== ${preset} build =="
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
done
echo "== fuzz targets =="
./scripts/fuzz.sh
