#!/usr/bin/env bash
# help.sh against a tree of its own: scripts that exit 0 with their usage
# pass; one that fails, one that prints nothing, one that keeps running and
# one that does its work (leaves a file) each fail, by name, with the count;
# tools/guest/init and files without a #! line are not asked.
#   tests/lint/help_test.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools/guest" "$tree/lib"
git -C "$tree" init -q
printf '#!/bin/sh\necho "usage: good.sh"\n' >"$tree/good.sh"
printf '#!/usr/bin/env python3\nprint("usage: good.py")\n' >"$tree/good.py"
# shellcheck disable=SC2016 # the script's own $2
printf '#!/usr/bin/env bash\nset -u\necho "$2"\n' >"$tree/crashes.sh"
printf '#!/bin/sh\nexit 0\n' >"$tree/silent.sh"
printf '#!/bin/sh\nsleep 30\n' >"$tree/hangs.sh"
printf '#!/bin/sh\necho "usage: works.sh"\ntouch made\n' >"$tree/works.sh"
printf '#!/bin/sh\nexit 1\n' >"$tree/tools/guest/init"
# A library, sourced, with no #! line: not a command.
printf 'exit 1\n' >"$tree/lib/sourced.sh"
printf 'not a script\n' >"$tree/notes.txt"

out=$(HELP_SECONDS=6 "$here/help.sh" "$tree" 2>&1)
status=$?
# shellcheck disable=SC2016 # bash's message, quoted
expected='help: crashes.sh --help exited with 1:
  /TREE/crashes.sh: line 3: $2: unbound variable
help: hangs.sh --help exited with 124 (still running after 6 s):
help: silent.sh --help printed nothing on its standard output
help: works.sh --help left files where it ran, as if it did its work
help: 6 scripts, 4 failed'
if [ "${out//$tree//TREE}" != "$expected" ] || [ "$status" != 1 ]; then
  echo "FAIL help.sh: exit code $status (not 1), and printed:"
  echo "${out//$tree//TREE}"
  echo "-- not:"
  echo "$expected"
  exit 1
fi
echo "help.sh: all cases passed"
