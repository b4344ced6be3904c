#!/usr/bin/env bash
# Runs one Windows program under 64-bit Wine in a fresh prefix and exits with
# the program's exit code: the emulator through which CTest runs the x86-64
# build's tests. Wine takes the ANSI code page from the locale: LC_ALL=C.UTF-8
# (or none) gives code page 1252, LC_ALL=ja_JP.UTF-8 code page 932.
#   in-wine.sh PROGRAM [ARGS...]
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
# shellcheck source=tools/wine-env.sh
source "$(dirname "$0")/wine-env.sh"
wine_temporary_prefix || exit 1
"$WINE" "$@"
