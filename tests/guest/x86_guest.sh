#!/usr/bin/env bash
# The release players get, run for real: the exact bytes of
# dist/x86/tovaldrine.exe, through the check kit in dist/check/, under 32-bit
# Wine in the emulated 32-bit machine (kit/end_to_end.sh --setting guest); and,
# in the same boot, the host test table built for x86, with the real
# CharNextA, in code pages 1252 and 932, judged here.
#   tests/guest/x86_guest.sh [--dist DIR] [--case NAME]...
# --dist runs the kit of another release folder (default dist/), such as a
# signed one (tools/sign-release.sh); its kit carries the signed release when
# there is one. --case: those cases of the kit alone, and no host tests.
# Builds nothing: tools/build-release.sh (the release) and the x86 preset (the
# host tests), each in its own build folder, come first. What the guest left
# is copied to build/logs/x86-guest/.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

cases=()
dist=dist
usage="usage: x86_guest.sh [--dist DIR] [--case NAME]..."
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  case $1 in
    --dist) dist=$2 ;;
    --case) cases+=("$1" "$2") ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift 2
done

cd "$top" || exit 1
host_tests=build/x86/tests/host/host_tests.exe
logs=build/logs/x86-guest
for file in "$dist/SHA256SUMS" "$dist/check/SHA256SUMS"; do
  [ -e "$file" ] || { echo "missing $file: run tools/build-release.sh first (for a signed copy, then tools/sign-release.sh or tests/sign/sign_test.sh --keep DIR)" >&2; exit 2; }
done
# --case runs no host tests, and needs none.
[ ${#cases[@]} != 0 ] || [ -e "$host_tests" ] ||
  { echo "missing $host_tests: build the x86 preset first: cmake --preset x86 && cmake --build --preset x86" >&2; exit 2; }
# The kit must carry the very release that $dist/SHA256SUMS names: the signed
# one where there is one.
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: $dist does not match its SHA256SUMS"; exit 1; }
release=$dist/x86/tovaldrine.exe
[ -e "$dist/signed/x86/tovaldrine.exe" ] && release=$dist/signed/x86/tovaldrine.exe
cmp -s "$release" "$dist/check/tovaldrine.exe" ||
  { echo "FAIL: $dist/check/tovaldrine.exe is not $release"; exit 1; }
echo "the kit carries $release"

# The host tests' job, for the same boot as the kit's runs.
also=()
if [ ${#cases[@]} = 0 ]; then
  job=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-host-tests.XXXXXX") || exit 1
  trap 'rm -rf "$job"' EXIT
  cp "$host_tests" "$job/"
  cat >"$job/job.sh" <<'JOB'
cp /share/also/host_tests.exe /tmp/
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
  also=(--also "$job")
fi

started=$SECONDS
echo "== the check kit, 32-bit, in the guest"
kit/end_to_end.sh --setting guest --kit "$dist/check" "${also[@]}" --logs "$logs" "${cases[@]}"
failed=$?

if [ ${#cases[@]} = 0 ]; then
  echo "== the host tests, 32-bit, in the guest"
  # Judged by their XML report and exit code, as CTest judges the 64-bit ones.
  for page in 1252 932; do
    status=$(cat "$logs/host-tests-cp$page.status" 2>/dev/null || echo "none")
    if ! python3 tests/guest/gtest_report.py "cp$page" "$logs/host-tests-cp$page.xml" "$status"; then
      echo "their output:"
      cat "$logs/host-tests-cp$page.log" 2>/dev/null
      failed=1
    fi
  done
fi
echo "the x86-guest stage took $((SECONDS - started)) s"
exit $failed
