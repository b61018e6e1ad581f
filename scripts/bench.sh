#!/usr/bin/env bash
# Whole-run benchmarks of the brackwell command on generated host databases, each measured
# side by side with the bare work in the same run and reported as ratios:
#   - the statement for all properties to JSON against the bare database work: the same SQL
#     texts in the same order (recorded from a run through bench/sql_trace.c) run by the
#     sqlite3 shell on the same file;
#   - the same run to PDF against the bare database work plus the bare cairo/pango drawing
#     of bench_drawing (its cost per text, times the texts of the statement's pages);
#   - growth over 500, 2,000 and 8,000 properties (500 transactions each): time and peak
#     memory per property, and how far the middle size lies off the line of the outer two;
#   - opening the shared .mdb fixtures through the data engine against mdb-export of all
#     their tables;
#   - the Google Benchmark micro benchmarks of the per-query pieces.
#
#   scripts/bench.sh [--sizes "500 2000 8000"] [--repeat N] [--work DIR] [--build DIR]
#
# Runs take the median of N rounds (default 5), the component and the bare work alternating;
# the ratio of the best rounds is given too, as the figure least disturbed by other load.
# The build is the "bench" preset (build-bench/) unless --build names another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

sizes="500 2000 8000"
repeat=5
work=${TMPDIR:-/tmp}/brackwell-bench
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

for tool in sqlite3 mdb-export mdb-tables pdfinfo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

if [ -z "$build" ]; then
  cmake --preset bench >/dev/null
  build=$source_dir/build-bench
else
  cmake --preset bench -B "$build" >/dev/null
fi
cmake --build "$build" --target brackwell_cli layouts generate_data brackwell_sql_trace open_database \
  bench_hot_paths bench_drawing >/dev/null
bin=$build/bin
mkdir -p "$work"
results=$work/results.txt
: >"$results"

say() { echo "$*" | tee -a "$results"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -g | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# Elapsed seconds, CPU seconds (user + system) and peak resident kB of a command, one line.
measure() {
  local out=$work/time.out
  /usr/bin/time -f "%e %U %S %M" -o "$out" "$@" >/dev/null 2>>"$work/stderr.log"
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out"
}

say "== machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
say "== sqlite3 $(sqlite3 --version | cut -d' ' -f1), $(date -u +%Y-%m-%d)"

# The bare drawing: bench_drawing's plain cairo/pango program, per text drawn.
drawing_csv=$("$bin/bench_drawing" --benchmark_filter='BM_BareCairoPango/LayoutPerFont' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | tr -d '"')
bare_draw_ms=$(echo "$drawing_csv" | awk -F, '/BM_BareCairoPango\/LayoutPerFont.*_median/ { print $3 }')
bare_draw_pages=$(echo "$drawing_csv" | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "pages") c = i } /BM_BareCairoPango\/LayoutPerFont.*_median/ { print $c }')
# bench_drawing's document draws 46 texts a page (heading, period, addresses, 12 income and
# 4 expense lines of two texts, totals, footer); a "texts" counter, when it has one, wins.
bare_draw_texts=$(echo "$drawing_csv" | awk -F, -v pages="$bare_draw_pages" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "texts") c = i } /BM_BareCairoPango\/LayoutPerFont.*_median/ { print (c && $c != "") ? $c : pages * 46 }')
bare_draw_per_text=$(awk -v ms="$bare_draw_ms" -v n="$bare_draw_texts" 'BEGIN { printf "%.9f", ms / 1000 / n }')
say "== bare drawing (bench_drawing BM_BareCairoPango/LayoutPerFont): ${bare_draw_ms} ms for ${bare_draw_pages} pages, ${bare_draw_texts} texts: $(awk -v s="$bare_draw_per_text" 'BEGIN { printf "%.2f", s * 1e6 }') us a text"

