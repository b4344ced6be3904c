#!/usr/bin/env bash
# Signs the release that tools/build-release.sh left in dist/ with SHA-256
# Authenticode, through osslsigncode, and rebuilds the check kit around the
# signed file. The signed files go to dist/signed/x86/tovaldrine.exe (and
# dist/signed/x64/ with --x64); the unsigned ones are never written.
#
#   tools/sign-release.sh --pkcs12 FILE --chain CA.pem [OPTIONS]
#   tools/sign-release.sh --pkcs11-module LIB --key URI --cert CERT.pem --chain CA.pem [OPTIONS]
#
#   --chain FILE          the certificate authority's certificates (PEM): the
#                         roots the signature must verify against (those that
#                         verify with their own key), and the intermediates
#                         between them and the team's certificate that the key
#                         does not come with; the intermediates of the path
#                         openssl builds go into the signature
#   --timestamp URL       an RFC 3161 timestamp server
#   --timestamp-timeout SECONDS
#                         how long to wait for it (default: 60)
#   --tsa-chain FILE      the roots (PEM) the timestamp server's certificate
#                         must chain to, through the certificates of its reply
#                         alone (default: the system's CA certificates)
#   --timestamp-https-ca FILE
#                         for an https:// timestamp server: the CA
#                         certificates (PEM) its TLS certificate must chain
#                         to, when the system's do not hold them
#   --password-env VAR    the key's password (or the token's PIN) is in $VAR
#   --password-file FILE  ... or in the first line of FILE (a pipe too)
#                         (neither: asked for on the terminal; an empty
#                         password is an empty variable or line)
#   --x64                 also sign the x86-64 twin
#   --dist DIR            the release folder (default: dist)
#
# Before signing, the release must match DIR/SHA256SUMS, the certificate must
# be the key's own and chain to a root of --chain, and every authority on that
# path must allow code signing. After, each signed file must verify against
# those roots alone, with only the intermediates inside its signature, be
# signed by the certificate that was checked, and have the unsigned file's
# Authenticode digest. Only then do the signed files, the new SHA256SUMS and
# the new kit replace, by renaming, anything in DIR; on any error nothing in
# DIR changes. The password goes to osslsigncode and openssl as a file in a
# private folder, removed on exit, never as an argument.
set -uo pipefail
# Debian's Python, for this script and the files it sources:
# python3-cryptography is installed into it, and a Python of the user's own
# first on PATH (pyenv, a virtualenv) may lack it or hold another version than
# the one this is tested on.
python3() { /usr/bin/python3 "$@"; }
top=$(cd "$(dirname "$0")/.." && pwd)
osslsigncode=${OSSLSIGNCODE:-osslsigncode}
# Whether this osslsigncode takes OPTION. Its usage is read whole first: a
# grep -q that stops at the match would leave it writing into a closed pipe,
# and pipefail would then count the match as a miss.
offers() {
  local options
  options=$("$osslsigncode" --help 2>&1)
  [[ $options == *"$1"* ]]
}
# shellcheck source=tools/sign/secret.sh
. "$top/tools/sign/secret.sh"
# shellcheck source=tools/sign/certificate.sh
. "$top/tools/sign/certificate.sh"
# shellcheck source=tools/sign/chain.sh
. "$top/tools/sign/chain.sh"
# shellcheck source=tools/sign/timestamp.sh
. "$top/tools/sign/timestamp.sh"

