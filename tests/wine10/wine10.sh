#!/usr/bin/env bash
# The x86-64 twin's check kit under Wine 10 (Debian 13's, in the root that
# tools/wine10/root.sh makes), where a program started from a network path
# is told that path whole: in code pages 1252 and 932, from an ordinary
# folder, from the root of a drive letter, and from \\srv\share\NAME, a
# folder whose name the ANSI code page cannot spell: the wine10 rows of
# kit/runs.py, run by kit/kit_runs.sh, each in a fresh Wine
# prefix. Each run must pass every case it has; judge_runs.py checks that each
# happened in its code page, failed nothing and ran from the place it was
# meant to. The kit's cases start the release from another
# folder beside its own, so from the network folder too; Wine 10 cannot give
# a program a working directory there and starts it in the Windows folder
# instead, which the release, making its own folder the working directory,
# passes all the same. What the runs left is copied to build/logs/wine10/.
#   tests/wine10/wine10.sh [--random N] [--case NAME]...
# --random N: only the first N lines of the kit's random trial in each run.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# The x86-64 twin's kit, as tools/build-release.sh leaves it.
kit=${TOVALDRINE_X64_KIT:-$top/dist/check-x64}

cases=()
random=()
while [ $# -gt 0 ]; do
  case $1 in
    --random) [ $# -ge 2 ] || { echo "usage: wine10.sh [--random N] [--case NAME]..." >&2; exit 2; }
      random=(--random "$2") ;;
    --case) [ $# -ge 2 ] || { echo "usage: wine10.sh [--random N] [--case NAME]..." >&2; exit 2; }
      cases+=(--case "$2") ;;
    *) echo "usage: wine10.sh [--random N] [--case NAME]..." >&2; exit 2 ;;
  esac
  shift 2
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
cp "$top/kit/kit_runs.sh" "$work/"
python3 "$top/kit/runs.py" wine10 "${random[@]}" >"$work/runs.txt" || exit 1
echo "the kit under $("$top/tools/wine10/run.sh" "$work" /usr/lib/wine/wine64 --version 2>/dev/null || echo 'no Wine')"
TOVALDRINE_WINE10_ROOT=$root "$top/tools/wine10/run.sh" "$work" \
  sh kit_runs.sh /usr/lib/wine/wine64 kit runs out runs.txt run "${cases[@]}"

python3 "$top/kit/judge_runs.py" wine10 "$work/out" --kit "$work/kit" "${random[@]}" --version "$(tr -d '\r' <"$work/kit/VERSION")" \
  "${cases[@]}" --replay tests/wine10/wine10.sh
status=$?

rm -rf "$logs"
mkdir -p "$logs"
cp -r "$work/out/." "$logs/"
echo "the wine10 stage took $((SECONDS - started)) s; its runs' outputs are in $logs"
exit $status
