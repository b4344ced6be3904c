#!/usr/bin/env bash
# The check kit against a launcher with one fault at a time, under 64-bit
# Wine: kit/game/faulty_launcher.cpp, told its fault by TOVALDRINE_FAULT,
# in a kit assembled as it ships (the table's cases, no random trial). Each
# fault must fail exactly the cases it earns, with the words that name it,
# the kit's counts and its exit code 1; the launcher without a fault passes
# them all. A fault that makes the game never come costs the kit its wait
# for the game, twice under Wine, so those run on few cases.
#   kit/faulty_launchers.sh [--launcher EXE] [--check EXE] [--game EXE] [--expectation TOOL]
# The programs come from build/x64 and build/release-host unless named.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
source "$top/tools/wine-env.sh"

launcher=$top/build/x64/kit/game/faulty_launcher.exe
check=$top/build/x64/kit/check.exe
game=$top/build/x64/kit/game/hl.exe
expectation=$top/build/release-host/kit/expectation/expected_parameters
while [ $# -gt 1 ]; do
  case $1 in
    --launcher) launcher=$2 ;;
    --check) check=$2 ;;
    --game) game=$2 ;;
    --expectation) expectation=$2 ;;
    *) break ;;
  esac
  shift 2
done
[ $# = 0 ] || { echo "usage: faulty_launchers.sh [--launcher EXE] [--check EXE] [--game EXE] [--expectation TOOL]" >&2; exit 2; }

wine_temporary_prefix || exit 1
kit=$wine_work/kit
python3 "$here/make_kit.py" --out "$kit" --release "$launcher" --check "$check" --game "$game" \
  --expectation "$expectation" --count 0 --version faulty >/dev/null || exit 1
failed=0

# fault FAULT "CASE..." EXIT-CODE COUNTS EXPECTED-FAILURE...: runs the kit on
# those cases with the launcher told FAULT ("none": no fault). Its FAIL lines
# must be exactly the EXPECTED-FAILUREs (extended regular expressions over
# a whole line), in order.
fault() {
  local name=$1 cases=$2 expected_status=$3 counts=$4 each
  shift 4
  local options=()
  for each in $cases; do options+=(--case "$each"); done
  TOVALDRINE_FAULT=$name "$WINE" "$kit/check.exe" --starts 0 "${options[@]}" </dev/null >"$wine_work/$name.out" 2>&1
  local status=$? ok=true problem said
  [ "$status" = "$expected_status" ] || { echo "FAIL $name: the kit's exit code $status, expected $expected_status"; ok=false; }
  # results.py, the one reader of results.txt: the counts, then its failures;
  # a reader that failed without a word fails the fault too.
  said=$(python3 "$here/results.py" "$kit/results.txt" "--counts=$counts") ||
    said=${said:-"results.py could not read results.txt"}
  while IFS= read -r problem; do
    echo "FAIL $name: $problem"
    ok=false
  done < <([ -z "$said" ] || printf '%s\n' "$said")
  mapfile -t came < <(python3 "$here/results.py" "$kit/results.txt" --failures)
  [ "${#came[@]}" = $# ] || { echo "FAIL $name: ${#came[@]} failures, expected $#"; ok=false; }
  local at=0
  for each in "$@"; do
    [[ "${came[$at]:-}" =~ ^$each$ ]] || { echo "FAIL $name: failure $((at + 1)) is not /$each/"; ok=false; }
    at=$((at + 1))
  done
  if $ok; then
    echo "$name: as expected"
  else
    tr -d '\r' <"$kit/results.txt" 2>/dev/null || cat "$wine_work/$name.out"
    failed=1
  fi
}

# Paths as results.txt shows them: each backslash doubled.
bs="\\\\\\\\"
folder="\"[^\"]*${bs}game\""
wd="the game's working directory: expected $folder, came"
fault none "no-arguments console started-from-own-folder no-game" 0 "4 passed, 0 failed, 0 skipped"
for kind in "parent ${bs}[0-9]+" "child ${bs}game${bs}sub" "sibling ${bs}game2"; do
  read -r which came <<<"$kind"
  fault "folder-$which" "no-arguments started-from-own-folder no-game" 1 "1 passed, 2 failed, 0 skipped" \
    "FAIL no-arguments: $wd \"[^\"]*$came\"" "FAIL started-from-own-folder: $wd \"[^\"]*$came\""
done
parameters="the game's parameters, after its name: expected"
for kind in "lead-added|  -game tovaldrine |  -game tovaldrine  -console" \
  "lead-changed| \\+game tovaldrine | \\+game tovaldrine  -console" \
  "tail-lost| -game tovaldrine| -game tovaldrine  -consol" \
  "tail-added| -game tovaldrine  | -game tovaldrine  -console "; do
  IFS='|' read -r which bare console <<<"$kind"
  fault "$which" "no-arguments console no-game" 1 "1 passed, 2 failed, 0 skipped" \
    "FAIL no-arguments: $parameters \" -game tovaldrine \", came \"$bare\"" \
    "FAIL console: $parameters \" -game tovaldrine  -console\", came \"$console\""
done
exit_zero="FAIL no-game: the release's exit code: expected 2, came 0"
fault no-game "no-arguments no-game" 1 "0 passed, 2 failed, 0 skipped" \
  "FAIL no-arguments: the game: expected started in [^\"]*${bs}game, came none within 10 s" "$exit_zero"
fault decoy-caller "started-from-own-folder no-game" 1 "1 passed, 1 failed, 0 skipped" "$exit_zero" \
  "FAIL no-game: the decoy hl.exe in the folder the release was started from: expected not started, came started with \"\"[^\"]*${bs}elsewhere${bs}hl.exe\" -game tovaldrine  -console\""
fault decoy-path "no-game" 1 "0 passed, 1 failed, 0 skipped" "$exit_zero" \
  "FAIL no-game: the decoy hl.exe on the PATH: expected not started, came started with \"\"[^\"]*${bs}on-path${bs}hl.exe\" -game tovaldrine  -console\""
fault exit-zero "started-from-own-folder no-game" 1 "1 passed, 1 failed, 0 skipped" "$exit_zero"
exit $failed
