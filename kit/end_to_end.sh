#!/usr/bin/env bash
# The one driver of the check kit's end-to-end runs: assembles the kit (or
# takes one as it ships), writes its setting's rows of runs.py, runs them with
# kit_runs.sh and judges what they left with judge_runs.py. Settings, each
# run by one stage of ./test.sh:
#   wine8   64-bit Wine here: the x86-64 kit in each kind of code page by
#           Wine's locale, once from the root of a drive letter, and in every
#           code page the kit has by its manifest (the wine8 stage)
#   wine10  Wine 10 in the Debian 13 root (tools/wine10/root.sh): the kit of
#           dist/check-x64 from a folder, a drive's root and a network folder
#           (the wine10 stage)
#   guest   32-bit Wine in the emulated machine (tools/guest/), booted once:
#           the kit of dist/check (the x86-guest stage)
# The kit judges every case; judge_runs.py checks that each run happened in its
# code page, failed nothing, names the version, the machine and the signature,
# answers the \\?\ question and has the start-up figure where its row takes
# one, and that summary.md beside each results.txt is headed by the same counts.
#   kit/end_to_end.sh [--setting wine8|wine10|guest] [--seed N] [--count N]
#                     [--random N] [--case NAME]... [--apart NAME]...
# wine8 assembles the kit from the release's build folders
# (tools/build-release.sh), around build/release-x64's release unless
# --launcher EXE names another. --kit DIR: run that kit as it is instead,
# assembling none; --seed and --count then have no say.
# --random N: only the first N lines of the random trial in each run.
# --expect-signature TEXT: each run's results.txt must report the release's
# signature with TEXT in it ("unsigned", or the signer's name).
# --also DIR (guest): more work for the same boot: DIR is copied into the
# shared folder as /share/also, and its job.sh is sourced after the kit's runs,
# with $wine set; what it leaves in /share/out is kept with the runs' outputs.
# --logs DIR: where a copy of each run's output, results.txt, summary.md, exit
# code and time is left (default build/logs/SETTING; the guest's job, its log
# and its console too), since the runs happen in a temporary folder.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)

setting=wine8
launcher=$top/build/release-x64/launcher/tovaldrine.exe
kit_options=()
cases=()
# check.exe's --apart: the question or the figure, no case judge_runs.py counts.
apart=()
random=()
signature=''
logs=''
kit=''
# The replay line names a kit that was named.
replay_kit=''
also=''
usage="usage: end_to_end.sh [--setting wine8|wine10|guest] [--seed N] [--count N] [--random N] [--case NAME]... [--apart NAME]... [--launcher EXE | --kit DIR] [--expect-signature TEXT] [--also DIR] [--logs DIR]"
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  case $1 in
    --setting) setting=$2 ;;
    --launcher) launcher=$2 ;;
    --expect-signature) signature=$2 ;;
    --logs) logs=$2 ;;
    --kit) kit=$2 replay_kit=" --kit $(printf %q "$2")" ;;
    --also) also=$2 ;;
    --random) random=(--random "$2") ;;
    --seed | --count) kit_options+=("$1" "$2") ;;
    --case) cases+=("$1" "$2") ;;
    --apart) apart+=("$1" "$2") ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift 2
done
# Each setting's Wine, and the kit it takes unless named.
case $setting in
  wine8) wine=/usr/lib/wine/wine64 ;;
  wine10) wine=/usr/lib/wine/wine64 kit=${kit:-$top/dist/check-x64} ;;
  guest) wine=/usr/lib/wine/wine kit=${kit:-$top/dist/check} ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
logs=${logs:-$top/build/logs/$setting}
[ -z "$also" ] || [ "$setting" = guest ] || { echo "--also is for the guest setting" >&2; exit 2; }
check=$top/build/release-x64/kit/check.exe
game=$top/build/release-x64/kit/game/hl.exe
expectation=$top/build/release-host/kit/expectation/expected_parameters
needed=("$launcher" "$check" "$game" "$expectation")
[ -z "$kit" ] || needed=("$kit/check.exe" "$kit/tovaldrine.exe" "$kit/cases.txt" "$kit/VERSION")
for file in "${needed[@]}"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first, or name it" >&2; exit 2; }
done

