#!/usr/bin/env bash
# Builds the 32-bit release twice from copies of the source tree in two
# different folders, at two different times, and checks that the two
# executables are byte for byte the same.
#   check_reproducible.sh SOURCE_DIR
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
  local copy=$1
  mkdir -p "$copy"
  tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -
  (cd "$copy" && cmake --preset release-x86 >/dev/null && cmake --build --preset release-x86 --target tovaldrine >/dev/null)
}

build "$work/first"
sleep 1
build "$work/second one/with a longer path"
first="$work/first/build/release-x86/launcher/tovaldrine.exe"
second="$work/second one/with a longer path/build/release-x86/launcher/tovaldrine.exe"
if cmp "$first" "$second"; then
  echo "two builds are identical: $(sha256sum <"$first" | cut -d' ' -f1)"
else
  echo "FAIL: two builds of the same sources differ"
  exit 1
fi
