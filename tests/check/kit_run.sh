# shellcheck shell=sh
# One run of a check kit under Wine and what it leaves for judge.py, sourced
# by run_kit.sh and tests/wine10/runs.sh. Plain sh: it also runs in the
# emulated 32-bit guest and in the Wine 10 root.
#
# kit_run NAME LOCALE FOLDER PROGRAM [CHECK-ARGS...]: copies the kit in $kit
# into FOLDER, starts PROGRAM (the kit's check.exe, by whatever path leads
# there) with $wine in LOCALE, and leaves in $out NAME.out (what it printed),
# NAME.status (its exit code), NAME.seconds (how long it took) and
# NAME-results.txt.
# shellcheck disable=SC2154 # kit, wine and out are the caller's
kit_run() {
  name=$1 locale=$2 folder=$3 program=$4
  shift 4
  mkdir -p "$folder"
  cp "$kit"/* "$folder/"
  started=$(date +%s)
  LC_ALL=$locale timeout 1200 "$wine" "$program" "$@" </dev/null >"$out/$name.out" 2>&1
  echo $? >"$out/$name.status"
  echo $(($(date +%s) - started)) >"$out/$name.seconds"
  cp "$folder/results.txt" "$out/$name-results.txt" 2>/dev/null
}
