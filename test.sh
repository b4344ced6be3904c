#!/usr/bin/env bash
# Builds everything and runs every test; the last line sums them up.
#   ./test.sh
set -uo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh release sign wine wine10 guest test || exit 1

passed=0
failed=0
broken=()

# Runs one CTest preset after building it, and adds its counts to the totals.
run_preset() {
  local preset=$1 log
  echo "== $preset"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    broken+=("$preset (build)")
    return
  fi
  log=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$log"
  local total failures
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  failures=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$total" ]; then
    broken+=("$preset (no tests ran)")
    return
  fi
  passed=$((passed + total - failures))
  failed=$((failed + failures))
  [ "$failures" = 0 ] || broken+=("$preset")
}

# Runs a stage that is one script, counted as one test.
run_stage() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    broken+=("$name")
  fi
}

# Builds the benchmark and runs it once, briefly. Its figures are for reading;
# only a failure to build or to run it counts.
run_benchmark() {
  echo "== bench"
  { cmake --preset bench >/dev/null && cmake --build --preset bench &&
    build/bench/bench/bench_parameters --benchmark_min_time=0.05; } || broken+=("bench")
}

# The README and docs/: every relative link resolves.
run_stage docs sh -c 'python3 -m unittest -q tests/docs/check_links_test.py && python3 tests/docs/check_links.py'
run_preset host
# The CI workflow, linted, and the scripts its jobs run; the workflow itself
# cannot run here.
run_stage workflow tests/ci/check.sh
# dist/: the release, its twin and the check kit, whose random trial takes its
# expectation from the host build.
run_stage release tools/build-release.sh --with-tests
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
run_benchmark
# The release's own instructions per start against the floor's, under a CPU
# emulator: deterministic, so held to budgets.
run_stage bench-counts bench/count.sh

echo
[ ${#broken[@]} = 0 ] || echo "failing: ${broken[*]}"
echo "$passed passed, $failed failed"
[ ${#broken[@]} = 0 ]
