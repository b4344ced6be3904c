#!/usr/bin/env bash
# The docs stage of ./test.sh: every relative link resolves, every restatement
# of the exit codes and the imports matches its home, the table of what each
# stage needs matches ./test.sh; each check's own tests first.
#   tests/docs/check.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/../.." || exit 1
failed=0
python3 -m unittest -q tests/docs/check_links_test.py tests/docs/contract_test.py tests/docs/stages_test.py ||
  failed=1
for check in check_links contract stages; do
  python3 "tests/docs/$check.py" || failed=1
done
[ "$failed" = 0 ]