die() {
  # A full disk makes each step fail in its own words, or in none: it is
  # named as what it is, wherever it struck.
  if [ -n "${work:-}" ] && [ -d "$work" ] && ! { head -c 65536 /dev/zero >"$work/space"; } 2>/dev/null; then
    rm -f "$work/space"
    echo "sign-release: the disk of the temporary folder $work is full; free some space on it, or give TMPDIR a folder on another disk, and sign again; nothing in $dist changed" >&2
    exit 1
  fi
  echo "sign-release: $*" >&2
  exit 1
}
# The comment at the top, which is the script's usage.
help_text() { sed -n '2,/^set /p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
usage() {
  help_text | grep '^ *tools/sign-release.sh --' | sed 's/^ *//' >&2
  echo "tools/sign-release.sh --help describes every option" >&2
  exit 2
}

pkcs12='' module='' key='' cert='' chain='' timestamp='' tsa_chain='' https_ca='' password_env='' password_file=''
timestamp_timeout=60 x64=false dist=$top/dist
while [ $# -gt 0 ]; do
  case $1 in
    --help | -h) help_text; exit 0 ;;
    --x64) x64=true; shift; continue ;;
    --pkcs12 | --pkcs11-module | --key | --cert | --chain | --timestamp | --timestamp-timeout | --tsa-chain | \
      --timestamp-https-ca | --password-env | --password-file | --dist) [ $# -ge 2 ] || usage ;;
    *) usage ;;
  esac
  case $1 in
    --pkcs12) pkcs12=$2 ;;
    --pkcs11-module) module=$2 ;;
    --key)
      # A PIN written into the URI would show in messages and on
      # osslsigncode's command line, where every user can read it.
      key_lower=${2,,}
      [[ $key_lower != *pin-value* ]] ||
        die "--key holds the token's PIN (pin-value; the URI is not shown, as it holds the PIN); give the key's URI without it, and the PIN with --password-env or --password-file"
      key=$2 ;;
    --cert) cert=$2 ;;
    --chain) chain=$2 ;;
    --timestamp) timestamp=$2 ;;
    --timestamp-timeout) timestamp_timeout=$2 ;;
    --tsa-chain) tsa_chain=$2 ;;
    --timestamp-https-ca) https_ca=$2 ;;
    --password-env)
      # A password given here by mistake must not reach any message.
      [[ $2 =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] ||
        die "--password-env takes the name of an environment variable (such as SIGNING_PASSWORD), and what was given is not one (it is not shown: it may be the password); give the variable's name without \$"
      password_env=$2 ;;
    --password-file) password_file=$2 ;;
    --dist) dist=$2 ;;
  esac
  shift 2
done
if [ -n "$pkcs12" ]; then
  [ -z "$module$key$cert" ] || die "give either --pkcs12 or --pkcs11-module with --key and --cert, not both"
else
  [ -n "$module" ] && [ -n "$key" ] && [ -n "$cert" ] ||
    die "no key: give --pkcs12 FILE, or --pkcs11-module LIB with --key URI and --cert FILE"
fi
[ -n "$chain" ] || die "no --chain: name the CA certificates (PEM) that the signature must verify against"
[[ $timestamp_timeout =~ ^[1-9][0-9]{0,4}$ ]] || die "--timestamp-timeout takes a whole number of seconds, not $timestamp_timeout"

# What must be there before anything is made.
command -v "$osslsigncode" >/dev/null ||
  die "osslsigncode is not installed; install it with tools/install-deps.sh sign (Debian package osslsigncode)"
command -v openssl >/dev/null || die "openssl is not installed; install the Debian package openssl"
python3 -c 'import cryptography.x509' 2>/dev/null ||
  die "python3 with cryptography is not installed; install it with tools/install-deps.sh sign (Debian package python3-cryptography)"
python3 -c 'import asn1crypto.tsp' 2>/dev/null ||
  die "python3 with asn1crypto is not installed; install it with tools/install-deps.sh sign (Debian package python3-asn1crypto)"
readable() {
  [ -e "$2" ] || die "$1 $2 does not exist; check the path"
  [ -f "$2" ] && [ -r "$2" ] || die "$1 $2 cannot be read; check its permissions"
}
# A password file may be a pipe (<(...), /dev/stdin), read once.
[ -z "$password_file" ] || [ -p "$password_file" ] || [ -c "$password_file" ] ||
  readable "the password file" "$password_file"
if [ -n "$pkcs12" ]; then
  readable "the key file" "$pkcs12"
else
  readable "the PKCS#11 module" "$module"
  readable "the certificate file" "$cert"
