#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks, and the Japanese locale through which Wine runs in code
# page 932. Needs root (or sudo) only when something is missing. QEMU and
# debootstrap make and boot the emulated 32-bit machine (tools/guest/).
#   tools/install-deps.sh            everything
#   tools/install-deps.sh --release  only what building and signing the release
#                                    needs (tools/build-release.sh, tools/sign-release.sh)
set -euo pipefail

# The release and its signing: the cross toolchain, CMake, Python, the host
# compiler for the kit's expectation of its random trial, and osslsigncode with
# OpenSSL's PKCS#11 engine, through which it reaches a key on a token. SoftHSM
# is the token the signing tests use.
release_packages=(
  cmake ninja-build g++ python3
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  osslsigncode openssl libengine-pkcs11-openssl
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  wine64 icoutils hyperfine locales
  qemu-system-x86 debootstrap e2fsprogs
  softhsm2
)
case ${1:-} in
  --release) packages=("${release_packages[@]}") ;;
  '') packages=("${release_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [--release]" >&2; exit 2 ;;
esac

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root apt-get update -q
  # osslsigncode: Debian 12 has 2.5, its backports suite 2.9; either signs and
  # verifies as tools/sign-release.sh uses it. The newer one when the machine's
  # apt knows the backports suite.
  release=()
  if [[ " ${missing[*]} " = *" osslsigncode "* ]] &&
    apt-cache policy osslsigncode | grep -q ' bookworm-backports/'; then
    release=(-t bookworm-backports)
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${release[@]}" "${missing[@]}"
fi

if [ "${1:-}" != --release ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "generating the ja_JP.UTF-8 locale"
  as_root sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP\.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
