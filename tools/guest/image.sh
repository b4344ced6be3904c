#!/usr/bin/env bash
# Makes sure the 32-bit Windows guest exists and prints its folder: a Debian 12
# machine with Debian's kernel and 32-bit Wine, booted under qemu-system-x86_64
# in software emulation. These machines run no 32-bit x86 code themselves; the
# emulated CPU does.
#
# The guest is built once per machine (its time and size: docs/performance.md)
# and kept in the cache folder under a name that carries a hash of its recipe
# (this script, the guest's init and boot.sh, and tools/lib's debian-root.sh
# and as-root.sh), so a changed recipe builds a new one.
# It is built in a folder of its own and moved into place only when whole;
# a failed build names its step and log and leaves nothing to reuse.
#   image.sh            prints the guest's folder, building it first if need be
#   TOVALDRINE_GUEST_CACHE=DIR   where guests are kept (default ~/.cache/tovaldrine-guest)
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
lib=$(cd "$here/../lib" && pwd)
# shellcheck source=tools/lib/debian-root.sh
. "$lib/debian-root.sh"
cache=${TOVALDRINE_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tovaldrine-guest}
recipe=$(cat "$here/image.sh" "$here/init" "$here/boot.sh" "$lib/debian-root.sh" "$lib/as-root.sh" | sha256sum | cut -c1-16)
name=bookworm-wine32-$recipe
image=$cache/$name

made_or_locked "$image" ready

for command in qemu-system-x86_64 debootstrap mke2fs; do
  command -v "$command" >/dev/null || { echo "guest: $command is missing: run tools/install-deps.sh" >&2; exit 1; }
done

work=$cache/$name.partial
log=$cache/$name.log
root=$work/root
# Removes the half-made guest; never what is mounted inside it.
remove_work() {
  remove_partial "$work" "$root"
}

remove_work
mkdir -p "$work"
: >"$log"
# Whatever stops the build, no half-made guest stays behind.
trap remove_work EXIT
step_prefix=guest
step_subject="the guest"
step_log=$log
apt_source

install_packages() {
  open_for_apt "$root"
  in_chroot "$root" dpkg --add-architecture i386
  in_chroot "$root" apt-get update -q
  # One i386 post-install script (glib's) cannot run on this machine, which
  # runs no 32-bit code; it does not matter for Wine, so apt's verdict is not
  # taken and the packages are checked instead.
  in_chroot "$root" apt-get install -y -q --no-install-recommends \
    linux-image-amd64 kmod initramfs-tools locales wine wine64 wine32:i386 || true
  local package
  for package in linux-image-amd64 kmod locales wine64 wine32:i386; do
    # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
    in_chroot "$root" dpkg-query -W -f='${Status}\n' "$package" | grep -q 'ok installed' ||
      { echo "not installed: $package"; return 1; }
  done
  in_chroot "$root" apt-get clean
  close_for_apt "$root"
}

make_locale() {
  as_root sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' "$root/etc/locale.gen"
  grep -q '^ja_JP\.UTF-8 UTF-8' "$root/etc/locale.gen"
  in_chroot "$root" locale-gen
}

install_init() {
  as_root install -m 755 "$here/init" "$root/sbin/tovaldrine-init"
  cp "$root"/boot/vmlinuz-* "$work/vmlinuz"
  cp "$root"/boot/initrd.img-* "$work/initrd.img"
  chmod 644 "$work/vmlinuz" "$work/initrd.img"
}

make_disk() {
  truncate -s 4G "$work/root.img"
  as_root mke2fs -q -t ext4 -d "$root" "$work/root.img"
  as_root rm -rf --one-file-system "$root"
}

# The first boot makes the Wine prefix and keeps it in the image; it also
# shows that a 32-bit Windows program runs there.
first_boot() {
  mkdir -p "$work/share"
  cat >"$work/share/job.sh" <<'JOB'
set -e
/usr/lib/wine/wine64 wineboot -i
/usr/lib/wine/wineserver -w
/usr/lib/wine/wine 'C:\windows\syswow64\cmd.exe' /c echo 32-bit Wine runs | tee /tmp/echo.txt
/usr/lib/wine/wineserver -w
grep -q '32-bit Wine runs' /tmp/echo.txt
JOB
  local status=0
  # Minutes on an idle machine; a busy one slows the emulated CPU many times
  # over, and a first boot cut short costs the whole build.
  "$here/boot.sh" --keep "$work" "$work/share" 2700 || status=$?
  cat "$work/share/job.log" "$work/share/console.log" 2>/dev/null
  rm -rf "$work/share"
  return $status
}

echo "guest: building the 32-bit Windows guest in $image; this happens once per machine and takes minutes" >&2
step "debootstrap (Debian 12 from $apt_mirror)" debootstrap_root bookworm "$root"
step "packages: kernel, 32-bit and 64-bit Wine" install_packages
step "ja_JP.UTF-8 locale" make_locale
step "init, kernel and initrd" install_init
step "disk image" make_disk
step "first boot: Wine prefix" first_boot
touch "$work/ready"
rm -rf "$image"
mv "$work" "$image"
trap - EXIT
echo "guest: ready in $image" >&2
echo "$image"
