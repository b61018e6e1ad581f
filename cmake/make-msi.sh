#!/usr/bin/env bash
# Builds the Windows Installer package from the .wxs that cmake/BrackwellMsi.cmake made:
# copies the four DLLs without their debug information into msi/x86 and msi/x64 beside the
# .wxs, runs wixl, and sets what wixl cannot say (the data folder's setting is kept when the
# package is removed and written only when APPPATH is given; APPPATH may be passed to a
# per-machine installation).
#
#   make-msi.sh WIXL MSIBUILD OBJCOPY X86_BIN X64_BIN WXS MSI
set -euo pipefail
wixl=$1 msibuild=$2 objcopy=$3 x86_bin=$4 x64_bin=$5 wxs=$6 msi=$7
for tool in "$wixl" "$msibuild"; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-msi.sh: $tool is not installed (Debian packages wixl and msitools): scripts/install-deps.sh installs them" >&2
    exit 1
  fi
done
folder=$(dirname "$wxs")
for dll in brackwell pagewright; do
  if [ ! -f "$x86_bin/$dll.dll" ]; then
    echo "make-msi.sh: the package takes the 32-bit DLLs from $x86_bin, which has no $dll.dll:" \
      "build them first (cmake --preset windows-x86 && cmake --build --preset windows-x86)" >&2
    exit 1
  fi
  mkdir -p "$folder/msi/x86" "$folder/msi/x64"
  "$objcopy" --strip-debug "$x86_bin/$dll.dll" "$folder/msi/x86/$dll.dll"
  "$objcopy" --strip-debug "$x64_bin/$dll.dll" "$folder/msi/x64/$dll.dll"
done
rm -f "$msi"
(cd "$folder" && "$wixl" -a x64 -o "$msi" "$wxs")
# msidbComponentAttributesRegistryKeyPath (4) and msidbComponentAttributesPermanent (16).
"$msibuild" "$msi" -q "UPDATE Component SET Attributes = 20 WHERE Component = 'AppPath'"
"$msibuild" "$msi" -q "UPDATE Component SET Condition = 'APPPATH' WHERE Component = 'AppPath'"
"$msibuild" "$msi" -q "UPDATE Property SET Value = 'APPPATH;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE Property = 'SecureCustomProperties'"
echo "wrote $msi ($(du -h "$msi" | cut -f1))"
