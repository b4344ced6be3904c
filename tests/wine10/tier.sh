#!/usr/bin/env bash
# The x86-64 twin's check kit under Wine 10 (Debian 13's, in the root that
# tools/wine10/root.sh makes), where a program started from a network path
# is told that path whole: in code pages 1252 and 932, from an ordinary
# folder, from the root of a drive letter, and from \\srv\share\NAME, a
# folder whose name the ANSI code page cannot spell (tests/wine10/runs.sh).
# Each run must pass every case it has; judge.py checks that each happened
# in its code page and ran all its cases, and this script that each ran from
# the place it was meant to. The kit's cases start the release from another
# folder beside its own, so from the network folder too; Wine 10 cannot give
# a program a working directory there and starts it in the Windows folder
# instead, which the release, making its own folder the working directory,
# passes all the same. What the runs left is copied to build/logs/wine10/.
#   tests/wine10/tier.sh [--random N] [--case NAME]...
# --random N: only the first N lines of the kit's random trial in each run.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# The x86-64 twin's kit, as tools/build-release.sh leaves it.
kit=${TOVALDRINE_X64_KIT:-$top/build/release-x64/check-kit}

# Three starts of each for the start-up figure: Wine's is no Windows figure,
# and the runs prove only that it is taken.
check_args=(--starts 3)
random=()
while [ $# -gt 0 ]; do
  case $1 in
    --random) [ $# -ge 2 ] || { echo "usage: tier.sh [--random N] [--case NAME]..." >&2; exit 2; }
      random=(--random "$2"); check_args+=(--random "$2") ;;
    --case) [ $# -ge 2 ] || { echo "usage: tier.sh [--random N] [--case NAME]..." >&2; exit 2; }
      check_args+=(--case "$2") ;;
    *) echo "usage: tier.sh [--random N] [--case NAME]..." >&2; exit 2 ;;
  esac
  shift 2
done
cases=()
for ((index = 0; index < ${#check_args[@]}; index += 2)); do
  [ "${check_args[index]}" = --case ] && cases+=(--case "${check_args[index + 1]}")
done

for file in "$kit/check.exe" "$kit/tovaldrine.exe" "$kit/cases.txt"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first" >&2; exit 2; }
done

started=$SECONDS
root=$("$top/tools/wine10/root.sh") || exit 1
work=$top/build/wine10
logs=$top/build/logs/wine10
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cp -r "$kit" "$work/kit"
cp "$here/runs.sh" "$top/tests/check/kit_run.sh" "$work/"
echo "the kit under $("$top/tools/wine10/run.sh" "$work" /usr/lib/wine/wine64 --version 2>/dev/null || echo 'no Wine')"
TOVALDRINE_WINE10_ROOT=$root "$top/tools/wine10/run.sh" "$work" sh runs.sh kit runs out "${check_args[@]}"

runs=()
for place in folder drive network; do
  for page in 1252 932; do
    runs+=(--run "$place-cp$page:$page")
  done
done
python3 "$top/tests/check/judge.py" "$work/out" "$work/kit/cases.txt" "${runs[@]}" "${random[@]}" "${cases[@]}" \
  --replay tests/wine10/tier.sh
status=$?

# Each run's kit folder, as the kit names it (backslashes doubled): the place
# it was meant to run from, and no other; the drive's root exactly.
expect_folder() {
  local name=$1 start=$2 whole=${3:-} line
  line=$(tr -d '\r' 2>/dev/null <"$work/out/$name-results.txt" | grep -a '^kit folder ')
  if [[ $line != "kit folder $start"* ]] || { [ -n "$whole" ] && [ "$line" != "kit folder $start" ]; }; then
    echo "FAIL $name: the kit ran from elsewhere: ${line:-no kit folder line}"
    status=1
  fi
}
# results.txt doubles each backslash.
# shellcheck disable=SC1003
for page in 1252 932; do
  expect_folder "folder-cp$page" "Z:\\\\work\\\\runs\\\\folder-cp$page\\\\"
  expect_folder "drive-cp$page" 'T:\\' whole
  expect_folder "network-cp$page" '\\\\srv\\share\\'
done

rm -rf "$logs"
mkdir -p "$logs"
cp -r "$work/out/." "$logs/"
echo "the Wine 10 tier took $((SECONDS - started)) s; its runs' outputs are in $logs"
exit $status
