#!/usr/bin/env bash
# Builds what the demo needs (the command, its libraries and the layouts, in the default
# preset's build/ folder) and runs it: a sample database and its statement for the latest
# financial year in ./brackwell-demo (or the folder given), then the preview.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Quiet while it works; the whole output when a step fails.
quietly() {
  local output
  if ! output="$("$@" 2>&1)"; then
    printf '%s\n' "$output" >&2
    echo "demo.sh: '$*' failed" >&2
    exit 1
  fi
}

cd "$root"
if [ ! -f build/build.ninja ]; then quietly cmake --preset default; fi
quietly cmake --build --preset default --target brackwell_cli layouts
cd - >/dev/null
exec "$root/build/bin/brackwell" demo "$@"
