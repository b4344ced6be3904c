#!/bin/sh
# Inside the Wine 10 root (tools/wine10/run.sh): runs the check kit in KIT
# from three kinds of place, in code pages 1252 and 932, each run in a fresh
# Wine prefix: an ordinary folder; the root of a drive letter, T:, a fresh
# folder the prefix's dosdevices/t: names; and a network folder,
# \\srv\share\NAME, which Wine finds through the prefix's dosdevices/unc/,
# named in letters the run's ANSI code page cannot spell. The two code pages
# run side by side, each its three places one after the other. Leaves in OUT,
# for each run PLACE-cpPAGE, what kit_run.sh leaves: .out, -results.txt,
# .status and .seconds.
#   runs.sh KIT WORK OUT [CHECK-ARGS...]
mkdir -p "$2" "$3"
# Absolute, as Wine wants its prefix.
kit=$(cd "$1" && pwd) work=$(cd "$2" && pwd) out=$(cd "$3" && pwd)
shift 3
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=tests/check/kit_run.sh
. "$(dirname "$0")/kit_run.sh"

# run NAME LOCALE PLACE FOLDER PROGRAM [CHECK-ARGS...]: the kit copied into
# FOLDER (a folder of this machine) and started as PROGRAM, the Windows path
# PLACE's way leads to it.
run() {
  name=$1 locale=$2 place=$3 folder=$4 program=$5
  shift 5
  base=$work/$name
  rm -rf "$base"
  mkdir -p "$base"
  export WINEPREFIX="$base/prefix"
  LC_ALL=$locale "$wine" wineboot -i >/dev/null 2>&1
  LC_ALL=$locale "$wineserver" -w
  case $place in
    drive) ln -sfn "$folder" "$WINEPREFIX/dosdevices/t:" ;;
    network) mkdir -p "$WINEPREFIX/dosdevices/unc" && ln -sfn "$base/share" "$WINEPREFIX/dosdevices/unc/srv" ;;
  esac
  kit_run "$name" "$locale" "$folder" "$program" "$@"
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  rm -rf "$base"
}

# One code page's three runs. The network folder's NAME: letters that
# Wine's ANSI code page lacks, and an ampersand.
runs() {
  page=$1 locale=$2 folder=$3 network=$4
  shift 4
  run "folder-cp$page" "$locale" folder "$work/folder-cp$page/$folder" "$work/folder-cp$page/$folder/check.exe" "$@"
  run "drive-cp$page" "$locale" drive "$work/drive-cp$page/drive-t" 'T:\check.exe' "$@"
  run "network-cp$page" "$locale" network "$work/network-cp$page/share/share/$network" "\\\\srv\\share\\$network\\check.exe" "$@"
}

runs 1252 C.UTF-8 "Check Kit" "Игры 游戏 & Co" "$@" &
runs 932 ja_JP.UTF-8 "検査 表" "Gry Łukasza 한국 & Co" "$@" &
wait
