#!/usr/bin/env bash
# Prints what builds the release, for dist/BUILDINFO beside dist/SHA256SUMS:
# its version and commit, the Debian release, the versions of the packages
# whose programs and import libraries make its bytes, and the tools' own
# version lines. Someone with the same packages gets the same bytes.
#   tools/build-info.sh             all of it
#   tools/build-info.sh --version   the version alone, as the check kit names it
# The version is the tag v* at HEAD (the highest, if several), else the
# commit; either with " with uncommitted changes" when tracked files differ
# from it. The launcher itself carries no version.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
top=$(cd "$(dirname "$0")/.." && pwd)

version() {
  local commit tag version
  commit=$(git -C "$top" rev-parse --verify -q HEAD 2>/dev/null) ||
    { echo "unknown (not built from a git checkout git can read)"; return; }
  tag=$(git -C "$top" tag --points-at HEAD --list 'v*' --sort=-version:refname 2>/dev/null | head -n 1)
  version=${tag:-commit $commit}
  # Tracked files only: the tests leave caches (__pycache__) in the tree.
  [ -z "$(git -C "$top" status --porcelain --untracked-files=no 2>/dev/null)" ] ||
    version+=" with uncommitted changes"
  echo "$version"
}

case ${1:-} in
  --version) version; exit 0 ;;
  '') ;;
  *) echo "usage: build-info.sh [--version]" >&2; exit 2 ;;
esac

echo "# What built the files in SHA256SUMS (tools/build-release.sh). With these"
echo "# packages, the same sources give the same bytes."
echo "version: $(version)"
echo "commit: $(git -C "$top" rev-parse --verify -q HEAD 2>/dev/null || echo unknown)"
. /etc/os-release 2>/dev/null
echo "debian: ${PRETTY_NAME:-unknown}, $(cat /etc/debian_version 2>/dev/null || echo 'version unknown')"
for package in g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  mingw-w64-common cmake ninja-build; do
  echo "package: $package $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo 'not installed')"
done
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-ld i686-w64-mingw32-windres \
  x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-ld x86_64-w64-mingw32-windres; do
  echo "$tool: $("$tool" --version 2>/dev/null | sed -n 1p || echo 'missing')"
done
for compiler in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix; do
  echo "$compiler -dumpfullversion: $("$compiler" -dumpfullversion 2>/dev/null || echo 'missing')"
done
# The icon is drawn by a Python script.
echo "python3: $(python3 --version 2>&1)"
