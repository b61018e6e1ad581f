#!/usr/bin/env bash
# Month-end benchmarks of the brackwell command on the generator's data (bench/generate_data,
# 500 transactions a property over 24 months, seed 1), each figure measured side by side with
# what it is held against, in one run, rounds interleaved, every run pinned with taskset: one
# processor for a run of one worker, eight processors for --jobs 8.
#   - statement --per-owner at 8,000 properties, PDF and JSON: --jobs 8 against --jobs 1
#     (goal <= 0.2), and --jobs 1 against one combined run to the same format (goal <= 1.1);
#   - one combined file built with --jobs 8 against the same file from a single run;
#   - peak memory (maximum resident set) of --per-owner --jobs 1 and of the combined run at
#     2,000 and 8,000 properties, and at 8,000 with one owner of 400 properties;
#   - summary at 8,000 properties, with --jobs 1 and --jobs 8, against the bare SQL of its
#     figures: the SQL texts a --jobs 1 run executes (recorded with bench/sql_trace.c), run by
#     the sqlite3 shell on the same file (goal <= 1.2);
#   - the floors of a file per owner: the per-owner JSON files written again by plain system
#     calls as one file and as a file each (bench/files_floor.cpp), and plain cairo and pango
#     drawing 1,000 pages as one file and as files of two pages, on one thread and on eight
#     (bench_drawing's BM_BareFiles).
#
#   scripts/bench-month-end.sh [--repeat N] [--cpu FIRST] [--work DIR] [--build DIR]
#
# Each figure is the median of N rounds (default 5) with the minimum and maximum. FIRST is the
# first processor used (default 1); --jobs 8 runs take FIRST to FIRST+7.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
script=bench-month-end.sh
source scripts/bench-lib.sh

