#!/usr/bin/env bash
# The release players get, run for real: the exact bytes of
# dist/x86/tovaldrine.exe, through the check kit in dist/check/, under 32-bit
# Wine in the emulated 32-bit machine (tools/guest/), in code pages 1252 and
# 932 (the guest rows of kit/runs.py, run by
# kit/kit_runs.sh); and the host test table built for x86, with the
# real CharNextA, in both code pages. One boot runs it all; the kit judges its
# cases and judge_runs.py the runs, as in the x64 stage.
#   tests/guest/x86_guest.sh [--dist DIR] [--case NAME]...
# --dist runs the kit of another release folder (default dist/), such as a
# signed one (tools/sign-release.sh); its kit carries the signed release when
# there is one. Builds nothing: tools/build-release.sh (the release) and the
# x86 preset (the host tests), each in its own build folder, come first. What
# the guest left (the kit's and the host tests' outputs, the job's log, the
# guest's console) is copied to build/logs/x86-guest/.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# The boot, the kit's two runs and the host tests take a few minutes here
# (docs/performance.md); a guest still running after this long is stopped,
# and the stage fails.
guest_seconds=${TOVALDRINE_GUEST_SECONDS:-900}

cases=()
dist=dist
while [ $# -gt 0 ]; do
  case $1 in
    --case | --dist) [ $# -ge 2 ] || { echo "usage: x86_guest.sh [--dist DIR] [--case NAME]..." >&2; exit 2; } ;;
    *) echo "usage: x86_guest.sh [--dist DIR] [--case NAME]..." >&2; exit 2 ;;
  esac
  if [ "$1" = --dist ]; then dist=$2; else cases+=("$1" "$2"); fi
  shift 2
done

cd "$top" || exit 1
host_tests=build/x86/tests/host/host_tests.exe
for file in "$dist/SHA256SUMS" "$dist/check/SHA256SUMS"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first (for a signed copy, then tools/sign-release.sh or tests/sign/sign_test.sh --keep DIR)" >&2; exit 2; }
done
[ -e "$host_tests" ] ||
  { echo "missing $host_tests: build the x86 preset first: cmake --preset x86 && cmake --build --preset x86" >&2; exit 2; }
# The kit must carry the very release that $dist/SHA256SUMS names: the signed
# one where there is one.
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: $dist does not match its SHA256SUMS"; exit 1; }
release=$dist/x86/tovaldrine.exe
[ -e "$dist/signed/x86/tovaldrine.exe" ] && release=$dist/signed/x86/tovaldrine.exe
cmp -s "$release" "$dist/check/tovaldrine.exe" ||
  { echo "FAIL: $dist/check/tovaldrine.exe is not $release"; exit 1; }
echo "the kit carries $release"

started=$SECONDS
image=$(tools/guest/image.sh) || exit 1
share=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-guest.XXXXXX") || exit 1
logs=$top/build/logs/x86-guest
# shellcheck disable=SC2317 # called by the EXIT trap
keep_logs() {
  rm -rf "$logs"
  mkdir -p "$logs"
  cp -r "$share/out" "$share/job.sh" "$share/job.log" "$share/console.log" "$logs/" 2>/dev/null
}
trap 'keep_logs; rm -rf "$share"' EXIT
cp -r "$dist/check" "$share/kit"
cp kit/kit_runs.sh "$host_tests" "$share/"
python3 kit/runs.py guest >"$share/runs.txt" || exit 1
{
  echo 'wine=/usr/lib/wine/wine'
  # Case names are letters, digits and dashes: no quoting needed.
  echo "sh /share/kit_runs.sh \"\$wine\" /share/kit /tmp/work /share/out /share/runs.txt given ${cases[*]}"
  [ ${#cases[@]} = 0 ] && cat <<'JOB'
cp /share/host_tests.exe /tmp/
cd /tmp || exit 1
for run in 1252:C.UTF-8 932:ja_JP.UTF-8; do
  page=${run%%:*}
  LC_ALL=${run#*:} TOVALDRINE_CODE_PAGE=$page timeout 300 "$wine" /tmp/host_tests.exe \
    --gtest_output=xml:host-tests-cp$page.xml </dev/null >/share/out/host-tests-cp$page.log 2>&1
  echo $? >/share/out/host-tests-cp$page.status
  cp host-tests-cp$page.xml /share/out/ 2>/dev/null
done
/usr/lib/wine/wineserver -k
JOB
} >"$share/job.sh"

echo "booting the 32-bit guest ($image)"
tools/guest/boot.sh "$image" "$share" "$guest_seconds"
boot=$?
echo "the guest ran for $((SECONDS - started)) s"
failed=0
if [ "$boot" != 0 ]; then
  echo "FAIL: the guest's job did not finish (exit $boot); what it printed:"
  cat "$share/job.log" 2>/dev/null
  tail -n 20 "$share/console.log" 2>/dev/null
  failed=1
fi

echo "== the check kit, 32-bit, in the guest"
# Each results.txt names the kit's version, and the machine: the guest is
# x86-64, and its Wine runs the 32-bit kit as 64-bit Windows runs it, under
# WoW64.
python3 kit/judge_runs.py guest "$share/out" --kit "$dist/check" --version "$(tr -d '\r' <"$dist/check/VERSION" 2>/dev/null)" \
  "${cases[@]}" --replay tests/guest/x86_guest.sh || failed=1
for results in "$share"/out/*-results.txt; do
  [ -e "$results" ] && echo "$(basename "$results"): $(python3 kit/results.py "$results" --show "release signature")"
done

if [ ${#cases[@]} = 0 ]; then
  echo "== the host tests, 32-bit, in the guest"
  # Judged by their XML report and exit code, as CTest judges the 64-bit ones.
  for page in 1252 932; do
    status=$(cat "$share/out/host-tests-cp$page.status" 2>/dev/null || echo "none")
    if ! python3 tests/guest/gtest_report.py "cp$page" "$share/out/host-tests-cp$page.xml" "$status"; then
      echo "their output:"
      cat "$share/out/host-tests-cp$page.log" 2>/dev/null
      failed=1
    fi
  done
fi
echo "the x86-guest stage took $((SECONDS - started)) s"
exit $failed
