# shellcheck shell=bash
# The stages of test.sh and their counts, sourced by it. Every stage that
# fails adds at least one to the failed count, so that the last line never
# reads "0 failed" when test.sh fails. A stage whose needed stage failed is
# not run, and not counted again.
passed=0
failed=0
broken=()
not_run=()
# Each stage in the order declared, with what it needs and how it runs.
stages=()
declare -A stage_needs=() stage_groups=() stage_command=() stage_outcome=() selected=()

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
    return 1
  fi
  log=$(mktemp)
  ctest --preset "$preset" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  failures=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  if [ -z "$total" ] || [ -z "$failures" ]; then
    stage_failed "$preset (no tests ran)"
    return 1
  fi
  passed=$((passed + total - failures))
  if [ "$failures" -gt 0 ]; then
    stage_failed "$preset" "$failures"
    return 1
  elif [ "$status" != 0 ]; then
    # CTest failed without a failed test to show for it.
    stage_failed "$preset (ctest exit $status)"
    return 1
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
    return 1
  fi
}

# stage NAME NEEDS GROUPS COMMAND...: declares a stage that is one command.
# NEEDS, the stages whose output it reads; GROUPS, the tools/install-deps.sh
# groups it needs (each a space-separated list, maybe empty).
stage() {
  local name=$1 needs=$2 groups=$3 need list
  shift 3
  # Declared in an order where what a stage needs runs before it.
  read -ra list <<<"$needs"
  for need in "${list[@]}"; do
    [ -n "${stage_command[$need]+set}" ] ||
      { echo "stage $name needs $need, which is not declared before it" >&2; exit 2; }
  done
  stages+=("$name")
  stage_needs[$name]=$needs
  stage_groups[$name]=$groups
  stage_command[$name]=$(printf '%q ' run_stage "$name" "$@")
}

# preset NAME NEEDS GROUPS: declares a stage that is the CTest preset NAME.
preset() {
  stage "$@" true
  stage_command[$1]=$(printf '%q ' run_preset "$1")
}

# select_stages [NAME...]: the stages named, and the stages they need, in
# turn; with no name, all of them. Fails on a name no stage has.
select_stages() {
  local name need needs
  [ $# -gt 0 ] || set -- "${stages[@]}"
  for name in "$@"; do
    if [ -z "${stage_command[$name]+set}" ]; then
      echo "no stage '$name'; the stages: ${stages[*]}" >&2
      return 2
    fi
    [ -z "${selected[$name]+set}" ] || continue
    selected[$name]=1
    read -ra needs <<<"${stage_needs[$name]}"
    for need in "${needs[@]}"; do
      select_stages "$need" || return
    done
  done
}

# The install-deps groups the selected stages need, one a line.
selected_groups() {
  local name groups
  for name in "${stages[@]}"; do
    [ -n "${selected[$name]+set}" ] || continue
    read -ra groups <<<"${stage_groups[$name]}"
    [ ${#groups[@]} = 0 ] || printf '%s\n' "${groups[@]}"
  done | sort -u
}

# What installs the groups; a stand-in in the tests.
installer=tools/install-deps.sh

# Installs the groups the selected stages need. When that fails, the
# installer's last line has said what failed and what to do: the install
# counts as one failed step, and no stage runs, since each would fail for want
# of a package.
install_selected() {
  local groups name
  mapfile -t groups < <(selected_groups)
  [ ${#groups[@]} = 0 ] && return 0
  "$installer" "${groups[@]}" && return 0
  stage_failed "install ($installer ${groups[*]})"
  for name in "${stages[@]}"; do
    [ -z "${selected[$name]+set}" ] || not_run+=("$name")
  done
  return 1
}

# Runs the selected stages in the order declared. A stage whose needed stage
# failed, or was itself not run, is not run: it says which, and counts neither
# way, since the needed stage's failure is already counted.
run_selected() {
  local name need needs why
  for name in "${stages[@]}"; do
    [ -n "${selected[$name]+set}" ] || continue
    why=
    read -ra needs <<<"${stage_needs[$name]}"
    for need in "${needs[@]}"; do
      case ${stage_outcome[$need]:-} in
        passed) ;;
        failed) why+="${why:+, }\`$need\` failed" ;;
        *) why+="${why:+, }\`$need\` was not run" ;;
      esac
    done
    if [ -n "$why" ]; then
      echo "== $name"
      echo "not run: $why"
      not_run+=("$name")
      stage_outcome[$name]="not run"
    elif eval "${stage_command[$name]}"; then
      stage_outcome[$name]=passed
    else
      stage_outcome[$name]=failed
    fi
  done
}

# The declared stages, one a line: the name, the stages it needs and the
# install groups it needs.
list_stages() {
  local name
  for name in "${stages[@]}"; do
    echo "$name${stage_needs[$name]:+  needs: ${stage_needs[$name]}}${stage_groups[$name]:+  installs: ${stage_groups[$name]}}"
  done
}

# The last lines: what failed, and the counts. Fails when anything failed.
stages_summary() {
  echo
  [ ${#broken[@]} = 0 ] || echo "failing: ${broken[*]}"
  [ ${#not_run[@]} = 0 ] || echo "not run: ${not_run[*]}"
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
