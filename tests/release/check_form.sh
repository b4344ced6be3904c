#!/usr/bin/env bash
# Checks the outward form of the 32-bit release: an i386 GUI program, marked
# for Windows NT 4.0 and later (OS and subsystem versions 4.0), that imports exactly the calls platform/imports.txt lists, holding one resource besides its
# image (the MAINICON group, with one 32x32 image in 256 colours), within its
# size budget.
#   check_form.sh EXE
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
exe=$1
# The calls it may import, "DLL call" a line.
import_list="$(dirname "$0")/../../platform/imports.txt"
budget=8192
objdump=i686-w64-mingw32-objdump
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

headers=$("$objdump" -p "$exe") || { echo "FAIL: $exe is not a PE image"; exit 1; }

grep -q 'file format pei-i386' <<<"$headers" || fail "not a 32-bit x86 image"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not of the GUI subsystem"
# Windows refuses to start a program marked for a later version than its own.
for field in OSystem Subsystem; do
  version=$(sed -n "s/^Major${field}Version[[:space:]]*//p" <<<"$headers").$(
    sed -n "s/^Minor${field}Version[[:space:]]*//p" <<<"$headers")
  [ "$version" = 4.0 ] || fail "marked for Windows $version (Major/Minor${field}Version), not 4.0"
done
# Relocatable (0x40), no-execute compatible (0x100), no SEH handlers (0x400),
# terminal-server aware (0x8000): what Windows' own linker marks.
flags=$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$headers")
[ "$flags" = 00008540 ] || fail "header flags (DllCharacteristics) are 0x$flags, not 0x00008540"

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
allowed_dlls=" $(awk '/^[^#]/ {print tolower($1)}' "$import_list" | sort -u | tr '\n' ' ')"
[ "$allowed_dlls" != " " ] || { echo "FAIL: no calls listed in $import_list"; exit 1; }
for dll in $imports; do
  case $allowed_dlls in
    *" $dll "*) ;;
    *) fail "imports $dll, which platform/imports.txt does not list" ;;
  esac
done
# Exactly the calls the launch sequence makes, and nothing it never calls.
functions=$(awk '/DLL Name:/ {dll = tolower($3)} /^\t[0-9a-f]+\t +[0-9]+  / {print dll "!" $3}' <<<"$headers" |
  sort | tr '\n' ' ')
expected_functions=$(awk '/^[^#]/ {print tolower($1) "!" $2}' "$import_list" | sort | tr '\n' ' ')
[ "$functions" = "$expected_functions" ] ||
  fail "imports other functions than platform/imports.txt lists:"$'\n'"  imports: $functions"$'\n'"  listed:  $expected_functions"

resources=$(wrestool -l "$exe" | sed 's/ offset=0x[0-9a-f]*//')
expected_resources="--type=3 --name=1 --language=1033 [type=icon size=2216]
--type=14 --name='MAINICON' --language=1033 [type=group_icon size=20]"
[ "$resources" = "$expected_resources" ] ||
  fail "resources are not exactly the one icon group MAINICON:"$'\n'"$resources"

icon=$(mktemp)
trap 'rm -f "$icon"' EXIT
wrestool -x --type=group_icon --name=MAINICON "$exe" >"$icon" 2>/dev/null
images=$(icotool -l "$icon" 2>&1)
[ "$images" = "--icon --index=1 --width=32 --height=32 --bit-depth=8 --palette-size=256" ] ||
  fail "MAINICON is not one 32x32 image in 256 colours: $images"

size=$(stat -c %s "$exe")
[ "$size" -le "$budget" ] || fail "$size bytes, over the budget of $budget"
echo "$exe: $size bytes of $budget; imports: $imports"

[ "$failures" = 0 ]
