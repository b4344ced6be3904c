#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg-query, apt-get, apt-cache,
# id, sudo and locale, on a PATH that holds nothing else but the few tools the
# script reads with: each case's standard output, its standard error, the
# commands it asked for (apt-get's arguments with them) and its exit code.
#   tests/stages/install_deps_test.sh
#   INSTALL_DEPS=FILE   another copy of the script to judge (an older one, to
#                       see a case fail); the tools/lib folder beside it is used
set -u
here=$(cd "$(dirname "$0")" && pwd)
script=${INSTALL_DEPS:-$here/../../tools/install-deps.sh}
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-ins read the case's settings from the environment:
#   KNOWN     file of "STATUS PACKAGE" lines, what dpkg has heard of
#   USER_ID   what id -u says
#   FAILS     update or install: that apt-get command fails
#   BACKPORTS yes: apt-cache policy offers osslsigncode from bookworm-backports
#   CALLS     file each stand-in appends its command line to
write() {
  printf '%s\n' "$2" >"$1"
  chmod +x "$1"
}
# shellcheck disable=SC2016 # the stand-ins' code, expanded when they run
stand_ins() {
  local bin=$1
  mkdir -p "$bin"
  local tool
  for tool in bash env dirname awk tr grep sed tee cat; do
    ln -s "$(command -v "$tool")" "$bin/$tool"
  done
  # As dpkg-query -W: a line for each package dpkg knows, a complaint for
  # each it does not, and exit 1 when there was one.
  write "$bin/dpkg-query" '#!/bin/sh
printf "%s\n" "dpkg-query $*" >>"$CALLS"
shift 2
status=0
for package; do
  line=$(grep " $package\$" "$KNOWN")
  if [ -n "$line" ]; then echo "$line"; else echo "dpkg-query: no packages found matching $package" >&2; status=1; fi
done
exit $status'
  write "$bin/apt-get" '#!/bin/sh
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$CALLS"
[ "$1" != "${FAILS:-}" ] || { echo "E: stand-in apt-get $1 fails" >&2; exit 100; }
echo "apt-get $1 done"'
  write "$bin/apt-cache" '#!/bin/sh
echo "apt-cache $*" >>"$CALLS"
echo "osslsigncode:"
echo "     2.5-4 500"
echo "        500 http://deb.debian.org/debian bookworm/main amd64 Packages"
[ "${BACKPORTS:-}" != yes ] || echo "        100 http://deb.debian.org/debian bookworm-backports/main amd64 Packages"'
  write "$bin/id" '#!/bin/sh
echo "${USER_ID:-0}"'
  write "$bin/locale" '#!/bin/sh
printf "C\nC.utf8\nja_JP.utf8\nPOSIX\n"'
}

# known LINE...: the "STATUS PACKAGE" lines dpkg has heard of, for the next
# case; without it, dpkg has heard of nothing.
: >"$work/known-next"
known() {
  printf '%s\n' "$@" >"$work/known-next"
}

# run NAME EXIT_CODE GROUPS SETTINGS [with-sudo] [with-npm], and on standard
# input what the case prints and asks for: its "out: " lines, then its "err: "
# lines, then the commands the stand-ins were given, in order.
cases=0
run() {
  local name=$1 code=$2 groups=$3 settings=$4 expected dir status actual
  shift 4
  expected=$(cat)
  cases=$((cases + 1))
  dir=$work/$cases
  stand_ins "$dir/bin"
  # shellcheck disable=SC2016 # the stand-in's code, expanded when it runs
  case " $* " in *" with-sudo "*) write "$dir/bin/sudo" '#!/bin/sh
echo "sudo $*" >>"$CALLS"
exec "$@"' ;; esac
  case " $* " in *" with-npm "*) write "$dir/bin/npm" '#!/bin/sh' ;; esac
  cp "$work/known-next" "$dir/known"
  : >"$work/known-next"
  : >"$dir/calls"
  # shellcheck disable=SC2086 # the settings and groups are words
  env -i PATH="$dir/bin" KNOWN="$dir/known" CALLS="$dir/calls" $settings \
    "$dir/bin/bash" "$script" $groups >"$dir/out" 2>"$dir/err"
  status=$?
  actual=$(sed 's/^/out: /' "$dir/out"; sed 's/^/err: /' "$dir/err"; cat "$dir/calls")
  if [ "$actual" != "$expected" ] || [ "$status" != "$code" ]; then
    echo "FAIL $name: exit code $status (not $code), and:"
    echo "$actual"
    echo "-- not:"
    echo "$expected"
    failures=$((failures + 1))
  fi
}

run "a package dpkg has never heard of" 0 bench "" <<'END'
out: installing: hyperfine
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n hyperfine
apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q hyperfine (DEBIAN_FRONTEND=noninteractive)
END

# Only "install ok installed" counts; the packages keep the order asked for.
known "install ok half-installed cmake" "install ok installed ninja-build" "deinstall ok config-files g++" \
  "install ok installed python3" "install ok installed g++-mingw-w64-i686" "install ok unpacked g++-mingw-w64-x86-64" \
  "install ok installed binutils-mingw-w64-i686" "install ok installed binutils-mingw-w64-x86-64"
run "half-installed, unpacked and removed packages" 0 release "" <<'END'
out: installing: cmake g++ g++-mingw-w64-x86-64
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n cmake ninja-build g++ python3 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q cmake g++ g++-mingw-w64-x86-64 (DEBIAN_FRONTEND=noninteractive)
END

known "install ok installed hyperfine" "install ok installed debootstrap"
run "all present: nothing said, apt-get not asked" 0 "bench wine10" "USER_ID=1000" <<'END'
dpkg-query -W -f=${Status} ${Package}\n hyperfine debootstrap
END

