#!/usr/bin/env bash
# The lint stage of ./test.sh: every shell script of the tree through
# Debian's shellcheck (with .shellcheckrc), and every C and C++ file through
# Debian's clang-format against .clang-format; both from tools/install-deps.sh's
# test group; and --help on every script (help.sh).
#   tests/lint/lint.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/../.." || exit 1
failed=0

# The tree's files, new ones included, without what .gitignore leaves out.
mapfile -t files < <(git ls-files --cached --others --exclude-standard)
scripts=()
sources=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  case $file in
    *.sh) scripts+=("$file") ;;
    *.c | *.cpp | *.h) sources+=("$file") ;;
    *) head -c 64 "$file" | head -n 1 | grep -q '^#!.*\bsh\b\|^#!.*bash' && scripts+=("$file") ;;
  esac
done

echo "shellcheck: ${#scripts[@]} scripts"
shellcheck -x "${scripts[@]}" || failed=1
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}" || failed=1
# --help on every script, after the check's own test.
tests/lint/help_test.sh || failed=1
tests/lint/help.sh || failed=1
[ "$failed" = 0 ]
