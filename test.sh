#!/usr/bin/env bash
# Builds everything and runs every test; the last line sums them up.
#   ./test.sh
set -uo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh release sign wine wine10 guest test || exit 1

# shellcheck source=tests/stages/stages.sh
. tests/stages/stages.sh

# Builds the benchmark and runs it once, briefly. Its figures are for reading;
# only a failure to build or to run it counts.
benchmark() {
  cmake --preset bench >/dev/null && cmake --build --preset bench &&
    build/bench/bench/bench_parameters --benchmark_min_time=0.05
}

# test.sh's own counting, with stand-in stages.
run_stage stages tests/stages/stages_test.sh
# The README and docs/: every relative link resolves, and every restatement of
# the exit codes and the imports matches launcher/exit_codes.h and
# platform/imports.txt.
run_stage docs sh -c 'python3 -m unittest -q tests/docs/check_links_test.py tests/docs/contract_test.py &&
  python3 tests/docs/check_links.py && python3 tests/docs/contract.py'
run_preset host
# The CI workflow, linted, and the scripts its jobs run; the workflow itself
# cannot run here.
run_stage workflow tests/ci/check.sh
# dist/: the release, its twin and the check kit, from build folders of their
# own (build/release-*), which the test presets never share.
run_stage release tools/build-release.sh
# Signing the release with a throwaway certificate, on a copy of dist/, and the
# signed x86-64 twin through the check kit under 64-bit Wine. The signed copy
# is kept for the emulated machine.
run_stage sign tests/sign/sign_test.sh --end-to-end --keep build/sign-test/dist
run_preset x86
run_preset x64
# The x86-64 twin's kit under Wine 10, in a Debian 13 root, from an ordinary
# folder, a drive's root and a network folder, which Wine 8 cannot start from.
run_stage wine10 tests/wine10/tier.sh
# The release itself, signed, under 32-bit Wine, in the emulated machine.
run_stage x86-guest tests/guest/x86_tier.sh --dist build/sign-test/dist
run_preset sanitize
run_preset fuzz
run_stage bench benchmark
# The release's own instructions per start against the floor's, under a CPU
# emulator: deterministic, so held to budgets.
run_stage bench-counts bench/count.sh

stages_summary
