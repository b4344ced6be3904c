#!/usr/bin/env bash
# The wine10 stage: the x86-64 twin's check kit under Wine 10 (Debian 13's,
# in the root that tools/wine10/root.sh makes), where a program started from
# a network path is told that path whole: in code pages 1252 and 932, from an
# ordinary folder, from the root of a drive letter, and from \\srv\share\NAME,
# a folder whose name the ANSI code page cannot spell: the wine10 rows of
# kit/runs.py, driven by kit/end_to_end.sh --setting wine10, each in a fresh
# Wine prefix. Each run must pass every case it has; judge_runs.py checks that
# each happened in its code page, failed nothing and ran from the place it was
# meant to. The kit's cases start the release from another folder beside its
# own, so from the network folder too; Wine 10 cannot give a program a working
# directory there and starts it in the Windows folder instead, which the
# release, making its own folder the working directory, passes all the same.
# What the runs left is copied to build/logs/wine10/.
#   tests/wine10/wine10.sh [--random N] [--case NAME]...
# --random N: only the first N lines of the kit's random trial in each run.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# The x86-64 twin's kit, as tools/build-release.sh leaves it.
kit=${TOVALDRINE_X64_KIT:-$top/dist/check-x64}

options=()
while [ $# -gt 0 ]; do
  case $1 in
    --random | --case) [ $# -ge 2 ] || { echo "usage: wine10.sh [--random N] [--case NAME]..." >&2; exit 2; }
      options+=("$1" "$2") ;;
    *) echo "usage: wine10.sh [--random N] [--case NAME]..." >&2; exit 2 ;;
  esac
  shift 2
done
[ -e "$kit/VERSION" ] || { echo "missing $kit/VERSION: run tools/build-release.sh first" >&2; exit 2; }

# The version the kit was made with is the one its runs must name.
exec "$top/kit/end_to_end.sh" --setting wine10 --kit "$kit" --version "$(tr -d '\r' <"$kit/VERSION")" \
  --replay tests/wine10/wine10.sh "${options[@]}"
