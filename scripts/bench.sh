#!/usr/bin/env bash
# Whole-run benchmarks of the brackwell command on generated host databases and on the host's
# own data (the shared fixture host_2000.db, when ../shared/fixtures is there), each measured
# side by side with the bare work in the same run and reported as ratios:
#   - the statement for all properties to JSON against the bare database work, the same SQL
#     texts in the same order (recorded from a run through bench/sql_trace.c) run by the
#     sqlite3 shell on the same file, and against the prepared-once floor (bench/
#     prepared_floor.c: the same texts, each query shape prepared once and rebound);
#   - the same run to PDF against the bare database work plus the bare cairo/pango drawing
#     of bench_drawing (its cost per text, times the texts of the statement's pages);
#   - growth over 500, 2,000 and 8,000 properties (500 transactions each): time and peak
#     memory per property, and how far the middle size lies off the line of the outer two;
#   - with --mdb, the statement over the shared host_2000.mdb, less its import, against the
#     same bare work and floor over its SQLite twin host_2000.db;
#   - opening the shared .mdb fixtures through the data engine against mdb-export of all
#     their tables;
#   - the Google Benchmark micro benchmarks of the per-query pieces.
# Every run's JSON is also written with the statement cache off (BRACKWELL_STATEMENT_CACHE=0)
# and must be the same byte for byte.
#
#   scripts/bench.sh [--sizes "500 2000 8000"] [--repeat N] [--cpu N] [--mdb] [--work DIR] [--build DIR]
#
# --sizes names the generator's sizes; the host's data follows them (--sizes "" measures it
# alone).
# Every measured command runs pinned to one processor (--cpu, default the last one), rounds
# interleaving the component and the bare work; each figure is the median of N rounds
# (default 5) with the least and greatest in brackets. The build is the "bench" preset
# (build-bench/) unless --build names another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
script=bench.sh
source scripts/bench-lib.sh

sizes="500 2000 8000"
repeat=5
cpu=$(($(nproc) - 1))
mdb=0
work=${TMPDIR:-/tmp}/brackwell-bench
build=""
while [ $# -gt 0 ]; do
  if common_option "$@"; then shift 2; continue; fi
  case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --mdb) mdb=1; shift ;;
    *) echo "$script: unknown option $1" >&2; exit 2 ;;
  esac
done

require_tools sqlite3 mdb-export mdb-tables pdfinfo taskset xz /usr/bin/time
build_targets brackwell_cli layouts generate_data brackwell_sql_trace prepared_floor open_database bench_hot_paths \
  bench_drawing
