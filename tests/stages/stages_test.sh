#!/usr/bin/env bash
# test.sh's counting (stages.sh) with stand-in stages, and cmake and ctest
# replaced by functions that fail as a preset's name says: each case's last
# line and exit code, and that a failing run never reads "0 failed"; stages
# chosen by name with the stages they need, and those not run when a needed
# one failed; the install step, whose failure counts as one failed step; and
# tools/install-deps.sh itself (install_deps_test.sh).
#   tests/stages/stages_test.sh
set -u
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
failures=0

# The stand-ins. Presets: ok (4 tests pass), unconfigurable, unbuildable,
# empty (CTest finds no test), two-of-five (2 of 5 fail), errored (CTest
# fails with no failed test).
# shellcheck disable=SC2016 # code, expanded in the shell that runs each case
stand_ins='
cmake() {
  case "$*" in
    "--preset unconfigurable" | "--build --preset unbuildable") return 1 ;;
  esac
}
ctest() {
  case $2 in
    ok) echo "100% tests passed, 0 tests failed out of 4" ;;
    empty) echo "No tests were found!!!"; return 8 ;;
    two-of-five) echo "60% tests passed, 2 tests failed out of 5"; return 8 ;;
    errored) echo "100% tests passed, 0 tests failed out of 3"; return 8 ;;
  esac
}
'

