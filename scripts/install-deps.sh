#!/usr/bin/env bash
# Installs every Debian package Brackwell needs to build, test, benchmark and run, and the
# source packages that the Windows build compiles.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# The 32-bit side of Wine (wine32:i386) runs the 32-bit Windows build's tests; its spooler
# reaches CUPS through the 32-bit libcups.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update
# mdbtools' commands (mdb-tables, mdb-export, mdb-schema) are the tests' independent reading of
# Jet files; the program reads them itself. dpkg-dev makes the Debian package (cpack) and
# mmdebstrap the clean Debian root it is tested in.
$SUDO apt-get install -y --no-install-recommends \
  g++ cmake ninja-build pkg-config make \
  libsqlite3-dev sqlite3 \
  mdbtools \
  libcairo2-dev libpango1.0-dev fonts-dejavu-core \
  libgdk-pixbuf-2.0-dev \
  libpugixml-dev \
  libcups2-dev cups cups-client cups-bsd ghostscript \
  libcli11-dev nlohmann-json3-dev \
  libgtest-dev libgmock-dev poppler-utils \
  libbenchmark-dev xz-utils \
  help2man groff-base \
  mmdebstrap \
  clang libclang-rt-14-dev \
  locales \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools \
  wine64 wine wine32:i386 libcups2:i386 libwine-dev dpkg-dev tcl libz-mingw-w64-dev \
  wixl msitools
# The Windows build compiles SQLite, pugixml, pixman, libpng and cairo from Debian's source
# packages.
$SUDO "$(dirname "$0")/fetch-sources.sh"
