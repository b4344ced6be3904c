#!/usr/bin/env bash
# The launcher end to end under 64-bit Wine: the check kit, built for x86-64
# around the x86-64 twin of the release, assembled as it ships and run as
# runs.py's Wine 8 rows say: in each kind of code page by Wine's locale, once
# from the root of a drive letter, and in every code page the kit has by its
# manifest, from a folder named in its script. The kit judges every case;
# judge_runs.py checks that each run happened in its code page, failed nothing,
# names the version, the machine and the signature, answers the \\?\
# question and has the start-up figure where its row takes one, and that
# summary.md beside each results.txt is headed by the same counts.
#   kit/end_to_end.sh [--seed N] [--count N] [--case NAME]... [--apart NAME]...
# The programs come from the release's build folders (tools/build-release.sh),
# build/release-x64 and build/release-host, unless named:
#   [--launcher EXE] [--check EXE] [--game EXE] [--expectation TOOL]
# --kit DIR: run that kit as it is instead (dist/check-x64, the release's
# own), assembling none; --seed and --count then have no say.
# --expect-signature TEXT: each run's results.txt must report the release's
# signature with TEXT in it ("unsigned", or the signer's name).
# --logs DIR: where a copy of each run's output, results.txt, summary.md, exit
# code and time is left (default build/logs/end-to-end), since the runs happen
# in a temporary folder.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
source "$top/tools/wine-env.sh"

launcher=$top/build/release-x64/launcher/tovaldrine.exe
check=$top/build/release-x64/kit/check.exe
game=$top/build/release-x64/kit/game/hl.exe
expectation=$top/build/release-host/kit/expectation/expected_parameters
kit_options=()
cases=()
# check.exe's --apart: the question or the figure, no case judge_runs.py counts.
apart=()
signature=''
logs=$top/build/logs/end-to-end
kit=''
while [ $# -gt 0 ]; do
  case $1 in
    --launcher) launcher=$2 ;;
    --check) check=$2 ;;
    --game) game=$2 ;;
    --expectation) expectation=$2 ;;
    --expect-signature) signature=$2 ;;
    --logs) logs=$2 ;;
    --kit) kit=$2 ;;
    --seed | --count) kit_options+=("$1" "$2") ;;
    --case) cases+=("$1" "$2") ;;
    --apart) apart+=("$1" "$2") ;;
    *) echo "usage: end_to_end.sh [--seed N] [--count N] [--case NAME]... [--apart NAME]... [--kit DIR] [--logs DIR]" >&2; exit 2 ;;
  esac
  shift 2
done
needed=("$launcher" "$check" "$game" "$expectation")
[ -z "$kit" ] || needed=("$kit/check.exe")
for file in "${needed[@]}"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first, or name it" >&2; exit 2; }
done

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-wine.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
version=$("$top/tools/build-info.sh" --version)
if [ -n "$kit" ]; then
  cp -r "$kit" "$work/kit"
else
  python3 "$here/make_kit.py" --out "$work/kit" --release "$launcher" --check "$check" --game "$game" \
    --expectation "$expectation" --version "$version" "${kit_options[@]}" || exit 1
fi
python3 "$here/runs.py" wine8 >"$work/runs.txt" || exit 1
"$here/kit_runs.sh" "$WINE" "$work/kit" "$work/runs" "$work/out" "$work/runs.txt" lane "${cases[@]}" "${apart[@]}"
python3 "$here/judge_runs.py" wine8 "$work/out" --kit "$work/kit" --version "$version" ${signature:+--signature "$signature"} \
  "${cases[@]}"
status=$?

# A copy of what the runs left, for a failed run in CI to be read.
rm -rf "$logs"
mkdir -p "$logs"
cp -r "$work/out/." "$logs/"
echo "the Wine tests took $((SECONDS - started)) s; their outputs are in $logs"
exit $status
