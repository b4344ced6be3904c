# shellcheck shell=bash
# What the builders of Debian roots share (sourced by tools/guest/image.sh and
# tools/wine10/root.sh; both hash this file into their recipe): steps that log
# and name themselves on failure, this machine's apt mirror and proxy,
# debootstrap, commands run in the chroot, and the mounts apt needs there.
# Before its first step a builder sets
#   step_prefix   the word its messages start with (guest, wine10)
#   step_subject  what it builds, for the failure message (the guest)
#   step_log      the build's log
# and calls apt_source.

# shellcheck source=tools/lib/as-root.sh
. "$(dirname "${BASH_SOURCE[0]}")/as-root.sh"

# made_or_locked DIR MARK: prints DIR and ends the builder when DIR/MARK says
# it was made whole; else takes DIR's build lock, held until the builder
# ends, and looks again, since another build may have finished meanwhile.
made_or_locked() {
  local dir=$1 mark=$2
  if [ -f "$dir/$mark" ]; then
    echo "$dir"
    exit 0
  fi
  mkdir -p "$(dirname "$dir")"
  exec 9>"$dir.lock"
  flock 9
  if [ -f "$dir/$mark" ]; then
    echo "$dir"
    exit 0
  fi
}

# step WHAT COMMAND [ARGS...]: runs one step into the log; on failure, says
# which and where its log is, and exits, so that the builder's EXIT trap
# removes what was half made.
# shellcheck disable=SC2154 # step_prefix, step_subject and step_log are the builder's
step() {
  local what=$1
  shift
  echo "$step_prefix: $what" >&2
  echo "== $what" >>"$step_log"
  local status=0
  set +e
  # A subshell, so that the step stops at its first failing command.
  (set -e; "$@") >>"$step_log" 2>&1
  status=$?
  set -e
  if [ "$status" != 0 ]; then
    echo "building $step_subject failed at: $what; its log: $step_log" >&2
    tail -n 20 "$step_log" >&2
    exit 1
  fi
}

# Sets apt_mirror, the mirror this machine's own apt uses, and apt_proxy_env,
# http_proxy=its proxy if it has one (else empty), which debootstrap and the
# chroot's apt are given.
apt_source() {
  apt_mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)\/\?$/\1/p; s/^deb  *\(http[^ ]*debian\)\/\? .*/\1/p' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1 || true)
  apt_mirror=${apt_mirror:-http://deb.debian.org/debian}
  local proxy
  proxy=$(apt-config shell proxy Acquire::http::Proxy 2>/dev/null | sed -n "s/^proxy='\(.*\)'$/\1/p" || true)
  apt_proxy_env=()
  [ -z "$proxy" ] || apt_proxy_env=(http_proxy="$proxy")
}

# debootstrap_root SUITE DIR: a minimal Debian SUITE in DIR, from apt_mirror.
debootstrap_root() {
  as_root env "${apt_proxy_env[@]}" debootstrap --variant=minbase "$1" "$2" "$apt_mirror"
}

# in_chroot DIR COMMAND [ARGS...]: runs the command as root in the chroot DIR,
# with a clean environment but for the proxy.
in_chroot() {
  local dir=$1
  shift
  as_root chroot "$dir" /usr/bin/env -i HOME=/root DEBIAN_FRONTEND=noninteractive LC_ALL=C \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin "${apt_proxy_env[@]}" "$@"
}

# open_for_apt DIR: lends the chroot this machine's /proc, /sys, /dev,
# /dev/pts and name servers, and keeps the packages' services from starting.
open_for_apt() {
  local dir=$1 point
  for point in proc sys dev dev/pts; do
    as_root mount --bind "/$point" "$dir/$point"
  done
  as_root cp /etc/resolv.conf "$dir/etc/resolv.conf"
  printf '#!/bin/sh\nexit 101\n' | as_root tee "$dir/usr/sbin/policy-rc.d" >/dev/null
  as_root chmod +x "$dir/usr/sbin/policy-rc.d"
}

# close_for_apt DIR: undoes open_for_apt.
close_for_apt() {
  as_root rm -f "$1/usr/sbin/policy-rc.d"
  unmount_chroot "$1"
}

# unmount_chroot DIR: unmounts whichever of open_for_apt's mounts are there.
unmount_chroot() {
  local point
  for point in dev/pts dev sys proc; do
    mountpoint -q "$1/$point" 2>/dev/null && as_root umount -l "$1/$point"
  done
  return 0
}

# remove_partial WORK DIR: removes the half-made WORK, whose chroot is DIR;
# never what is mounted inside it.
remove_partial() {
  unmount_chroot "$2"
  as_root rm -rf --one-file-system "$1"
}
