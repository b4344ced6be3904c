# shellcheck shell=bash
# The stages of test.sh and their counts, sourced by it. Every stage that
# fails adds at least one to the failed count, so that the last line never
# reads "0 failed" when test.sh fails.
passed=0
failed=0
broken=()

# A stage that failed: named in the summary, and COUNT (at least one) failed.
stage_failed() {
  local name=$1 count=${2:-1}
  [ "$count" -gt 0 ] 2>/dev/null || count=1
  broken+=("$name")
  failed=$((failed + count))
}

# Runs one CTest preset after building it, and adds its counts to the totals.
run_preset() {
  local preset=$1 log status total failures
  echo "== $preset"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    stage_failed "$preset (build)"
    return
  fi
  log=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  failures=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$total" ] || [ -z "$failures" ]; then
    stage_failed "$preset (no tests ran)"
    return
  fi
  passed=$((passed + total - failures))
  if [ "$failures" -gt 0 ]; then
    stage_failed "$preset" "$failures"
  elif [ "$status" != 0 ]; then
    # CTest failed without a failed test to show for it.
    stage_failed "$preset (ctest exit $status)"
  fi
}

# Runs a stage that is one command, counted as one test.
run_stage() {
  local name=$1
  shift
  echo "== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    stage_failed "$name"
  fi
}

# The last lines: what failed, and the counts. Fails when anything failed.
stages_summary() {
  echo
  [ ${#broken[@]} = 0 ] || echo "failing: ${broken[*]}"
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
