#!/usr/bin/env bash
# Month-end benchmarks of the brackwell command on the generator's data (bench/generate_data,
# 500 transactions a property over 24 months, seed 1), each figure measured side by side with
# what it is held against, in one run, rounds interleaved, every run pinned with taskset: one
# processor for a run of one worker, eight processors for --jobs 8.
#   - statement --per-owner at 8,000 properties, PDF and JSON: --jobs 8 against --jobs 1
#     (goal <= 0.2), and --jobs 1 against one combined run to the same format (goal <= 1.1);
#   - statement --per-owner to PDF at 2,000 and 8,000 properties: --jobs 8 against --jobs 1
#     (goal <= 0.18 at 8,000) and against the floor of eight separate runs, each with an
#     eighth of the owners into a folder of its own on a processor of its own, all at once
#     (goal <= 1.15), and the peak memory of --jobs 8, the run's and each worker process's
#     added up (bench/worker_memory.c);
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

build_targets brackwell_cli layouts generate_data brackwell_sql_trace brackwell_worker_memory files_floor bench_drawing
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
# A line of the results: its label, then the spread of the seconds given after it.
timing() { say "   $(printf '%-26s' "$1") $(spread "${@:2}")"; }
# A line of the results: its label, the first of two seconds over the second, and the goal if any.
compared() { say "   $(printf '%-26s' "$1") $(ratio "$2" "$3")${4:+   ($4)}"; }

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
dates=(--from 2024-04-01 --to 2025-03-31)
period=("${dates[@]}" --all)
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
  timing "combined, one run" "${combined[@]}"
  timing "--per-owner --jobs 1" "${single[@]}"
  timing "--per-owner --jobs $jobs" "${workers[@]}"
  timing "combined --jobs $jobs" "${combinedJobs[@]}"
  compared "per-owner jobs $jobs / jobs 1" "$w" "$s" "goal <= 0.2"
  compared "per-owner jobs 1 / combined" "$s" "$c" "goal <= 1.1"
  compared "combined jobs $jobs / one run" "$j" "$c"
done

# Seconds until $jobs separate runs of --per-owner --jobs 1 over the database in $1 have all
# ended, each given a ${jobs}th of the owners listed in $2 (in their order), a folder of its
# own and a processor of its own, all started at once.
separate_runs() {
  local dir=$1 owners=$2 count start k part
  count=$(wc -l <"$owners")
  rm -rf "$work"/part-*
  start=$(date +%s.%N)
  for ((k = 0; k < jobs; k++)); do
    mapfile -t part < <(sed -n "$((k * count / jobs + 1)),$(((k + 1) * count / jobs))p" "$owners")
    taskset -c $((cpu + k)) "$bin/brackwell" statement "${dates[@]}" --owner "${part[@]}" --data "$dir" \
      --per-owner "$work/part-$k" --jobs 1 >/dev/null 2>>"$work/stderr.log" &
  done
  wait
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'
}

say ""
say "== per-owner PDF: --jobs $jobs against --jobs 1 and against $jobs separate runs of a ${jobs}th of the owners each"
p2000=$(data p2000 2000 0)
for dir in "$p2000" "$p8000"; do
  "$bin/brackwell" list owners --codes --data "$dir" >"$work/owners.txt"
  single=() workers=() separate=()
  for ((round = 1; round <= repeat; round++)); do
    rm -rf "$work/one" "$work/many"
    read -r e m < <(measure "$one" "$bin/brackwell" statement "${period[@]}" --data "$dir" --per-owner "$work/one" --jobs 1); single+=("$e")
    read -r e m < <(measure "$many" "$bin/brackwell" statement "${period[@]}" --data "$dir" --per-owner "$work/many" --jobs "$jobs"); workers+=("$e")
    separate+=("$(separate_runs "$dir" "$work/owners.txt")")
  done
  rm -rf "$work/many" "$work/memory.log"
  BRACKWELL_MEMORY_LOG=$work/memory.log LD_PRELOAD=$bin/libbrackwell_worker_memory.so taskset -c "$many" \
    "$bin/brackwell" statement "${period[@]}" --data "$dir" --per-owner "$work/many" --jobs "$jobs" >/dev/null 2>>"$work/stderr.log"
  memory=$(awk '{ sum += $2; if ($1 == "worker") { n++; if ($2 > most) most = $2 } else run = $2 }
    END { printf "%.0f MiB (the run %.0f MiB, %d workers of up to %.0f MiB)", sum / 1024, run / 1024, n, most / 1024 }' "$work/memory.log")
  s=$(printf '%s\n' "${single[@]}" | median); w=$(printf '%s\n' "${workers[@]}" | median)
  f=$(printf '%s\n' "${separate[@]}" | median)
  say "   $(basename "$dir")"
  timing "--per-owner --jobs 1" "${single[@]}"
  timing "--per-owner --jobs $jobs" "${workers[@]}"
  timing "$jobs separate runs" "${separate[@]}"
  compared "jobs $jobs / jobs 1" "$w" "$s" "goal <= 0.18 at 8,000 properties"
  compared "jobs $jobs / separate runs" "$w" "$f" "goal <= 1.15"
  compared "separate runs / jobs 1" "$f" "$s"
  say "   peak memory of --jobs $jobs, every process's added up: $memory"
done
say "   load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"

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
timing "summary --jobs 1" "${summary[@]}"
timing "bare SQL (sqlite3 shell)" "${bare[@]}"
timing "summary --jobs $jobs" "${summaryJobs[@]}"
b=$(printf '%s\n' "${bare[@]}" | median)
say "   summary jobs 1 / bare      $(ratio "$(printf '%s\n' "${summary[@]}" | median)" "$b")   (goal <= 1.2)"
say "   summary jobs $jobs / bare      $(ratio "$(printf '%s\n' "${summaryJobs[@]}" | median)" "$b")"
echo "results: $results"
