#!/usr/bin/env bash
# The C++ host drives brackwell.dll (and through it pagewright.dll) under Wine with the
# settings in the registry, for a sample database, a period and settings; its JSON and text
# exports must equal, byte for byte, what the Linux command writes for the same database,
# period and settings.
#
#   host_matches_linux.sh RUNNER PREFIX WINDOWS_BIN LINUX_CLI DATABASE...
#
# A DATABASE is an SQLite file or a Jet file (.mdb) beside its SQLite twin of the same name
# (.db), from which its list of properties is read. Both run in the same locale (C.UTF-8,
# which Wine reads as en-US). Exits 77 (skipped) when the Linux command has not been built
# or a database is missing.
# Needs sqlite3.
set -euo pipefail
runner=$1 prefix=$2 windows_bin=$3 linux_cli=$4
shift 4
if [ ! -x "$linux_cli" ]; then
  echo "skipped: the Linux command $linux_cli is not built (cmake --build --preset default)"
  exit 77
fi
for database in "$@"; do
  if [ ! -f "$database" ] || [ ! -f "${database%.*}.db" ]; then
    echo "skipped: the shared fixtures are missing: $database (expected in ../shared/fixtures/mdb)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wine() { "$runner" "$prefix" "$@"; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
registry_text() { local path=${1//\\/\\\\}; echo "$path"; }

# A period the sample databases hold transactions in.
from=2004-06-01 to=2005-05-31 day_from=38139 day_to=38503

wine regsvr32 /s "$(windows_path "$windows_bin/brackwell.dll")"
wine regsvr32 /s "$(windows_path "$windows_bin/pagewright.dll")"

failed=0
for database in "$@"; do
  name=$(basename "$database")
  # Every property of the database, in the host's list form.
  select="($(sqlite3 "${database%.*}.db" "select group_concat(quote(Code), ',') from property"))"
  run="$work/$name"
  mkdir -p "$run/data"
  cp "$database" "$run/data/property.mdb"
  # A logo named relative to the working folder reads the same on both systems.
  cp "$windows_bin/reportlogo.bmp" "$run/logo.bmp"
  printf '[Settings]\napppath=%s\n[Configure]\nReportLogo=logo.bmp\n' "$run/data" >"$run/user.ini"

  for format in json txt; do
    code=7
    [ "$format" = txt ] && code=8
    (cd "$run" && LC_ALL=C.UTF-8 BRACKWELL_MACHINE_REGISTRY="$run/none/machine.reg" BRACKWELL_USER_SETTINGS="$run/user.ini" \
      "$linux_cli" statement --from "$from" --to "$to" --select "$select" --output "linux.$format" 2>/dev/null)

    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n"apppath"="%s"\r\n\r\n' \
      "$(registry_text "$(windows_path "$run/data")")" >"$run/settings.reg"
    printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Configure]\r\n"ReportLogo"="logo.bmp"\r\n\r\n' >>"$run/settings.reg"
    printf '[HKEY_CURRENT_USER\\Software\\Pagewright\\Report]\r\n"Destination"=dword:%08x\r\n"OutputFile"="%s"\r\n' \
      "$code" "$(registry_text "$(windows_path "$run/windows.$format")")" >>"$run/settings.reg"
    wine reg import "$(windows_path "$run/settings.reg")" >/dev/null 2>&1
    (cd "$run" && wine "$windows_bin/host.exe" DateFrom=$day_from DateTo=$day_to "sFrom=1 June 2004" \
      "sTo=31 May 2005" "sPropertySelect=$select" >"$run/host.out") || true

    if [ -f "$run/windows.$format" ] && cmp -s "$run/linux.$format" "$run/windows.$format"; then
      echo "same $format for $name ($(wc -c <"$run/linux.$format") bytes)"
    else
      echo "different $format for $name:"
      cat "$run/host.out"
      if [ -f "$run/windows.$format" ]; then diff "$run/linux.$format" "$run/windows.$format" | head -20; fi
      failed=1
    fi
  done
done
wine reg delete 'HKLM\SOFTWARE\Tollhaven' /f >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\Pagewright' /f >/dev/null 2>&1 || true
exit "$failed"