fi
readable "the chain file" "$chain"
[ -z "$tsa_chain" ] || readable "the timestamp server's chain file" "$tsa_chain"
[ -z "$https_ca" ] || readable "the timestamp server's HTTPS CA file" "$https_ca"
require_pem --chain "$chain"
[ -n "$pkcs12" ] || require_pem --cert "$cert"
[ -z "$tsa_chain" ] || require_pem --tsa-chain "$tsa_chain"
[ -z "$https_ca" ] || require_pem --timestamp-https-ca "$https_ca"
# osslsigncode 2.9 takes the HTTPS server's CA; 2.5 trusts the system's alone.
[ -z "$https_ca" ] || offers -HTTPS-CAfile ||
  die "this osslsigncode cannot be given an HTTPS server's CA (-HTTPS-CAfile, osslsigncode 2.9); install 2.9 from bookworm-backports (tools/install-deps.sh sign), or use the server's http:// address"
[ -z "$password_env" ] || [ -n "${!password_env+set}" ] ||
  die "the environment variable $password_env is not set; export it or give --password-file"

# What a run stopped half-way through the replacement left, put back first.
python3 "$top/tools/sign/install.py" recover "$dist" || exit 1

arches=(x86)
! $x64 || arches+=(x64)
[ -f "$dist/SHA256SUMS" ] || die "no $dist/SHA256SUMS; build the release first with tools/build-release.sh"
for arch in "${arches[@]}"; do
  listed=$(awk -v name="$arch/tovaldrine.exe" '{ sub(/^\*/, "", $2) } $2 == name { print $1 }' "$dist/SHA256SUMS")
  [ -n "$listed" ] || die "$dist/SHA256SUMS does not list $arch/tovaldrine.exe; rebuild with tools/build-release.sh"
  [ -f "$dist/$arch/tovaldrine.exe" ] || die "no $dist/$arch/tovaldrine.exe; build it with tools/build-release.sh"
  actual=$(sha256sum "$dist/$arch/tovaldrine.exe" | cut -d' ' -f1)
  [ "$actual" = "$listed" ] ||
    die "$dist/$arch/tovaldrine.exe is not the file that was built (its SHA-256 differs from SHA256SUMS); rebuild with tools/build-release.sh"
done
for part in build/release-x86/tests/check/check.exe build/release-x86/tests/wine/hl.exe \
  build/release-host/tests/wine/expectation/expected_parameters; do
  [ -e "$top/$part" ] || die "no $part for the check kit; run tools/build-release.sh first"
done

# Everything is made in a private folder and moved into place at the end.
umask 077
work=$(mktemp -d "${TMPDIR:-/tmp}/sign-release.XXXXXX" 2>/dev/null) ||
  die "cannot make a temporary folder in ${TMPDIR:-/tmp}; check that it exists, can be written and has space, or give TMPDIR another folder"
trap 'rm -rf "$work"' EXIT
# A signal stops the run where it is, but never half-way through the
# replacement (tools/sign/install.py holds it until that is whole).
stopped() {
  if [ -s "$work/SHA256SUMS" ] && cmp -s "$work/SHA256SUMS" "$dist/SHA256SUMS"; then
    echo "sign-release: stopped by a signal after the signed files replaced those in $dist; it holds the newly signed release whole" >&2
  else
    echo "sign-release: stopped by a signal; nothing in $dist changed" >&2
  fi
  exit 130
}
trap stopped INT TERM HUP

# The password, as a file that only osslsigncode and openssl read.
secret=$work/password
write_secret "$secret" "$password_file" "$password_env"

