#!/usr/bin/env bash
# Every script of the tree, found by its #! line, asked for --help: each must
# print its usage on standard output and exit 0, within a few seconds and
# without doing its work. Scripts run by their #! interpreter, from an empty
# folder. tools/guest/init, the emulated machine's first process, is no
# command and is left out.
#   tests/lint/help.sh [ROOT]   ROOT: the tree (default: this one)
#   HELP_SECONDS=N              how long a script may take (default 10)
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
seconds=${HELP_SECONDS:-10}
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
failed=0
count=0

mapfile -t files < <(git -C "$root" ls-files --cached --others --exclude-standard)
for file in "${files[@]}"; do
  [ -f "$root/$file" ] && [ "$(head -c 2 "$root/$file" | tr -d '\0')" = '#!' ] || continue
  [ "$file" != tools/guest/init ] || continue
  read -ra interpreter <<<"$(head -n 1 "$root/$file" | cut -c 3-)"
  [ "${interpreter[0]##*/}" != env ] || interpreter=("${interpreter[@]:1}")
  count=$((count + 1))
  out=$(cd "$empty" && timeout "$seconds" "${interpreter[@]}" "$root/$file" --help 2>"$empty/.err" </dev/null)
  status=$?
  if [ "$status" != 0 ]; then
    note=
    [ "$status" != 124 ] || note=" (still running after $seconds s)"
    echo "help: $file --help exited with $status$note:"
    sed 's/^/  /' "$empty/.err" | tail -n 5
    failed=$((failed + 1))
  elif [ -z "$out" ]; then
    echo "help: $file --help printed nothing on its standard output"
    failed=$((failed + 1))
  elif [ -n "$(find "$empty" -mindepth 1 -maxdepth 1 ! -name .err)" ]; then
    # What it left in the folder it ran from says it did its work.
    echo "help: $file --help left files where it ran, as if it did its work"
    failed=$((failed + 1))
  fi
  find "$empty" -mindepth 1 -maxdepth 1 ! -name .err -exec rm -rf {} +
done
echo "help: $count scripts, $failed failed"
[ "$failed" = 0 ]
