#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest (its emulator) and the build: in a prefix
# private to the build folder, made once under a lock, with a wineserver started detached
# so that ctest does not wait on its pipes after each test.
#
#   wine-run.sh PREFIX PROGRAM [ARG...]
#
# BRACKWELL_WINEPREFIX, when set, names another prefix (a test with a registry of its own).
# BRACKWELL_WINE_GRAPHICS picks a graphics driver, in a prefix of its own (the prefix's name
# followed by "-" and the driver's): unset, none, so that no window can be made and a message
# box returns at once; "null", Wine's null driver, where windows exist unseen (the preview
# window's tests; a message box then waits for an answer); "x11", the X display that DISPLAY
# names (a screenshot).
#
# Programs start through Wine's 64-bit loader: a bare name or a C:\windows\system32 path is
# then the 64-bit program, a C:\windows\syswow64 path or a 32-bit executable the 32-bit one
# (which needs wine32). Plain `wine` would start every system program as a 32-bit process
# once wine32 is installed.
set -euo pipefail
prefix=${BRACKWELL_WINEPREFIX:-$1}
shift
graphics=${BRACKWELL_WINE_GRAPHICS:-none}
if [ "$graphics" != none ]; then prefix="$prefix-$graphics"; fi
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ "$graphics" != x11 ]; then unset DISPLAY; fi
unset WAYLAND_DISPLAY
# Wine takes the user's locale from these: the tests run in en-US, whatever the caller's
# (and with UTF-8 file names on the Linux side, which non-ASCII Windows names need).
export LC_ALL=C.UTF-8

wine=wine
for loader in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  if [ -n "$loader" ] && [ -x "$loader" ]; then wine=$loader; break; fi
done
wine32=no
if [ -x /usr/lib/wine/wine ]; then wine32=yes; fi

# Whether PROGRAM is a 32-bit one: a syswow64 path, or an executable whose PE header names
# the i386 machine (0x14c).
is_32bit() {
  case "${1,,}" in c:\\windows\\syswow64\\*) return 0 ;; esac
  [ -f "$1" ] || return 1
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  [ -n "$header" ] && [ "$(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ')" = 014c ]
}
if [ "$wine32" = no ] && is_32bit "$1"; then
  echo "wine-run.sh: $1 is a 32-bit program, and Wine's 32-bit side is not installed" \
    "(wine32:i386 after dpkg --add-architecture i386; scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# Every prefix of a folder is a copy of one base prefix that wineboot made there, its system
# folders hard links to the base's: with Wine's 32-bit side a prefix takes 1.3 GB, nearly all
# of it the system DLLs, which nothing changes. A prefix is current when it is ready and has
# the 32-bit side if this Wine has one; one made before wine32 was installed is made again.
base="$(dirname "$WINEPREFIX")/wine-prefix-base"
current() { [ -f "$1/.ready" ] && { [ "$wine32" = no ] || [ -f "$1/drive_c/windows/syswow64/kernel32.dll" ]; }; }
make_base() {
  if ! current "$base"; then
    rm -rf "$base"
    WINEPREFIX="$base" "$wine" wineboot -u >/dev/null 2>&1
    WINEPREFIX="$base" wineserver -w
    touch "$base/.ready"
  fi
}
copy_base() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  tar -C "$base" --exclude=./.ready --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/syswow64 -cf - . |
    tar -C "$WINEPREFIX" -xf -
  local folder
  for folder in system32 syswow64; do
    if [ -d "$base/drive_c/windows/$folder" ]; then
      cp -al "$base/drive_c/windows/$folder" "$WINEPREFIX/drive_c/windows/" 2>/dev/null ||
        cp -a "$base/drive_c/windows/$folder" "$WINEPREFIX/drive_c/windows/"
    fi
  done
}

mkdir -p "$(dirname "$WINEPREFIX")"
{
  flock 9
  if ! current "$WINEPREFIX"; then
    { flock 8; make_base; } 8>"$base.lock"
    copy_base
    if [ "$graphics" != none ]; then
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$graphics" /f >/dev/null 2>&1
      wineserver -w
    fi
    touch "$WINEPREFIX/.ready"
  fi
} 9>"$WINEPREFIX.lock"
# Wine starts services (for COM, say) that live on with the server and keep the descriptors
# they inherited: the program writes to files, so that they never hold the caller's pipes.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
run() {
  # A persistent server (ending two minutes after its last client), detached from our
  # output; when one already serves this prefix this one ends at once.
  setsid wineserver -p120 </dev/null >/dev/null 2>&1 || true
  status=0
  "$wine" "$@" >"$output" 2>"$errors" || status=$?
}
run "$@"
# A program started just as the server it reached was ending fails without a word: once more.
if [ "$status" -ne 0 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
  sleep 1
  run "$@"
fi
cat "$output"
cat "$errors" >&2
exit "$status"
