#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a short, bounded time on a copy of its seed
# corpus in fuzz/corpus/<target>/. The seeds of the .mdb import and of the Jet reader are made
# here, from the shared Jet fixtures: cut-short and bit-flipped copies that are never committed.
#
#   scripts/fuzz.sh [--time SECONDS] [--build DIR] [TARGET...]
#
# TARGET is a name such as sql_repair (default: all). Exits 1 when any target finds a crash,
# a sanitizer report, a failed expectation or a hang, and names the input that shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

seconds=15
build=""
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=(sql_repair jet_sql selection layout registry_file ini_file variant mdb_import jet_reader jet_text statement_cache)
fi

if [ -z "$build" ]; then
  cmake --preset fuzz >/dev/null
  build=$source_dir/build-fuzz
else
  cmake --preset fuzz -B "$build" >/dev/null
fi
cmake --build "$build" --target fuzz_targets >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/brackwell-fuzz.XXXXXX")
keep_work=0
trap '[ "$keep_work" = 1 ] || rm -rf "$work"' EXIT

# Damaged copies of the small Jet fixtures: cut at a quarter, a half and three quarters,
# cut after the header page, and with bytes overwritten in the header and the first pages.
mdb_seeds() {
  local out=$1 fixtures=$source_dir/../shared/fixtures/mdb
  if [ ! -d "$fixtures" ]; then
    echo "fuzz.sh: $fixtures is absent; the Jet file targets run on an empty corpus" >&2
    return
  fi
  for file in "$fixtures"/*.mdb; do
    local size name
    size=$(stat -c %s "$file")
    [ "$size" -le 409600 ] || continue
    name=$(basename "$file" .mdb)
    cp "$file" "$out/$name.mdb"
    for part in 1 2 3; do head -c $((size * part / 4)) "$file" >"$out/$name-cut$part.mdb"; done
    head -c 4096 "$file" >"$out/$name-header.mdb"
    local offset=0
    for offset in 20 100 700 2100 4100 4200 6200 8300 12400; do
      [ "$offset" -lt "$size" ] || continue
      cp "$file" "$out/$name-flip$offset.mdb"
      printf '\xff\x7f\x00\x80' | dd of="$out/$name-flip$offset.mdb" bs=1 seek="$offset" conv=notrunc status=none
    done
  done
}

failures=()
for target in "${targets[@]}"; do
  binary=$build/bin/fuzz_$target
  [ -x "$binary" ] || { echo "fuzz.sh: no fuzz target $target" >&2; exit 2; }
  corpus=$work/corpus/$target
  artifacts=$work/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  extra=()
  if [ "$target" = mdb_import ] || [ "$target" = jet_reader ]; then
    mdb_seeds "$corpus"
    extra=(-max_len=409600)
  else
    cp -r "$source_dir/fuzz/corpus/$target/." "$corpus/"
  fi
  log=$work/$target.log
  status=0
  (cd "$work" && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "${extra[@]}" "$corpus" >"$log" 2>&1) || status=$?
  runs=$(awk '/stat::number_of_executed_units/ { print $NF }' "$log")
  if [ "$status" -ne 0 ]; then
    reproducer=$(grep -o "Test unit written to .*" "$log" | tail -1 | sed 's/Test unit written to //')
    echo "FINDING in $target (exit $status): ${reproducer:-see log}"
    grep -E "ERROR|finding:|SUMMARY|runtime error" "$log" | head -5 | sed 's/^/  /'
    echo "  reproduce: $binary ${reproducer:-<input>}"
    failures+=("$target")
    keep_work=1
  else
    echo "ok $target: ${runs:-?} runs in ${seconds} s"
  fi
done

if [ ${#failures[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failures[*]}; logs and inputs kept in $work"
  exit 1
fi
echo "fuzz.sh: no findings in ${#targets[@]} targets"
