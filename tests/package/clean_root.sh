#!/usr/bin/env bash
# The Debian package in a clean system: builds brackwell_VERSION_ARCH.deb from this build,
# makes a minimal Debian root with mmdebstrap from this system's own package sources, and
# inside it installs the package with apt (which finds its dependencies in that root alone,
# recommendations left out), runs the demo to a PDF, then purges the package and the
# dependencies it brought, leaving no file of the package and no file naming it. The PDF is
# read back with pdftotext. Everything lies in WORK, inside the build tree, which is emptied
# first; the root is removed once the test passes.
#
#   clean_root.sh BUILD_DIR WORK
#
# Exits 77 (skipped) only where this machine cannot make a root: no mmdebstrap, neither root
# nor user namespaces, no package sources, or a bootstrap that fails before the package is
# tried (such as without a network).
set -euo pipefail

# The steps inside the root, run by mmdebstrap as a hook once the root is made, with /dev,
# /proc and the network set up: clean_root.sh --inside ROOT DEB WORK.
inside() {
  local root=$1 deb=$2 work=$3
  touch "$work/bootstrapped"
  in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
  }
  # Every path of the root but the state of apt and dpkg, logs, caches and temporary files.
  snapshot() {
    in_root find / -xdev \( -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache -o -path /var/log \
      -o -path /tmp -o -path /root/demo -o -path /etc/ld.so.cache \) -prune -o -print | LC_ALL=C sort
  }
  snapshot >"$work/before.txt"

  cp "$deb" "$root/tmp/"
  echo "== apt-get install ./$(basename "$deb")"
  in_root sh -c "cd /tmp && apt-get install -y --no-install-recommends ./$(basename "$deb")"
  in_root dpkg-query -L brackwell | LC_ALL=C sort >"$work/package-files.txt"
  for file in /usr/bin/brackwell /usr/share/brackwell/owner.rdn /usr/share/brackwell/reportlogo.bmp \
      /usr/share/man/man1/brackwell.1 /usr/share/doc/brackwell/copyright; do
    [ -f "$root$file" ] || { echo "the package did not install $file"; return 1; }
  done

  echo "== brackwell demo /root/demo"
  in_root brackwell --version
  in_root brackwell demo /root/demo </dev/null >"$work/demo.out" 2>"$work/demo.err" ||
    { echo "brackwell demo failed:"; cat "$work/demo.err"; return 1; }
  cat "$work/demo.err"
  # Only what it wrote: no warning of a missing font, logo or layout.
  if grep -vE '^brackwell: (wrote|the statement from)' "$work/demo.err"; then
    echo "brackwell demo warned of something in the clean root (above)"
    return 1
  fi
  cp "$root/root/demo/statement.pdf" "$work/statement.pdf"
  in_root brackwell list layouts --codes >"$work/layouts.txt"

  echo "== apt-get purge --autoremove brackwell"
  in_root apt-get purge -y --autoremove brackwell
  rm -rf "$root/root/demo"
  snapshot >"$work/after.txt"

  local left=0
  # The package's own files: each gone, save folders that were there before it.
  while IFS= read -r path; do
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then
      if ! [ -d "$root$path" ] || ! grep -qxF -- "$path" "$work/before.txt"; then
        echo "left behind by the package: $path"
        left=1
      fi
    fi
  done <"$work/package-files.txt"
  # Anything new that names the program or its settings.
  if LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt" | grep -iE 'brackwell|tollhaven'; then
    echo "files of brackwell remain after the purge (above)"
    left=1
  fi
  if [ "$left" -eq 0 ]; then
    echo "after the purge, $(LC_ALL=C comm -13 "$work/before.txt" "$work/after.txt" | wc -l) paths that were" \
      "not there before remain, none of them brackwell's"
  fi
  return "$left"
}

if [ "${1:-}" = --inside ]; then
  shift
  inside "$@"
  exit
fi

build=$1 work=$2
skip() {
  echo "skipped: $*"
  exit 77
}
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed (scripts/install-deps.sh installs it)"
if [ "$(id -u)" -ne 0 ] && ! unshare --user --map-root-user true 2>/dev/null; then
  skip "this user can make no root: it is not root and may not make user namespaces"
fi
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && grep -qE '^[[:space:]]*(deb[[:space:]]|Types:.*\bdeb\b)' "$file" && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || skip "this system has no apt package sources to make a root from"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "/etc/os-release names no release (VERSION_CODENAME) to make a root of"

rm -rf "$work"
mkdir -p "$work"
start=$SECONDS
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "cpack could not make the package"; exit 1; }
debs=("$work"/deb/brackwell_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no brackwell_*.deb in $work/deb"; exit 1; }
deb=${debs[0]}
echo "made $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
if dpkg-deb -c "$deb" | grep -E '/include/|\.pc$|/cmake/|\.so$'; then
  echo "the package holds development files (above)"
  exit 1
fi

script=$(realpath "$0")
status=0
TMPDIR="$work" mmdebstrap --variant=apt --mode=auto \
  --customize-hook="bash '$script' --inside \"\$1\" '$deb' '$work'" \
  "$suite" "$work/root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  if [ ! -f "$work/bootstrapped" ]; then
    tail -20 "$work/mmdebstrap.log"
    rm -rf "$work/root"
    skip "mmdebstrap could not make a root of $suite from ${sources[*]} (its log is above)"
  fi
  grep -v '^I: ' "$work/mmdebstrap.log" | tail -60
  echo "the package failed in the clean root (the whole log: $work/mmdebstrap.log)"
  exit 1
fi
grep -E '^(==|brackwell:|made|after the purge|brackwell [0-9])' "$work/mmdebstrap.log" || true

text=$(pdftotext -layout "$work/statement.pdf" -)
for expected in "Profit and Loss Statement" "Harwood Family Trust" "Rent Received" "42380.04"; do
  if ! grep -q "$expected" <<<"$text"; then
    echo "the demo's PDF does not say '$expected':"
    head -40 <<<"$text"
    exit 1
  fi
done
[ "$(cat "$work/layouts.txt")" = "$(printf 'owner\nowner_summary\nsummary')" ] ||
  { echo "the installed command lists the layouts: $(cat "$work/layouts.txt")"; exit 1; }
rm -rf "$work/root"
echo "installed, ran the demo and purged in a clean $suite root in $((SECONDS - start)) s"
