#!/usr/bin/env bash
# Makes sure the fresh root exists and prints its folder: a minimal Debian 12
# (bookworm) chroot with git and nothing else, the machine a newcomer starts
# from, in which tests/fresh/fresh_test.sh installs and tests a clean clone.
# Its apt sources are a Debian 12 install's own: the release, its updates and
# its security suite.
#
# Built once per machine and kept in the cache folder under a name that
# carries a hash of its recipe (this script and tools/lib's debian-root.sh and
# as-root.sh), so a changed recipe builds a new root. It is built in a folder
# of its own and renamed into place only when whole; a failed build names its
# step and log and leaves nothing to reuse.
#   root.sh            prints the root's folder, building it first if need be
#   TOVALDRINE_FRESH_CACHE=DIR   where roots are kept
#                                (default ~/.cache/tovaldrine-fresh)
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
lib=$(cd "$here/../lib" && pwd)
# shellcheck source=tools/lib/debian-root.sh
. "$lib/debian-root.sh"
cache=${TOVALDRINE_FRESH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovaldrine-fresh}
recipe=$(cat "$here/root.sh" "$lib/debian-root.sh" "$lib/as-root.sh" | sha256sum | cut -c1-16)
name=bookworm-git-$recipe
root=$cache/$name

made_or_locked "$root" .ready

command -v debootstrap >/dev/null || { echo "fresh: debootstrap is missing: run tools/install-deps.sh fresh" >&2; exit 1; }

work=$cache/$name.partial
log=$cache/$name.log
# Removes the half-made root; never what is mounted inside it.
remove_work() {
  remove_partial "$work" "$work"
}

remove_work
: >"$log"
trap remove_work EXIT
step_prefix=fresh
step_subject="the fresh Debian 12 root"
step_log=$log
apt_source

sources() {
  as_root rm -f "$work/etc/apt/sources.list"
  as_root tee "$work/etc/apt/sources.list.d/debian.sources" >/dev/null <<SOURCES
Types: deb
URIs: $apt_mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
}

install_git() {
  open_for_apt "$work"
  in_chroot "$work" apt-get update -q
  in_chroot "$work" apt-get install -y -q --no-install-recommends git
  in_chroot "$work" apt-get clean
  # As a new machine: no package lists until its first apt-get update.
  as_root find "$work/var/lib/apt/lists" -type f -delete
  close_for_apt "$work"
  in_chroot "$work" git --version
}

echo "fresh: building the fresh Debian 12 root in $root; this happens once per machine" >&2
step "debootstrap (Debian 12 from $apt_mirror)" debootstrap_root bookworm "$work"
step "apt sources: bookworm, its updates and security" sources
step "packages: git" install_git
as_root touch "$work/.ready"
as_root rm -rf --one-file-system "$root"
as_root mv "$work" "$root"
trap - EXIT
echo "fresh: ready in $root" >&2
echo "$root"
