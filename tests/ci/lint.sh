#!/usr/bin/env bash
# The workflow under .github/workflows/, linted with actionlint
# (tools/install-actionlint.sh), must have no error; and each broken workflow
# in tests/ci/broken/ must fail the same lint with the error its first line
# names ("# expect: ..."), which shows that the lint catches it.
#   tests/ci/lint.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")/../.." || exit 1
modules=$(tools/install-actionlint.sh) || { echo "FAIL: actionlint could not be installed"; exit 1; }

lint() {
  NODE_PATH=$modules node tests/ci/lint_workflows.cjs .github/actionlint.yaml "$@"
}

failed=0
if lint .github/workflows/*.yml; then
  echo "the workflows: no error"
else
  echo "FAIL: the workflows have errors (above)"
  failed=1
fi
for fixture in tests/ci/broken/*.yml; do
  expected=$(sed -n '1s/^# expect: //p' "$fixture")
  output=$(lint "$fixture")
  status=$?
  if [ -z "$expected" ]; then
    echo "FAIL $fixture: no '# expect:' line"
    failed=1
  elif [ "$status" != 1 ] || ! grep -qF -- "$expected" <<<"$output"; then
    echo "FAIL $fixture: expected the lint to fail with '$expected'; it exited $status with:"
    echo "$output"
    failed=1
  else
    echo "$fixture: caught: $expected"
  fi
done
exit $failed
