#!/bin/sh
# Runs a check kit as it ships, under Wine, once in each kind of ANSI code
# page, both at once: code page 1252 from a folder with a space, code page 932 from a folder
# whose name holds a trail byte equal to the backslash (表). Wine takes the code
# page from the locale. Leaves in OUT, for each run NAME (cp1252, cp932),
# NAME.out (what check.exe printed), NAME-results.txt, NAME.status (its exit
# code) and NAME.seconds (how long it took). Plain sh: it also runs in the
# emulated 32-bit guest.
#   run_kit.sh WINE KIT WORK OUT [CHECK-ARGS...]
wine=$1 kit=$2 work=$3 out=$4
shift 4
mkdir -p "$out"
# shellcheck source=tests/check/kit_run.sh
. "$(dirname "$0")/kit_run.sh"

run() {
  name=$1 locale=$2 folder=$3
  shift 3
  rm -rf "$folder"
  kit_run "$name" "$locale" "$folder" "$folder/check.exe" "$@"
  rm -rf "$folder"
}

# Side by side: each run starts one process at a time, and waits on it.
run cp1252 C.UTF-8 "$work/Check Kit" "$@" &
run cp932 ja_JP.UTF-8 "$work/検査 表" "$@" &
wait
