#!/usr/bin/env bash
# Runs the end-to-end tests (end_to_end.py) in a fresh Wine prefix in a
# temporary folder, then stops that prefix's wineserver and removes the folder.
# Arguments go on to end_to_end.py; by default it takes the programs from
# build/x64 and build/host.
#   tests/wine/end_to_end.sh [--seed N] [--case NAME]...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/wine-env.sh"

started=$SECONDS
wine_temporary_prefix || exit 1
echo "fresh Wine prefix in $((SECONDS - started)) s"
python3 "$here/end_to_end.py" --work "$wine_work" --wine "$WINE" "$@"
status=$?
echo "the Wine tests took $((SECONDS - started)) s"
exit $status