# check NAME STAGES LAST_LINE EXIT_CODE [FAILING_LINE]
check() {
  local name=$1 stages=$2 last=$3 code=$4 failing=${5:-} out status
  # Under test.sh's own options.
  out=$(bash -c "set -uo pipefail
$stand_ins
. '$here/stages.sh'
$stages
stages_summary" 2>&1)
  status=$?
  if [ "$(tail -n 1 <<<"$out")" != "$last" ] || [ "$status" != "$code" ]; then
    echo "FAIL $name: ended with \"$(tail -n 1 <<<"$out")\" and exit code $status, not \"$last\" and $code"
    failures=$((failures + 1))
  fi
  if [ -n "$failing" ] && ! grep -qxF "$failing" <<<"$out"; then
    echo "FAIL $name: no line \"$failing\" in:"
    echo "$out"
    failures=$((failures + 1))
  fi
  if [ "$status" != 0 ] && grep -q '^0 failed\| 0 failed$' <<<"$(tail -n 1 <<<"$out")"; then
    echo "FAIL $name: exit code $status under \"$(tail -n 1 <<<"$out")\""
    failures=$((failures + 1))
  fi
}

check "all pass" "run_stage one true; run_preset ok" "5 passed, 0 failed" 0
check "a stage fails" "run_stage one true; run_stage two false" "1 passed, 1 failed" 1 "failing: two"
check "a stage's exit code is what counts" "run_stage one sh -c 'exit 3'" "0 passed, 1 failed" 1 "failing: one"
check "a preset does not configure" "run_preset unconfigurable" "0 passed, 1 failed" 1 \
  "failing: unconfigurable (build)"
check "a preset does not build" "run_preset ok; run_preset unbuildable" "4 passed, 1 failed" 1 \
  "failing: unbuildable (build)"
check "a preset runs no test" "run_preset empty" "0 passed, 1 failed" 1 "failing: empty (no tests ran)"
check "a preset's tests fail" "run_preset two-of-five" "3 passed, 2 failed" 1 "failing: two-of-five"
check "CTest fails with no failed test" "run_preset errored" "3 passed, 1 failed" 1 \
  "failing: errored (ctest exit 8)"
check "failures add up" \
  "run_stage one false; run_preset two-of-five; run_preset unbuildable; run_stage two true; run_preset ok" \
  "8 passed, 4 failed" 1 "failing: one two-of-five unbuildable (build)"

# Stages chosen by name, with what they need. check_output NAME SCRIPT EXIT_CODE
# EXPECTED: the whole output, after SCRIPT declares the stages below.
declared='stage a "" "one" echo ran a
stage b "" "two" echo ran b
stage c "a" "three one" echo ran c
stage d "c b" "" echo ran d
stage e "" "" echo ran e'
check_output() {
  local name=$1 script=$2 code=$3 expected=$4 out status
  out=$(bash -c "set -uo pipefail
$stand_ins
. '$here/stages.sh'
$declared
$script" 2>&1)
  status=$?
  if [ "$out" != "$expected" ] || [ "$status" != "$code" ]; then
    echo "FAIL $name: exit code $status (not $code), and printed:"
    echo "$out"
    echo "-- not:"
    echo "$expected"
    failures=$((failures + 1))
  fi
}

check_output "a stage and the stages it needs, in the order declared" \
  "select_stages d; run_selected; stages_summary" 0 "== a
ran a
== b
ran b
== c
ran c
== d
ran d

4 passed, 0 failed"
check_output "no name: every stage" "select_stages; run_selected; stages_summary | tail -n 1" 0 \
  "== a
ran a
== b
ran b
== c
ran c
== d
ran d
== e
ran e
5 passed, 0 failed"
check_output "a stage named twice, and one it also needs, run once" \
  "select_stages c a c; run_selected; stages_summary" 0 "== a
ran a
== c
ran c

2 passed, 0 failed"
check_output "the install groups of the stages chosen and their needs" \
  "select_stages c; selected_groups" 0 "one
three"
check_output "no install group" "select_stages e; selected_groups" 0 ""
check_output "the list" "list_stages" 0 "a  installs: one
b  installs: two
c  needs: a  installs: three one
d  needs: c b
e"
check_output "a name no stage has" "select_stages a nosuch && echo selected" 2 \
  "no stage 'nosuch'; the stages: a b c d e"
check_output "a need declared after the stage" 'stage f "g" "" true; stage g "" "" true; echo declared' 2 \
  "stage f needs g, which is not declared before it"
# A needed stage that fails: the stages after it say why, and the failure is
# counted once.
check_output "a needed stage fails" \
  "stage_command[a]='run_stage a false'; select_stages d e; run_selected; stages_summary" 1 "== a
== b
ran b
== c
not run: \`a\` failed
== d
not run: \`c\` was not run
== e
ran e

failing: a
not run: c d
2 passed, 1 failed"
check_output "two needs fail" \
  "stage_command[b]='run_stage b false'; stage_command[c]='run_preset two-of-five'; select_stages d; run_selected; stages_summary" 1 "== a
ran a
== b
== two-of-five
60% tests passed, 2 tests failed out of 5
== d
not run: \`c\` failed, \`b\` failed

failing: b two-of-five
not run: d
4 passed, 3 failed"

# The install step, by a stand-in installer that says what it was asked for
# and fails when asked for group "two", with install-deps.sh's kind of line.
installs='fails_on_two() {
  echo "asked for: $*"
  case " $* " in *" two "*) echo "install-deps.sh: apt-get install failed for: b2; read apt-get'"'"'s message above" >&2; return 1 ;; esac
}
installer=fails_on_two'
check_output "the install succeeds: the stages run" \
  "$installs; select_stages c; install_selected && run_selected; stages_summary" 0 "asked for: one three
== a
ran a
== c
ran c

2 passed, 0 failed"
check_output "no group to install: the installer is not called" \
  "$installs; select_stages e; install_selected && run_selected; stages_summary" 0 "== e
ran e

1 passed, 0 failed"
check_output "the install fails: its line, no stage run, and the count" \
  "$installs; select_stages d; install_selected && run_selected; stages_summary" 1 "asked for: one three two
install-deps.sh: apt-get install failed for: b2; read apt-get's message above

failing: install (fails_on_two one three two)
not run: a b c d
0 passed, 1 failed"

[ "$failures" = 0 ] && echo "stages: all cases passed" || echo "stages: $failures failed"
# The install step they call, against stand-ins for apt.
"$here/install_deps_test.sh" || failures=$((failures + 1))
[ "$failures" = 0 ]
