#!/usr/bin/env bash
# The CI workflow's stage of ./test.sh: the workflow linted, with the broken
# workflows it must catch (lint.sh), and the scripts its jobs run, tested:
# the Windows results' table and the draft release.
#   tests/ci/check.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/../.." || exit 1
failed=0
tests/ci/lint.sh || failed=1
python3 -m unittest -q tests/ci/results_table_test.py || failed=1
tests/ci/draft_release_test.sh || failed=1
exit $failed
