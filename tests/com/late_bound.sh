#!/usr/bin/env bash
# Runs late_bound.vbs under cscript against the registered DLLs and a sample database, and
# passes when the script's closing line says that nothing failed; exits 77 (skipped) when the
# database is missing.
#
#   late_bound.sh RUNNER PREFIX WINDOWS_BIN DATABASE
set -euo pipefail
runner=$1 prefix=$2 windows_bin=$3 database=$4
if [ ! -f "$database" ]; then
  echo "skipped: the shared fixtures are missing: $database (expected in ../shared/fixtures/mdb)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine() { "$runner" "$prefix" "$@"; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
registry_text() { local path=${1//\\/\\\\}; echo "$path"; }

wine regsvr32 /s "$(windows_path "$windows_bin/brackwell.dll")"
wine regsvr32 /s "$(windows_path "$windows_bin/pagewright.dll")"
mkdir -p "$work/data"
cp "$database" "$work/data/property.mdb"
{
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n"apppath"="%s"\r\n\r\n' \
    "$(registry_text "$(windows_path "$work/data")")"
  printf '[HKEY_CURRENT_USER\\Software\\Pagewright\\Report]\r\n"Destination"=dword:00000007\r\n"OutputFile"="%s"\r\n' \
    "$(registry_text "$(windows_path "$work/statement.json")")"
} >"$work/settings.reg"
wine reg import "$(windows_path "$work/settings.reg")" >/dev/null 2>&1

result=$(wine cscript //nologo "$(windows_path "$(dirname "$0")/late_bound.vbs")" "$(windows_path "$work/statement.json")" 2>&1 | tr -d '\r')
wine reg delete 'HKLM\SOFTWARE\Tollhaven' /f >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\Pagewright' /f >/dev/null 2>&1 || true
echo "$result"
summary=$(echo "$result" | tail -n 1)
[[ "$summary" =~ ^([0-9]+)\ passed,\ 0\ failed$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]
