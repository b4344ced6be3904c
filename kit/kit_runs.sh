#!/bin/sh
# Runs a check kit under Wine as the lines of a runs file say: the one runner
# of the kit's runs, here under Wine 8, in the Wine 10 root and in the emulated
# 32-bit guest (plain sh, since neither of those has Python). runs.py writes
# the file from its table and judges what the runs leave.
#
#   kit_runs.sh WINE KIT WORK OUT RUNS PREFIXES [CHECK-ARGS...]
#   kit_runs.sh --read RUNS
#
# RUNS holds one run a line, as runs.py writes it: its fields KEY=VALUE,
# separated by tabs, in any order (runs.py's FIELDS lists them and says what
# each means). A line with a key not among these, or without one of them,
# stops the runner before anything runs. A drive is a fresh folder that the
# prefix's dosdevices/L: names; a network folder is reached through its
# dosdevices/unc/srv. The runs of a lane run one after another, the lanes side
# by side. --read prints each run's fields as read, in that order, apart by
# "|", and runs nothing.
# PREFIXES: "run", a fresh Wine prefix for each run; "lane", one for each
# lane; "given", the caller's WINEPREFIX (the guest's own).
# For each run, OUT gets NAME.out (what check.exe printed), NAME.status (its
# exit code), NAME.seconds (how long it took), NAME-results.txt and
# NAME-summary.md.
[ "${1:-}" != --help ] || { sed -n '2,/^[^#]/{/^[^#]/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
tab=$(printf '\t')

# The fields, as runs.py's FIELDS lists them.
fields='name lane locale code_page manifest place folder random cases starts'

# read_run LINE: sets the run's fields from its KEY=VALUE words; says what is
# wrong and fails on a key it does not know, or one missing.
read_run() {
  for key in $fields; do eval "$key=''"; done
  rest=$1
  while [ -n "$rest" ]; do
    field=${rest%%"$tab"*}
    case $rest in
      *"$tab"*) rest=${rest#*"$tab"} ;;
      *) rest='' ;;
    esac
    # Only a key of the list is ever evaluated.
    for key in $fields; do
      case $field in "$key="*) eval "$key=\${field#*=}" && continue 2 ;; esac
    done
    echo "kit_runs.sh: a run's field \"$field\" is none of $(echo "$fields" | sed 's/ /, /g')"
    return 1
  done
  for key in $fields; do
    eval "value=\$$key"
    [ -n "$value" ] || { echo "kit_runs.sh: the run \"$1\" has no $key"; return 1; }
  done
}

# Every line read before anything runs.
read_all() {
  while IFS= read -r line; do
    read_run "$line" || return 1
    # shellcheck disable=SC2154 # read_run sets every field, by its key
    [ "$1" != print ] || echo "$name|$lane|$locale|$code_page|$manifest|$place|$folder|$random|$cases|$starts"
  done <"$2"
}

if [ "${1:-}" = --read ]; then
  read_all print "$2"
  exit
fi
wine=$1 kit=$2 work=$3 out=$4 runs=$5 prefixes=$6
shift 6
read_all quiet "$runs" >&2 || exit 2
mkdir -p "$work" "$out"
# Absolute, as Wine wants its prefix.
work=$(cd "$work" && pwd)
wineserver=$(dirname "$wine")/wineserver64
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
[ "$prefixes" = given ] && export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}"

fresh_prefix() {
  export WINEPREFIX="$1"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  LC_ALL=C.UTF-8 "$wine" wineboot -i </dev/null >/dev/null 2>&1
  "$wineserver" -w </dev/null
}

stop_prefix() {
  "$wineserver" -k </dev/null 2>/dev/null
  "$wineserver" -w </dev/null 2>/dev/null
}

# run [CHECK-ARGS...]: the run whose fields read_run set last.
run() {
  base=$work/$name
  rm -rf "$base"
  mkdir -p "$base"
  case $place in
    folder)
      dir=$base/$folder
      program=$dir/check.exe ;;
    drive)
      dir=$base/drive
      mkdir -p "$dir"
      ln -sfn "$dir" "$WINEPREFIX/dosdevices/$folder:"
      program="$(echo "$folder" | tr '[:lower:]' '[:upper:]'):\\check.exe" ;;
    network)
      dir=$base/share/share/$folder
      mkdir -p "$WINEPREFIX/dosdevices/unc"
      ln -sfn "$base/share" "$WINEPREFIX/dosdevices/unc/srv"
      program="\\\\srv\\share\\$folder\\check.exe" ;;
    *)
      echo "kit_runs.sh: $name: no place $place" >"$out/$name.out"
      return ;;
  esac
  mkdir -p "$dir"
  cp -r "$kit"/* "$dir/"
  [ "$manifest" = yes ] && cp "$kit/code-pages/$code_page.manifest" "$dir/check.exe.manifest"
  [ "$random" = - ] || set -- --random "$random" "$@"
  if [ "$cases" != - ]; then
    # Case names are letters, digits and dashes: split on the commas alone.
    for each in $(echo "$cases" | tr ',' ' '); do
      set -- --case "$each" "$@"
    done
  fi
  started=$(date +%s)
  LC_ALL=$locale timeout 1200 "$wine" "$program" --code-page "$code_page" --starts "$starts" "$@" </dev/null >"$out/$name.out" 2>&1
  echo $? >"$out/$name.status"
  echo $(($(date +%s) - started)) >"$out/$name.seconds"
  cp "$dir/results.txt" "$out/$name-results.txt" 2>/dev/null
  cp "$dir/summary.md" "$out/$name-summary.md" 2>/dev/null
  rm -rf "$base"
}

# lane LANE [CHECK-ARGS...]: the lane's runs, one after another.
lane() {
  this_lane=$1
  shift
  [ "$prefixes" = lane ] && fresh_prefix "$work/prefix-$this_lane"
  while IFS= read -r line; do
    read_run "$line" >/dev/null || continue
    [ "$lane" = "$this_lane" ] || continue
    [ "$prefixes" = run ] && fresh_prefix "$work/prefix-$name"
    run "$@"
    [ "$prefixes" = run ] && stop_prefix && rm -rf "$WINEPREFIX"
  done <"$runs"
  [ "$prefixes" = lane ] && stop_prefix && rm -rf "$WINEPREFIX"
  return 0
}

# Lanes are names without spaces: one word each.
for each in $(while IFS= read -r line; do read_run "$line" && echo "$lane"; done <"$runs" | sort -u | tr '\n' ' '); do
  lane "$each" "$@" &
done
wait
