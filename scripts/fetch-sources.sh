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
  packages=(sqlite3 pugixml)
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
work="$dest/.unpack"
for package in "${missing[@]}"; do
  rm -rf "$work" && mkdir -p "$work"
  if ! (cd "$work" && apt-get source -qq "$package" >/dev/null 2>&1); then
    # Some package sources serve the upstream tarball but not Debian's own files; the build
    # needs only the upstream source, so that tarball alone will do.
    orig=$(find "$work" -maxdepth 1 -name '*.orig.tar.*' | head -n 1)
    if [ -z "$orig" ]; then
      echo "fetch-sources.sh: apt-get source $package failed, and no upstream tarball of it was fetched" >&2
      exit 1
    fi
    echo "fetch-sources.sh: $package: unpacking the upstream tarball $(basename "$orig") without Debian's changes" >&2
    mkdir -p "$work/upstream"
    tar -xf "$orig" -C "$work/upstream"
    top=$(find "$work/upstream" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$top" "$work/$(basename "$top")"
    rm -rf "$work/upstream"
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
