#!/usr/bin/env bash
# Builds the 32-bit release and its 64-bit twin into dist/, with their
# checksums, what built them (dist/BUILDINFO), and the check kit around the
# release in dist/check/. Needs the cross toolchain, CMake and Python, and
# builds no test; --with-tests configures the presets with their tests, as
# test.sh then builds them.
#   tools/build-release.sh [--with-tests]
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
case ${1:-} in
  --with-tests) tests=ON ;;
  '') ;;
  *) echo "usage: build-release.sh [--with-tests]" >&2; exit 2 ;;
esac

for preset in x86 x64; do
  cmake --preset "$preset" -DTOVALDRINE_TESTS=$tests >/dev/null
  cmake --build --preset "$preset" --target tovaldrine
  mkdir -p "dist/$preset"
  cp "build/$preset/launcher/tovaldrine.exe" "dist/$preset/tovaldrine.exe"
done
(cd dist && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe > SHA256SUMS)
tools/build-info.sh > dist/BUILDINFO

# The kit's random trial takes its expectation from a reference reading of the
# rules, apart from the launcher's sources, built for this machine.
cmake --preset host -DTOVALDRINE_TESTS=$tests >/dev/null
cmake --build --preset host --target expected_parameters
# The same kit around the x86-64 twin, for trying by hand under 64-bit Wine.
for preset in x86 x64; do
  cmake --build --preset "$preset" --target check stand_in_game
  out=$([ "$preset" = x86 ] && echo dist/check || echo build/x64/check-kit)
  python3 tests/check/make_kit.py --out "$out" \
    --release "dist/$preset/tovaldrine.exe" --sums dist/SHA256SUMS --sums-name "$preset/tovaldrine.exe" \
    --check "build/$preset/tests/check/check.exe" --game "build/$preset/tests/wine/hl.exe" \
    --expectation build/host/tests/wine/expectation/expected_parameters
done
