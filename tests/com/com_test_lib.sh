# What the COM test scripts share, sourced by each after it has set `runner` (cmake/wine-run.sh)
# and `prefix` (the Wine prefix): starting Windows programs, Windows paths, the host's settings
# in the registry, and the Linux command's statement for the same database, period and
# settings. Needs sqlite3 for the list of a database's properties.

# A period the sample databases hold transactions in: ISO dates for the Linux command, OLE
# day numbers for the C++ host; the script client has the same dates.
period_from=2004-06-01 period_to=2005-05-31 day_from=38139 day_to=38503

wine() { "$runner" "$prefix" "$@"; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
registry_text() { local path=${1//\\/\\\\}; echo "$path"; }

# A program of Wine's system folder of one bitness: system32 (64-bit) or syswow64 (32-bit).
system_program() { echo "C:\\windows\\$1\\$2.exe"; }

# reg.exe as the host's installer runs it, 32-bit: settings under HKLM\SOFTWARE land in the
# registry's 32-bit view. In a prefix without a 32-bit side, the 64-bit reg.exe writes that
# view when told to.
host_reg() {
  # Made first, so that its folders can be seen.
  [ -f "$prefix/.ready" ] || wine cmd /c exit >/dev/null 2>&1 || true
  if [ -f "$prefix/drive_c/windows/syswow64/reg.exe" ]; then
    wine "$(system_program syswow64 reg)" "$@"
  else
    wine "$(system_program system32 reg)" "$@" /reg:32
  fi
}

# Skips (exit 77) unless every DATABASE given is there with its SQLite twin (.db).
require_fixtures() {
  local database
  for database in "$@"; do
    if [ ! -f "$database" ] || [ ! -f "${database%.*}.db" ]; then
      echo "skipped: the shared fixtures are missing: $database (expected in ../shared/fixtures/mdb)"
      exit 77
    fi
  done
}

require_linux_cli() {
  if [ ! -x "$1" ]; then
    echo "skipped: the Linux command $1 is not built (cmake --build --preset default)"
    exit 77
  fi
}

# Every property of a database, in the host's list form, from its SQLite twin.
property_selection() { echo "($(sqlite3 "${1%.*}.db" "select group_concat(quote(Code), ',') from property"))"; }

# Makes RUN (a folder) for DATABASE: its data folder holding the database as property.mdb,
# and the logo, named relative to the working folder so that it reads the same on both
# systems (WINDOWS_BIN's own logo).
prepare_run() {
  local run=$1 database=$2 windows_bin=$3
  mkdir -p "$run/data"
  cp "$database" "$run/data/property.mdb"
  cp "$windows_bin/reportlogo.bmp" "$run/logo.bmp"
}

# Writes the Linux command's statement of RUN's database for SELECTION as OUTPUT (its
# extension picks the format), with the same settings the host's registry gets.
linux_statement() {
  local linux_cli=$1 run=$2 selection=$3 output=$4
  printf '[Settings]\napppath=%s\n[Configure]\nReportLogo=logo.bmp\n' "$run/data" >"$run/user.ini"
  (cd "$run" && LC_ALL=C.UTF-8 BRACKWELL_MACHINE_REGISTRY="$run/none/machine.reg" BRACKWELL_USER_SETTINGS="$run/user.ini" \
    "$linux_cli" statement --from "$period_from" --to "$period_to" --select "$selection" --output "$output" 2>/dev/null)
}

# Stores the host's settings for RUN in the machine-wide store (the data folder and the
# logo) and the engine's destination CODE and output file OUTPUT for the current user.
host_settings() {
  local run=$1 code=$2 output=$3
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Settings]\r\n"apppath"="%s"\r\n\r\n' \
      "$(registry_text "$(windows_path "$run/data")")"
    printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tollhaven\\Configure]\r\n"ReportLogo"="logo.bmp"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Pagewright\\Report]\r\n"Destination"=dword:%08x\r\n"OutputFile"="%s"\r\n' \
      "$code" "$(registry_text "$(windows_path "$output")")"
  } >"$run/settings.reg"
  host_reg import "$(windows_path "$run/settings.reg")" >/dev/null 2>&1
}

