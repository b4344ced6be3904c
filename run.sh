#!/usr/bin/env bash
# Builds the launcher and starts it, with your arguments, in a sample game
# folder whose stand-in hl.exe reports what it was started with. By default the
# x86-64 twin runs under 64-bit Wine here; with --x86 the release itself runs
# under 32-bit Wine in the emulated 32-bit machine (built once; its times are
# in docs/performance.md).
#   ./run.sh [--x86] [ARGS...]
set -euo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")"

x86=false
if [ "${1:-}" = --x86 ]; then
  x86=true
  shift
fi

if $x86; then
  tools/install-deps.sh release guest
else
  tools/install-deps.sh release wine
fi
tools/build-release.sh

# Prints the stand-in game's record: its command line as bytes (as the game
# reads it in the ANSI code page) and as text, its working directory, and its
# show command.
show_record() {
  python3 - "$1" <<'PY'
import sys
labels = {"command-line": "command line, bytes:", "command-line-wide": "command line, text: ",
          "working-directory": "working directory:  ", "show": "show command:       ",
          "code-page": "ANSI code page:     "}
print("hl.exe was started with")
for line in open(sys.argv[1]):
    key, value = line.split()
    if key == "started":  # the check kit's timing, nothing the game received
        continue
    if key == "command-line":
        text = bytes.fromhex(value).decode("latin-1")
        value = "".join(c if " " <= c <= "~" else "\\x%02x" % ord(c) for c in text)
    elif key in ("command-line-wide", "working-directory"):
        value = bytes.fromhex(value).decode("utf-8", "replace")
    print("  %s %s" % (labels.get(key, key + ":"), value))
PY
}

# What the launcher's exit code says: every meaning it may have, since the
# shell and the folder change may give the same number.
exit_meaning() {
  local code=$1 meanings=()
  if [ "$code" = none ]; then
    echo "none came back"
    return
  fi
  # exit-codes: base/exit_codes.h's table, written by tests/docs/contract.py --write
  case $code in
    0) meanings=("the shell started the game") ;;
    2) meanings=("ERROR_FILE_NOT_FOUND: no hl.exe in the launcher's folder; nothing was started") ;;
    3) meanings=("ERROR_PATH_NOT_FOUND: Windows did not tell the launcher its own path, or its folder could not be made the working directory and Windows gave no reason, or the shell found no such path; nothing was started") ;;
    8) meanings=("ERROR_NOT_ENOUGH_MEMORY: out of memory or resources, the launcher's or the shell's") ;;
    *)
      if [ "$code" -ge 1 ] && [ "$code" -le 32 ]; then meanings+=("the shell's own reason, as ShellExecuteW gives it: 5 access denied, 11 not a valid program, 26 to 32 sharing, association and DDE failures"); fi
      if [ "$code" -ge 1 ]; then meanings+=("the launcher's folder could not be made the working directory: Windows' reason, such as 5 (access denied) or 206 (name too long); nothing was started"); fi
      ;;
  esac
  # /exit-codes
  if [ ${#meanings[@]} = 0 ]; then
    echo "no meaning known"
    return
  fi
  local joined=${meanings[0]} meaning
  for meaning in "${meanings[@]:1}"; do
    joined+="; or $meaning"
  done
  echo "$joined"
}

if $x86; then
  image=$(tools/guest/image.sh)
  share=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-guest.XXXXXX")
  trap 'rm -rf "$share"' EXIT
  cp dist/x86/tovaldrine.exe dist/check/hl.exe "$share/"
  {
    cat <<'JOB'
game="/tmp/sample/Tovaldrine Game"
mkdir -p "$game"
cp /share/tovaldrine.exe /share/hl.exe "$game/"
# Started from another folder, as a shortcut would: the launcher moves itself.
cd /tmp/sample
JOB
    # shellcheck disable=SC2016 # $game is the job's, expanded in the guest
    printf '/usr/lib/wine/wine "$game/tovaldrine.exe"'
    for argument in "$@"; do
      printf " '%s'" "${argument//\'/\'\\\'\'}"
    done
    echo
    cat <<'JOB'
echo $? >/share/launcher-status
for i in $(seq 100); do
  [ -f "$game/hl-received.txt" ] && break
  sleep 0.2
done
cp "$game/hl-received.txt" /share/ 2>/dev/null
/usr/lib/wine/wineserver -k
JOB
  } >"$share/job.sh"
  # On failure the folder is kept, so that the console log named exists.
  if ! tools/guest/boot.sh "$image" "$share" 300; then
    trap - EXIT
    echo "the guest failed; its folder is kept: $share, with its console in console.log" >&2
  fi
  cat "$share/job.log" 2>/dev/null
  status=$(cat "$share/launcher-status" 2>/dev/null || echo none)
  echo "the launcher exited with code $status: $(exit_meaning "$status")"
  if [ ! -f "$share/hl-received.txt" ]; then
    echo "hl.exe was not started" >&2
    exit 1
  fi
  show_record "$share/hl-received.txt"
  exit 0
fi

game="$PWD/build/sample/Tovaldrine Game"
rm -rf "$game"
mkdir -p "$game"
cp dist/x64/tovaldrine.exe "$game/"
cp build/release-x64/kit/game/hl.exe "$game/"

source tools/wine-env.sh
wine_prefix "$PWD/build/wine-prefix"

# Started from another folder, as a shortcut would: the launcher moves itself.
cd build/sample
set +e
"$WINE" "$game/tovaldrine.exe" "$@"
status=$?
set -e
echo "the launcher exited with code $status: $(exit_meaning "$status")"

for _ in $(seq 100); do
  [ -f "$game/hl-received.txt" ] && break
  sleep 0.1
done
if [ ! -f "$game/hl-received.txt" ]; then
  echo "hl.exe was not started" >&2
  exit 1
fi
show_record "$game/hl-received.txt"
