#!/usr/bin/env bash
# Counts the instructions of one start of the shipped 32-bit release against
# the floor (bench/floor.c) under the Unicorn CPU emulator, for three inputs,
# and fails when the release's count over the floor's is past its budget. The
# counts are the same on every run: a budget on them is a test, not a timing.
#   bench/count.sh [RELEASE]   RELEASE: dist/x86/tovaldrine.exe by default,
#                              as tools/build-release.sh leaves it
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/.."
release=${1:-dist/x86/tovaldrine.exe}
[ -f "$release" ] || { echo "no $release: run tools/build-release.sh first" >&2; exit 1; }
# The floor from the release's own build folder, built as the release is.
cmake --preset release-x86 >/dev/null
cmake --build --preset release-x86 --target floor >/dev/null
exec bench/count_instructions.py --check --release "$release" --floor build/release-x86/bench/floor.exe
