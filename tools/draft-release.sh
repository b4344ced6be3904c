#!/usr/bin/env bash
# Lays out a release's files for GitHub from dist/ (tools/build-release.sh,
# and tools/sign-release.sh where the key is): flat names, one SHA256SUMS over
# them all. With --upload TAG it makes TAG's draft release of them, as CI does
# on a tag.
#
#   tools/draft-release.sh [--dist DIR] [--out DIR] [--changelog FILE] [--table FILE]
#                          [--upload TAG]
#
# OUT (default build/release/) then holds:
#   tovaldrine-unsigned.exe   the release as built (dist/x86/tovaldrine.exe)
#   tovaldrine-x64-twin.exe   its x86-64 twin (dist/x64/tovaldrine.exe)
#   tovaldrine.exe            the signed release, the file to ship
#                             (dist/signed/x86/tovaldrine.exe), when dist/ has one
#   tovaldrine-check-kit.zip  the kit (dist/check/), in a folder of that name
#   BUILDINFO                 what built them, and their version
#   SHA256SUMS                the checksums of the files above
#
# It refuses a dist/ that does not match its checksums, and a signed file that
# is not this build's release signed: one whose Authenticode digest is not the
# unsigned file's, or that SHA256SUMS does not list. --upload needs gh
# with GH_TOKEN; it refuses a TAG other than the version BUILDINFO names, and
# a TAG that has a release already, draft or not: CI changes no release, so
# that nothing the team added to a draft is lost. The draft's notes are the
# TAG's entry in CHANGELOG.md and, with --table, the run's table of the
# Windows jobs (.ci/results_table.py), so that the team sees the jobs that
# hold no release before publishing; a --table FILE that is missing is said
# in the notes, and holds nothing.
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
top=$(cd "$(dirname "$0")/.." && pwd)

die() {
  echo "draft-release: $*" >&2
  exit 1
}
usage() {
  echo "usage: draft-release.sh [--dist DIR] [--out DIR] [--changelog FILE] [--table FILE] [--upload TAG]" >&2
  exit 2
}

dist=$top/dist out=$top/build/release changelog=$top/CHANGELOG.md table='' tag=''
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --dist) dist=$2 ;;
    --out) out=$2 ;;
    --changelog) changelog=$2 ;;
    --table) table=$2 ;;
    --upload) tag=$2 ;;
    *) usage ;;
  esac
  shift 2
done

# A signing run stopped half-way leaves the earlier signed files in
# dist/.signing.*: they go back first, or the release would be checked (and
# drafted) half-replaced.
python3 "$top/tools/sign/install.py" recover "$dist" || exit 1
for file in SHA256SUMS BUILDINFO x86/tovaldrine.exe x64/tovaldrine.exe check/SHA256SUMS; do
  [ -f "$dist/$file" ] || die "no $dist/$file; build the release with tools/build-release.sh"
done
(cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1) ||
  die "$dist does not match its SHA256SUMS; build it again with tools/build-release.sh"
(cd "$dist/check" && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1) ||
  die "the kit in $dist/check does not match its SHA256SUMS; build it again with tools/build-release.sh"
# A signed file belongs to this build only when it signs exactly the bytes of
# dist/x86/tovaldrine.exe: the same Authenticode digest, and a signature.
signed=$dist/signed/x86/tovaldrine.exe
if [ -e "$signed" ]; then
  grep -qE '^[0-9a-f]+ +\*?signed/x86/tovaldrine\.exe$' "$dist/SHA256SUMS" ||
    die "$dist/SHA256SUMS does not list signed/x86/tovaldrine.exe, so nothing ties it to this build; sign this build with tools/sign-release.sh"
  of_signed=$(python3 "$top/tools/authenticode.py" --signed "$signed" 2>/dev/null | cut -d' ' -f1) ||
    die "$signed carries no signature; sign this build with tools/sign-release.sh"
  of_unsigned=$(python3 "$top/tools/authenticode.py" "$dist/x86/tovaldrine.exe" | cut -d' ' -f1)
  [ "$of_signed" = "$of_unsigned" ] ||
    die "$signed is not $dist/x86/tovaldrine.exe signed (Authenticode digest $of_signed, not $of_unsigned): it is from another build; sign this build with tools/sign-release.sh"
