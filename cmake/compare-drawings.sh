#!/usr/bin/env bash
# Holds the Windows build's drawing of the owner statement against the Linux build's: the
# Windows test program writes its PDF and PNG pages under Wine, then the Linux test program
# draws the same statement and compares (texts, word positions, page images). Exits 77,
# which ctest counts as skipped, when there is no Linux build to compare with.
#
#   compare-drawings.sh WINE_RUN PREFIX WINDOWS_TEST LINUX_TEST OUT_DIR
set -euo pipefail
wine_run=$1 prefix=$2 windows_test=$3 linux_test=$4 out=$5
if [ ! -x "$linux_test" ]; then
  echo "no Linux test program at $linux_test: build the default preset first to compare with it"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
BRACKWELL_DRAWING_OUT="$out" "$wine_run" "$prefix" "$windows_test" \
  --gtest_filter=ReferenceDrawing.OwnerStatementIsWrittenAsPdfAndPngPages
BRACKWELL_OTHER_DRAWING="$out" "$linux_test" --gtest_filter=DrawingReference.MatchesTheOtherSystemsDrawing
