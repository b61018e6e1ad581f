#!/usr/bin/env bash
# The statement over the host's own Jet file against the same statement over the SQLite file
# it was written from: the shared fixtures host_2000.mdb and host_2000.db (2,000 properties,
# 960,000 transactions), unpacked into the work folder. Measured side by side, the three runs
# of a round one after the other, every run pinned to one processor:
#   - the import alone: the data engine opening the .mdb (bench/open_database);
#   - the statement for all properties to JSON over the .mdb (import included);
#   - the same statement over the .db.
# Goal: the .mdb statement costs at most the import plus 1.1 times the .db statement.
#
#   scripts/bench-mdb.sh [--repeat N] [--cpu N] [--work DIR] [--build DIR]
#
# Prints the median, minimum and maximum of each, in seconds, and the ratio
# (mdb statement - import) / db statement of the medians and of the best rounds (the figures
# least disturbed by other load).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
script=bench-mdb.sh
source scripts/bench-lib.sh

repeat=7
cpu=$(($(nproc) - 1))
work=${TMPDIR:-/tmp}/brackwell-bench-mdb
build=""
while [ $# -gt 0 ]; do
  common_option "$@" || { echo "$script: unknown option $1" >&2; exit 2; }
  shift 2
done

require_tools xz taskset
fixtures=$source_dir/../shared/fixtures/mdb
[ -f "$fixtures/host_2000.mdb.xz" ] || { echo "bench-mdb.sh: $fixtures/host_2000.mdb.xz is absent" >&2; exit 1; }

build_targets brackwell_cli layouts open_database

mkdir -p "$work"
for kind in mdb db; do
  packed=$fixtures/host_2000.$kind.xz
  [ "$work/host_2000.$kind" -nt "$packed" ] || xz -dc "$packed" >"$work/host_2000.$kind"
done

# Seconds a command takes, pinned to the chosen processor.
seconds() {
  local start end
  start=$(date +%s%N)
  taskset -c "$cpu" "$@" >/dev/null 2>>"$work/stderr.log"
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'
}
ratio() { awk -v m="$1" -v i="$2" -v d="$3" 'BEGIN { printf "%.3f", (m - i) / d }'; }
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "median %.3f (min %.3f, max %.3f)", m, v[1], v[NR] }'; }

statement=("$bin/brackwell" statement --all --from 2004-04-01 --to 2005-03-31)
imports=() over_mdb=() over_db=()
for ((round = 1; round <= repeat; round++)); do
  i=$(seconds "$bin/open_database" "$work/host_2000.mdb" 1)
  m=$(seconds "${statement[@]}" --database "$work/host_2000.mdb" --output "$work/mdb.json")
  d=$(seconds "${statement[@]}" --database "$work/host_2000.db" --output "$work/db.json")
  imports+=("$i") over_mdb+=("$m") over_db+=("$d")
done
cmp -s "$work/mdb.json" "$work/db.json" || echo "warning: the statements over the .mdb and the .db differ"

im=$(printf '%s\n' "${imports[@]}" | median); il=$(printf '%s\n' "${imports[@]}" | least)
mm=$(printf '%s\n' "${over_mdb[@]}" | median); ml=$(printf '%s\n' "${over_mdb[@]}" | least)
dm=$(printf '%s\n' "${over_db[@]}" | median); dl=$(printf '%s\n' "${over_db[@]}" | least)
echo "== host_2000: $repeat rounds, each run pinned to CPU $cpu, seconds"
echo "   import (open_database)     $(summary "${imports[@]}")"
echo "   statement over the .mdb    $(summary "${over_mdb[@]}")"
echo "   statement over the .db     $(summary "${over_db[@]}")"
echo "   (mdb - import) / db        $(ratio "$mm" "$im" "$dm") of the medians, $(ratio "$ml" "$il" "$dl") of the best rounds   (goal <= 1.1)"