# The signing certificate, to check before anything is signed, and the
# certificates that the key comes with, which go into the signature as they
# are. The certificate is the one of the key itself, never the first one
# listed: the one checked and named is the one that signs.
signer=$work/signer.pem carried=$work/carried.pem
if [ -n "$pkcs12" ]; then
  # Modern files first; files made with older ciphers need -legacy. -info
  # lists the bags without writing out any key.
  if ! openssl pkcs12 -info -noout -in "$pkcs12" -passin "file:$secret" 2>"$work/bags" &&
    ! openssl pkcs12 -legacy -info -noout -in "$pkcs12" -passin "file:$secret" 2>"$work/bags"; then
    grep -qiE 'mac verify (failure|error)|invalid password' "$work/bags" &&
      die "wrong password for $pkcs12; check the password (or the variable or file that holds it)"
    die "$pkcs12 cannot be read as a PKCS#12 file: $(grep -m1 -i error "$work/bags")"
  fi
  status=0
  python3 "$top/tools/sign/certificates.py" pkcs12 "$pkcs12" "$secret" "$signer" "$carried" >"$work/p12.log" 2>&1 || status=$?
  renewal=$(head -n 1 "$work/p12.log")
  case $status in
    0) ;;
    3) die "$pkcs12 holds no key; export the key with its certificate" ;;
    4) die "$pkcs12 holds no certificate of its key; export the key with its certificate" ;;
    8) die "$pkcs12 lists the key's certificate ${renewal%%$'\t'*} before its renewal ${renewal#*$'\t'}, and osslsigncode signs with the first; export the key with the renewed certificate alone into a PKCS#12 file of its own, and sign with that" ;;
    9) die "$pkcs12 has no integrity MAC, so nothing shows that it is the file that was exported (cryptography reads no such file); export the key and its certificate again with a password, which adds one" ;;
    *) die "$pkcs12 cannot be read as a PKCS#12 file: $(tail -n 1 "$work/p12.log")" ;;
  esac
  # osslsigncode signs with the first key of the file, whichever certificate
  # is named: a file with two keys (a renewal exported with the old one) is
  # refused rather than guessed at.
  keys=$(grep -ciE '^(shrouded keybag|key bag)' "$work/bags")
  if [ "$keys" -gt 1 ]; then
    cat "$signer" "$carried" >"$work/held.pem"
    die "$pkcs12 holds $keys keys, and osslsigncode would sign with the first whatever the certificate; it holds the certificates $(subjects "$work/held.pem"); export the key to sign with and its certificate alone into a file of their own"
  fi
else
  status=0
  python3 "$top/tools/sign/certificates.py" leaf "$cert" "$signer" "$carried" >"$work/leaf.log" 2>&1 || status=$?
  case $status in
    0) ;;
    4) if [ -s "$work/leaf.log" ]; then
      die "$cert holds more than one certificate that is no authority's: $(head -n 1 "$work/leaf.log"); give the certificate of the token's key alone, with its intermediates"
    else
      die "$cert holds only authorities' certificates; give with --cert the team's certificate, the one of the token's key"
    fi ;;
    *) die "$cert holds a certificate that cannot be read; give the signing certificate (PEM) with --cert" ;;
  esac
  # The team's certificate first, as osslsigncode takes it, whatever order
  # the file has (a .p7b converted to PEM often lists the root first).
  cat "$signer" "$carried" >"$work/cert.pem"
fi
check_signer "$signer"
subject=$(subject_of "$signer")
serial=$(openssl x509 -in "$signer" -noout -serial | sed 's/^serial=//')
plan_chain "$signer" "$chain" "$carried" "$work/chain"
# What goes into the signature, said before it is made.
embedded=$(subjects "$work/chain/embed.pem")
carries="into the signature: $(named "$signer")"
[ ! -s "$carried" ] || carries+=", with the key $(subjects "$carried")"
[ -z "$embedded" ] || carries+=", from $chain $embedded"
carries+="; it chains to the root $(named "$root_of_path") of $chain"
[ ! -s "$work/chain/left-out.pem" ] || carries+="; not on that path, so left out: $(subjects "$work/chain/left-out.pem" yes)"

# The timestamp is held to the roots of --tsa-chain alone, as the signature
# to those of --chain: its intermediates must come in the server's reply.
if [ -n "$tsa_chain" ]; then
  mkdir -p "$work/tsa"
  sort_certificates "$tsa_chain" "$work/tsa" tsa "$tsa_chain"
  [ -s "$work/tsa/roots.pem" ] ||
    die "$tsa_chain holds no root (a certificate that verifies with its own key); --tsa-chain needs the root of the timestamp server's authority"
fi

if [ -n "$pkcs12" ]; then
  key_options=(-pkcs12 "$pkcs12")
else
  key_options=(-pkcs11module "$module" -key "$key" -certs "$work/cert.pem")
