#!/usr/bin/env bash
# Builds what the demo needs (the command, its libraries and the layouts, in the default
# preset's build/ folder) and runs it: a sample database and its statement for the latest
# financial year in ./brackwell-demo (or the folder given), then the preview.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
  cd "$root"
  if [ ! -f build/build.ninja ]; then cmake --preset default >/dev/null; fi
  cmake --build --preset default --target brackwell_cli layouts >/dev/null
)
exec "$root/build/bin/brackwell" demo "$@"
