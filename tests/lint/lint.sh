#!/usr/bin/env bash
# The lint stage of ./test.sh: every shell script of the tree through
# Debian's shellcheck (with .shellcheckrc), and every C and C++ file through
# Debian's clang-format against .clang-format; both from tools/install-deps.sh's
# test group.
#   tests/lint/lint.sh
set -uo pipefail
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
[ "$failed" = 0 ]
