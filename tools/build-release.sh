#!/usr/bin/env bash
# Builds the 32-bit release and its 64-bit twin into dist/, with their checksums.
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in x86 x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target tovaldrine
  mkdir -p "dist/$preset"
  cp "build/$preset/launcher/tovaldrine.exe" "dist/$preset/tovaldrine.exe"
done
(cd dist && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe > SHA256SUMS)
