# shellcheck shell=bash
# Putting the signed files into place, for tools/sign-release.sh (sourced;
# needs its die). Every step is a rename inside DIR, each undone if a later
# one fails: the earlier signed files stay whole, and nothing half-made is
# left.

# Moves WORK/signed, WORK/check and WORK/SHA256SUMS into DIR, in place of
# DIR's.
#   install_signed WORK DIR
install_signed() {
  local work=$1 dist=$2 stage name moved=()
  # The new files are copied into DIR first, so that what follows is renames
  # within one file system.
  stage=$(mktemp -d "$dist/.signing.XXXXXX" 2>/dev/null) || die "cannot write into $dist; nothing in it changed"
  if ! cp -a "$work/signed" "$work/check" "$work/SHA256SUMS" "$stage/" 2>/dev/null; then
    rm -rf "$stage"
    die "cannot write into $dist (is the disk full?); nothing in it changed"
  fi
  for name in signed SHA256SUMS check; do
    if { [ ! -e "$dist/$name" ] || mv -T "$dist/$name" "$stage/old-$name"; } 2>/dev/null &&
      mv -T "$stage/$name" "$dist/$name" 2>/dev/null; then
      moved+=("$name")
      continue
    fi
    # Back as it was: this one, then those before it.
    [ -e "$dist/$name" ] || [ ! -e "$stage/old-$name" ] || mv -T "$stage/old-$name" "$dist/$name"
    local at
    for ((at = ${#moved[@]} - 1; at >= 0; at--)); do
      mv -T "$dist/${moved[at]}" "$stage/${moved[at]}" &&
        { [ ! -e "$stage/old-${moved[at]}" ] || mv -T "$stage/old-${moved[at]}" "$dist/${moved[at]}"; }
    done
    rm -rf "$stage" 2>/dev/null
    die "cannot replace $dist/$name; nothing in $dist changed"
  done
  rm -rf "$stage" 2>/dev/null ||
    echo "sign-release: the earlier signed files are left in $stage, which cannot be removed; remove it" >&2
}
