#!/usr/bin/env bash
# Builds everything and runs every test; the last line sums them up. With
# stage names, only those stages and the stages they need; --list names them.
#   ./test.sh [--list | STAGE...]
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
cd "$(dirname "$0")" || exit 1

# shellcheck source=tests/stages/stages.sh
. tests/stages/stages.sh

# Builds the benchmark and runs it once, briefly. Its figures are for reading;
# only a failure to build or to run it counts.
benchmark() {
  cmake --preset bench >/dev/null && cmake --build --preset bench &&
    build/bench/bench/bench_parameters --benchmark_min_time=0.05
}

# stage NAME NEEDS GROUPS COMMAND..., or preset NAME NEEDS GROUPS: NEEDS, the
# stages whose output it reads; GROUPS, what tools/install-deps.sh installs
# for it. Declared in the order they run.

# test.sh's own counting, with stand-in stages.
stage stages "" "" tests/stages/stages_test.sh
# The README and docs/: every relative link resolves, and every restatement of
# the exit codes, the imports and the stages' needs matches its home.
stage docs "" "test" tests/docs/check.sh
# Every shell script through shellcheck, every C and C++ file through
# clang-format's check.
stage lint "" "test" tests/lint/lint.sh
preset host "" "release test"
# The CI workflow, linted, and the scripts its jobs run; the workflow itself
# cannot run here.
stage workflow "" "release test" tests/ci/check.sh
# A clean clone in a bare Debian 12 root (git only): tools/install-deps.sh for
# every group, then ./test.sh host. The one check that sees a package the
# install step forgets.
stage fresh "" "fresh" tests/fresh/fresh_test.sh
# dist/: the release, its twin and the check kit, from build folders of their
# own (build/release-*), which the test presets never share.
stage release "" "release" tools/build-release.sh
# Signing the release with a throwaway certificate, on a copy of dist/, and the
# signed x86-64 twin through the check kit under 64-bit Wine. The signed copy
# is kept for the emulated machine.
stage sign "release" "release sign wine test" tests/sign/sign_test.sh --end-to-end --keep build/sign-test/dist
preset x86 "" "release test"
# The kit's random trial reads its expectation from the release's host build.
preset x64 "release" "release wine test"
# The release's own x86-64 kit, as it ships, under 64-bit Wine: in each kind of
# code page by locale, from the root of a drive letter, and in each of its
# eight code pages by manifest.
stage wine8 "release" "release wine" kit/end_to_end.sh --setting wine8 --kit dist/check-x64 --expect-signature unsigned
# The x86-64 twin's kit under Wine 10, in a Debian 13 root, from an ordinary
# folder, a drive's root and a network folder, which Wine 8 cannot start from.
stage wine10 "release" "release wine10" kit/end_to_end.sh --setting wine10
# The release itself, signed, under 32-bit Wine, in the emulated machine, with
# the x86 preset's host tests.
stage x86-guest "sign x86" "release guest" tests/guest/x86_guest.sh --dist build/sign-test/dist
preset sanitize "" "release test"
preset fuzz "" "release test"
stage bench "" "release test" benchmark
# The release's own instructions per start against the floor's, under a CPU
# emulator: deterministic, so held to budgets.
stage bench-counts "release" "release test" bench/count.sh

if [ "${1:-}" = --list ]; then
  list_stages
  exit 0
fi
select_stages "$@" || exit 2
install_selected && run_selected
stages_summary