# A package two groups share is asked for once.
run "a package of two groups" 0 "wine10 guest" "" <<'END'
out: installing: debootstrap qemu-system-x86 e2fsprogs
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n debootstrap qemu-system-x86 e2fsprogs
apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q debootstrap qemu-system-x86 e2fsprogs (DEBIAN_FRONTEND=noninteractive)
END

run "apt-get update fails" 1 bench "FAILS=update" <<'END'
out: installing: hyperfine
err: E: stand-in apt-get update fails
err: install-deps.sh: apt-get update failed; check the machine's apt sources and network, then run it again
dpkg-query -W -f=${Status} ${Package}\n hyperfine
apt-get update -q (DEBIAN_FRONTEND=)
END

run "apt-get install fails" 1 bench "FAILS=install" <<'END'
out: installing: hyperfine
out: apt-get update done
err: E: stand-in apt-get install fails
err: install-deps.sh: apt-get install failed for: hyperfine; read apt-get's message above, mend it, then run it again
dpkg-query -W -f=${Status} ${Package}\n hyperfine
apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q hyperfine (DEBIAN_FRONTEND=noninteractive)
END

run "not root, and no sudo" 1 bench "USER_ID=1000" <<'END'
out: installing: hyperfine
err: install-deps.sh: these packages are missing and this is not root, with no sudo to become it; run it as root, or install them: apt-get install hyperfine
dpkg-query -W -f=${Status} ${Package}\n hyperfine
END

run "not root, through sudo" 0 bench "USER_ID=1000" with-sudo <<'END'
out: installing: hyperfine
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n hyperfine
sudo apt-get update -q
apt-get update -q (DEBIAN_FRONTEND=)
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q hyperfine
apt-get install -y -q hyperfine (DEBIAN_FRONTEND=noninteractive)
END

run "an unknown group" 1 "bench nosuch" "" <<'END'
err: install-deps.sh: unknown group 'nosuch'; the groups are release, sign, wine, wine10, guest, fresh, test and bench
END

# osslsigncode from the backports suite when apt knows it, else the suite's own.
known "install ok installed openssl" "install ok installed libengine-pkcs11-openssl" "install ok installed opensc" \
  "install ok installed python3-cryptography" "install ok installed python3-asn1crypto"
run "osslsigncode, backports known" 0 sign "BACKPORTS=yes" <<'END'
out: installing: osslsigncode
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n osslsigncode openssl libengine-pkcs11-openssl opensc python3-cryptography python3-asn1crypto
apt-get update -q (DEBIAN_FRONTEND=)
apt-cache policy osslsigncode
apt-get install -y -q -t bookworm-backports osslsigncode (DEBIAN_FRONTEND=noninteractive)
END
known "install ok installed openssl" "install ok installed libengine-pkcs11-openssl" "install ok installed opensc"
run "osslsigncode, no backports" 0 sign "" <<'END'
out: installing: osslsigncode python3-cryptography python3-asn1crypto
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n osslsigncode openssl libengine-pkcs11-openssl opensc python3-cryptography python3-asn1crypto
apt-get update -q (DEBIAN_FRONTEND=)
apt-cache policy osslsigncode
apt-get install -y -q osslsigncode python3-cryptography python3-asn1crypto (DEBIAN_FRONTEND=noninteractive)
END

# npm counts as present when the machine has one of its own, from anywhere.
test_group="googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev icoutils python3-unicorn python3-distutils softhsm2 shellcheck clang-format"
for package in $test_group; do echo "install ok installed $package"; done >"$work/known-next"
run "the test group, npm missing" 0 test "" <<'END'
out: installing: npm
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev icoutils python3-unicorn python3-distutils softhsm2 shellcheck clang-format
apt-get update -q (DEBIAN_FRONTEND=)
apt-get install -y -q npm (DEBIAN_FRONTEND=noninteractive)
END
for package in $test_group; do echo "install ok installed $package"; done >"$work/known-next"
run "the test group, npm present" 0 test "" with-npm <<'END'
dpkg-query -W -f=${Status} ${Package}\n googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev icoutils python3-unicorn python3-distutils softhsm2 shellcheck clang-format
END

# No group is every group.
run "no group" 0 "" "" with-npm <<'END'
out: installing: cmake ninja-build g++ python3 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 osslsigncode openssl libengine-pkcs11-openssl opensc python3-cryptography python3-asn1crypto wine64 locales debootstrap qemu-system-x86 e2fsprogs googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev icoutils python3-unicorn python3-distutils softhsm2 shellcheck clang-format hyperfine
out: apt-get update done
out: apt-get install done
dpkg-query -W -f=${Status} ${Package}\n cmake ninja-build g++ python3 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 osslsigncode openssl libengine-pkcs11-openssl opensc python3-cryptography python3-asn1crypto wine64 locales debootstrap qemu-system-x86 e2fsprogs googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev icoutils python3-unicorn python3-distutils softhsm2 shellcheck clang-format hyperfine
apt-get update -q (DEBIAN_FRONTEND=)
apt-cache policy osslsigncode
apt-get install -y -q cmake ninja-build g++ python3 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 osslsigncode openssl libengine-pkcs11-openssl opensc python3-cryptography python3-asn1crypto wine64 locales debootstrap qemu-system-x86 e2fsprogs googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev icoutils python3-unicorn python3-distutils softhsm2 shellcheck clang-format hyperfine (DEBIAN_FRONTEND=noninteractive)
END

if [ "$failures" = 0 ]; then
  echo "install-deps: all $cases cases passed"
else
  echo "install-deps: $failures of $cases cases failed"
fi
[ "$failures" = 0 ]
