#!/usr/bin/env bash
# The launcher end to end under 64-bit Wine: the check kit, built for x86-64
# around the x86-64 twin of the release, assembled as it ships and run in a
# fresh Wine prefix in each kind of code page, and once more from the root of
# a drive letter. The kit judges every case; judge.py checks that each run
# happened and ran all its cases; this script, that results.txt names the
# version, the machine and the signature, answers the \\?\ question and has
# the start-up figure, and that summary.md beside it is headed by the same
# counts.
#   tests/check/end_to_end.sh [--seed N] [--count N] [--case NAME]...
# The programs come from the release's build folders (tools/build-release.sh),
# build/release-x64 and build/release-host, unless named:
#   [--launcher EXE] [--check EXE] [--game EXE] [--expectation TOOL]
# --expect-signature TEXT: each run's results.txt must report the release's
# signature with TEXT in it ("unsigned", or the signer's name).
# --logs DIR: where a copy of each run's output, results.txt, exit code and
# time is left (default build/logs/end-to-end), since the runs happen in a
# temporary folder.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$top/tools/wine-env.sh"

launcher=$top/build/release-x64/launcher/tovaldrine.exe
check=$top/build/release-x64/tests/check/check.exe
game=$top/build/release-x64/tests/wine/hl.exe
expectation=$top/build/release-host/tests/wine/expectation/expected_parameters
kit_options=()
cases=()
signature=''
logs=$top/build/logs/end-to-end
while [ $# -gt 0 ]; do
  case $1 in
    --launcher) launcher=$2 ;;
    --check) check=$2 ;;
    --game) game=$2 ;;
    --expectation) expectation=$2 ;;
    --expect-signature) signature=$2 ;;
    --logs) logs=$2 ;;
    --seed | --count) kit_options+=("$1" "$2") ;;
    --case) cases+=("$1" "$2") ;;
    *) echo "usage: end_to_end.sh [--seed N] [--count N] [--case NAME]... [--logs DIR]" >&2; exit 2 ;;
  esac
  shift 2
done
for file in "$launcher" "$check" "$game" "$expectation"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first, or name it" >&2; exit 2; }
done

started=$SECONDS
wine_temporary_prefix || exit 1
echo "fresh Wine prefix in $((SECONDS - started)) s"
version=$("$top/tools/build-info.sh" --version)
python3 "$here/make_kit.py" --out "$wine_work/kit" --release "$launcher" --check "$check" --game "$game" \
  --expectation "$expectation" --version "$version" "${kit_options[@]}" || exit 1
# Five starts of each for the start-up figure, and none from the drive's root:
# under Wine it is no Windows figure, and the runs prove that it is taken.
"$here/run_kit.sh" "$WINE" "$wine_work/kit" "$wine_work" "$wine_work/out" --starts 5 "${cases[@]}"
python3 "$here/judge.py" "$wine_work/out" "$wine_work/kit/cases.txt" "${cases[@]}"
status=$?
# The head of results.txt: the version the kit was made with, the machine
# (64-bit Wine runs on x86-64), the signature.
head_lines() {
  local results=$1 line
  line=$(grep -a '^release signature ' "$results")
  echo "$(basename "$results"): ${line:-no line on the signature}"
  [ -z "$signature" ] || [[ $line = *"$signature"* ]] || { echo "FAIL: the signature is not reported as $signature"; status=1; }
  grep -aqxF "version $version" <(tr -d '\r' <"$results") ||
    { echo "FAIL: $(basename "$results") does not name the version $version"; status=1; }
  grep -aq '^windows .*, x86-64 machine' "$results" ||
    { echo "FAIL: $(basename "$results") does not name the machine x86-64: $(grep -a '^windows ' "$results")"; status=1; }
}
# Apart from the cases, in a run of them all: the \\?\ question answered
# (what Wine answers is no check), and the start-up figure taken, or not.
extra_lines() {
  local results=$1 figure=$2
  [ ${#cases[@]} = 0 ] || return 0
  grep -aq '^question \\\\?\\ start: started as "\\\\\\\\?\\\\.*: exit code ' "$results" ||
    { echo "FAIL: $(basename "$results") has no answer to the \\?\ question"; status=1; }
  echo "$(basename "$results"): $(grep -a '^figure start-up: ' "$results" || echo 'no figure')"
  if [ "$figure" = yes ]; then
    grep -aq '^figure start-up: the release to the game.s start: median .* ms; hl.exe by CreateProcessW: median .* ms; ratio of the medians ' "$results" ||
      { echo "FAIL: $(basename "$results") has no start-up figure"; status=1; }
  elif grep -aq '^figure ' "$results"; then
    echo "FAIL: $(basename "$results") has a figure after --starts 0"; status=1
  fi
}
for results in "$wine_work"/out/*-results.txt; do
  head_lines "$results"
  extra_lines "$results" yes
done

# Once more from the root of a drive letter, X:, a folder of its own that the
# prefix's dosdevices/x: link names: the table and the first lines of the
# random trial, in code page 1252. (Wine 8 cannot start it from a network
# path; the wine10 stage does, docs/testing.md tells why.)
root_lines=20
mkdir -p "$wine_work/drive-x" "$wine_work/out-root"
ln -sfn "$wine_work/drive-x" "$WINEPREFIX/dosdevices/x:"
cp "$wine_work/kit"/* "$wine_work/drive-x/"
root_started=$SECONDS
LC_ALL=C.UTF-8 timeout 600 "$WINE" 'X:\check.exe' --random "$root_lines" --starts 0 "${cases[@]}" </dev/null \
  >"$wine_work/out-root/root.out" 2>&1
echo $? >"$wine_work/out-root/root.status"
echo $((SECONDS - root_started)) >"$wine_work/out-root/root.seconds"
cp "$wine_work/drive-x/results.txt" "$wine_work/out-root/root-results.txt" 2>/dev/null
python3 "$here/judge.py" "$wine_work/out-root" "$wine_work/kit/cases.txt" --run root:1252 \
  --random "$root_lines" "${cases[@]}" || status=1
# shellcheck disable=SC1003 # results.txt doubles each backslash
grep -qxF 'kit folder X:\\' <(tr -d '\r' <"$wine_work/out-root/root-results.txt") ||
  { echo "root: the kit did not run from X:\\"; status=1; }
head_lines "$wine_work/out-root/root-results.txt"
extra_lines "$wine_work/out-root/root-results.txt" no
# summary.md, beside results.txt: headed by the same counts.
heading="### Check kit: $(tr -d '\r' <"$wine_work/out-root/root-results.txt" | tail -n 1)"
[ "$(head -n 1 "$wine_work/drive-x/summary.md" 2>/dev/null)" = "$heading" ] ||
  { echo "root: summary.md does not begin \"$heading\""; status=1; }
cp "$wine_work/drive-x/summary.md" "$wine_work/out-root/root-summary.md" 2>/dev/null

# A copy of what the runs left, for a failed run in CI to be read.
rm -rf "$logs"
mkdir -p "$logs"
cp -r "$wine_work/out" "$wine_work/out-root" "$logs/"
echo "the Wine tests took $((SECONDS - started)) s; their outputs are in $logs"
exit $status
