#!/usr/bin/env bash
# Makes sure the Wine 10 root exists and prints its folder: a Debian 13 chroot
# with Debian's 64-bit Wine 10 and the ja_JP.UTF-8 locale, under which
# network folders are tried (tests/wine10/tier.sh; docs/testing.md tells why
# not under this machine's Wine 8).
#
# Built once per machine and kept in the cache folder under a name that
# carries a hash of its recipe (this script and tools/lib's debian-root.sh and
# as-root.sh), so a changed recipe builds a new root. It is
# built in a folder of its own and renamed into place only when whole; a
# failed build names its step and log and leaves nothing to reuse.
#   root.sh            prints the root's folder, building it first if need be
#   TOVALDRINE_WINE10_CACHE=DIR   where roots are kept
#                                 (default ~/.cache/tovaldrine-wine10)
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
lib=$(cd "$here/../lib" && pwd)
# shellcheck source=tools/lib/debian-root.sh
. "$lib/debian-root.sh"
cache=${TOVALDRINE_WINE10_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovaldrine-wine10}
recipe=$(cat "$here/root.sh" "$lib/debian-root.sh" "$lib/as-root.sh" | sha256sum | cut -c1-16)
name=trixie-wine64-$recipe
root=$cache/$name

made_or_locked "$root" .ready

command -v debootstrap >/dev/null || { echo "wine10: debootstrap is missing: run tools/install-deps.sh wine10" >&2; exit 1; }
[ -e /usr/share/debootstrap/scripts/trixie ] ||
  { echo "wine10: this debootstrap does not know Debian 13 (trixie)" >&2; exit 1; }

work=$cache/$name.partial
log=$cache/$name.log
# Removes the half-made root; never what is mounted inside it.
remove_work() {
  remove_partial "$work" "$work"
}

remove_work
: >"$log"
trap remove_work EXIT
step_prefix=wine10
step_subject="the Wine 10 root"
step_log=$log
apt_source

install_packages() {
  open_for_apt "$work"
  in_chroot "$work" apt-get update -q
  in_chroot "$work" apt-get install -y -q --no-install-recommends wine wine64 locales
  in_chroot "$work" apt-get clean
  close_for_apt "$work"
}

make_locale() {
  as_root sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' "$work/etc/locale.gen"
  grep -q '^ja_JP\.UTF-8 UTF-8' "$work/etc/locale.gen"
  in_chroot "$work" locale-gen
}

# Wine itself answers, as the tier will call it; it finds itself through
# /proc. The tier's runner binds its work folder at /work.
check_wine() {
  as_root mount --bind /proc "$work/proc"
  local version wine=/usr/lib/wine/wine64
  [ -x "$work$wine" ] || wine=/usr/lib/wine/wine
  version=$(in_chroot "$work" "$wine" --version)
  unmount_chroot "$work"
  echo "$version"
  [[ $version = wine-10.* ]]
  as_root mkdir -p "$work/work"
}

echo "wine10: building the Wine 10 root in $root; this happens once per machine" >&2
step "debootstrap (Debian 13 from $apt_mirror)" debootstrap_root trixie "$work"
step "packages: 64-bit Wine and locales" install_packages
step "ja_JP.UTF-8 locale" make_locale
step "Wine's version" check_wine
as_root touch "$work/.ready"
as_root rm -rf --one-file-system "$root"
as_root mv "$work" "$root"
trap - EXIT
echo "wine10: ready in $root" >&2
echo "$root"
