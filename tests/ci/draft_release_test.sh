#!/usr/bin/env bash
# tools/draft-release.sh on a small made-up dist/: the files it lays out and
# their checksums, with and without a signed release; each refusal; and, with
# a stand-in gh that records what it is asked, the draft it makes on a tag and
# the release it leaves alone.
#   tests/ci/draft_release_test.sh
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
top=$(cd "$(dirname "$0")/../.." && pwd)
draft=$top/tools/draft-release.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/draft-release-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A stand-in Windows image of a few bytes, with CODE in it; with SIGNATURE, that
# image with a signature block of those bytes at its end, as signing makes it.
#   image FILE CODE [SIGNATURE]
image() {
  python3 - "$@" <<'PY'
import struct, sys
path, code = sys.argv[1], sys.argv[2].encode()
header = bytearray(0x40 + 24 + 224)
header[:2] = b"MZ"
struct.pack_into("<I", header, 0x3C, 0x40)
header[0x40:0x44] = b"PE\0\0"
struct.pack_into("<H", header, 0x40 + 24, 0x10B)
data = bytes(header) + code
if len(sys.argv) > 3:
    # The security directory's entry: where the block starts, and its size.
    block = sys.argv[3].encode()
    data = bytearray(data)
    struct.pack_into("<II", data, 0x40 + 24 + 96 + 32, len(data), len(block))
    data = bytes(data) + block
open(path, "wb").write(data)
PY
}

