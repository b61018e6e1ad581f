#!/usr/bin/env bash
# Runs a test program of the Linux build against this Windows build, which names itself in
# the environment. Exits 77, which ctest counts as skipped, when there is no Linux build,
# and when every test the program ran skipped (the build runs one test at a time).
#
#   linux-test.sh LINUX_TEST [GTEST_ARGUMENT...]
set -euo pipefail
program=$1
shift
if [ ! -x "$program" ]; then
  echo "no Linux test program at $program: build the default preset first to test against it"
  exit 77
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
"$program" "$@" 2>&1 | tee "$output" || status=${PIPESTATUS[0]}
if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' "$output" && ! grep -q '^\[  PASSED  \] [1-9]' "$output"; then
  exit 77
fi
exit "$status"