fi
[ ! -s "$work/chain/embed.pem" ] || key_options+=(-ac "$work/chain/embed.pem")
# The timestamp server gets a bounded time: osslsigncode itself would wait for
# ever on one that takes the connection and never answers.
timestamp_options=() bounded=()
[ -z "$timestamp" ] || timestamp_options=(-ts "$timestamp") bounded=(timeout --foreground -k 5 "$timestamp_timeout")
[ -z "$https_ca" ] || timestamp_options+=(-HTTPS-CAfile "$https_ca")
verify_options=(-CAfile "$work/chain/roots.pem")
[ -z "$tsa_chain" ] || verify_options+=(-TSA-CAfile "$work/tsa/roots.pem")
# osslsigncode 2.9 (not 2.5) fetches the revocation lists that certificates
# name; the check is of the chain and the digest, and needs no network.
! offers -ignore-crl || verify_options+=(-ignore-crl)

lines=()
# The first line of osslsigncode's log that says something.
reason() {
  sed 's/^Failed\(.\)/\1/' "$1" | grep -m1 -vxE '\s*|Failed|Succeeded'
}

# Where the signed files go: DIR itself, and the folders they replace, must
# be writable, checked before anything is signed, so that a folder owned by
# root from an earlier sudo run is named now rather than found half-way.
for folder in "$dist" "$dist/signed" "$dist/check"; do
  [ -e "$folder" ] || continue
  depth=9
  [ "$folder" != "$dist" ] || depth=0
  unwritable=$(find "$folder" -maxdepth "$depth" -type d ! -writable -print -quit 2>/dev/null)
  [ -z "$unwritable" ] ||
    die "cannot write into $unwritable (owned by $(stat -c %U "$unwritable"), mode $(stat -c %A "$unwritable")): signing replaces $folder; give it back to $(id -un) (sudo chown -R $(id -un) $(printf %q "$folder")) and sign again"
done

for arch in "${arches[@]}"; do
  unsigned=$dist/$arch/tovaldrine.exe
  signed=$work/signed/$arch/tovaldrine.exe
  mkdir -p "$work/signed/$arch"
  "${bounded[@]}" "$osslsigncode" sign "${key_options[@]}" -readpass "$secret" -h sha256 "${timestamp_options[@]}" \
    -in "$unsigned" -out "$signed" >"$work/sign.log" 2>&1
  status=$?
  if [ "$status" != 0 ]; then
    if [ -n "$timestamp" ] && { [ "$status" = 124 ] || [ "$status" = 137 ]; }; then
      die "the timestamp server $timestamp did not answer within $timestamp_timeout s; check the URL and the network, or sign without --timestamp"
    fi
    # Whether the timestamp server's answer made signing fail is asked of
    # the server itself, once, as osslsigncode asked it.
    answer=''
    [ -z "$timestamp" ] || answer=$(timestamp_answer)
    [ -z "$answer" ] || die "$answer"
    if [ -n "$pkcs12" ] && grep -qiE 'wrong password|mac verify' "$work/sign.log"; then
      die "wrong password for $pkcs12; check the password (or the variable or file that holds it)"
    elif [ -n "$pkcs12" ]; then
      die "osslsigncode could not sign with $pkcs12: $(reason "$work/sign.log"); check that it holds the key with its certificate"
    # From OpenSSL's error codes, not words: a key's label may hold any
    # word. The PKCS#11 module's refusal of the PIN comes as the reason
    # CKR_PIN_INCORRECT ... CKR_PIN_LOCKED (0xA0-0xA4), an object that is not
    # there as the engine's 0x65, a key of another certificate as X509's
    # key values mismatch.
    elif grep -qE ':error:[0-9A-F]{2}0000A[0-4]:' "$work/sign.log"; then
      die "the token refused the PIN for $key; check the PIN (or the variable or file that holds it)"
    elif grep -qE ':error:[0-9A-F]{2}000065:' "$work/sign.log"; then
      die "found no key at $key through $module: no token of that label, or no private key of that label or id on it; check --key against pkcs11-tool --list-objects (docs/signing.md)"
    elif grep -qE ':error:05800074:' "$work/sign.log"; then
      die "the token's key $key is not the key of the certificate \"$subject\" in --cert $cert; give with --cert the certificate of that key (or with --key the key of that certificate)"
    else
      die "the token's key $key could not sign: $(reason "$work/sign.log"); check --pkcs11-module and --key"
    fi
  fi
  if ! "$osslsigncode" verify "${verify_options[@]}" -in "$signed" >"$work/verify.log" 2>&1 ||
    ! grep -q '^Signature verification: ok' "$work/verify.log"; then
    why=$(sed -n 's/.*Verify error: *//p' "$work/verify.log" | head -n 1)
    [ -n "$why" ] || why=$(grep -m1 -iE 'fail|error' "$work/verify.log")
    [ -n "$timestamp" ] && grep -q '^Timestamp Server Signature verification: failed' "$work/verify.log" &&
      die "$(timestamp_break "$signed" "$arch")"
    die "the signed $arch release does not verify against the roots of $chain with the certificates in its signature alone ($why); check --chain and the certificates that come with the key"
  fi
  if [ -n "$timestamp" ] && ! grep -q '^Timestamp Server Signature verification: ok' "$work/verify.log"; then
    die "$(timestamp_break "$signed" "$arch")"
  fi
  [ -z "$timestamp" ] || timestamp_usage "$signed"
  # The signer in the signature is the certificate checked and named above.
  signed_by=$(sed -n '/^Signer.s certificate:/,/^$/ s/^[[:space:]]*Serial *: *//p' "$work/verify.log" | head -n 1)
  [ "$signed_by" = "$serial" ] ||
    die "the signed $arch release is signed by the certificate with serial ${signed_by:-?}, not by \"$subject\" (serial $serial) that was checked; report this"
  # The digest in the signature, the signed file's and the unsigned file's
  # must be one: the signature covers exactly the bytes that were built.
  in_signature=$(sed -n 's/^Current message digest *: *\([0-9A-Fa-f]*\).*/\1/p' "$work/verify.log" | head -n 1 | tr 'A-F' 'a-f')
  of_signed='' of_unsigned=''
  { read -r of_signed _ && read -r of_unsigned _; } < <(python3 "$top/tools/authenticode.py" "$signed" "$unsigned")
  [ -n "$of_unsigned" ] && [ "$in_signature" = "$of_unsigned" ] && [ "$of_signed" = "$of_unsigned" ] ||
    die "the signed $arch release's Authenticode digest ($in_signature, $of_signed) is not the unsigned one's ($of_unsigned); report this"
  lines+=("$arch: signed by $subject; Authenticode SHA-256 $of_unsigned, the unsigned release's")