mkdir -p "$work"
results=$work/results.txt
: >"$results"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
# The ratio of each round's own pair of runs, one a line: array $1 over array $2 (plus $3).
per_round() { local -n a=$1 b=$2; for ((i = 0; i < ${#a[@]}; i++)); do ratio "${a[$i]}" "$(sum "${b[$i]}" "${3:-0}")"; echo; done; }
# "median [least, greatest]" of the values given one a line.
spread() { local v; v=$(cat); echo "$(echo "$v" | median) [$(echo "$v" | least), $(echo "$v" | most)]"; }

# Elapsed seconds (to the microsecond), CPU seconds (user + system) and peak resident kB of a
# command run on the benchmark's processor, one line.
measure() {
  local out=$work/time.out start end
  start=$EPOCHREALTIME
  /usr/bin/time -f "%U %S %M" -o "$out" taskset -c "$cpu" "$@" >/dev/null 2>>"$work/stderr.log"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" '{ printf "%.4f %.2f %s\n", e - s, $1 + $2, $3 }' "$out"
}

# The JSON of a run with the statement cache off must be the one of the run with it.
check_cache_off() {
  local json=$1
  shift
  BRACKWELL_STATEMENT_CACHE=0 "$@" --output "$work/uncached.json" >/dev/null 2>>"$work/stderr.log"
  if cmp -s "$work/uncached.json" "$json"; then
    say "   JSON with the statement cache off: identical ($(stat -c %s "$json") bytes)"
  else
    say "   JSON with the statement cache off: DIFFERENT ($work/uncached.json against $json)"
    status=1
  fi
}
status=0

say "== machine: $(nproc) CPUs (runs pinned to CPU $cpu), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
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

# The xz file $1 unpacked to $2, unless $2 was unpacked from it already.
unpack() {
  [ "$2" -nt "$1" ] && return
  xz -dc "$1" >"$2.part" && mv "$2.part" "$2"
}

# The data sets: the generator's sizes, then the host's own data (the shared fixture
# host_2000.db, unpacked into the work folder) when the fixtures are there.
fixtures=$source_dir/../shared/fixtures/mdb
host=$work/host_2000
sets=$sizes
if [ -f "$fixtures/host_2000.db.xz" ]; then
  sets="$sets host_2000"
else
  say "== host_2000.db: $fixtures/host_2000.db.xz is absent, the host's data is skipped"
fi

period=(--from 2024-04-01 --to 2025-03-31)
declare -A seconds memory cpu_seconds
for set in $sets; do
  if [ "$set" = host_2000 ]; then
    data=$host
    db=$host/host_2000.db
    mkdir -p "$host"
    unpack "$fixtures/host_2000.db.xz" "$db"
    run=("$bin/brackwell" statement --all --database "$db" --from 2004-04-01 --to 2005-03-31)
    title="host_2000.db, the host's data (2,000 properties, 960,000 transactions)"
    floor_goal=1.15
  else
    size=$set
    data=$work/p$size
    transactions=$((size * 500))
    if [ ! -f "$data/property.mdb" ] || [ "$(cat "$data/size" 2>/dev/null)" != "$size/$transactions" ]; then
      "$bin/generate_data" --output "$data" --properties "$size" --transactions "$transactions" --seed 1 \
        --first-month 2023-04 --months 24 | tee -a "$results"
      echo "$size/$transactions" >"$data/size"
    fi
    db=$data/property.mdb
    run=("$bin/brackwell" statement --all --data "$data" "${period[@]}")
    title="$size properties, $transactions transactions"
    floor_goal="1.2 at 2000"
  fi

  # The SQL texts of one run, in order; the JSON of that run is the reference output.
  rm -f "$data/trace.sql"
  BRACKWELL_SQL_TRACE=$data/trace.sql LD_PRELOAD=$bin/libbrackwell_sql_trace.so "${run[@]}" --output "$data/traced.json" >/dev/null
  queries=$(grep -c ';$' "$data/trace.sql")

  json_t=() bare_t=() floor_t=() pdf_t=() json_c=() bare_c=() floor_c=() pdf_c=() json_m=() pdf_m=()
  for ((round = 1; round <= repeat; round++)); do
    read -r e c m < <(measure "${run[@]}" --output "$data/out.json"); json_t+=("$e"); json_c+=("$c"); json_m+=("$m")
    read -r e c m < <(measure sqlite3 -batch -readonly "$db" ".read $data/trace.sql"); bare_t+=("$e"); bare_c+=("$c")
    read -r e c m < <(measure "$bin/prepared_floor" "$db" "$data/trace.sql"); floor_t+=("$e"); floor_c+=("$c")
    read -r e c m < <(measure "${run[@]}" --output "$data/out.pdf"); pdf_t+=("$e"); pdf_c+=("$c"); pdf_m+=("$m")
  done
  cmp -s "$data/out.json" "$data/traced.json" || say "warning: the traced run's JSON differs from the timed runs'"
  pages=$(pdfinfo "$data/out.pdf" | awk '/^Pages:/ { print $2 }')
  texts=$(count_texts "$data/out.json" "$bin/owner.rdn")
  bare_draw=$(awk -v n="$texts" -v s="$bare_draw_per_text" 'BEGIN { printf "%.3f", n * s }')

  jt=$(printf '%s\n' "${json_t[@]}" | median); bt=$(printf '%s\n' "${bare_t[@]}" | median)
  ft=$(printf '%s\n' "${floor_t[@]}" | median); pt=$(printf '%s\n' "${pdf_t[@]}" | median)
  jc=$(printf '%s\n' "${json_c[@]}" | median); bc=$(printf '%s\n' "${bare_c[@]}" | median)
  fc=$(printf '%s\n' "${floor_c[@]}" | median); pc=$(printf '%s\n' "${pdf_c[@]}" | median)
  jm=$(printf '%s\n' "${json_m[@]}" | median); pm=$(printf '%s\n' "${pdf_m[@]}" | median)
  [ "$set" = host_2000 ] || { seconds[$set]=$pt; cpu_seconds[$set]=$pc; memory[$set]=$pm; }

  say ""
  say "== $title, $queries SQL statements, $pages pages, $texts texts (median [least, greatest] of $repeat rounds)"
  say "   JSON run      $(printf '%s\n' "${json_t[@]}" | spread) s elapsed, ${jc} s CPU, peak ${jm} kB"
  say "   bare SQL      $(printf '%s\n' "${bare_t[@]}" | spread) s elapsed, ${bc} s CPU (sqlite3 shell, same texts, same file)"
  say "   floor         $(printf '%s\n' "${floor_t[@]}" | spread) s elapsed, ${fc} s CPU (each query shape prepared once)"
  say "   ratio JSON/bare            $(per_round json_t bare_t | spread) elapsed, $(ratio "$jc" "$bc") CPU   (goal <= 0.85 at 2000 and on host_2000)"
  say "   ratio JSON/floor           $(per_round json_t floor_t | spread) elapsed, $(ratio "$jc" "$fc") CPU   (goal <= $floor_goal)"
  say "   ratio floor/bare           $(per_round floor_t bare_t | spread) elapsed"
  say "   PDF run       $(printf '%s\n' "${pdf_t[@]}" | spread) s elapsed, ${pc} s CPU, peak ${pm} kB"
  say "   bare drawing  ${bare_draw} s ($texts texts at bench_drawing's cost a text)"
  say "   ratio PDF/(bare+drawing)   $(per_round pdf_t bare_t "$bare_draw" | spread) elapsed, $(ratio "$pc" "$(sum "$bc" "$bare_draw")") CPU   (goal <= 1.1)"
  check_cache_off "$data/out.json" "${run[@]}"
done

# The host's own Jet file: the statement over host_2000.mdb less its import, against the
# bare work and the floor over the SQLite file it was written from (the host_2000 set above
# unpacked it and traced its SQL).
if [ "$mdb" = 1 ]; then
  if [ -f "$fixtures/host_2000.mdb.xz" ] && [ -f "$host/trace.sql" ]; then
    unpack "$fixtures/host_2000.mdb.xz" "$host/host_2000.mdb"
    host_period=(--from 2004-04-01 --to 2005-03-31)
    mdb_run=("$bin/brackwell" statement --all --database "$host/host_2000.mdb" "${host_period[@]}")
    db_run=("$bin/brackwell" statement --all --database "$host/host_2000.db" "${host_period[@]}")
    # The run after the import: from the run's first SQL statement to its end, as the trace
    # library times it (BRACKWELL_SQL_TIMES); the import is the rest.
    mdb_t=() import_t=() after_t=() db_t=() bare_t=() floor_t=()
    for ((round = 1; round <= repeat; round++)); do
      rm -f "$host/times.txt"
      read -r e c m < <(BRACKWELL_SQL_TIMES=$host/times.txt LD_PRELOAD=$bin/libbrackwell_sql_trace.so measure "${mdb_run[@]}" --output "$host/mdb.json")
      mdb_t+=("$e")
      after_t+=("$(tail -1 "$host/times.txt" | cut -d' ' -f2)")
      import_t+=("$(awk -v a="$e" -v b="${after_t[-1]}" 'BEGIN { printf "%.4f", a - b }')")
      read -r e c m < <(measure "${db_run[@]}" --output "$host/db.json"); db_t+=("$e")
      read -r e c m < <(measure sqlite3 -batch -readonly "$host/host_2000.db" ".read $host/trace.sql"); bare_t+=("$e")
      read -r e c m < <(measure "$bin/prepared_floor" "$host/host_2000.db" "$host/trace.sql"); floor_t+=("$e")
    done
    say ""
    say "== host_2000.mdb (2,000 properties, 960,000 transactions; median [least, greatest] of $repeat rounds)"
    say "   .mdb JSON run $(printf '%s\n' "${mdb_t[@]}" | spread) s elapsed: the import $(printf '%s\n' "${import_t[@]}" | spread) s, the run after it $(printf '%s\n' "${after_t[@]}" | spread) s"
    say "   .db JSON run  $(printf '%s\n' "${db_t[@]}" | spread) s elapsed"
    say "   bare SQL      $(printf '%s\n' "${bare_t[@]}" | spread) s, floor $(printf '%s\n' "${floor_t[@]}" | spread) s (over host_2000.db)"
    say "   ratio .mdb run after the import/bare    $(per_round after_t bare_t | spread)   (goal <= 0.85)"
    say "   ratio .mdb run after the import/floor   $(per_round after_t floor_t | spread)   (goal <= 1.2)"
    say "   ratio .mdb run after the import/.db run $(per_round after_t db_t | spread)"
    if cmp -s "$host/mdb.json" "$host/traced.json"; then say "   .mdb and .db JSON: identical"; else say "   .mdb and .db JSON: DIFFERENT"; status=1; fi
    check_cache_off "$host/mdb.json" "${mdb_run[@]}"
  else
    say "== --mdb: $fixtures/host_2000.mdb.xz or host_2000.db.xz is absent, skipped"
  fi
fi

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
middle_size=$(echo "$sizes" | awk '{ print $(NF > 1 ? 2 : 1) }')
BRACKWELL_BENCH_DATA=${middle_size:+$work/p$middle_size} taskset -c "$cpu" "$bin/bench_hot_paths" --benchmark_min_time=0.2 2>/dev/null | tee -a "$results"
echo "results: $results"
exit "$status"
