#!/usr/bin/env bash
# The late-bound client, late_bound.vbs, under the script host of the build's bitness against
# the build's registered DLLs: for each sample database the statement it prints must be the
# Linux command's JSON, byte for byte, and the script's closing line must say that nothing
# failed. Exits 77 (skipped) when the Linux command has not been built or a database is
# missing.
#
#   late_bound.sh RUNNER PREFIX SYSTEM WINDOWS_BIN LINUX_CLI DATABASE...
#
# SYSTEM is the Windows system folder of the build's bitness: system32 (64-bit) or syswow64.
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
script_matches_linux "$system" "$linux_cli" "$work" "$windows_bin" "$@"
