#!/usr/bin/env bash
# Runs a command in the Wine 10 root (tools/wine10/root.sh), with DIR, a
# folder of this machine, seen inside as /work and the command's working
# directory. The root's /proc, /dev, /dev/pts and /dev/shm are this
# machine's, its /tmp a fresh one; all of it is mounted in a mount namespace
# of the run's own where the machine allows one, so runs side by side do not
# meet, and unmounted when the command ends. The command runs as the user who called
# this script, with HOME in the fresh /tmp.
#   run.sh DIR COMMAND [ARGS...]
#   TOVALDRINE_WINE10_ROOT=DIR   a root made already (default: root.sh's)
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/lib/as-root.sh
. "$here/../lib/as-root.sh"
[ $# -ge 2 ] || { echo "usage: run.sh DIR COMMAND [ARGS...]" >&2; exit 2; }
dir=$(cd "$1" && pwd)
shift

# Inside the namespace, as root: mounts, then the command, then unmounts.
if [ "${TOVALDRINE_WINE10_INSIDE:-}" = 1 ]; then
  root=$TOVALDRINE_WINE10_ROOT
  points=()
  # shellcheck disable=SC2317 # called by the EXIT trap
  unmount_all() {
    local index
    for ((index = ${#points[@]} - 1; index >= 0; index--)); do
      umount -l "${points[index]}" 2>/dev/null || true
    done
  }
  trap unmount_all EXIT
  for point in proc dev dev/pts dev/shm; do
    mount --bind "/$point" "$root/$point"
    points+=("$root/$point")
  done
  mount -t tmpfs tmpfs "$root/tmp"
  points+=("$root/tmp")
  mount --bind "$dir" "$root/work"
  points+=("$root/work")
  status=0
  chroot --userspec="$TOVALDRINE_WINE10_USER" "$root" /usr/bin/env -i \
    HOME=/tmp PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL="${LC_ALL:-C.UTF-8}" \
    sh -c 'cd /work && exec "$@"' run "$@" || status=$?
  exit $status
fi

root=${TOVALDRINE_WINE10_ROOT:-$("$here/root.sh")}
[ -f "$root/.ready" ] || { echo "wine10: $root is no finished root" >&2; exit 1; }
user="$(id -u):$(id -g)"
namespace=(unshare --mount --propagation private)
# Where / is no mount point, as in a chroot, no namespace can be made
# private: then the mounts are this machine's own while the command runs, and
# runs take turns, since they would meet on the same mount points.
if ! as_root "${namespace[@]}" true 2>/dev/null; then
  namespace=(flock "$root.run-lock")
fi
as_root env TOVALDRINE_WINE10_INSIDE=1 TOVALDRINE_WINE10_ROOT="$root" TOVALDRINE_WINE10_USER="$user" \
  LC_ALL="${LC_ALL:-C.UTF-8}" "${namespace[@]}" "$here/run.sh" "$dir" "$@"
