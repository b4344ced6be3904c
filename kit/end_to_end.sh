#!/usr/bin/env bash
# The one driver of the check kit's end-to-end runs: assembles the kit (or
# takes one as it ships), writes its setting's rows of runs.py, runs them with
# kit_runs.sh and judges what they left with judge_runs.py. Settings:
#   wine8   64-bit Wine here: the x86-64 kit in each kind of code page by
#           Wine's locale, once from the root of a drive letter, and in every
#           code page the kit has by its manifest (the x64 stage's WineEndToEnd)
#   wine10  Wine 10 in the Debian 13 root (tools/wine10/root.sh): from a
#           folder, a drive's root and a network folder (the wine10 stage)
# The kit judges every case; judge_runs.py checks that each run happened in its
# code page, failed nothing, names the version, the machine and the signature,
# answers the \\?\ question and has the start-up figure where its row takes
# one, and that summary.md beside each results.txt is headed by the same counts.
#   kit/end_to_end.sh [--setting wine8|wine10] [--seed N] [--count N] [--random N]
#                     [--case NAME]... [--apart NAME]...
# The programs come from the release's build folders (tools/build-release.sh),
# build/release-x64 and build/release-host, unless named:
#   [--launcher EXE] [--check EXE] [--game EXE] [--expectation TOOL]
# --kit DIR: run that kit as it is instead (dist/check-x64, the release's
# own), assembling none; --seed and --count then have no say.
# --random N: only the first N lines of the random trial in each run.
# --version TEXT: the version each results.txt must name (default what
# tools/build-info.sh --version says of these sources).
# --expect-signature TEXT: each run's results.txt must report the release's
# signature with TEXT in it ("unsigned", or the signer's name).
# --logs DIR: where a copy of each run's output, results.txt, summary.md, exit
# code and time is left (default build/logs/end-to-end), since the runs happen
# in a temporary folder. --replay TEXT: the command a failure names to replay
# a case.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
source "$top/tools/wine-env.sh"

setting=wine8
launcher=$top/build/release-x64/launcher/tovaldrine.exe
check=$top/build/release-x64/kit/check.exe
game=$top/build/release-x64/kit/game/hl.exe
expectation=$top/build/release-host/kit/expectation/expected_parameters
kit_options=()
cases=()
# check.exe's --apart: the question or the figure, no case judge_runs.py counts.
apart=()
random=()
signature=''
version=''
logs=''
replay=kit/end_to_end.sh
kit=''
usage="usage: end_to_end.sh [--setting wine8|wine10] [--seed N] [--count N] [--random N] [--case NAME]... [--apart NAME]... [--kit DIR] [--logs DIR]"
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  case $1 in
    --setting) setting=$2 ;;
    --launcher) launcher=$2 ;;
    --check) check=$2 ;;
    --game) game=$2 ;;
    --expectation) expectation=$2 ;;
    --expect-signature) signature=$2 ;;
    --version) version=$2 ;;
    --logs) logs=$2 ;;
    --replay) replay=$2 ;;
    --kit) kit=$2 ;;
    --random) random=(--random "$2") ;;
    --seed | --count) kit_options+=("$1" "$2") ;;
    --case) cases+=("$1" "$2") ;;
    --apart) apart+=("$1" "$2") ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift 2
done
case $setting in
  wine8) logs=${logs:-$top/build/logs/end-to-end} ;;
  wine10) logs=${logs:-$top/build/logs/wine10} ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
needed=("$launcher" "$check" "$game" "$expectation")
[ -z "$kit" ] || needed=("$kit/check.exe" "$kit/tovaldrine.exe" "$kit/cases.txt")
for file in "${needed[@]}"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first, or name it" >&2; exit 2; }
done

started=$SECONDS
if [ "$setting" = wine10 ]; then
  # The root is made once per machine; tools/wine10/run.sh sees the work
  # folder as /work, so it lies under the tree.
  root=$("$top/tools/wine10/root.sh") || exit 1
  work=$top/build/wine10
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-wine.XXXXXX") || exit 1
fi
trap 'rm -rf "$work"' EXIT
[ -n "$version" ] || version=$("$top/tools/build-info.sh" --version)

# Assemble.
if [ -n "$kit" ]; then
  cp -r "$kit" "$work/kit"
else
  python3 "$here/make_kit.py" --out "$work/kit" --release "$launcher" --check "$check" --game "$game" \
    --expectation "$expectation" --version "$version" "${kit_options[@]}" || exit 1
fi
python3 "$here/runs.py" "$setting" "${random[@]}" >"$work/runs.txt" || exit 1

# Run.
if [ "$setting" = wine10 ]; then
  cp "$here/kit_runs.sh" "$work/"
  echo "the kit under $("$top/tools/wine10/run.sh" "$work" /usr/lib/wine/wine64 --version 2>/dev/null || echo 'no Wine')"
  TOVALDRINE_WINE10_ROOT=$root "$top/tools/wine10/run.sh" "$work" \
    sh kit_runs.sh /usr/lib/wine/wine64 kit runs out runs.txt run "${cases[@]}" "${apart[@]}"
else
  "$here/kit_runs.sh" "$WINE" "$work/kit" "$work/runs" "$work/out" "$work/runs.txt" lane "${cases[@]}" "${apart[@]}"
fi

# Judge.
python3 "$here/judge_runs.py" "$setting" "$work/out" --kit "$work/kit" "${random[@]}" --version "$version" \
  ${signature:+--signature "$signature"} "${cases[@]}" --replay "$replay"
status=$?

# A copy of what the runs left, for a failed run in CI to be read.
rm -rf "$logs"
mkdir -p "$logs"
cp -r "$work/out/." "$logs/"
echo "the $setting runs took $((SECONDS - started)) s; their outputs are in $logs"
exit $status
