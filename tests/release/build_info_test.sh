#!/usr/bin/env bash
# The version tools/build-info.sh names, in a small git repository made here
# that holds a copy of the script: the commit, a tag v*, the highest of two,
# changed tracked files, and no checkout at all.
#   tests/release/build_info_test.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/build-info-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

repo=$work/repo
mkdir -p "$repo/tools"
cp "$top/tools/build-info.sh" "$repo/tools/"
echo "sources" >"$repo/source.txt"
git() { command git -C "$repo" -c user.name=test -c user.email=test@example.invalid "$@"; }
git init -q && git add . && git commit -q -m first || exit 1
commit=$(git rev-parse HEAD)

# Expects the version the repository's state gives.
expect() {
  local what=$1 expected=$2 came
  came=$("$repo/tools/build-info.sh" --version)
  if [ "$came" = "$expected" ]; then
    echo "$what: $came"
  else
    echo "FAIL $what: expected \"$expected\", came \"$came\""
    failures=$((failures + 1))
  fi
}

expect "untagged" "commit $commit"
git tag release-1
expect "a tag not v*" "commit $commit"
git tag v1.2.0
expect "tagged" "v1.2.0"
git tag -a -m "the next" v1.10.0
expect "two tags, the higher annotated" "v1.10.0"
echo "more" >"$repo/untracked.txt"
expect "an untracked file" "v1.10.0"
echo "changed" >>"$repo/source.txt"
expect "a changed file" "v1.10.0 with uncommitted changes"
git commit -q -am second
expect "a commit past the tag" "commit $(git rev-parse HEAD)"

buildinfo=$("$repo/tools/build-info.sh")
grep -qx "version: commit $(git rev-parse HEAD)" <<<"$buildinfo" &&
  grep -qx "commit: $(git rev-parse HEAD)" <<<"$buildinfo" ||
  { echo "FAIL BUILDINFO lacks its version or commit line:"; echo "$buildinfo"; failures=$((failures + 1)); }

rm -rf "$repo/.git"
expect "no checkout" "unknown (not built from a git checkout git can read)"

[ "$failures" = 0 ] && echo "build-info: all checks passed" || echo "build-info: $failures failed"
[ "$failures" = 0 ]
