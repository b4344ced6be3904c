#!/usr/bin/env bash
# The check kit's own judgement, under 64-bit Wine, on a small kit of made-up
# cases whose outcomes are known: what results.txt says of a line the shell
# may refuse (taken whole, cut, refused), of a damaged signature, of a kit in
# a folder whose name ends in a dot and a space, and of the download mark on
# the kit's own files, with and without --expect-mark; the \\?\ question and
# the start-up figure chosen alone by name; that summary.md is headed by the
# same counts; and its exit code: 1 when a case failed, 2 when it ran no case
# (bad arguments, a file missing, no case chosen), 0 when every case was
# skipped for its code page; a run meant for a code page Windows did not give,
# and one given UTF-8 by the manifest beside check.exe. The shell never cuts
# or refuses a line under Wine, so a case expecting more than the line holds
# stands for a cut, and an hl.exe that is no program for a refusal.
#   kit/kit_verdicts.sh [--launcher EXE] [--check EXE] [--game EXE]
# The programs come from build/x64 unless named.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
source "$top/tools/wine-env.sh"

launcher=$top/build/x64/launcher/tovaldrine.exe
check=$top/build/x64/kit/check.exe
game=$top/build/x64/kit/game/hl.exe
while [ $# -gt 1 ]; do
  case $1 in
    --launcher) launcher=$2 ;;
    --check) check=$2 ;;
    --game) game=$2 ;;
    *) break ;;
  esac
  shift 2
