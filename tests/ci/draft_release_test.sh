#!/usr/bin/env bash
# tools/draft-release.sh on a small made-up dist/: the files it lays out and
# their checksums, with and without a signed release; each refusal; and, with
# a stand-in gh that records what it is asked, the draft it makes on a tag and
# the release it leaves alone.
#   tests/ci/draft_release_test.sh
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
draft=$top/tools/draft-release.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/draft-release-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A dist/ as tools/build-release.sh leaves it, of a few bytes a file.
make_dist() {
  rm -rf "$work/dist"
  mkdir -p "$work/dist/x86" "$work/dist/x64" "$work/dist/check"
  printf 'the x86 release' >"$work/dist/x86/tovaldrine.exe"
  printf 'the x64 twin' >"$work/dist/x64/tovaldrine.exe"
  printf 'check' >"$work/dist/check/check.exe"
  printf 'v1.0.0\n' >"$work/dist/check/VERSION"
  (cd "$work/dist/check" && sha256sum check.exe VERSION >SHA256SUMS)
  printf '# what built them\nversion: v1.0.0\ncommit: 0123456789abcdef0123456789abcdef01234567\n' \
    >"$work/dist/BUILDINFO"
  (cd "$work/dist" && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe >SHA256SUMS)
}
# As tools/sign-release.sh leaves it: the signed file listed too, and the kit
# around it.
sign_dist() {
  mkdir -p "$work/dist/signed/x86"
  printf 'the x86 release, signed' >"$work/dist/signed/x86/tovaldrine.exe"
  (cd "$work/dist" && sha256sum signed/x86/tovaldrine.exe >>SHA256SUMS)
}
listing() { (cd "$1" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' '); }
zipped() { python3 -m zipfile -l "$1" | awk 'NR > 1 && $1 !~ /\/$/ { print $1 }' | sort | tr '\n' ' '; }

# --- The files, unsigned.
make_dist
"$draft" --dist "$work/dist" --out "$work/out" >"$work/log" 2>&1 || fail "an unsigned dist/: $(cat "$work/log")"
[ "$(listing "$work/out")" = "BUILDINFO SHA256SUMS tovaldrine-check-kit.zip tovaldrine-unsigned.exe tovaldrine-x64-twin.exe " ] ||
  fail "an unsigned dist/ gave $(listing "$work/out")"
[ "$(cut -d' ' -f3 "$work/out/SHA256SUMS" | tr '\n' ' ')" = "tovaldrine-unsigned.exe tovaldrine-x64-twin.exe tovaldrine-check-kit.zip BUILDINFO " ] ||
  fail "SHA256SUMS lists $(cut -d' ' -f3 "$work/out/SHA256SUMS" | tr '\n' ' ')"
