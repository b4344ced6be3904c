#!/usr/bin/env bash
# Builds the 32-bit release and its 64-bit twin into dist/, with their
# checksums, what built them (dist/BUILDINFO), and the check kit around the
# release in dist/check/ (and around the twin in dist/check-x64/, which the
# wine8 stage runs under 64-bit Wine). A dist/signed/ from an earlier signing stays only if
# it is this release signed; else it is set aside in build/set-aside/. Needs
# the cross toolchain, CMake and Python, and builds no test: the release
# presets have build folders of their own (build/release-*), so a test build
# is never reconfigured by this.
#   tools/build-release.sh
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/.."
[ $# = 0 ] || { echo "usage: build-release.sh" >&2; exit 2; }

# A signing run stopped half-way leaves the earlier signed files in
# dist/.signing.*: they go back before anything is rebuilt, or putting them
# back later would mix them with the new build.
python3 tools/sign/install.py recover dist
for arch in x86 x64; do
  cmake --preset "release-$arch" >/dev/null
  cmake --build --preset "release-$arch" --target tovaldrine
  mkdir -p "dist/$arch"
  cp "build/release-$arch/launcher/tovaldrine.exe" "dist/$arch/tovaldrine.exe"
done
(cd dist && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe > SHA256SUMS)
tools/build-info.sh > dist/BUILDINFO
kept=0
tools/sign/rebuilt.sh dist build/set-aside || kept=$?
[ "$kept" != 2 ] || exit 1

# The kit's random trial takes its expectation from a reference reading of the
# rules, apart from the launcher's sources, built for this machine.
cmake --preset release-host >/dev/null
cmake --build --preset release-host --target expected_parameters
# The kit around the release in dist/check/, and the same around the x86-64
# twin in dist/check-x64/, which the wine8 stage runs under 64-bit Wine as
# it stands here.
for arch in x86 x64; do
  cmake --build --preset "release-$arch" --target check stand_in_game
  out=$([ "$arch" = x86 ] && echo dist/check || echo dist/check-x64)
  # The kit carries the file that ships: the signed one, when it was kept.
  release=$arch/tovaldrine.exe
  [ "$arch:$kept" != x86:0 ] || release=signed/x86/tovaldrine.exe
  python3 kit/make_kit.py --out "$out" \
    --release "dist/$release" --sums dist/SHA256SUMS --sums-name "$release" \
    --check "build/release-$arch/kit/check.exe" --game "build/release-$arch/kit/game/hl.exe" \
    --expectation build/release-host/kit/expectation/expected_parameters
done