done
[ $# = 0 ] || { echo "usage: kit_verdicts.sh [--launcher EXE] [--check EXE] [--game EXE]" >&2; exit 2; }

# Bytes as cases.txt holds them, by make_kit.py's one writer of them.
quoted() {
  python3 -c 'import os, sys; sys.path.insert(0, sys.argv[1]); from make_kit import quoted; print(quoted(os.fsencode(sys.argv[2])))' \
    "$here" "$1"
}
# A case of a line the shell may refuse: the release's quoted path and LINE,
# and the PARAMETERS the game must receive.
case_line() { echo "case $1 quoted-path may-refuse line $(quoted "$2") parameters $(quoted "$3")"; }

wine_temporary_prefix || exit 1
failed=0
# Runs check.exe in a kit of the given game and cases, and holds its
# results.txt and exit code to what is expected. With marks=no, no file of the
# kit carries the download mark; $missing is a file taken away after
# SHA256SUMS is made, $unlisted one left out of it, $changed one changed
# after it, $beside one added beside the kit's files after it; $manifest, what a check.exe.manifest beside it asks
# for; $options are check.exe's options.
#   [marks=no] [missing=FILE] [unlisted=FILE] [changed=FILE] [beside=FILE] [manifest=PAGE] [options=OPTIONS] run_kit NAME GAME CASES EXIT-CODE EXPECTED-LINE...
run_kit() {
  local name=$1 game=$2 cases=$3 expected_status=$4 kit=$wine_work/$1
  shift 4
  # Assembled as the kit that ships is, around these cases.
  printf '%s\n' "$cases" >"$wine_work/$name.cases"
  python3 "$here/make_kit.py" --out "$kit" --release "$launcher" --check "$check" --game "$game" \
    --cases "$wine_work/$name.cases" --version kit-verdicts >/dev/null ||
    { echo "FAIL $name: make_kit.py did not assemble the kit"; failed=1; return; }
  [ -z "${missing:-}" ] || rm "$kit/$missing"
  [ -z "${unlisted:-}" ] || sed -i "/  $unlisted\$/d" "$kit/SHA256SUMS"
  [ -z "${changed:-}" ] || printf '\n' >>"$kit/$changed"
  [ -z "${beside:-}" ] || printf '[.ShellClassInfo]\r\n' >"$kit/$beside"
  [ -z "${manifest:-}" ] || sed "s/@ACTIVE_CODE_PAGE@/$manifest/" "$here/code-page.manifest.in" >"$kit/check.exe.manifest"
  # The mark as Wine keeps a stream: a file named after the file and stream.
  if [ "${marks:-yes}" = yes ]; then
    printf '[ZoneTransfer]\r\nZoneId=3\r\n' >"$kit/hl.exe:Zone.Identifier"
    printf '[ZoneTransfer]\r\nZoneId=3\r\n' >"$kit/check.exe:Zone.Identifier"
  fi
  # No start-up figure (end_to_end.sh takes one), unless the options ask.
  # shellcheck disable=SC2086 # the options are words
  "$WINE" "$kit/check.exe" --starts 0 ${options:-} </dev/null >"$kit/printed" 2>&1
  local status=$?
  local ok=true line expected=() problem
  [ "$status" = "$expected_status" ] || { echo "FAIL $name: the kit's exit code $status, expected $expected_status"; ok=false; }
  for line in "$@"; do
    expected+=("--line=$line")
  done
  # Each line whole, and summary.md headed by the counts.
  while IFS= read -r problem; do
    echo "FAIL $name: $problem"
    ok=false
  done < <(held "$kit" "${expected[@]}")
  if $ok; then
    echo "$name: as expected"
  else
    echo "results.txt:"
    tr -d '\r' <"$kit/results.txt" 2>/dev/null || cat "$kit/printed"
    failed=1
  fi
}

# held KIT [RESULTS-OPTIONS...]: what the kit's results.txt and summary.md
# lack of what the options expect (results.py, their one reader), a line each;
# a reader that failed without a word is a line too.
held() {
  local kit=$1 said
  shift
  said=$(python3 "$here/results.py" "$kit/results.txt" --summary "$kit/summary.md" "$@") ||
    said=${said:-"results.py could not read $kit/results.txt"}
  [ -z "$said" ] || printf '%s\n' "$said"
}

prefix='-game tovaldrine '
run_kit taken "$game" "$(case_line whole ' x' "$prefix x"; case_line cut ' x' "$prefix x y")" 1 \
  "download mark (Zone.Identifier) on the kit's files: hl.exe, check.exe; the kit's copies are made without it" \
  "note: whole: the game received its parameters whole, 20 bytes" \
  "FAIL cut: the game started with its parameters cut: 20 of 22 bytes came" \
  "1 passed, 1 failed, 0 skipped"
not_a_program=$wine_work/not-a-program
echo "not a program" >"$not_a_program"
# No game ever comes: the start-up figure is given up after three starts.
options="--starts 3" run_kit refused "$not_a_program" "$(case_line refused ' x' "$prefix x")" 0 \
  "note: refused: the shell refused the line: no game started, the release's exit code 11" \
  "figure start-up: the release to the game's start: no start brought the game; hl.exe by CreateProcessW: no start brought the game; no difference; 2 starts of each, alternated, after one of each not counted; no game came in time for 2 of the release's starts and 2 of hl.exe's, not counted; given up after 3 starts of the release in a row brought no game" \
  "1 passed, 0 failed, 0 skipped"
# A release whose signature is there and damaged (its bytes no signature's)
# is never reported as unsigned; Wine answers CRYPT_E_ASN1_BADTAG for it.
damaged=$wine_work/damaged-signature.exe
python3 - "$launcher" "$damaged" <<'PYTHON'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
magic = struct.unpack_from("<H", data, pe + 24)[0]
directory = pe + 24 + (96 if magic == 0x10B else 112) + 4 * 8  # the security directory
data += b"\0" * (-len(data) % 8)
block = b"\x04" + b"\xA5" * 63  # no DER sequence: a damaged signature
struct.pack_into("<II", data, directory, len(data), 8 + len(block))
data += struct.pack("<IHH", 8 + len(block), 0x0200, 0x0002) + block
open(sys.argv[2], "wb").write(data)
PYTHON
launcher=$damaged run_kit damaged-signature "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "release signature a signature that is not valid: Windows cannot decode it: the signature is damaged (0x8009310B)" \
  "1 passed, 0 failed, 0 skipped"
# --expect-mark: a marked kit passes, one without the mark fails.
# A kit without VERSION, unlisted, says so.
missing=VERSION unlisted=VERSION options=--expect-mark run_kit expected-mark "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "version unknown (no VERSION in the kit)" \
  "download mark (Zone.Identifier) on the kit's files: hl.exe, check.exe; the kit's copies are made without it" \
  "1 passed, 0 failed, 0 skipped"
marks=no options=--expect-mark run_kit missing-mark "$game" "$(case_line whole ' x' "$prefix x")" 1 \
  "download mark (Zone.Identifier) on the kit's files: none" \
  "FAIL download mark: none of the kit's files carries it, and --expect-mark was given" \
  "1 passed, 1 failed, 0 skipped"
# Runs that ran no case end with 2.
marks=no missing=hl.exe run_kit missing-file "$game" "$(case_line whole ' x' "$prefix x")" 2 \
  "FAIL checksum: hl.exe is missing" \
  "0 passed, 1 failed, 0 skipped"
# A file the kit runs with, left out of SHA256SUMS or changed after it: the
# kit refuses to run. A file it never reads beside them is no fault.
marks=no unlisted=cases.txt run_kit unlisted-file "$game" "$(case_line whole ' x' "$prefix x")" 2 \
  "FAIL checksum: cases.txt is not listed in SHA256SUMS" \
  "0 passed, 1 failed, 0 skipped"
marks=no unlisted=tovaldrine.exe run_kit unlisted-release "$game" "$(case_line whole ' x' "$prefix x")" 2 \
  "FAIL checksum: tovaldrine.exe is not listed in SHA256SUMS" \
  "0 passed, 1 failed, 0 skipped"
marks=no changed=cases.txt run_kit changed-file "$game" "$(case_line whole ' x' "$prefix x")" 2 \
  "0 passed, 1 failed, 0 skipped"
[ -z "$(held "$wine_work/changed-file" '--match=FAIL checksum: cases.txt: expected [0-9a-f]{64}, came [0-9a-f]{64}$')" ] ||
  { echo "FAIL changed-file: results.txt names no changed cases.txt"; failed=1; }
marks=no beside=desktop.ini run_kit desktop-ini "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "1 passed, 0 failed, 0 skipped"
run_kit no-case "$game" "# no case" 2 \
  "FAIL no case in cases.txt" \
  "0 passed, 1 failed, 0 skipped"
options="--case nameless" run_kit no-such-case "$game" "$(case_line whole ' x' "$prefix x")" 2 \
  "FAIL no case of that name" \
  "0 passed, 1 failed, 0 skipped"
# A kit in a folder whose name ends in a dot and a space: its case folders are
# made in it, and no stray folder with the name cut beside it.
run_kit "dot-space. " "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "1 passed, 0 failed, 0 skipped"
[ ! -e "$wine_work/dot-space" ] || { echo "FAIL dot-space: a stray folder dot-space was made"; failed=1; }
# The \\?\ question or the figure alone, by name: no case run, none failed.
options="--apart verbatim-start" run_kit question-alone "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "0 passed, 0 failed, 0 skipped"
options="--apart start-up --starts 2" run_kit figure-alone "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "0 passed, 0 failed, 0 skipped"
for chosen in 'question-alone question figure' 'figure-alone figure question'; do
  read -r name wanted other <<<"$chosen"
  if [ -n "$(held "$wine_work/$name" "--match=$wanted " "--absent=$other ")" ]; then
    echo "FAIL $name: results.txt has no $wanted line, or an $other line"
    failed=1
  fi
done
# A case for a code page this run is not in is skipped, which fails nothing:
# kit_runs.sh gives every run the same cases.
run_kit other-code-page "$game" "case elsewhere code-page 874 line $(quoted ' x') parameters $(quoted "$prefix x")" 0 \
  "0 passed, 0 failed, 1 skipped"
# A run meant for a code page that Windows did not give skips every case,
# and says why; never passes.
options="--code-page 936" run_kit not-given "$game" "$(case_line whole ' x' "$prefix x")" 0 \
  "skipped: Windows gave 1252, not 936: no check.exe.manifest beside check.exe asks for it" \
  "0 passed, 0 failed, 1 skipped"
# The manifest beside check.exe gives the kit, the release and the game UTF-8:
# the bytes of Ł, 日 and 🎮 reach the game whole.
marks=no manifest=UTF-8 options="--code-page 65001" run_kit utf-8 "$game" \
  "$(case_line utf-8 ' Łódź "日本 🎮"' "$prefix Łódź 日本 🎮")" 0 \
  "ansi code page 65001" \
  "code page manifest asks for UTF-8; copied beside each release and game" \
  "1 passed, 0 failed, 0 skipped"
# Bad arguments: it stops before results.txt.
# The question and the figure are no cases: --case does not take them.
for arguments in "--random many" "--code-page 0" "--code-page x" "--case start-up" "--case verbatim-start" \
  "--apart no-arguments"; do
  # shellcheck disable=SC2086 # the arguments are words
  "$WINE" "$wine_work/taken/check.exe" $arguments </dev/null >"$wine_work/bad-arguments" 2>&1
  status=$?
  if [ "$status" = 2 ]; then
    echo "bad-arguments $arguments: as expected"
  else
    echo "FAIL bad-arguments $arguments: the kit's exit code $status, expected 2"
    cat "$wine_work/bad-arguments"
    failed=1
  fi
done
exit $failed
