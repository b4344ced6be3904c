#!/usr/bin/env bash
# Builds the launcher and starts it under Wine, with your arguments, in a sample
# game folder whose stand-in hl.exe reports what it was started with.
#   ./run.sh [ARGS...]
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
tools/build-release.sh
cmake --build --preset x64 --target stand_in_game

game="$PWD/build/sample/Tovaldrine Game"
rm -rf "$game"
mkdir -p "$game"
cp dist/x64/tovaldrine.exe "$game/"
cp build/x64/tests/wine/hl.exe "$game/"

source tools/wine-env.sh
wine_prefix "$PWD/build/wine-prefix"

# Started from another folder, as a shortcut would: the launcher moves itself.
cd build/sample
set +e
"$WINE" "$game/tovaldrine.exe" "$@"
status=$?
set -e
echo "the launcher exited with code $status"

for _ in $(seq 100); do
  [ -f "$game/hl-received.txt" ] && break
  sleep 0.1
done
if [ ! -f "$game/hl-received.txt" ]; then
  echo "hl.exe was not started" >&2
  exit 1
fi
python3 - "$game/hl-received.txt" <<'PY'
import sys
labels = {"command-line": "command line:     ", "working-directory": "working directory:", "show": "show command:     "}
print("hl.exe was started with")
for line in open(sys.argv[1]):
    key, value = line.split()
    if key in ("command-line", "working-directory"):
        text = bytes.fromhex(value).decode("latin-1")
        value = "".join(c if " " <= c <= "~" else "\\x%02x" % ord(c) for c in text)
    print("  %s %s" % (labels.get(key, key + ":"), value))
PY
