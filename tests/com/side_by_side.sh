#!/usr/bin/env bash
# Both bitnesses registered on one machine, as a server shipped for both is: the 32-bit DLLs
# by the 32-bit regsvr32, the 64-bit ones by the 64-bit regsvr32, under the same programmatic
# identifiers, class and library identifiers. Each script host then prints the statement
# the Linux command prints, from the one machine-wide store (written by the 32-bit reg.exe,
# where both DLLs keep their test value too); unregistering one bitness leaves the other
# working; unregistering both leaves nothing of ours in either view of the registry.
#
#   side_by_side.sh RUNNER PREFIX X86_BIN X64_BIN LINUX_CLI DATABASE
#
# Exits 77 (skipped) when the 32-bit build, the Linux command, the database or Wine's
# 32-bit side is missing.
set -euo pipefail
runner=$1 prefix=$2 x86_bin=$3 x64_bin=$4 linux_cli=$5 database=$6
source "$(dirname "$0")/com_test_lib.sh"
require_linux_cli "$linux_cli"
require_fixtures "$database"
if [ ! -f "$x86_bin/brackwell.dll" ] || [ ! -f "$x86_bin/pagewright.dll" ]; then
  echo "skipped: no 32-bit DLLs in $x86_bin (cmake --preset windows-x86 && cmake --build --preset windows-x86)"
  exit 77
fi
wine cmd /c exit >/dev/null 2>&1 || true
if [ ! -f "$prefix/drive_c/windows/syswow64/regsvr32.exe" ]; then
  echo "skipped: this Wine has no 32-bit side (install wine32:i386: scripts/install-deps.sh)"
  exit 77
fi
work=$(mktemp -d)
trap 'forget_host_settings; rm -rf "$work"' EXIT

bin_of() { if [ "$1" = syswow64 ]; then echo "$x86_bin"; else echo "$x64_bin"; fi; }
regsvr32() {
  local system=$1 dll
  shift
  for dll in brackwell pagewright; do
    wine "$(system_program "$system" regsvr32)" /s "$@" "$(windows_path "$(bin_of "$system")/$dll.dll")" ||
      { echo "regsvr32 $* of the $system DLL $dll.dll failed"; return 1; }
  done
}
# The statement through SYSTEM's script host must equal the Linux command's.
prints() { script_matches_linux "$1" "$linux_cli" "$work" "$(bin_of "$1")" "$database"; }
# SYSTEM's script host cannot create the class.
cannot_create() {
  local run="$work/none-$1"
  mkdir -p "$run/data"
  if script_statement "$1" "$run" "('X')" "$run/out.json" ||
    ! grep -q 'CreateObject("Brackwell.clsReport") failed with 429' "$run/script.out"; then
    echo "the $1 script host still created Brackwell.clsReport:"
    tr -d '\r' <"$run/script.out"
    return 1
  fi
  echo "the $1 script host cannot create Brackwell.clsReport (429)"
}

failed=0
step() { echo "== $*"; }
step "both registered"
regsvr32 syswow64 && regsvr32 system32 || failed=1
prints syswow64 || failed=1
prints system32 || failed=1
# Both DLLs wrote their test value in the 32-bit view, beside the settings.
if ! host_reg query 'HKLM\SOFTWARE\Tollhaven\Test' /v Test >/dev/null 2>&1; then
  echo "no test value in the 32-bit view's HKLM\\SOFTWARE\\Tollhaven\\Test"
  failed=1
fi
if wine "$(system_program system32 reg)" query 'HKLM\SOFTWARE\Tollhaven' >/dev/null 2>&1; then
  echo "HKLM\\SOFTWARE\\Tollhaven exists in the 64-bit view: a DLL wrote outside the host's view"
  failed=1
fi

step "the 64-bit DLLs unregistered"
regsvr32 system32 /u || failed=1
prints syswow64 || failed=1
cannot_create system32 || failed=1

step "the 64-bit DLLs registered again, the 32-bit ones unregistered"
regsvr32 system32 && regsvr32 syswow64 /u || failed=1
prints system32 || failed=1
cannot_create syswow64 || failed=1

step "both unregistered"
regsvr32 system32 /u || failed=1
left=$(registrations_left "$work")
if [ -n "$left" ]; then
  echo "the registry still holds, of ours:"
  echo "$left" | head -20
  failed=1
else
  echo "nothing of ours is left in either view"
fi
exit "$failed"
