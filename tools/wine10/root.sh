#!/usr/bin/env bash
# Makes sure the Wine 10 root exists and prints its folder: a Debian 13 chroot
# with Debian's 64-bit Wine 10 and the ja_JP.UTF-8 locale. Wine 8, this
# machine's own, tells a program started from \\server\share\... that it was
# started from UNC\server\...; Wine 10 tells it the path whole, so network
# folders are tried under it (tests/wine10/tier.sh).
#
# Built once per machine and kept in the cache folder under a name that
# carries a hash of this script, so a changed recipe builds a new root. It is
# built in a folder of its own and renamed into place only when whole; a
# failed build names its step and log and leaves nothing to reuse.
#   root.sh            prints the root's folder, building it first if need be
#   TOVALDRINE_WINE10_CACHE=DIR   where roots are kept
#                                 (default ~/.cache/tovaldrine-wine10)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${TOVALDRINE_WINE10_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovaldrine-wine10}
recipe=$(sha256sum <"$here/root.sh" | cut -c1-16)
name=trixie-wine64-$recipe
root=$cache/$name

if [ -f "$root/.ready" ]; then
  echo "$root"
  exit 0
fi

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

mkdir -p "$cache"
exec 9>"$cache/$name.lock"
flock 9
if [ -f "$root/.ready" ]; then
  echo "$root"
  exit 0
fi

command -v debootstrap >/dev/null || { echo "wine10: debootstrap is missing: run tools/install-deps.sh wine10" >&2; exit 1; }
[ -e /usr/share/debootstrap/scripts/trixie ] ||
  { echo "wine10: this debootstrap does not know Debian 13 (trixie)" >&2; exit 1; }

work=$cache/$name.partial
log=$cache/$name.log
unmount_work() {
  for point in dev/pts dev sys proc; do
    mountpoint -q "$work/$point" 2>/dev/null && as_root umount -l "$work/$point"
  done
  return 0
}
# Removes the half-made root; never what is mounted inside it.
remove_work() {
  unmount_work
  as_root rm -rf --one-file-system "$work"
}

remove_work
: >"$log"
trap remove_work EXIT
# Runs one step; on failure, says which and where its log is.
step() {
  local what=$1
  shift
  echo "wine10: $what" >&2
  echo "== $what" >>"$log"
  local status=0
  set +e
  (set -e; "$@") >>"$log" 2>&1
  status=$?
  set -e
  if [ "$status" != 0 ]; then
    echo "building the Wine 10 root failed at: $what; its log: $log" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

# The mirror this machine's own apt uses, and its proxy if it has one.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)\/\?$/\1/p; s/^deb  *\(http[^ ]*debian\)\/\? .*/\1/p' \
  /etc/apt/sources.list /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}
proxy=$(apt-config shell proxy Acquire::http::Proxy 2>/dev/null | sed -n "s/^proxy='\(.*\)'$/\1/p" || true)
proxy_env=()
[ -z "$proxy" ] || proxy_env=(http_proxy="$proxy")

in_work() {
  as_root chroot "$work" /usr/bin/env -i HOME=/root DEBIAN_FRONTEND=noninteractive LC_ALL=C \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin "${proxy_env[@]}" "$@"
}

install_packages() {
  for point in proc sys dev dev/pts; do
    as_root mount --bind "/$point" "$work/$point"
  done
  as_root cp /etc/resolv.conf "$work/etc/resolv.conf"
  printf '#!/bin/sh\nexit 101\n' | as_root tee "$work/usr/sbin/policy-rc.d" >/dev/null
  as_root chmod +x "$work/usr/sbin/policy-rc.d"
  in_work apt-get update -q
  in_work apt-get install -y -q --no-install-recommends wine wine64 locales
  in_work apt-get clean
  as_root rm -f "$work/usr/sbin/policy-rc.d"
  unmount_work
}

make_locale() {
  as_root sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' "$work/etc/locale.gen"
  grep -q '^ja_JP\.UTF-8 UTF-8' "$work/etc/locale.gen"
  in_work locale-gen
}

# Wine itself answers, as the tier will call it; it finds itself through
# /proc. The tier's runner binds its work folder at /work.
check_wine() {
  as_root mount --bind /proc "$work/proc"
  local version wine=/usr/lib/wine/wine64
  [ -x "$work$wine" ] || wine=/usr/lib/wine/wine
  version=$(in_work "$wine" --version)
  unmount_work
  echo "$version"
  [[ $version = wine-10.* ]]
  as_root mkdir -p "$work/work"
}

echo "wine10: building the Wine 10 root in $root; this happens once per machine" >&2
step "debootstrap (Debian 13 from $mirror)" as_root env "${proxy_env[@]}" \
  debootstrap --variant=minbase trixie "$work" "$mirror"
step "packages: 64-bit Wine and locales" install_packages
step "ja_JP.UTF-8 locale" make_locale
step "Wine's version" check_wine
as_root touch "$work/.ready"
as_root rm -rf --one-file-system "$root"
as_root mv "$work" "$root"
trap - EXIT
echo "wine10: ready in $root" >&2
echo "$root"
