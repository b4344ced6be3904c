#!/usr/bin/env bash
# The install step from nothing: in a copy of the fresh Debian 12 root (git
# only; tools/fresh/root.sh), a clean clone of this checkout's HEAD runs
# tools/install-deps.sh for every group, then ./test.sh host, as a newcomer
# would. It sees a package the install step forgets, which no machine that
# already has it can. This machine's downloaded package files serve the
# root's apt: its /var/cache/apt/archives is lent to the copy, which keeps
# there what it downloads; where this machine's apt keeps no package file
# (as a Docker image's may not), a folder in the cache serves instead. The
# copy and every mount are undone on any exit.
#   tests/fresh/fresh_test.sh
#   TOVALDRINE_FRESH_CACHE=DIR   where the root and the copies are kept
#                                (default ~/.cache/tovaldrine-fresh)
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tools/lib/debian-root.sh
. "$top/tools/lib/debian-root.sh"

root=$("$top/tools/fresh/root.sh")
head=$(git -C "$top" rev-parse HEAD)
cache=$(dirname "$root")
# A copy, so that every run starts from the same fresh root.
run=$(mktemp -d "$cache/run.XXXXXX")
archives=/var/cache/apt/archives
kept=$archives
compgen -G "$archives/*.deb" >/dev/null || kept=$cache/archives

undo() {
  if mountpoint -q "$run$archives" 2>/dev/null; then
    as_root umount "$run$archives" || as_root umount -l "$run$archives"
  fi
  unmount_chroot "$run"
  # Never into a mount left behind.
  as_root rm -rf --one-file-system "$run"
}
trap undo EXIT

echo "fresh: copying the root, and a clean clone of $head"
as_root cp -a "$root/." "$run/"
as_root rm -f "$run/.ready"
as_root git clone -q "$top" "$run/src"
as_root git -C "$run/src" checkout -q --detach "$head"

# dpkg's syncs keep a machine's packages whole through a crash, and the
# packages' manuals and documents are for people; this copy is thrown away
# unread, and without them the install takes minutes less.
as_root tee "$run/etc/dpkg/dpkg.cfg.d/fresh-speed" >/dev/null <<'DPKG'
force-unsafe-io
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/info/*
DPKG

apt_source
open_for_apt "$run"
as_root mkdir -p "$kept" "$run$archives"
as_root mount --bind "$kept" "$run$archives"

echo "fresh: tools/install-deps.sh, every group (at ${SECONDS} s)"
in_chroot "$run" bash -c 'cd /src && tools/install-deps.sh' ||
  { echo "fresh: tools/install-deps.sh failed in a fresh Debian 12" >&2; exit 1; }
echo "fresh: ./test.sh host (at ${SECONDS} s)"
in_chroot "$run" bash -c 'cd /src && ./test.sh host' ||
  { echo "fresh: ./test.sh host failed after the install in a fresh Debian 12" >&2; exit 1; }
echo "fresh: passed in ${SECONDS} s"
