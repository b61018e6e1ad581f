#!/usr/bin/env bash
# The Windows Installer package as an administrator uses it: built by the 64-bit build's
# target msi, installed quietly with the host's data folder (APPPATH) into a prefix of its
# own, where both script hosts then print the statement the Linux command prints; removed
# again, after which neither view of the registry holds anything of ours, neither Program
# Files folder a file of ours, and the data folder's setting, which is the host's, stays.
# A package of a later version (made from the same source with another version number)
# replaces the installed one in place.
#
#   installer.sh RUNNER PREFIX BUILD LINUX_CLI DATABASE
#
# BUILD is the 64-bit build's folder. Exits 77 (skipped) when the 32-bit build, the Linux
# command, the database or Wine's 32-bit side is missing.
set -euo pipefail
runner=$1 prefix=$2 build=$3 linux_cli=$4 database=$5
source "$(dirname "$0")/com_test_lib.sh"
require_linux_cli "$linux_cli"
require_fixtures "$database"
x86_bin=$(sed -n 's/^BRACKWELL_X86_BUILD_DIR:PATH=//p' "$build/CMakeCache.txt")/bin
if [ ! -f "$x86_bin/brackwell.dll" ] || [ ! -f "$x86_bin/pagewright.dll" ]; then
  echo "skipped: no 32-bit DLLs in $x86_bin for the package (cmake --preset windows-x86 && cmake --build --preset windows-x86)"
  exit 77
fi
# A prefix that a failed run left with the package installed is made afresh.
if [ -d "$prefix/drive_c/Program Files/Brackwell" ] || [ -d "$prefix/drive_c/Program Files (x86)/Brackwell" ]; then
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$prefix" "$prefix.lock"
fi
wine cmd /c exit >/dev/null 2>&1 || true
if [ ! -f "$prefix/drive_c/windows/syswow64/cscript.exe" ]; then
  echo "skipped: this Wine has no 32-bit side (install wine32:i386: scripts/install-deps.sh)"
  exit 77
fi
cmake --build "$build" --target msi | tail -n 1
msi="$build/brackwell-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-x64.msi"
work=$(mktemp -d)
trap 'forget_host_settings; rm -rf "$work" "$build/brackwell-later.wxs" "$build/brackwell-later.msi"' EXIT

failed=0
fail() { echo "$*"; failed=1; }
ours=(brackwell.dll pagewright.dll owner.rdn summary.rdn reportlogo.bmp)
folders=("$prefix/drive_c/Program Files/Brackwell" "$prefix/drive_c/Program Files (x86)/Brackwell")
run="$work/system32-$(basename "$database")"
data=$(windows_path "$run/data")

echo "== installed with APPPATH=$data"
wine "$(system_program system32 msiexec)" /i "$(windows_path "$msi")" "APPPATH=$data" /qn || fail "msiexec /i failed"
for folder in "${folders[@]}"; do
  for file in "${ours[@]}"; do [ -f "$folder/$file" ] || fail "not installed: $folder/$file"; done
done
apppath=$( (host_reg query 'HKLM\SOFTWARE\Tollhaven\Settings' /v apppath 2>/dev/null || true) | tr -d '\r' |
  sed -n 's/^ *apppath *REG_SZ *//p')
[ "$apppath" = "$data" ] || fail "the host's apppath setting is '$apppath', not '$data'"
script_matches_linux syswow64 "$linux_cli" "$work" "$(dirname "$msi")/bin" "$database" || failed=1
script_matches_linux system32 "$linux_cli" "$work" "$(dirname "$msi")/bin" "$database" || failed=1

# The installed products of our upgrade code, by the product codes the packages' own
# tables give; the uninstall key of each installed product is under its product code.
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
installed() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$1" >/dev/null 2>&1; }

echo "== upgraded to a later version"
version=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')
sed -e "s/Version=\"$version\"/Version=\"$((${version%%.*} + 1)).0.0\"/" -e "s/Id=\"$(product_code "$msi" | tr -d "{}")\"/Id=\"2A1F3C55-7E0B-4D6A-9C1E-5B8F0D2E4A71\"/" \
  "$build/brackwell.wxs" >"$build/brackwell-later.wxs"
later="$build/brackwell-later.msi"
"$(dirname "$0")/../../cmake/make-msi.sh" wixl msibuild x86_64-w64-mingw32-objcopy "$x86_bin" "$build/bin" \
  "$build/brackwell-later.wxs" "$later" >/dev/null
wine "$(system_program system32 msiexec)" /i "$(windows_path "$later")" /qn || fail "msiexec /i of the later version failed"
installed "$(product_code "$later")" || fail "the later version is not installed"
! installed "$(product_code "$msi")" || fail "the earlier version is still installed beside the later one"
for folder in "${folders[@]}"; do
  for file in "${ours[@]}"; do [ -f "$folder/$file" ] || fail "missing after the upgrade: $folder/$file"; done
done
script_matches_linux system32 "$linux_cli" "$work" "$(dirname "$msi")/bin" "$database" || failed=1

echo "== removed"
wine "$(system_program system32 msiexec)" /x "$(windows_path "$later")" /qn || fail "msiexec /x failed"
! installed "$(product_code "$later")" || fail "the package is still installed"
for folder in "${folders[@]}"; do
  for file in "${ours[@]}"; do [ ! -e "$folder/$file" ] || fail "left behind: $folder/$file"; done
done
left=$(registrations_left "$work")
[ -z "$left" ] || fail "the registry still holds, of ours:"$'\n'"$(echo "$left" | head -20)"
host_reg query 'HKLM\SOFTWARE\Tollhaven\Settings' /v apppath >/dev/null 2>&1 ||
  fail "the host's apppath setting went with the package"
[ "$failed" -ne 0 ] || echo "installed, served both script hosts, and removed clean"
exit "$failed"