repeat=5
cpu=1
work=${TMPDIR:-/tmp}/brackwell-bench-month-end
build=""
while [ $# -gt 0 ]; do
  common_option "$@" || { echo "$script: unknown option $1" >&2; exit 2; }
  shift 2
done
require_tools sqlite3 taskset /usr/bin/time
jobs=8
if [ "$(nproc)" -lt $((cpu + jobs)) ]; then
  jobs=$(($(nproc) - cpu))
  [ "$jobs" -ge 2 ] || { echo "bench-month-end.sh: needs at least $((cpu + 2)) processors" >&2; exit 1; }
  echo "note: $(nproc) processors: the many-worker runs use --jobs $jobs"
fi
one=$cpu
many=$cpu-$((cpu + jobs - 1))

build_targets brackwell_cli layouts generate_data brackwell_sql_trace files_floor bench_drawing
mkdir -p "$work"
results=$work/results.txt
: >"$results"

# Elapsed seconds and peak resident kB of a command pinned to `cpus`, on one line.
measure() {
  local cpus=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.out" taskset -c "$cpus" "$@" >/dev/null 2>>"$work/stderr.log"
  cat "$work/time.out"
}
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f s (min %.2f, max %.2f)", m, v[1], v[NR] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }

data() {
  local name=$1 properties=$2 largest=$3 dir=$work/$1
  if [ ! -f "$dir/property.mdb" ] || [ "$(cat "$dir/made" 2>/dev/null)" != "$properties/$largest" ]; then
    "$bin/generate_data" --output "$dir" --properties "$properties" --transactions $((properties * 500)) --seed 1 \
      --first-month 2023-04 --months 24 --largest-owner "$largest" >>"$results"
    echo "$properties/$largest" >"$dir/made"
  fi
  echo "$dir"
}

say "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), load $(cut -d' ' -f1-3 /proc/loadavg)"
say "== runs of one worker on CPU $one, of $jobs workers on CPUs $many; $repeat rounds, medians"
p8000=$(data p8000 8000 0)
period=(--from 2024-04-01 --to 2025-03-31 --all)
statement=("$bin/brackwell" statement "${period[@]}" --data "$p8000")

for format in pdf json; do
  combined=() single=() workers=() combinedJobs=()
  for ((round = 1; round <= repeat; round++)); do
    rm -rf "$work/one" "$work/many"
    read -r e m < <(measure "$one" "${statement[@]}" --output "$work/all.$format"); combined+=("$e")
    read -r e m < <(measure "$one" "${statement[@]}" --per-owner "$work/one" --format "$format" --jobs 1); single+=("$e")
    read -r e m < <(measure "$many" "${statement[@]}" --per-owner "$work/many" --format "$format" --jobs "$jobs"); workers+=("$e")
    read -r e m < <(measure "$many" "${statement[@]}" --output "$work/all-jobs.$format" --jobs "$jobs"); combinedJobs+=("$e")
  done
  diff -r "$work/one" "$work/many" >/dev/null 2>&1 || [ "$format" = pdf ] || say "warning: the per-owner files differ with the number of workers"
  [ "$format" = json ] && floorFiles=$(taskset -c "$one" "$bin/files_floor" "$work/one" "$work/floor" "$repeat")
  c=$(printf '%s\n' "${combined[@]}" | median); s=$(printf '%s\n' "${single[@]}" | median)
  w=$(printf '%s\n' "${workers[@]}" | median); j=$(printf '%s\n' "${combinedJobs[@]}" | median)
  say ""
  say "== 8,000 properties to $format"
  say "   combined, one run          $(spread "${combined[@]}")"
  say "   --per-owner --jobs 1       $(spread "${single[@]}")"
  say "   --per-owner --jobs $jobs       $(spread "${workers[@]}")"
  say "   combined --jobs $jobs          $(spread "${combinedJobs[@]}")"
  say "   per-owner jobs $jobs / jobs 1   $(ratio "$w" "$s")   (goal <= 0.2)"
  say "   per-owner jobs 1 / combined $(ratio "$s" "$c")   (goal <= 1.1)"
  say "   combined jobs $jobs / one run   $(ratio "$j" "$c")"
done

say ""
say "== floors of a file per owner"
say "   file system, the per-owner JSON files: $floorFiles"
taskset -c "$one" "$bin/bench_drawing" --benchmark_filter='BM_BareFiles/TextAndLogo/[02]/1/' --benchmark_repetitions="$repeat" \
  --benchmark_report_aggregates_only=true 2>/dev/null >"$work/floor-one.txt" || true
taskset -c "$many" "$bin/bench_drawing" --benchmark_filter="BM_BareFiles/TextAndLogo/2/$jobs/" \
  --benchmark_repetitions="$repeat" --benchmark_report_aggregates_only=true 2>/dev/null >"$work/floor-many.txt" || true
# The medians of several rounds; a single round's own line.
grep -h -E '^BM_[^ ]*(_median|/real_time) ' "$work/floor-one.txt" "$work/floor-many.txt" | sed 's/^/   cairo: /' |
  tee -a "$results"

say ""
say "== peak memory, one worker (maximum resident set)"
p2000=$(data p2000 2000 0)
big=$(data p8000-big 8000 400)
for dir in "$p2000" "$p8000" "$big"; do
  rm -rf "$work/one"
  read -r e per < <(measure "$one" "$bin/brackwell" statement "${period[@]}" --data "$dir" --per-owner "$work/one" --jobs 1)
  read -r e whole < <(measure "$one" "$bin/brackwell" statement "${period[@]}" --data "$dir" --output "$work/all.pdf")
  say "   $(basename "$dir"): --per-owner $(mib "$per"), combined $(mib "$whole")"
done

say ""
say "== summary of 8,000 properties against the bare SQL of its figures"
rm -f "$work/summary.sql"
BRACKWELL_SQL_TRACE=$work/summary.sql LD_PRELOAD=$bin/libbrackwell_sql_trace.so \
  "$bin/brackwell" summary "${period[@]}" --data "$p8000" --jobs 1 --output "$work/traced.csv" >/dev/null 2>&1
summary=() summaryJobs=() bare=()
for ((round = 1; round <= repeat; round++)); do
  read -r e m < <(measure "$one" "$bin/brackwell" summary "${period[@]}" --data "$p8000" --jobs 1 --output "$work/summary.csv"); summary+=("$e")
  read -r e m < <(measure "$one" sqlite3 -batch -readonly "$p8000/property.mdb" ".read $work/summary.sql"); bare+=("$e")
  read -r e m < <(measure "$many" "$bin/brackwell" summary "${period[@]}" --data "$p8000" --jobs "$jobs" --output "$work/summary-jobs.csv"); summaryJobs+=("$e")
done
cmp -s "$work/summary.csv" "$work/summary-jobs.csv" || say "warning: the summary differs with the number of workers"
say "   $(grep -c ';$' "$work/summary.sql") SQL statements"
say "   summary --jobs 1           $(spread "${summary[@]}")"
say "   bare SQL (sqlite3 shell)   $(spread "${bare[@]}")"
say "   summary --jobs $jobs           $(spread "${summaryJobs[@]}")"
b=$(printf '%s\n' "${bare[@]}" | median)
say "   summary jobs 1 / bare      $(ratio "$(printf '%s\n' "${summary[@]}" | median)" "$b")   (goal <= 1.2)"
say "   summary jobs $jobs / bare      $(ratio "$(printf '%s\n' "${summaryJobs[@]}" | median)" "$b")"
echo "results: $results"
