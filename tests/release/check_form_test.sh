#!/usr/bin/env bash
# check_form.sh against copies of the release with one header field changed:
# each copy must fail, naming the field.
#   check_form_test.sh EXE
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

"$here/check_form.sh" "$exe" >/dev/null || { echo "FAIL: the release itself fails check_form.sh"; exit 1; }

# case NAME OFFSET VALUE EXPECTED: OFFSET into the optional header, a 16-bit
# little-endian VALUE; check_form.sh must fail with a line holding EXPECTED.
case_() {
  local name=$1 offset=$2 value=$3 expected=$4 out
  python3 - "$exe" "$work/$name.exe" "$offset" "$value" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
struct.pack_into("<H", data, optional + int(sys.argv[3]), int(sys.argv[4]))
open(sys.argv[2], "wb").write(data)
PY
  if out=$("$here/check_form.sh" "$work/$name.exe"); then
    echo "FAIL $name: check_form.sh passed it"
    failures=$((failures + 1))
  elif ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL $name: no \"$expected\" in:"$'\n'"$out"
    failures=$((failures + 1))
  fi
}

# The optional header's fields, as the PE format places them.
case_ os-6.0 40 6 "marked for Windows 6.0 (Major/MinorOSystemVersion)"
case_ os-4.1 42 1 "marked for Windows 4.1 (Major/MinorOSystemVersion)"
case_ subsystem-6.0 48 6 "marked for Windows 6.0 (Major/MinorSubsystemVersion)"
case_ subsystem-4.10 50 10 "marked for Windows 4.10 (Major/MinorSubsystemVersion)"
case_ console 68 3 "not of the GUI subsystem"

[ "$failures" = 0 ] && echo "check_form: every changed copy failed"
[ "$failures" = 0 ]
