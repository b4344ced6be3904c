#!/usr/bin/env bash
# Boots the 32-bit Windows guest (Debian with 32-bit Wine, emulated in
# software) once to run SHARE/job.sh, and waits for it to power off. The
# guest's disk is a snapshot unless --keep is given, so the image stays as it
# was. Exits with the job's exit code; a guest that does not finish within
# SECONDS is stopped, and that fails. The guest's console goes to
# SHARE/console.log.
#   boot.sh [--keep] IMAGE_DIR SHARE SECONDS
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
snapshot=,snapshot=on
if [ "${1:-}" = --keep ]; then
  snapshot=
  shift
fi
image=$1 share=$2 seconds=$3

rm -f "$share/job.status" "$share/job.log"
# smap=off: with it, this QEMU's emulation faults the guest kernel whenever
# Wine starts a process.
timeout --kill-after=10 "$seconds" qemu-system-x86_64 \
  -machine q35 -accel tcg,thread=multi -cpu max,smap=off -smp 2 -m 2048 \
  -nographic -no-reboot -nic none -serial "file:$share/console.log" -monitor none \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "console=ttyS0 root=/dev/vda rw init=/sbin/tovaldrine-init quiet panic=-1" \
  -drive "file=$image/root.img,format=raw,if=virtio$snapshot" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" </dev/null
qemu_status=$?
if [ "$qemu_status" = 124 ] || [ "$qemu_status" = 137 ]; then
  echo "the guest did not finish within $seconds s and was stopped; its console: $share/console.log" >&2
  return_code=1
elif [ ! -f "$share/job.status" ]; then
  echo "the guest ended without running its job (qemu exit $qemu_status); its console: $share/console.log" >&2
  return_code=1
else
  return_code=$(cat "$share/job.status")
fi
exit "$return_code"