# A dist/ as tools/build-release.sh leaves it, of a few bytes a file.
make_dist() {
  rm -rf "$work/dist"
  mkdir -p "$work/dist/x86" "$work/dist/x64" "$work/dist/check"
  image "$work/dist/x86/tovaldrine.exe" 'the x86 release'
  printf 'the x64 twin' >"$work/dist/x64/tovaldrine.exe"
  printf 'check' >"$work/dist/check/check.exe"
  printf 'v1.0.0\n' >"$work/dist/check/VERSION"
  (cd "$work/dist/check" && sha256sum check.exe VERSION >SHA256SUMS)
  printf '# what built them\nversion: v1.0.0\ncommit: 0123456789abcdef0123456789abcdef01234567\n' \
    >"$work/dist/BUILDINFO"
  (cd "$work/dist" && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe >SHA256SUMS)
}
# As tools/sign-release.sh leaves it: the signed file listed too. With CODE,
# the signed file is of another image than dist/x86/tovaldrine.exe.
#   sign_dist [CODE]
sign_dist() {
  mkdir -p "$work/dist/signed/x86"
  image "$work/dist/signed/x86/tovaldrine.exe" "${1:-the x86 release}" 'a signature'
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
cmp -s "$work/out/tovaldrine-unsigned.exe" "$work/dist/x86/tovaldrine.exe" || fail "tovaldrine-unsigned.exe is not the x86 release"
[ "$(cat "$work/out/tovaldrine-x64-twin.exe")" = "the x64 twin" ] || fail "tovaldrine-x64-twin.exe is not the twin"
[ "$(zipped "$work/out/tovaldrine-check-kit.zip")" = "tovaldrine-check-kit/SHA256SUMS tovaldrine-check-kit/VERSION tovaldrine-check-kit/check.exe " ] ||
  fail "the kit's zip holds $(zipped "$work/out/tovaldrine-check-kit.zip")"

# --- Signed: the file to ship, by its own name, listed too.
sign_dist
"$draft" --dist "$work/dist" --out "$work/out" >"$work/log" 2>&1 || fail "a signed dist/: $(cat "$work/log")"
cmp -s "$work/out/tovaldrine.exe" "$work/dist/signed/x86/tovaldrine.exe" || fail "no signed tovaldrine.exe"
grep -q '  tovaldrine.exe$' "$work/out/SHA256SUMS" || fail "SHA256SUMS does not list the signed tovaldrine.exe"
(cd "$work/out" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the signed files do not match their SHA256SUMS"

# --- A re-signing killed half-way, after its signed/ went in and its
# SHA256SUMS moved aside: the earlier signed files go back first, saying so.
cp -a "$work/dist" "$work/earlier"
stage=$work/dist/.signing.k1ll3d
mkdir "$stage" && touch "$stage/ready"
mv "$work/dist/signed" "$stage/old-signed"
mkdir -p "$work/dist/signed/x86"
image "$work/dist/signed/x86/tovaldrine.exe" 'the x86 release' 'another signature'
mv "$work/dist/SHA256SUMS" "$stage/old-SHA256SUMS"
printf 'new\n' >"$stage/SHA256SUMS"
cp -a "$work/dist/check" "$stage/check"
"$draft" --dist "$work/dist" --out "$work/out" >"$work/log" 2>&1 || fail "a re-signing killed half-way: $(cat "$work/log")"
grep -qF "an interrupted signing run had begun to replace the signed files in $work/dist: put back as they were before it" \
  "$work/log" || fail "a re-signing killed half-way: the draft does not say that it put the files back: $(cat "$work/log")"
diff -r "$work/earlier" "$work/dist" >/dev/null || fail "a re-signing killed half-way: dist/ is not as it was before it"
cmp -s "$work/out/tovaldrine.exe" "$work/earlier/signed/x86/tovaldrine.exe" ||
  fail "a re-signing killed half-way: the draft's tovaldrine.exe is not the earlier signed one"
rm -rf "$work/earlier"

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
#   upload RELEASES TAG [OPTION...]
upload() {
  rm -f "$work/gh.log" "$work/gh.log.notes"
  PATH=$work/bin:$PATH GH_LOG=$work/gh.log RELEASES=$1 \
    "$draft" --dist "$work/dist" --out "$work/out" --changelog "$work/CHANGELOG.md" "${@:3}" --upload "$2" >"$work/log" 2>&1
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
grep -qF '(the release checklist in docs/release.md)' "$work/gh.log.notes" || fail "the notes do not point to docs/release.md"

grep -q 'Windows jobs' "$work/gh.log.notes" && fail "the notes speak of a table that was not given"

# --- The run's table of the Windows jobs in the notes, a level down; and a
# table that did not come, said, and no refusal.
cat >"$work/table.md" <<'TABLE'
## The check kit on Windows

| runner | Windows | local | subst | network |
|---|---|---|---|---|
| windows-2025 | 10.0 | ✅ 1 passed, 0 failed, 0 skipped | ✅ 1 passed, 0 failed, 0 skipped | ❌ failed before the kit ran: Copy the kit to the network folder |

### windows-2025, network: 1 failed
TABLE
upload '' v1.0.0 --table "$work/table.md" || fail "the draft with a table: $(cat "$work/log")"
grep -qx '## The Windows jobs of this run' "$work/gh.log.notes" || fail "the notes have no heading for the table: $(cat "$work/gh.log.notes")"
grep -qx '### The check kit on Windows' "$work/gh.log.notes" || fail "the table's heading is not a level down: $(cat "$work/gh.log.notes")"
grep -qx '#### windows-2025, network: 1 failed' "$work/gh.log.notes" || fail "the table's failures are not a level down"
grep -qF '| windows-2025 | 10.0 | ✅ 1 passed, 0 failed, 0 skipped | ✅ 1 passed, 0 failed, 0 skipped | ❌ failed before the kit ran: Copy the kit to the network folder |' \
  "$work/gh.log.notes" || fail "the notes lack the table's row: $(cat "$work/gh.log.notes")"
upload '' v1.0.0 --table "$work/no-such-table.md" || fail "the draft without its table: $(cat "$work/log")"
grep -qx 'No table of the Windows jobs came from this run; its summary page says why.' "$work/gh.log.notes" ||
  fail "the notes do not say the table is missing: $(cat "$work/gh.log.notes")"
grep -q '^release create v1.0.0 --draft' "$work/gh.log" || fail "no draft without its table"

# --- Each refusal: one line, a non-zero exit, and no draft made.
# name | what the line must say | the releases gh lists | the tag | how dist/ is spoilt
refusals=(
  "a signed file of another build|is not $work/dist/x86/tovaldrine.exe signed (Authenticode digest||v1.0.0|STALE"
  "a signed file that no SHA256SUMS lists|does not list signed/x86/tovaldrine.exe||v1.0.0|UNLISTED"
  "a signed file without a signature|carries no signature||v1.0.0|NOSIGNATURE"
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
  rm -rf "$work/out"
  case $spoil in
    CHANGE) printf 'changed' >"$work/dist/x86/tovaldrine.exe" ;;
    KIT) printf 'changed' >"$work/dist/check/check.exe" ;;
    NOVERSION) sed -i '/^version: /d' "$work/dist/BUILDINFO" ;;
    FAIL) releases=fail ;;
    STALE) sign_dist 'an earlier x86 release' ;;
    UNLISTED) sign_dist && sed -i '/signed/d' "$work/dist/SHA256SUMS" ;;
    NOSIGNATURE)
      mkdir -p "$work/dist/signed/x86" && cp "$work/dist/x86/tovaldrine.exe" "$work/dist/signed/x86/"
      (cd "$work/dist" && sha256sum signed/x86/tovaldrine.exe >>SHA256SUMS) ;;
  esac
  upload "$releases" "$tag"
  status=$?
  if [ "$status" = 0 ]; then
    fail "$name: exit code 0"
  elif ! grep -qF -- "$message" "$work/log"; then
    fail "$name: did not say \"$message\": $(cat "$work/log")"
  fi
  grep -q '^release create' "$work/gh.log" 2>/dev/null && fail "$name: a draft was made"
  [ -e "$work/out/tovaldrine.exe" ] && [ -n "$spoil" ] && [ "$spoil" != FAIL ] && fail "$name: $work/out holds a tovaldrine.exe"
  echo "$name: $(tail -n 1 "$work/log")"
done

[ "$failures" = 0 ] && echo "draft release: all checks passed" || echo "draft release: $failures failed"
[ "$failures" = 0 ]
