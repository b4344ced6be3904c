#!/usr/bin/env bash
# Prints what builds the release, for dist/BUILDINFO beside dist/SHA256SUMS:
# the Debian release, the versions of the packages whose programs and import
# libraries make its bytes, and the tools' own version lines. Someone with the
# same packages gets the same bytes.
set -uo pipefail
echo "# What built the files in SHA256SUMS (tools/build-release.sh). With these"
echo "# packages, the same sources give the same bytes."
. /etc/os-release 2>/dev/null
echo "debian: ${PRETTY_NAME:-unknown}, $(cat /etc/debian_version 2>/dev/null || echo 'version unknown')"
for package in g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
  mingw-w64-common cmake ninja-build; do
  echo "package: $package $(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo 'not installed')"
done
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-ld i686-w64-mingw32-windres \
  x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-ld x86_64-w64-mingw32-windres; do
  echo "$tool: $("$tool" --version 2>/dev/null | head -n 1 || echo 'missing')"
done
for compiler in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix; do
  echo "$compiler -dumpfullversion: $("$compiler" -dumpfullversion 2>/dev/null || echo 'missing')"
done
# The icon is drawn by a Python script.
echo "python3: $(python3 --version 2>&1)"