done

# The new SHA256SUMS: the unsigned release as built, and the signed files.
grep -vE '^[0-9a-f]+ +\*?signed/' "$dist/SHA256SUMS" >"$work/SHA256SUMS"
(cd "$work" && sha256sum signed/*/tovaldrine.exe) >>"$work/SHA256SUMS"
chmod 644 "$work/SHA256SUMS"
chmod 755 "$work"/signed/*/tovaldrine.exe

# The kit around the signed release, with the kit's own tools as built, and
# the version the release was built as (BUILDINFO), whatever the tree is now.
version=$(sed -n 's/^version: //p' "$dist/BUILDINFO" 2>/dev/null | head -n 1)
python3 "$top/tests/check/make_kit.py" --out "$work/check" ${version:+--version "$version"} \
  --release "$work/signed/x86/tovaldrine.exe" --sums "$work/SHA256SUMS" --sums-name signed/x86/tovaldrine.exe \
  --check "$top/build/release-x86/tests/check/check.exe" --game "$top/build/release-x86/tests/wine/hl.exe" \
  --expectation "$top/build/release-host/tests/wine/expectation/expected_parameters" >"$work/kit.log" 2>&1 ||
  die "the check kit could not be made: $(tail -n 1 "$work/kit.log")"
chmod -R u=rwX,go=rX "$work/check" "$work/signed"

had_x64=''
[ ! -e "$dist/signed/x64" ] || had_x64=yes
python3 "$top/tools/sign/install.py" put "$work" "$dist" || exit 1
# A signed twin of an earlier run does not outlive a run without --x64:
# the release then has none, which is said rather than done silently.
if ! $x64 && [ -n "$had_x64" ]; then
  lines+=("x64: no signed twin now: the one signed before was removed with the earlier signed files, as --x64 was not given; sign with --x64 to ship one")
fi
printf '%s\n' "$carries" "${lines[@]}"
echo "signed: $(cd "$dist" && printf '%s ' signed/*/tovaldrine.exe)in $dist; listed in $dist/SHA256SUMS; the kit in $dist/check"
