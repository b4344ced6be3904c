#!/usr/bin/env bash
# Builds the 32-bit release and its 64-bit twin into dist/, with their
# checksums, and the check kit around the release in dist/check/.
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in x86 x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target tovaldrine
  mkdir -p "dist/$preset"
  cp "build/$preset/launcher/tovaldrine.exe" "dist/$preset/tovaldrine.exe"
done
(cd dist && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe > SHA256SUMS)

# The kit's random trial takes its expectation from the launcher's own sources,
# built for this machine.
cmake --preset host >/dev/null
cmake --build --preset host --target expected_parameters
cmake --build --preset x86 --target check stand_in_game
python3 tests/check/make_kit.py --out dist/check \
  --release dist/x86/tovaldrine.exe --sums dist/SHA256SUMS --sums-name x86/tovaldrine.exe \
  --check build/x86/tests/check/check.exe --game build/x86/tests/wine/hl.exe \
  --expectation build/host/tests/wine/expectation/expected_parameters
