#!/usr/bin/env bash
# Fetches and unpacks Debian source packages that the Windows build compiles itself, since
# Debian ships no mingw-w64 builds of them. apt runs with a private configuration whose
# deb-src list is derived from the system's own package sources, so no host is named here
# and the system's apt state is left alone.
#
#   scripts/fetch-sources.sh [--dest DIR] [PACKAGE...]
#
# DIR defaults to .deps/ in the source tree (ignored by git). Each package is unpacked to
# DIR/PACKAGE (a link to its versioned folder); one already unpacked is not fetched again.
# A mirror may lack a version's files: the versions apt knows are tried newest first, and
# where only the upstream tarball can be had it is unpacked alone, with a warning.
set -euo pipefail
cd "$(dirname "$0")/.."

dest="$(pwd)/.deps"
packages=()
while [ $# -gt 0 ]; do
  case "$1" in
    --dest) dest=$2; shift 2 ;;
    -*) echo "fetch-sources.sh: unknown option $1" >&2; exit 2 ;;
    *) packages+=("$1"); shift ;;
  esac
done
if [ ${#packages[@]} -eq 0 ]; then
  packages=(sqlite3 pugixml cairo pixman libpng1.6)
fi
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

missing=()
for package in "${packages[@]}"; do
  [ -d "$dest/$package" ] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

apt_dir="$dest/.apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"

# The system's package sources with every binary entry turned into a source entry.
: >"$apt_dir/sources.list"
rm -f "$apt_dir"/sources.list.d/*
found=0
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
    >"$apt_dir/sources.list.d/debian-src.sources"
  found=1
fi
if [ -f /etc/apt/sources.list ] && grep -qE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
  sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' /etc/apt/sources.list >"$apt_dir/sources.list"
  found=1
fi
if [ "$found" -eq 0 ]; then
  echo "fetch-sources.sh: no package sources found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list" >&2
  exit 1
fi

cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::sourcelist "$apt_dir/sources.list";
Dir::Etc::sourceparts "$apt_dir/sources.list.d";
Dir::State::lists "$apt_dir/lists";
Dir::Cache::archives "$apt_dir/archives";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
export APT_CONFIG="$apt_dir/apt.conf"

apt-get update -qq

# Unpacks PACKAGE into the current folder: the newest version whose files the mirror
# serves, else the upstream tarball of the newest version without Debian's changes.
unpack() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -urV); do
    if apt-get source -qq "$package=$version" >/dev/null 2>&1; then
      return 0
    fi
  done
  rm -rf ./*/
  local orig
  orig=$(find . -maxdepth 1 -name "*.orig.tar.*" ! -name "*.asc" | sort -rV | head -n 1)
  if [ -n "$orig" ] && mkdir upstream && tar --no-same-owner -xf "$orig" -C upstream; then
    echo "fetch-sources.sh: warning: only the upstream source of $package could be fetched; it is used without Debian's changes" >&2
    local top
    top=$(find upstream -mindepth 1 -maxdepth 1 -type d)
    mv "$top" . && rmdir upstream
    return 0
  fi
  return 1
}

work="$dest/.unpack"
for package in "${missing[@]}"; do
  rm -rf "$work" && mkdir -p "$work"
  if ! (cd "$work" && unpack "$package"); then
    echo "fetch-sources.sh: apt-get source $package failed, and no upstream tarball of it was fetched" >&2
    exit 1
  fi
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$unpacked" ]; then
    echo "fetch-sources.sh: apt-get source $package unpacked nothing" >&2
    exit 1
  fi
  name=$(basename "$unpacked")
  rm -rf "${dest:?}/$name"
  mv "$unpacked" "$dest/$name"
  ln -sfn "$name" "$dest/$package"
  echo "fetched $package ($name)"
done
rm -rf "$work"
