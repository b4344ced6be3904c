#!/usr/bin/env bash
# Runs one Windows program under 64-bit Wine in a fresh prefix with the given
# locale (C.UTF-8 gives code page 1252, ja_JP.UTF-8 code page 932), and exits
# with the program's exit code.
#   in-wine.sh LOCALE PROGRAM [ARGS...]
set -uo pipefail
locale=$1
shift
source "$(dirname "$0")/wine-env.sh"
prefix=$(mktemp -d)
trap '"$WINESERVER" -k 2>/dev/null; rm -rf "$prefix"' EXIT
wine_prefix "$prefix"
LC_ALL=$locale "$WINE" "$@"
