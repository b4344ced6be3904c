#!/usr/bin/env bash
# After tools/build-release.sh has rewritten DIR's unsigned files and their
# SHA256SUMS: a DIR/signed/ that signs exactly these bytes (each signed file's
# Authenticode digest is its unsigned twin's) still belongs to the release and
# is listed in SHA256SUMS again; any other is from an earlier build and is
# moved into ASIDE, so that it can never be shipped as this one.
#   tools/sign/rebuilt.sh DIR ASIDE
# Prints what it did; exits 0 when DIR/signed/ is kept, 1 when there is none
# or it was set aside, 2 when it could not be moved.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[ $# = 2 ] || { echo "usage: tools/sign/rebuilt.sh DIR ASIDE (--help says more)" >&2; exit 2; }
dist=$1 aside=$2
[ -e "$dist/signed" ] || exit 1
belongs=true
for signed in "$dist"/signed/*/tovaldrine.exe; do
  [ -e "$signed" ] || { belongs=false; break; }
  arch=${signed%/tovaldrine.exe} arch=${arch##*/}
  of_signed=$(python3 "$top/tools/authenticode.py" --signed "$signed" 2>/dev/null | cut -d' ' -f1)
  of_unsigned=$(python3 "$top/tools/authenticode.py" "$dist/$arch/tovaldrine.exe" 2>/dev/null | cut -d' ' -f1)
  if [ -z "$of_signed" ] || [ "$of_signed" != "$of_unsigned" ]; then
    belongs=false
    break
  fi
done
[ -e "$dist/signed/x86/tovaldrine.exe" ] || belongs=false
if $belongs; then
  (cd "$dist" && sha256sum signed/*/tovaldrine.exe >>SHA256SUMS)
  echo "$dist/signed/ kept: it is this release, signed"
  exit 0
fi
target=$aside/signed-$(date -u +%Y%m%dT%H%M%SZ)
if ! { mkdir -p "$aside" && mv "$dist/signed" "$target"; }; then
  echo "$dist/signed/ is from an earlier build and cannot be moved out of $dist; remove it before signing or drafting this release" >&2
  exit 2
fi
echo "$dist/signed/ was from an earlier build (not this release signed): set aside in $target" >&2
exit 1