fi
version=$(sed -n 's/^version: //p' "$dist/BUILDINFO" | head -n 1)
[ -n "$version" ] || die "$dist/BUILDINFO names no version; build it again with tools/build-release.sh"
if [ -n "$tag" ]; then
  [[ $tag =~ ^v[0-9A-Za-z._+-]+$ ]] || die "$tag is not a release tag (v and a version, such as v1.0.0)"
  [ "$version" = "$tag" ] || die "$dist was built as $version, not $tag; build the tag's commit, with no changes"
fi

rm -rf "$out"
mkdir -p "$out"
cp "$dist/x86/tovaldrine.exe" "$out/tovaldrine-unsigned.exe"
cp "$dist/x64/tovaldrine.exe" "$out/tovaldrine-x64-twin.exe"
files=(tovaldrine-unsigned.exe tovaldrine-x64-twin.exe)
if [ -e "$signed" ]; then
  cp "$signed" "$out/tovaldrine.exe"
  files+=(tovaldrine.exe)
fi
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp -r "$dist/check" "$staging/tovaldrine-check-kit"
(cd "$staging" && python3 -m zipfile -c "$out/tovaldrine-check-kit.zip" tovaldrine-check-kit)
cp "$dist/BUILDINFO" "$out/BUILDINFO"
files+=(tovaldrine-check-kit.zip BUILDINFO)
(cd "$out" && sha256sum "${files[@]}" >SHA256SUMS)
echo "$version: ${files[*]} SHA256SUMS in $out"
[ -n "$tag" ] || exit 0

# The draft. Releases are listed rather than looked up by tag, since a lookup
# by tag does not find drafts.
command -v gh >/dev/null || die "gh is not installed; it makes the draft release"
existing=$(gh api --paginate "repos/{owner}/{repo}/releases?per_page=100" \
  --jq ".[] | select(.tag_name == \"$tag\") | if .draft then \"a draft\" else \"published\" end") ||
  die "the releases could not be listed (above); check GH_TOKEN and its permission contents: write"
case $existing in
  '') ;;
  *published*) die "$tag has a release already (published); CI changes no release" ;;
  *) die "$tag has a release already (a draft); CI changes no release: delete the draft to have CI make it anew" ;;
esac
notes=$staging/notes.md
{
  commit=$(sed -n 's/^commit: //p' "$dist/BUILDINFO" | head -n 1)
  echo "Made by CI from commit ${commit:-unknown}. A draft until the team has signed the release,"
  echo "run the signed kit on Windows and added the signed tovaldrine.exe and the new SHA256SUMS"
  echo "(the release checklist in docs/release.md)."
  echo
  # The lines under the heading "## TAG" or "## VERSION" (TAG without its v),
  # up to the next heading of that level.
  entry=$(awk -v tag="$tag" -v version="${tag#v}" '
    /^## / { split($0, words, " "); inside = words[2] == tag || words[2] == version; next }
    inside' "$changelog" 2>/dev/null || true)
  if [ -n "$entry" ]; then echo "$entry"; else echo "CHANGELOG.md has no entry for $tag."; fi
  if [ -n "$table" ]; then
    echo
    echo "## The Windows jobs of this run"
    echo
    if [ -s "$table" ]; then
      # One level down, under the heading above. The network jobs hold no
      # draft: their cells here are for the team to read before publishing.
      sed 's/^#/##/' "$table"
    else
      echo "No table of the Windows jobs came from this run; its summary page says why."
    fi
  fi
} >"$notes"
gh release create "$tag" --draft --verify-tag --title "$tag" --notes-file "$notes" \
  "${files[@]/#/$out/}" "$out/SHA256SUMS"
echo "the draft release $tag holds them"
