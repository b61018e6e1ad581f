# Shared by the benchmark scripts, which source it: the tools they check for, their build
# and their statistics. The caller sets `script` (its name, for messages), `source_dir`,
# `build` (empty for build-bench/) and, for say, `results`.

# Takes one of the options every benchmark has, from "$1" and its value "$2": --repeat N,
# --cpu N, --work DIR or --build DIR, setting repeat, cpu, work or build; false for any other.
common_option() {
  case "$1" in
    --repeat) repeat=$2 ;;
    --cpu) cpu=$2 ;;
    --work) work=$2 ;;
    --build) build=$2 ;;
    *) return 1 ;;
  esac
}

# Stops with a message naming the first of the tools given that is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$script: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
  done
}

# Configures the bench preset in $build (build-bench/ when empty), builds the targets given
# and sets bin to the folder of the programs.
build_targets() {
  if [ -z "$build" ]; then
    cmake --preset bench >/dev/null
    build=$source_dir/build-bench
  else
    cmake --preset bench -B "$build" >/dev/null
  fi
  cmake --build "$build" --target "$@" >/dev/null
  bin=$build/bin
}

# Prints a line and keeps it in the results file.
say() { echo "$*" | tee -a "$results"; }

# The median, the least and the greatest of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -g | head -1; }
most() { sort -g | tail -1; }