# Texts a drawn statement holds: every text element of every section emitted (named ones
# from the JSON export, fixed labels from the layout), plus the page footer's on each page.
count_texts() {
  local json=$1 layout=$2
  awk '
    FNR == NR {
      if (match($0, /<section name="[^"]*"/)) { section = substr($0, RSTART + 15, RLENGTH - 16); texts[section] = 0 }
      if ($0 ~ /<text /) texts[section]++
      if ($0 ~ /role="page-footer"|role="page-header"/) band[section] = 1
      next
    }
    {
      n = split($0, parts, /"name":"/)
      for (i = 2; i <= n; i++) { split(parts[i], name, /"/); total += texts[name[1]] }
      pages += gsub(/"number":/, "")
    }
    END { for (s in band) total += pages * texts[s]; print total }
  ' "$layout" "$json"
}

period=(--from 2024-04-01 --to 2025-03-31)
declare -A seconds memory cpu
for size in $sizes; do
  data=$work/p$size
  transactions=$((size * 500))
  if [ ! -f "$data/property.mdb" ] || [ "$(cat "$data/size" 2>/dev/null)" != "$size/$transactions" ]; then
    "$bin/generate_data" --output "$data" --properties "$size" --transactions "$transactions" --seed 1 \
      --first-month 2023-04 --months 24 | tee -a "$results"
    echo "$size/$transactions" >"$data/size"
  fi
  db=$data/property.mdb
  run=("$bin/brackwell" statement --all --data "$data" "${period[@]}")

  # The SQL texts of one run, in order; the JSON of that run is the reference output.
  rm -f "$data/trace.sql"
  BRACKWELL_SQL_TRACE=$data/trace.sql LD_PRELOAD=$bin/libbrackwell_sql_trace.so "${run[@]}" --output "$data/traced.json" >/dev/null
  queries=$(grep -c ';$' "$data/trace.sql")

  json_t=() bare_t=() pdf_t=() json_c=() bare_c=() pdf_c=() json_m=() pdf_m=()
  for ((round = 1; round <= repeat; round++)); do
    read -r e c m < <(measure "${run[@]}" --output "$data/out.json"); json_t+=("$e"); json_c+=("$c"); json_m+=("$m")
    read -r e c m < <(measure sqlite3 -batch -readonly "$db" ".read $data/trace.sql"); bare_t+=("$e"); bare_c+=("$c")
    read -r e c m < <(measure "${run[@]}" --output "$data/out.pdf"); pdf_t+=("$e"); pdf_c+=("$c"); pdf_m+=("$m")
  done
  cmp -s "$data/out.json" "$data/traced.json" || say "warning: the traced run's JSON differs from the timed runs'"
  pages=$(pdfinfo "$data/out.pdf" | awk '/^Pages:/ { print $2 }')
  texts=$(count_texts "$data/out.json" "$bin/owner.rdn")
  bare_draw=$(awk -v n="$texts" -v s="$bare_draw_per_text" 'BEGIN { printf "%.3f", n * s }')

  jt=$(printf '%s\n' "${json_t[@]}" | median); bt=$(printf '%s\n' "${bare_t[@]}" | median); pt=$(printf '%s\n' "${pdf_t[@]}" | median)
  jc=$(printf '%s\n' "${json_c[@]}" | median); bc=$(printf '%s\n' "${bare_c[@]}" | median); pc=$(printf '%s\n' "${pdf_c[@]}" | median)
  jm=$(printf '%s\n' "${json_m[@]}" | median); pm=$(printf '%s\n' "${pdf_m[@]}" | median)
  jl=$(printf '%s\n' "${json_t[@]}" | least); bl=$(printf '%s\n' "${bare_t[@]}" | least); pl=$(printf '%s\n' "${pdf_t[@]}" | least)
  seconds[$size]=$pt; cpu[$size]=$pc; memory[$size]=$pm

  say ""
  say "== $size properties, $transactions transactions, $queries SQL statements, $pages pages, $texts texts (median of $repeat)"
  say "   JSON run      ${jt} s elapsed, ${jc} s CPU, peak ${jm} kB"
  say "   bare SQL      ${bt} s elapsed, ${bc} s CPU (sqlite3 shell, same texts, same file)"
  say "   ratio JSON/bare            $(ratio "$jt" "$bt") elapsed, $(ratio "$jc" "$bc") CPU, $(ratio "$jl" "$bl") best of each   (goal <= 1.25 at 2000)"
  say "   PDF run       ${pt} s elapsed, ${pc} s CPU, peak ${pm} kB"
  say "   bare drawing  ${bare_draw} s ($texts texts at bench_drawing's cost a text)"
  say "   ratio PDF/(bare+drawing)   $(ratio "$pt" "$(awk -v a="$bt" -v b="$bare_draw" 'BEGIN { print a + b }')") elapsed, $(ratio "$pc" "$(awk -v a="$bc" -v b="$bare_draw" 'BEGIN { print a + b }')") CPU, $(ratio "$pl" "$(awk -v a="$bl" -v b="$bare_draw" 'BEGIN { print a + b }')") best of each   (goal <= 1.3)"
done

# Growth: the line through the smallest and the largest size, and the middle size against it.
set -- $sizes
if [ $# -ge 3 ]; then
  small=$1; large=${!#}; middle=$2
  say ""
  say "== growth to PDF, $small to $large properties"
  for metric in seconds memory; do
    declare -n values=$metric
    awk -v s="$small" -v m="$middle" -v l="$large" -v vs="${values[$small]}" -v vm="${values[$middle]}" -v vl="${values[$large]}" -v what="$metric" 'BEGIN {
      slope = (vl - vs) / (l - s); predicted = vs + slope * (m - s)
      if (what == "seconds") printf "   time    %.3f ms a property; at %d properties %.2f s measured, %.2f s on the line (%+.1f%%)\n", slope * 1000, m, vm, predicted, (vm - predicted) / predicted * 100
      else printf "   memory  %.1f kB a property; at %d properties %.0f kB measured, %.0f kB on the line (%+.1f%%); at %d: %.1f MB (goal < 300 MB)\n", slope, m, vm, predicted, (vm - predicted) / predicted * 100, l, vl / 1024
    }' | tee -a "$results"
    unset -n values
  done
fi

# Opening a Jet file: the data engine's import against mdb-export of every table.
fixtures=$source_dir/../shared/fixtures/mdb
if [ -d "$fixtures" ]; then
  say ""
  say "== .mdb open (shared fixtures, small files) against mdb-export of all their tables, ms"
  for file in "$fixtures"/*.mdb; do
    open_ms=$("$bin/open_database" "$file" 20)
    start=$(date +%s.%N)
    for ((round = 0; round < 20; round++)); do
      mdb-tables -1 "$file" | while read -r table; do mdb-export "$file" "$table" >/dev/null; done
    done
    export_ms=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", (b - a) * 1000 / 20 }')
    say "   $(basename "$file") ($(stat -c %s "$file") bytes): open ${open_ms}, mdb-tables + mdb-export ${export_ms}, ratio $(ratio "$open_ms" "$export_ms")"
  done
else
  say "== .mdb open: $fixtures is absent, skipped"
fi

say ""
say "== micro benchmarks"
middle_data=$work/p$(echo "$sizes" | awk '{ print $(NF > 1 ? 2 : 1) }')
BRACKWELL_BENCH_DATA=$middle_data "$bin/bench_hot_paths" --benchmark_min_time=0.2 2>/dev/null | tee -a "$results"
echo "results: $results"
