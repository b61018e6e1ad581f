#!/usr/bin/env bash
# The C++ host of the build's bitness drives brackwell.dll (and through it pagewright.dll)
# under Wine with the settings in the registry, written as the host's installer writes
# them, for each sample database; its JSON and text exports must equal, byte for byte, what
# the Linux command writes for the same database, period and settings.
#
#   host_matches_linux.sh RUNNER PREFIX SYSTEM WINDOWS_BIN LINUX_CLI DATABASE...
#
# SYSTEM is the Windows system folder of the build's bitness: system32 (64-bit) or syswow64.
# A DATABASE is an SQLite file or a Jet file (.mdb) beside its SQLite twin of the same name
# (.db), from which its list of properties is read. Both run in the same locale (C.UTF-8,
# which Wine reads as en-US). Exits 77 (skipped) when the Linux command has not been built
# or a database is missing.
set -euo pipefail
runner=$1 prefix=$2 system=$3 windows_bin=$4 linux_cli=$5
shift 5
source "$(dirname "$0")/com_test_lib.sh"
require_linux_cli "$linux_cli"
require_fixtures "$@"
work=$(mktemp -d)
trap 'forget_host_settings; rm -rf "$work"' EXIT

wine "$(system_program "$system" regsvr32)" /s "$(windows_path "$windows_bin/brackwell.dll")"
wine "$(system_program "$system" regsvr32)" /s "$(windows_path "$windows_bin/pagewright.dll")"

failed=0
for database in "$@"; do
  name=$(basename "$database")
  selection=$(property_selection "$database")
  run="$work/$name"
  prepare_run "$run" "$database" "$windows_bin"
  for format in json txt; do
    code=7
    [ "$format" = txt ] && code=8
    linux_statement "$linux_cli" "$run" "$selection" "linux.$format"
    host_settings "$run" "$code" "$run/windows.$format"
    (cd "$run" && wine "$windows_bin/host.exe" DateFrom=$day_from DateTo=$day_to "sFrom=1 June 2004" \
      "sTo=31 May 2005" "sPropertySelect=$selection" >"$run/host.out") || true
    same_output "$format for $name" "$run/linux.$format" "$run/windows.$format" "$run/host.out" || failed=1
  done
done
exit "$failed"