# Removes what host_settings stored.
forget_host_settings() {
  host_reg delete 'HKLM\SOFTWARE\Tollhaven' /f >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\Pagewright' /f >/dev/null 2>&1 || true
}

# Says whether WINDOWS equals LINUX byte for byte (WHAT names the comparison); on a
# difference shows it, with DETAILS (a file of the client's output), and answers 1.
same_output() {
  local what=$1 linux=$2 windows=$3 details=$4
  if [ -f "$windows" ] && cmp -s "$linux" "$windows"; then
    echo "same $what ($(wc -c <"$linux") bytes)"
    return 0
  fi
  echo "different $what:"
  [ -f "$details" ] && tr -d '\r' <"$details"
  if [ -f "$windows" ]; then diff "$linux" "$windows" | head -20; else echo "(no file written)"; fi
  return 1
}

com_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs the late-bound client (late_bound.vbs) under the script host of SYSTEM (system32 or
# syswow64) in RUN, printing the statement of SELECTION as JSON to OUTPUT. Answers 0 when
# the script's closing line says that nothing failed; what it printed is in RUN/script.out.
script_statement() {
  local system=$1 run=$2 selection=$3 output=$4
  rm -f "$output"
  host_settings "$run" 7 "$output"
  (cd "$run" && wine "$(system_program "$system" cscript)" //nologo "$(windows_path "$com_tests/late_bound.vbs")" \
    "$(windows_path "$output")" "$selection") >"$run/script.out" 2>&1 || true
  local summary
  summary=$(tr -d '\r' <"$run/script.out" | tail -n 1)
  [[ "$summary" =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]
}

# The late-bound client under SYSTEM's script host against the Linux command for each
# DATABASE: the JSON must be the same, byte for byte. WORK is a scratch folder and
# WINDOWS_BIN the folder of the logo. Answers 1 when any differs.
script_matches_linux() {
  local system=$1 linux_cli=$2 work=$3 windows_bin=$4
  shift 4
  local database failed=0
  for database in "$@"; do
    local name run selection
    name=$(basename "$database")
    run="$work/$system-$name"
    selection=$(property_selection "$database")
    prepare_run "$run" "$database" "$windows_bin"
    linux_statement "$linux_cli" "$run" "$selection" linux.json
    if ! script_statement "$system" "$run" "$selection" "$run/windows.json"; then
      echo "the script under $(system_program "$system" cscript) failed for $name:"
      tr -d '\r' <"$run/script.out"
      failed=1
    elif ! same_output "json from $(system_program "$system" cscript) for $name" "$run/linux.json" "$run/windows.json" \
      "$run/script.out"; then
      failed=1
    fi
  done
  return "$failed"
}

# Lists what of ours the registry still holds, in either view, for a 64-bit prefix: every
# key or value naming one of the identifiers written in the IDL files, or a programmatic
# identifier of ours. The 64-bit view's export holds the 32-bit one too (under Wow6432Node).
# WORK is a scratch folder. Prints nothing when nothing is left.
registrations_left() {
  local work=$1 root guids
  guids=$(grep -ohiE 'uuid\([0-9a-f-]{36}\)' "$com_tests"/../../src/com/*.idl | sed -E 's/uuid\((.*)\)/\1/')
  for root in 'HKLM\Software\Classes' 'HKCU\Software\Classes'; do
    rm -f "$work/classes.reg"
    wine reg export "$root" "$(windows_path "$work/classes.reg")" /y >/dev/null 2>&1 || continue
    iconv -f UTF-16 -t UTF-8 "$work/classes.reg" | tr -d '\r' |
      grep -iF -e Brackwell.clsReport -e Pagewright.Report $(printf -- '-e %s ' $guids) || true
  done
}