started=$SECONDS
# What this driver leaves there is this run's alone, however it ends.
rm -rf "$logs"
mkdir -p "$logs"
if [ "$setting" = wine10 ]; then
  # The root is made once per machine; tools/wine10/run.sh sees the work
  # folder as /work, so it lies under the tree.
  root=$("$top/tools/wine10/root.sh") || exit 1
  work=$top/build/wine10
  rm -rf "$work"
  mkdir -p "$work"
else
  [ "$setting" != guest ] || image=$("$top/tools/guest/image.sh") || exit 1
  work=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-$setting.XXXXXX") || exit 1
fi
# A copy of what the runs left, for a failed run in CI to be read.
# shellcheck disable=SC2317 # called by the EXIT trap
keep_logs() {
  cp -r "$work/out/." "$logs/" 2>/dev/null
  [ "$setting" != guest ] || cp "$work/job.sh" "$work/job.log" "$work/console.log" "$logs/" 2>/dev/null
  rm -rf "$work"
}
trap keep_logs EXIT

# Wine 8's runs name these sources' version; the other settings run a kit as
# it shipped, and name the version it was made with.
if [ "$setting" = wine8 ]; then
  version=$("$top/tools/build-info.sh" --version)
else
  version=$(tr -d '\r' <"$kit/VERSION")
fi

# Assemble.
if [ -n "$kit" ]; then
  cp -r "$kit" "$work/kit"
else
  python3 "$here/make_kit.py" --out "$work/kit" --release "$launcher" --check "$check" --game "$game" \
    --expectation "$expectation" --version "$version" "${kit_options[@]}" || exit 1
fi
python3 "$here/runs.py" "$setting" "${random[@]}" >"$work/runs.txt" || exit 1

# Run.
status=0
case $setting in
  wine8)
    "$here/kit_runs.sh" "$wine" "$work/kit" "$work/runs" "$work/out" "$work/runs.txt" lane "${cases[@]}" "${apart[@]}" ;;
  wine10)
    cp "$here/kit_runs.sh" "$work/"
    echo "the kit under $("$top/tools/wine10/run.sh" "$work" "$wine" --version 2>/dev/null || echo 'no Wine')"
    TOVALDRINE_WINE10_ROOT=$root "$top/tools/wine10/run.sh" "$work" \
      sh kit_runs.sh "$wine" kit runs out runs.txt run "${cases[@]}" "${apart[@]}" ;;
  guest)
    # tools/guest/init runs /share/job.sh in the guest's own Wine prefix.
    cp "$here/kit_runs.sh" "$work/"
    [ -z "$also" ] || cp -r "$also" "$work/also"
    {
      echo "wine=$wine"
      # Case names are letters, digits and dashes: no quoting needed.
      echo "sh /share/kit_runs.sh \"\$wine\" /share/kit /tmp/work /share/out /share/runs.txt given ${cases[*]} ${apart[*]}"
      [ -z "$also" ] || echo '. /share/also/job.sh'
    } >"$work/job.sh"
    echo "booting the 32-bit guest ($image)"
    # The boot and the kit's two runs take a few minutes here
    # (docs/performance.md); a guest still running after this long is
    # stopped, and that fails.
    if ! "$top/tools/guest/boot.sh" "$image" "$work" "${TOVALDRINE_GUEST_SECONDS:-900}"; then
      echo "FAIL: the guest's job did not finish; what it printed:"
      cat "$work/job.log" 2>/dev/null
      tail -n 20 "$work/console.log" 2>/dev/null
      status=1
    fi ;;
esac

# Judge.
python3 "$here/judge_runs.py" "$setting" "$work/out" --kit "$work/kit" "${random[@]}" --version "$version" \
  ${signature:+--signature "$signature"} "${cases[@]}" "${apart[@]}" --replay "kit/end_to_end.sh --setting $setting$replay_kit" || status=1

echo "the $setting runs took $((SECONDS - started)) s; their outputs are in $logs"
exit $status