(cd "$work/out" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the files do not match their SHA256SUMS"
[ "$(cat "$work/out/tovaldrine-unsigned.exe")" = "the x86 release" ] || fail "tovaldrine-unsigned.exe is not the x86 release"
[ "$(cat "$work/out/tovaldrine-x64-twin.exe")" = "the x64 twin" ] || fail "tovaldrine-x64-twin.exe is not the twin"
[ "$(zipped "$work/out/tovaldrine-check-kit.zip")" = "tovaldrine-check-kit/SHA256SUMS tovaldrine-check-kit/VERSION tovaldrine-check-kit/check.exe " ] ||
  fail "the kit's zip holds $(zipped "$work/out/tovaldrine-check-kit.zip")"

# --- Signed: the file to ship, by its own name, listed too.
sign_dist
"$draft" --dist "$work/dist" --out "$work/out" >"$work/log" 2>&1 || fail "a signed dist/: $(cat "$work/log")"
[ "$(cat "$work/out/tovaldrine.exe" 2>/dev/null)" = "the x86 release, signed" ] || fail "no signed tovaldrine.exe"
grep -q '  tovaldrine.exe$' "$work/out/SHA256SUMS" || fail "SHA256SUMS does not list the signed tovaldrine.exe"
(cd "$work/out" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the signed files do not match their SHA256SUMS"

# --- A stand-in gh: records its arguments (and the notes it is given), and
# answers the list of releases from $RELEASES, or fails when that is "fail".
mkdir -p "$work/bin"
cat >"$work/bin/gh" <<'GH'
#!/usr/bin/env bash
echo "$*" >>"$GH_LOG"
case $1 in
  api) [ "$RELEASES" = fail ] && { echo "HTTP 401: Bad credentials" >&2; exit 1; }; printf '%s' "$RELEASES" ;;
  release) while [ $# -gt 0 ]; do [ "$1" = --notes-file ] && cp "$2" "$GH_LOG.notes"; shift; done ;;
esac
GH
chmod +x "$work/bin/gh"
cat >"$work/CHANGELOG.md" <<'LOG'
# Changelog

## Unreleased

- not this

## 1.0.0-rc1

- nor this

## 1.0.0 (not yet tagged)

- the first release

## 0.9.0

- nor that
LOG
upload() {
  rm -f "$work/gh.log" "$work/gh.log.notes"
  PATH=$work/bin:$PATH GH_LOG=$work/gh.log RELEASES=$1 \
    "$draft" --dist "$work/dist" --out "$work/out" --changelog "$work/CHANGELOG.md" --upload "$2" >"$work/log" 2>&1
}

# --- A tag without a release: its draft, with every file, and the tag's entry
# of the changelog as notes.
make_dist
upload '' v1.0.0 || fail "the draft of v1.0.0: $(cat "$work/log")"
out=$work/out
expected="release create v1.0.0 --draft --verify-tag --title v1.0.0 --notes-file "
grep -qF -- "$expected" "$work/gh.log" || fail "gh was not asked for a draft: $(cat "$work/gh.log")"
grep -qF -- " $out/tovaldrine-unsigned.exe $out/tovaldrine-x64-twin.exe $out/tovaldrine-check-kit.zip $out/BUILDINFO $out/SHA256SUMS" \
  "$work/gh.log" || fail "the draft does not hold every file: $(cat "$work/gh.log")"
grep -qx -- '- the first release' "$work/gh.log.notes" || fail "the notes lack the changelog's entry: $(cat "$work/gh.log.notes")"
grep -q 'not this\|nor this\|nor that' "$work/gh.log.notes" && fail "the notes hold other entries: $(cat "$work/gh.log.notes")"
grep -qF '0123456789abcdef0123456789abcdef01234567' "$work/gh.log.notes" || fail "the notes do not name the commit"

# --- Each refusal: one line, a non-zero exit, and no draft made.
# name | what the line must say | the releases gh lists | the tag | how dist/ is spoilt
refusals=(
  "a draft exists|v1.0.0 has a release already (a draft)|a draft|v1.0.0|"
  "published already|v1.0.0 has a release already (published)|published|v1.0.0|"
  "releases not listed|the releases could not be listed||v1.0.0|FAIL"
  "another version|was built as v1.0.0, not v1.0.1||v1.0.1|"
  "not a tag|main is not a release tag||main|"
  "changed release|does not match its SHA256SUMS||v1.0.0|CHANGE"
  "changed kit|the kit in $work/dist/check does not match||v1.0.0|KIT"
  "no version|names no version||v1.0.0|NOVERSION"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r name message releases tag spoil <<<"$entry"
  make_dist
  case $spoil in
    CHANGE) printf 'changed' >"$work/dist/x86/tovaldrine.exe" ;;
    KIT) printf 'changed' >"$work/dist/check/check.exe" ;;
    NOVERSION) sed -i '/^version: /d' "$work/dist/BUILDINFO" ;;
    FAIL) releases=fail ;;
  esac
  upload "$releases" "$tag"
  status=$?
  if [ "$status" = 0 ]; then
    fail "$name: exit code 0"
  elif ! grep -qF -- "$message" "$work/log"; then
    fail "$name: did not say \"$message\": $(cat "$work/log")"
  fi
  grep -q '^release create' "$work/gh.log" 2>/dev/null && fail "$name: a draft was made"
  echo "$name: $(tail -n 1 "$work/log")"
done

[ "$failures" = 0 ] && echo "draft release: all checks passed" || echo "draft release: $failures failed"
[ "$failures" = 0 ]
