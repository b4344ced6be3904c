#!/usr/bin/env bash
# tools/sign-release.sh against a throwaway certificate authority made here
# (tests/sign/pki.sh; no network; timestamps from a server on this machine),
# on a copy of dist/: the signed files verify and carry the unsigned files'
# Authenticode digest; a changed byte fails verification; a certificate under
# an intermediate verifies against the root alone, wherever the intermediate
# was given; a password file is read the same way by every tool; the password
# shows in no process's arguments, no output and no file left behind; each
# error that can be made offline is one line, a non-zero exit and no change in
# dist/. With --end-to-end, the signed x86-64 twin then passes the check kit
# under 64-bit Wine.
#   [OSSLSIGNCODE=PROGRAM] tests/sign/sign_test.sh [--end-to-end] [--keep DIR]
# --keep leaves the signed copy of dist/ in DIR, for the x86-guest stage to run.
# Needs tools/build-release.sh first.
set -uo pipefail
[ "${1:-}" != --help ] || { sed -n '2,/^set -/{/^set -/d;s/^# \{0,1\}//;p}' "$0"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
sign=$top/tools/sign-release.sh
end_to_end=false keep=''
while [ $# -gt 0 ]; do
  case $1 in
    --end-to-end) end_to_end=true; shift ;;
    --keep) [ $# -ge 2 ] || exit 2; keep=$2; shift 2 ;;
    *) echo "usage: sign_test.sh [--end-to-end] [--keep DIR]" >&2; exit 2 ;;
  esac
done
[ -f "$top/dist/SHA256SUMS" ] || { echo "no dist/: run tools/build-release.sh first" >&2; exit 2; }
# A failed run keeps nothing for the x86-guest stage to run.
[ -z "$keep" ] || rm -rf "$keep"

work=$(mktemp -d "${TMPDIR:-/tmp}/sign-test.XXXXXX") || exit 1
tsa='' silent='' mounted='' https_tsa=''
trap '[ -z "$mounted" ] || umount "$mounted"; rm -rf "$work"; [ -z "$tsa" ] || kill "$tsa" 2>/dev/null; [ -z "$https_tsa" ] || kill "$https_tsa" 2>/dev/null; [ -z "$silent" ] || kill "$silent" 2>/dev/null' EXIT
# The script's private folders go into one of this run's own, where one
# left behind is this run's, whatever else runs on the machine.
outer_tmp=${TMPDIR:-/tmp}
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The throwaway certificates (tests/sign/pki.sh says which).
pki=$work/pki
mkdir -p "$pki"
password="pw $RANDOM$RANDOM-Zq7 x"
pin=$RANDOM$RANDOM
export SOFTHSM2_CONF=$pki/softhsm2.conf
softhsm=/usr/lib/softhsm/libsofthsm2.so
token_key='pkcs11:token=signing;object=signer;type=private'
shipping_key='pkcs11:token=signing;object=shipping-key;type=private'
# shellcheck source=tests/sign/pki.sh
. "$here/pki.sh"
make_pki "$pki" >"$work/pki.log" 2>&1 || { cat "$work/pki.log"; echo "FAIL: the throwaway certificates"; exit 1; }

# Every osslsigncode and openssl the script starts goes through a shim that
# records its arguments, and the mode and the SHA-256 of the password file it
# is given.
shims=$work/shims
mkdir -p "$shims"
# OSSLSIGNCODE names another osslsigncode to test with.
for tool in osslsigncode openssl; do
  program=$tool
  [ "$tool" = osslsigncode ] && program=${OSSLSIGNCODE:-osslsigncode}
  real=$(command -v "$program") || { echo "FAIL: $program is not installed"; exit 1; }
  cat >"$shims/$tool" <<SHIM
#!/usr/bin/env bash
{ printf '%s\0' "\$0" "\$@"; echo; } >>"$work/arguments"
previous=''
for argument in "\$@"; do
  secret=''
  case \$previous in -readpass) secret=\$argument ;; esac
  case \$argument in file:*) secret=\${argument#file:} ;; esac
  if [ -n "\$secret" ]; then
    stat -c 'mode %a' "\$secret" >>"$work/modes"
    sha256sum <"\$secret" | cut -d' ' -f1 >>"$work/secrets"
  fi
  previous=\$argument
done
exec "$real" "\$@"
SHIM
  chmod +x "$shims/$tool"
done
export PATH=$shims:$PATH OSSLSIGNCODE=osslsigncode

# A copy of dist/ with the kit's parts that the script takes from build/.
fresh_dist() {
  rm -rf "$work/dist"
  cp -r "$top/dist" "$work/dist"
  rm -rf "$work/dist/signed"
  # The pristine copy is the unsigned one, whatever dist/ held.
  grep -vE '^[0-9a-f]+ +\*?signed/' "$top/dist/SHA256SUMS" >"$work/dist/SHA256SUMS"
}
snapshot() { (cd "$work/dist" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# --- Signing, from an environment variable, both files.
fresh_dist
before=$(snapshot)
unsigned_x86=$(sha256sum <"$work/dist/x86/tovaldrine.exe")
export SIGNING_PASSWORD=$password
if ! "$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-env SIGNING_PASSWORD --x64 \
  --dist "$work/dist" >"$work/out" 2>"$work/err"; then
  fail "signing failed: $(cat "$work/err")"
fi
unset SIGNING_PASSWORD
cat "$work/out"
dist=$work/dist
[ "$(sha256sum <"$dist/x86/tovaldrine.exe")" = "$unsigned_x86" ] || fail "the unsigned release changed"
[ "$(stat -c %s "$dist/x86/tovaldrine.exe")" -le 8192 ] || fail "the unsigned release is over 8 KiB"
for arch in x86 x64; do
  signed=$dist/signed/$arch/tovaldrine.exe
  [ -f "$signed" ] || { fail "no signed $arch file"; continue; }
  osslsigncode verify -CAfile "$pki/root.pem" -in "$signed" >"$work/verify" 2>&1 ||
    fail "the signed $arch file does not verify: $(tail -n 3 "$work/verify")"
  # Against a root that did not issue the certificate, it must not verify.
  osslsigncode verify -CAfile "$pki/other.pem" -in "$signed" >/dev/null 2>&1 &&
    fail "the signed $arch file verifies against a root that did not issue its certificate"
  in_signature=$(sed -n 's/^Current message digest *: *\([0-9A-F]*\).*/\1/p' "$work/verify" | tr 'A-F' 'a-f')
  unsigned_digest=$(python3 "$top/tools/authenticode.py" "$dist/$arch/tovaldrine.exe" | cut -d' ' -f1)
  [ -n "$in_signature" ] && [ "$in_signature" = "$unsigned_digest" ] ||
    fail "$arch: the signature's digest $in_signature is not the unsigned file's $unsigned_digest"
  # The signed file is the unsigned one and the signature block: the first
  # bytes differ only in the checksum and the security directory's entry.
  python3 - "$dist/$arch/tovaldrine.exe" "$signed" <<'PY' || fail "$arch: the signed file's image is not the unsigned one"
import struct, sys
unsigned, signed = (open(p, "rb").read() for p in sys.argv[1:])
pe = struct.unpack_from("<I", unsigned, 0x3C)[0]
magic = struct.unpack_from("<H", unsigned, pe + 24)[0]
security = pe + 24 + (96 if magic == 0x10B else 112) + 32
def masked(data):
    data = bytearray(data[:len(unsigned)])
    data[pe + 24 + 64:pe + 24 + 68] = bytes(4)
    data[security:security + 8] = bytes(8)
    return bytes(data)
offset, size = struct.unpack_from("<II", signed, security)
assert offset == len(unsigned) and offset + size == len(signed), (offset, size, len(signed))
assert masked(signed) == masked(unsigned)
PY
  # A changed byte anywhere, code, header or signature, fails verification.
  size=$(stat -c %s "$signed")
  for offset in 2 1100 $((size - 100)); do
    cp "$signed" "$work/changed.exe"
    python3 -c 'import sys; p, o = sys.argv[1], int(sys.argv[2]); b = bytearray(open(p, "rb").read()); b[o] ^= 1; open(p, "wb").write(b)' \
      "$work/changed.exe" "$offset"
    osslsigncode verify -CAfile "$pki/root.pem" -in "$work/changed.exe" >/dev/null 2>&1 &&
      fail "$arch: a byte changed at $offset of the signed file still verifies"
  done
done
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match its SHA256SUMS"
listed=$(awk '{print $2}' "$dist/SHA256SUMS" | sort | tr '\n' ' ')
[ "$listed" = "signed/x64/tovaldrine.exe signed/x86/tovaldrine.exe x64/tovaldrine.exe x86/tovaldrine.exe " ] ||
  fail "SHA256SUMS lists $listed"
cmp -s "$dist/check/tovaldrine.exe" "$dist/signed/x86/tovaldrine.exe" || fail "the kit does not carry the signed release"
(cd "$dist/check" && sha256sum --quiet -c SHA256SUMS) || fail "the kit's checksums do not hold"
changed=$(diff <(echo "$before") <(snapshot) | sed -n 's/^[<>] [0-9a-f]*  \.\///p' | sort -u | tr '\n' ' ')
[ "$changed" = "SHA256SUMS check/SHA256SUMS check/tovaldrine.exe signed/x64/tovaldrine.exe signed/x86/tovaldrine.exe " ] ||
  fail "signing changed other files in dist/ than the list, the kit's release and its list: $changed"
[ -n "$keep" ] && { mkdir -p "$(dirname "$keep")"; cp -r "$dist" "$keep"; }

# --- Signing again, from a password file: the signed files are replaced.
(umask 077 && printf '%s\n' "$password" >"$work/password-file")
"$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  --dist "$dist" >"$work/again-out" 2>>"$work/err" || fail "signing from a password file failed: $(tail -n 1 "$work/err")"
cat "$work/again-out" >>"$work/out"
[ -e "$dist/signed/x64" ] && fail "a signed x64 file from the last run is left, though --x64 was not given"
grep -qF "x64: no signed twin now: the one signed before was removed with the earlier signed files, as --x64 was not given" \
  "$work/again-out" || fail "signing again without --x64 does not say that the signed twin is gone: $(cat "$work/again-out")"
# ... and a run that had no twin to drop says nothing of one.
"$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  --dist "$dist" >"$work/again-out" 2>>"$work/err" || fail "signing from a password file failed: $(tail -n 1 "$work/err")"
grep -q '^x64:' "$work/again-out" && fail "signing without --x64 and no earlier twin speaks of one: $(cat "$work/again-out")"
cat "$work/again-out" >>"$work/out"

# --- --help on each signing tool: its usage, on stdout, and exit 0.
# tool | a word its usage holds
helps=(
  "tools/sign-release.sh|--pkcs11-module LIB --key URI --cert CERT.pem"
  "tools/sign/rebuilt.sh|tools/sign/rebuilt.sh DIR ASIDE"
  "tools/authenticode.py|authenticode.py --signed FILE"
  "tools/sign/install.py|install.py recover DIR"
)
for entry in "${helps[@]}"; do
  IFS='|' read -r tool expected <<<"$entry"
  "$top/$tool" --help >"$work/help-out" 2>"$work/help-err"
  status=$?
  [ "$status" = 0 ] && grep -qF -- "$expected" "$work/help-out" && [ ! -s "$work/help-err" ] ||
    fail "$tool --help: exit code $status, not its usage: $(cat "$work/help-out" "$work/help-err")"
done
# Without its arguments, each says how it is used, and fails.
for tool in tools/sign-release.sh tools/sign/rebuilt.sh tools/authenticode.py tools/sign/install.py; do
  "$top/$tool" >"$work/help-out" 2>"$work/help-err" </dev/null
  status=$?
  [ "$status" != 0 ] && grep -q . "$work/help-err" && ! grep -q Traceback "$work/help-err" ||
    fail "$tool without arguments: exit code $status: $(cat "$work/help-err")"
done
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match its SHA256SUMS after signing again"

# --- Signing again, with a timestamp from a server on this machine (Debian's
# Python, which has asn1crypto, as the script's).
make_tsa_pki "$pki" >>"$work/pki.log" 2>&1 || { cat "$work/pki.log"; echo "FAIL: the timestamp servers' certificates"; exit 1; }
/usr/bin/python3 "$here/local_tsa.py" "$pki" >"$work/tsa.port" 2>"$work/tsa.log" &
tsa=$!
for _ in $(seq 50); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
tsa_url=http://127.0.0.1:$(cat "$work/tsa.port")
"$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  --timestamp "$tsa_url" --tsa-chain "$pki/root.pem" --dist "$dist" >>"$work/out" 2>>"$work/err" ||
  fail "signing with a timestamp failed: $(tail -n 1 "$work/err")"
osslsigncode verify -CAfile "$pki/root.pem" -TSA-CAfile "$pki/root.pem" -in "$dist/signed/x86/tovaldrine.exe" 2>&1 |
  grep -q '^Timestamp Server Signature verification: ok' || fail "the signed file carries no verified timestamp"
# An osslsigncode that signs on without the timestamp when timestamping
# fails, as another version may: the script must still say why.
cat >"$work/untimed-osslsigncode" <<UNTIMED
#!/usr/bin/env bash
arguments=()
while [ \$# -gt 0 ]; do
  case \$1 in -ts) shift 2 ;; *) arguments+=("\$1"); shift ;; esac
done
exec "$shims/osslsigncode" "\${arguments[@]}"
UNTIMED
chmod +x "$work/untimed-osslsigncode"
# ... from an HTTPS server whose TLS certificate only --timestamp-https-ca
# holds the CA of (osslsigncode 2.9; 2.5 cannot be given one, and says so).
/usr/bin/python3 "$here/local_tsa.py" "$pki" --https >"$work/https.port" 2>"$work/https.log" &
https_tsa=$!
for _ in $(seq 50); do [ -s "$work/https.port" ] && break; sleep 0.1; done
https_url=https://127.0.0.1:$(cat "$work/https.port")
"$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" --timestamp "$https_url" \
  --timestamp-https-ca "$pki/root.pem" --tsa-chain "$pki/root.pem" --dist "$dist" >"$work/https-out" 2>"$work/https-err"
status=$?
# Its usage read whole: grep -q stopping at the match would leave osslsigncode
# writing into a closed pipe, which pipefail counts as a miss.
options=$(osslsigncode --help 2>&1)
if [[ $options == *-HTTPS-CAfile* ]]; then
  [ "$status" = 0 ] || fail "signing with a timestamp over HTTPS, its CA given: $(cat "$work/https-err")"
  osslsigncode verify -CAfile "$pki/root.pem" -TSA-CAfile "$pki/root.pem" -in "$dist/signed/x86/tovaldrine.exe" 2>&1 |
    grep -q '^Timestamp Server Signature verification: ok' || fail "the file timestamped over HTTPS carries no verified timestamp"
else
  [ "$status" != 0 ] && grep -qF "this osslsigncode cannot be given an HTTPS server's CA" "$work/https-err" ||
    fail "an osslsigncode without -HTTPS-CAfile, given --timestamp-https-ca: $status, $(cat "$work/https-err")"
fi
cat "$work/https-out" >>"$work/out"

# --- Signing again, the password typed at the prompt, on a terminal.
PROMPT_PASSWORD=$password python3 - "$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --dist "$dist" \
  >"$work/prompt" 2>&1 <<'PY' || fail "signing with the password typed at the prompt failed: $(tail -n 2 "$work/prompt")"
import os, pty, select, sys
pid, terminal = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
seen, typed = b"", False
while True:
    ready, _, _ = select.select([terminal], [], [], 60)
    if not ready:
        break
    try:
        chunk = os.read(terminal, 1024)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
    if not typed and b"password or PIN" in seen:
        os.write(terminal, os.environ["PROMPT_PASSWORD"].encode() + b"\n")
        typed = True
sys.stdout.buffer.write(seen)
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]) if typed else 1)
PY
grep -q 'password or PIN of the signing key' "$work/prompt" || fail "no prompt for the password"
cat "$work/prompt" >>"$work/out"

# --- Signing with the key on a token, through PKCS#11, the PIN from a variable.
export SIGNING_PIN=$pin
"$sign" --pkcs11-module "$softhsm" --key "$token_key" --cert "$pki/code.pem" --chain "$pki/root.pem" \
  --password-env SIGNING_PIN --dist "$dist" >>"$work/out" 2>>"$work/err" ||
  fail "signing with the token failed: $(tail -n 1 "$work/err")"
unset SIGNING_PIN
osslsigncode verify -CAfile "$pki/root.pem" -in "$dist/signed/x86/tovaldrine.exe" >/dev/null 2>&1 ||
  fail "the file signed with the token does not verify"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match its SHA256SUMS after signing with the token"

# osslsigncode 2.9 (not 2.5) fetches the revocation lists that certificates
# name; issued.pem names one that nothing serves.
verify_options=()
[[ $options != *-ignore-crl* ]] || verify_options=(-ignore-crl)
# The subjects of the certificates in FILE's signature, one a line.
signature_certificates() {
  rm -f "$work/signature.pem"
  osslsigncode extract-signature -pem -in "$1" -out "$work/signature.pem" >/dev/null 2>&1 &&
    openssl pkcs7 -in "$work/signature.pem" -print_certs -noout | sed -n 's/^subject= *//p'
}

# --- A certificate under an intermediate, the intermediate given with the key
# or in --chain: the signature carries exactly the path that openssl builds to
# a root of --chain, each certificate once, and verifies against that root
# alone, as a player's Windows, which knows only the root, checks it.
(umask 077 && printf '%s\n' "$pin" >"$work/pin-file")
signer='CN = Throwaway Signer, O = Test;' intermediate='CN = Throwaway Intermediate;' twin='CN = Throwaway Twin CA;'
# How openssl prints a certificate's serial and its SHA-256 fingerprint.
serial_of() { openssl x509 -in "$1" -noout -serial | sed 's/^serial=//'; }
fingerprint_of() { openssl x509 -in "$1" -noout -fingerprint -sha256 | sed 's/^.*=//'; }
# name | the root it must verify against | the subjects the signature carries,
# sorted | what the script's report must say ("-": nothing) | arguments after
# --dist (| separated words)
chains=(
  "the certificate alone in the PKCS#12 file, the intermediate in --chain|root|$intermediate$signer|from $pki/issued-chain.pem \"CN = Throwaway Intermediate\"; it chains to the root \"CN = Throwaway Root\"|--pkcs12|$pki/issued-alone.p12|--chain|$pki/issued-chain.pem|--password-file|$work/password-file"
  "the intermediate in the PKCS#12 file, the root alone in --chain|root|$intermediate$signer|-|--pkcs12|$pki/issued-with-intermediate.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "the intermediate in both|root|$intermediate$signer|-|--pkcs12|$pki/issued-with-intermediate.p12|--chain|$pki/issued-chain.pem|--password-file|$work/password-file"
  "--chain with Windows' line ends|root|$intermediate$signer|-|--pkcs12|$pki/issued-alone.p12|--chain|$pki/issued-chain-crlf.pem|--password-file|$work/password-file"
  "--chain with the root as a trusted certificate (openssl x509 -trustout)|root|$intermediate$signer|-|--pkcs12|$pki/issued-alone.p12|--chain|$pki/trusted-chain.pem|--password-file|$work/password-file"
  "--chain with an expired copy of the intermediate first|root|$intermediate$signer|so left out: \"CN = Throwaway Intermediate\" (serial $(serial_of "$pki/old-intermediate.pem"), issued by \"CN = Throwaway Root\")|--pkcs12|$pki/issued-alone.p12|--chain|$pki/stale-chain.pem|--password-file|$work/password-file"
  "a key rollover: the old root, the new key's link certificate, an intermediate under the new key|rollover-old|CN = Throwaway Company Root;$intermediate$signer|\"CN = Throwaway Intermediate\", \"CN = Throwaway Company Root\" (serial $(serial_of "$pki/rollover-link.pem")); it chains to the root \"CN = Throwaway Company Root\" (serial $(serial_of "$pki/rollover-old.pem"))|--pkcs12|$pki/rollover-issued.p12|--chain|$pki/rollover-chain.pem|--password-file|$work/password-file"
  "a cross-certificate to another root|other|${intermediate}CN = Throwaway Root;$signer|it chains to the root \"CN = Other Root\"|--pkcs12|$pki/issued-alone.p12|--chain|$pki/cross-chain.pem|--password-file|$work/password-file"
  "a cross-certificate and the root it crosses|root|$intermediate$signer|it chains to the root \"CN = Throwaway Root\" (serial $(serial_of "$pki/root.pem")) of $pki/both-roots-chain.pem; not on that path, so left out: \"CN = Throwaway Root\" (serial $(serial_of "$pki/cross.pem"), issued by \"CN = Other Root\")|--pkcs12|$pki/issued-alone.p12|--chain|$pki/both-roots-chain.pem|--password-file|$work/password-file"
  "token, the certificate alone in --cert, the intermediate in --chain|root|$intermediate$signer|-|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/issued.pem|--chain|$pki/issued-chain.pem|--password-file|$work/pin-file"
  "token, the intermediate in --cert, the root alone in --chain|root|$intermediate$signer|-|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/issued-with-intermediate.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "an authority that requires an explicit policy, over a certificate that names it|root|$intermediate$signer|-|--pkcs12|$pki/policy-policy-named.p12|--chain|$pki/policy-chain.pem|--password-file|$work/password-file"
  "a root that signs itself with SHA-1, over a certificate it signs with SHA-256|sha1-root|$signer|-|--pkcs12|$pki/sha1-root-issued.p12|--chain|$pki/sha1-root.pem|--password-file|$work/password-file"
  "token, a key whose label holds the word \"pin\"|root|$signer|-|--pkcs11-module|$softhsm|--key|$shipping_key|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "token, --cert from a .p7b, the intermediate first|root|$intermediate$signer|-|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/intermediate-first.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "two intermediates of one name, the one of the other key first, under a certificate without an authority key id|root|$signer$twin|from $pki/twins-chain.pem \"CN = Throwaway Twin CA\" (serial 5A02); it chains to the root \"CN = Throwaway Root\" of $pki/twins-chain.pem; not on that path, so left out: \"CN = Throwaway Twin CA\" (serial 5A01, issued by \"CN = Throwaway Root\")|--pkcs12|$pki/twin-b-issued.p12|--chain|$pki/twins-chain.pem|--password-file|$work/password-file"
  "the same, the root first and the issuer before the other|root|$signer$twin|from $pki/twins-reversed-chain.pem \"CN = Throwaway Twin CA\" (serial 5A02); it chains to the root \"CN = Throwaway Root\" of $pki/twins-reversed-chain.pem; not on that path, so left out: \"CN = Throwaway Twin CA\" (serial 5A01, issued by \"CN = Throwaway Root\")|--pkcs12|$pki/twin-b-issued.p12|--chain|$pki/twins-reversed-chain.pem|--password-file|$work/password-file"
  "two intermediates of one name and one serial, told apart by their fingerprints|root|$signer$twin|from $pki/twins-one-serial-chain.pem \"CN = Throwaway Twin CA\" (SHA-256 fingerprint $(fingerprint_of "$pki/twin-b.pem")); it chains to the root \"CN = Throwaway Root\" of $pki/twins-one-serial-chain.pem; not on that path, so left out: \"CN = Throwaway Twin CA\" (SHA-256 fingerprint $(fingerprint_of "$pki/twin-a-5a02.pem"), issued by \"CN = Throwaway Root\")|--pkcs12|$pki/twin-b-issued.p12|--chain|$pki/twins-one-serial-chain.pem|--password-file|$work/password-file"
  "the intermediate's copy signed with SHA-1 first: the one signed with SHA-256|root|$intermediate$signer|from $pki/sha1-first-chain.pem \"CN = Throwaway Intermediate\" (serial $(serial_of "$pki/intermediate.pem")); it chains to the root \"CN = Throwaway Root\" of $pki/sha1-first-chain.pem; not on that path, so left out: \"CN = Throwaway Intermediate\" (serial $(serial_of "$pki/sha1-ca.pem"), issued by|--pkcs12|$pki/issued-alone.p12|--chain|$pki/sha1-first-chain.pem|--password-file|$work/password-file"
  "a PKCS#12 file with its certificates under RC2-40, as OpenSSL 1 exported|root|$signer|-|--pkcs12|$pki/legacy-rc2.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "a PKCS#12 file under 3DES with a SHA-1 MAC, as Windows exports with TripleDES-SHA1|root|$signer|-|--pkcs12|$pki/legacy-3des.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "a PKCS#12 file without encryption|root|$signer|-|--pkcs12|$pki/unencrypted.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "a password outside ASCII|root|$signer|-|--pkcs12|$pki/umlaut-password.p12|--chain|$pki/root.pem|--password-file|$pki/umlaut-password"
  "an intermediate issued twice with its key, the re-issue first: the issue whose key id the certificate names|root|CN = Throwaway Reissued CA;$signer|from $pki/reissued-both-chain.pem \"CN = Throwaway Reissued CA\" (serial $(serial_of "$pki/reissued-first.pem")); it chains to the root \"CN = Throwaway Root\" of $pki/reissued-both-chain.pem; not on that path, so left out: \"CN = Throwaway Reissued CA\" (serial $(serial_of "$pki/reissued.pem"), issued by|--pkcs12|$pki/reissued-issued.p12|--chain|$pki/reissued-both-chain.pem|--password-file|$work/password-file"
  "an EC P-256 key|root|CN = Throwaway p256;|-|--pkcs12|$pki/p256.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "an EC P-384 key|root|CN = Throwaway p384;|-|--pkcs12|$pki/p384.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "an RSA 4096 key|root|CN = Throwaway rsa4096;|-|--pkcs12|$pki/rsa4096.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "a path signed with SHA-384|root|$intermediate$signer|from $pki/sha384-chain.pem \"CN = Throwaway Intermediate\"; it chains to the root|--pkcs12|$pki/sha384-issued.p12|--chain|$pki/sha384-chain.pem|--password-file|$work/password-file"
  "a path signed with SHA-512|root|$intermediate$signer|from $pki/sha512-chain.pem \"CN = Throwaway Intermediate\"; it chains to the root|--pkcs12|$pki/sha512-issued.p12|--chain|$pki/sha512-chain.pem|--password-file|$work/password-file"
  "token, an EC P-256 key|root|CN = Throwaway p256;|-|--pkcs11-module|$softhsm|--key|pkcs11:token=signing;object=ec-signer;type=private|--cert|$pki/p256.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "token, the key by its id|root|$signer|-|--pkcs11-module|$softhsm|--key|pkcs11:token=signing;id=%01;type=private|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "an authority's name constraints, which the certificate's name meets|root|CN = Throwaway Constrained CA;O = Test, CN = Throwaway Constrained;|from $pki/constrained-chain.pem \"CN = Throwaway Constrained CA\"|--pkcs12|$pki/constrained-within.p12|--chain|$pki/constrained-chain.pem|--password-file|$work/password-file"
  "a path length constraint of 1 over one more authority|root|CN = Throwaway Pathlen 1 CA;${signer}CN = Throwaway Sub CA;|from $pki/pathlen1-chain.pem \"CN = Throwaway Sub CA\", \"CN = Throwaway Pathlen 1 CA\"; it chains to the root|--pkcs12|$pki/pathlen1-issued.p12|--chain|$pki/pathlen1-chain.pem|--password-file|$work/password-file"
  "ten levels, nine intermediates in --chain in shuffled order|root|CN = Throwaway Level 1;CN = Throwaway Level 2;CN = Throwaway Level 3;CN = Throwaway Level 4;CN = Throwaway Level 5;CN = Throwaway Level 6;CN = Throwaway Level 7;CN = Throwaway Level 8;CN = Throwaway Level 9;$signer|from $pki/levels-chain.pem \"CN = Throwaway Level 9\", \"CN = Throwaway Level 8\", \"CN = Throwaway Level 7\", \"CN = Throwaway Level 6\", \"CN = Throwaway Level 5\", \"CN = Throwaway Level 4\", \"CN = Throwaway Level 3\", \"CN = Throwaway Level 2\", \"CN = Throwaway Level 1\"; it chains to the root \"CN = Throwaway Root\"|--pkcs12|$pki/level-issued.p12|--chain|$pki/levels-chain.pem|--password-file|$work/password-file"
  "a code-signing certificate signed by its own key, given as its own root|self-signed|CN = Throwaway Self-Signed;|it chains to the root \"CN = Throwaway Self-Signed\" of $pki/self-signed.pem|--pkcs12|$pki/self-signed.p12|--chain|$pki/self-signed.pem|--password-file|$work/password-file"
  "--chain with a private key among its certificates|root|$intermediate$signer|from $pki/key-inside-chain.pem \"CN = Throwaway Intermediate\"; it chains to the root|--pkcs12|$pki/issued-alone.p12|--chain|$pki/key-inside-chain.pem|--password-file|$work/password-file"
)
# A line of the private key that key-inside-chain.pem holds.
key_line=$(sed -n 2p "$pki/intermediate.key")
for entry in "${chains[@]}"; do
  IFS='|' read -r -a words <<<"$entry"
  name=${words[0]} root=$pki/${words[1]}.pem expected=${words[2]} report=${words[3]}
  fresh_dist
  "$sign" --dist "$dist" "${words[@]:4}" >"$work/chain-out" 2>"$work/chain-err"
  status=$?
  cat "$work/chain-err" >>"$work/err"
  # Whatever --chain holds, no private key is shown or kept.
  grep -aqF -e "PRIVATE KEY" -e "$key_line" "$work/chain-out" "$work/chain-err" && fail "$name: a private key is in the output"
  grep -raqF -e "PRIVATE KEY" -e "$key_line" "$dist" && fail "$name: a private key is in dist/"
  if [ "$status" != 0 ]; then
    fail "$name: signing failed: $(tail -n 1 "$work/chain-err")"
    continue
  fi
  cat "$work/chain-out" >>"$work/out"
  osslsigncode verify "${verify_options[@]}" -CAfile "$root" -in "$dist/signed/x86/tovaldrine.exe" \
    >"$work/verify" 2>&1 || fail "$name: the signed file does not verify against ${words[1]}.pem alone: $(grep -m1 -i error "$work/verify")"
  carried=$(signature_certificates "$dist/signed/x86/tovaldrine.exe" | sort | tr '\n' ';')
  [ "$carried" = "$expected" ] || fail "$name: the signature carries $carried, not $expected"
  [ "$report" = - ] || grep -qF -- "$report" "$work/chain-out" || fail "$name: the report does not say $report: $(head -n 1 "$work/chain-out")"
done

# --- An input release that is already signed (by the P-256 key), listed so in
# SHA256SUMS: signed again, its signature replaced by the new one, not nested
# under it, and the digest still the image's.
fresh_dist
"$sign" --dist "$dist" --pkcs12 "$pki/p256.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  >>"$work/out" 2>>"$work/err" || fail "signing the input to sign again: $(tail -n 1 "$work/err")"
cp "$dist/signed/x86/tovaldrine.exe" "$work/already-signed.exe"
fresh_dist
cp "$work/already-signed.exe" "$dist/x86/tovaldrine.exe"
(cd "$dist" && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe >SHA256SUMS)
if "$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  >"$work/chain-out" 2>>"$work/err"; then
  cat "$work/chain-out" >>"$work/out"
  signed=$dist/signed/x86/tovaldrine.exe
  osslsigncode verify -CAfile "$pki/root.pem" -in "$signed" >/dev/null 2>&1 || fail "an already signed input: it does not verify"
  carried=$(signature_certificates "$signed" | sort | tr '\n' ';')
  [ "$carried" = "CN = Throwaway Root;$signer" ] || fail "an already signed input: the signature carries $carried, not the new key's certificates alone"
  # A nested signature is an unsigned attribute of OID 1.3.6.1.4.1.311.2.4.1.
  rm -f "$work/signature.der"
  osslsigncode extract-signature -in "$signed" -out "$work/signature.der" >/dev/null 2>&1 &&
    python3 -c 'import sys; sys.exit(bytes.fromhex("060a2b060104018237020401") in open(sys.argv[1], "rb").read())' \
      "$work/signature.der" || fail "an already signed input: its earlier signature is nested in the new one, or none is there"
  [ "$(python3 "$top/tools/authenticode.py" --signed "$signed" | cut -d' ' -f1)" = \
    "$(python3 "$top/tools/authenticode.py" "$top/dist/x86/tovaldrine.exe" | cut -d' ' -f1)" ] ||
    fail "an already signed input: the signed file's image is not the release as built"
else
  fail "an already signed input: $(tail -n 1 "$work/err")"
fi

# --- A password file as a Windows editor or a script may write it: osslsigncode
# and openssl each get its first line, exactly, without its line end.
# name | key (code.p12, empty.p12 or the token) | bytes before the password | after
passwords=(
  'Windows line end|code||\r\n'
  'a second line|code||\nnot the password\n'
  'byte order mark|code|\xef\xbb\xbf|\r\n'
  'UTF-16 with its byte order mark, as Windows PowerShell 5.1 writes it|utf16|\xff\xfe|\r\x00\n\x00'
  'empty password, an empty line|empty||\n'
  'empty password, a zero-byte file|empty||'
  'PIN, Windows line end and a second line|token||\r\n1234\n'
)
for entry in "${passwords[@]}"; do
  IFS='|' read -r name kind before after <<<"$entry"
  case $kind in
    code | utf16) secret=$password key=(--pkcs12 "$pki/code.p12") ;;
    empty) secret='' key=(--pkcs12 "$pki/empty.p12") ;;
    token) secret=$pin key=(--pkcs11-module "$softhsm" --key "$token_key" --cert "$pki/code.pem") ;;
  esac
  written=$secret
  # UTF-16 little-endian: each character of the password followed by a zero.
  [ "$kind" != utf16 ] || written=$(printf '%s' "$secret" | sed 's/./&\\x00/g')
  # shellcheck disable=SC2059 # before, after and written are escapes for printf
  (umask 077 && printf "$before$written$after" >"$work/written-password")
  : >"$work/secrets"
  fresh_dist
  "$sign" --dist "$dist" "${key[@]}" --chain "$pki/root.pem" --password-file "$work/written-password" \
    >>"$work/out" 2>>"$work/err" || fail "$name: signing failed: $(tail -n 1 "$work/err")"
  given=$(sort -u "$work/secrets" | tr '\n' ' ')
  [ "$given" = "$(printf '%s\n' "$secret" | sha256sum | cut -d' ' -f1) " ] ||
    fail "$name: osslsigncode and openssl were not all given the password's line alone"
done
# A pipe, which keeps the password off the disk, is read as a file is.
: >"$work/secrets"
fresh_dist
"$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file <(printf '%s\n' "$password") \
  >>"$work/out" 2>>"$work/err" || fail "a pipe as the password file: $(tail -n 1 "$work/err")"
[ "$(sort -u "$work/secrets" | tr '\n' ' ')" = "$(printf '%s\n' "$password" | sha256sum | cut -d' ' -f1) " ] ||
  fail "a pipe as the password file: osslsigncode and openssl were not all given the password's line alone"
# An empty variable is an empty password too.
fresh_dist
EMPTY_PASSWORD='' "$sign" --dist "$dist" --pkcs12 "$pki/empty.p12" --chain "$pki/root.pem" --password-env EMPTY_PASSWORD \
  >>"$work/out" 2>>"$work/err" || fail "empty password, an empty variable: $(tail -n 1 "$work/err")"

# --- Which certificates the script takes, beyond those the errors below
# refuse: key usage, when there is one, must allow signatures, and the
# extended key usage must hold Code Signing by its OID.
# certificate | what the check says ("taken" when it takes it)
rules=(
  "code|taken"
  "nokeyusage|taken"
  "several|taken"
  "noeku|is not for code signing: it has no extended key usage"
)
for entry in "${rules[@]}"; do
  IFS='|' read -r name expected <<<"$entry"
  said=$(/usr/bin/python3 - "$top/tools/sign" "$pki/$name.pem" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import certificates
try:
    certificates.check_signer(certificates.read_certificates(sys.argv[2])[0])
    print("taken")
except certificates.Refused as refusal:
    print(refusal)
PY
  )
  [[ $said = *"$expected"* ]] || fail "$name.pem: the check says \"$said\", not \"$expected\""
done

# --- The key's URI as docs/signing.md finds it: the token's label and the
# private key's, from OpenSC's pkcs11-tool.
token_label=$(pkcs11-tool --module "$softhsm" --list-token-slots 2>/dev/null | sed -n 's/^ *token label *: *//p' | head -n 1)
key_label=$(pkcs11-tool --module "$softhsm" --login --pin "$pin" --list-objects 2>/dev/null |
  awk '/^Private Key Object/ { key = 1; next } /^[^ ]/ { key = 0 } key && /^ *label:/ { sub(/^ *label: */, ""); print }')
# The token holds the key under two labels, listed in no fixed order: each
# label shown makes a URI, and the test's two are among them.
shown=$(while IFS= read -r label; do echo "pkcs11:token=$token_label;object=$label;type=private"; done <<<"$key_label")
for uri in "$token_key" "$shipping_key"; do
  grep -qxF -- "$uri" <<<"$shown" ||
    fail "pkcs11-tool shows the token \"$token_label\" and the keys $(echo "$key_label" | paste -sd,), not the URI $uri"
done

# --- The password: in no process's arguments, no output, no file left.
grep -aqF -- "$password" "$work/arguments" && fail "the password was on a command line"
grep -aqF -- "$pin" "$work/arguments" && fail "the PIN was on a command line"
grep -aqF -- "$pin" "$work/out" "$work/err" && fail "the PIN was in the script's output"
grep -aq -- '-readpass' "$work/arguments" || fail "osslsigncode was not given the password as a file"
grep -qvx 'mode 600' "$work/modes" && fail "a password file was readable by others: $(sort -u "$work/modes" | tr '\n' ' ')"
grep -aqF -- "$password" "$work/out" "$work/err" && fail "the password was in the script's output"
grep -raqF -- "$password" "$dist" && fail "the password is in dist/"
grep -rlaqF -- "PRIVATE KEY" "$dist" && fail "a private key is in dist/"

# --- Each error: one line, a non-zero exit, dist/ as it was.
printf 'not the password\n' >"$work/wrong-password"
mkdir -p "$work/a-folder"
fresh_dist
cp "$work/dist/x86/tovaldrine.exe" "$work/tampered.exe"
printf 'Z' | dd of="$work/tampered.exe" bs=1 seek=1200 conv=notrunc 2>/dev/null
# A timestamp server that takes the connection and never answers.
"$here/silent_server.py" >"$work/silent.port" 2>"$work/silent.log" &
silent=$!
for _ in $(seq 50); do [ -s "$work/silent.port" ] && break; sleep 0.1; done
silent_url=http://127.0.0.1:$(cat "$work/silent.port")
# name | when it must be refused (before: before osslsigncode signs; signing:
# while or after it signs) | what the one line must say | arguments after --dist
# (| separated words)
code="--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
issued="--pkcs12|$pki/issued-alone.p12|--password-file|$work/password-file"
errors=(
  "wrong password|before|wrong password|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/wrong-password"
  "missing key file|before|does not exist|--pkcs12|$work/no-such.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "unreadable key file|before|cannot be read|--pkcs12|$work/a-folder|--chain|$pki/root.pem|--password-file|$work/password-file"
  "server certificate|before|is not for code signing: its extended key usage is TLS Web Server Authentication|--pkcs12|$pki/server.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "Microsoft's individual code signing alone|before|is not for code signing: its extended key usage is Microsoft Individual Code Signing; Windows needs Code Signing (OID 1.3.6.1.5.5.7.3.3)|--pkcs12|$pki/msonly.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "key usage without digitalSignature|before|may not make signatures: its key usage is Key Encipherment, without Digital Signature|--pkcs12|$pki/nodigsig.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "expired certificate|before|expired on|--pkcs12|$pki/expired.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "certificate not yet valid|before|is not yet valid: not before Jan  1 00:00:00 2099 GMT|--pkcs12|$pki/future.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "unreachable timestamp server|signing|timestamp server http://127.0.0.1:9 did not answer|$code|--timestamp|http://127.0.0.1:9"
  "silent timestamp server|signing|timestamp server SILENT did not answer within 2 s|$code|--timestamp|SILENT|--timestamp-timeout|2"
  "osslsigncode missing|before|osslsigncode is not installed|OSSLSIGNCODE=$work/no-osslsigncode|$code"
  "chain of another root|before|does not chain to a root in $pki/other.pem: it leads to \"CN = Throwaway Root\", a root that $pki/other.pem does not hold|--pkcs12|$pki/code.p12|--chain|$pki/other.pem|--password-file|$work/password-file"
  "intermediate given nowhere|before|does not chain to a root in $pki/root.pem: the issuer of \"CN = Throwaway Signer, O = Test\", \"CN = Throwaway Intermediate\", is in neither|$issued|--chain|$pki/root.pem"
  "chain without its root|before|$pki/intermediate.pem holds no root (a certificate that verifies with its own key)|$issued|--chain|$pki/intermediate.pem"
  "chain in DER|before|needs PEM certificates: convert it with: openssl x509 -inform der -in $pki/root.der -out $pki/root.der.pem|$issued|--chain|$pki/root.der"
  "chain in PKCS#7|before|needs PEM certificates: convert it with: openssl pkcs7 -inform der -print_certs -in $pki/issued-chain.p7b -out $pki/issued-chain.p7b.pem|$issued|--chain|$pki/issued-chain.p7b"
  "timestamp of an unknown server|signing|the timestamp in the signed x86 release does not verify|$code|--timestamp|TSA|--tsa-chain|$pki/other.pem"
  "wrong PIN|signing|the token refused the PIN|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/wrong-password"
  "password variable unset|before|NO_SUCH_PASSWORD is not set|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-env|NO_SUCH_PASSWORD"
  "a password variable with a line break|before|the environment variable MULTI_PASSWORD holds a line break; a password or PIN is one line|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-env|MULTI_PASSWORD"
  "the password given as --password-env's value|before|--password-env takes the name of an environment variable (such as SIGNING_PASSWORD), and what was given is not one (it is not shown|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-env|PASSWORD_VALUE"
  "two keys in one PKCS#12 file|before|$pki/two-keys.p12 holds 2 keys, and osslsigncode would sign with the first whatever the certificate; it holds the certificates \"CN = Throwaway Signer, O = Test\", \"CN = Throwaway Renewed, O = Test\"|--pkcs12|$pki/two-keys.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "an intermediate limited to TLS servers|before|the authority \"CN = Throwaway TLS CA\" on the path of \"CN = Throwaway Signer, O = Test\" limits its extended key usage to TLS Web Server Authentication, without Code Signing|--pkcs12|$pki/tls-issued.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "a name outside ASCII|before|the certificate \"CN = Bäcker Signatur, O = Test\" expired on|--pkcs12|$pki/umlaut.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "the token's key is not the certificate's|signing|the token's key $token_key is not the key of the certificate \"CN = Throwaway Renewed, O = Test\" in --cert $pki/renewed.pem; give with --cert the certificate of that key|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/renewed.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "--chain with only a key rollover's link certificate|before|$pki/rollover-link.pem holds no root (a certificate that verifies with its own key)|--pkcs12|$pki/rollover-issued.p12|--chain|$pki/rollover-link.pem|--password-file|$work/password-file"
  "a timestamp server that refuses|signing|the timestamp server TSA/tsa-refuse refused to timestamp (status 2, \"Message digest algorithm is not supported.\")|$code|--timestamp|TSA/tsa-refuse"
  "a timestamp reply without the server's intermediate|signing|the timestamp server's reply lacks the certificate \"CN = Throwaway Timestamp CA\" of $pki/tsa-chain.pem, on the path from its own \"CN = Throwaway Timestamps\" to the root|$code|--timestamp|TSA/tsa-issued|--tsa-chain|$pki/tsa-chain.pem"
  "a timestamp server under an authority limited to TLS servers|signing|the authority \"CN = Throwaway TLS CA\" on the path of the timestamp server's certificate \"CN = Throwaway Timestamps\" limits its extended key usage to TLS Web Server Authentication, without Time Stamping|$code|--timestamp|TSA/tsa-narrow|--tsa-chain|$pki/root.pem"
  "changed release|before|is not the file that was built|TAMPER|$code"
  "a key whose label holds \"pin\", and the certificate of another key|signing|the token's key $shipping_key is not the key of the certificate \"CN = Throwaway Renewed, O = Test\" in --cert $pki/renewed.pem|--pkcs11-module|$softhsm|--key|$shipping_key|--cert|$pki/renewed.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "a typo in the key's label|signing|found no key at pkcs11:token=signing;object=shiping-key;type=private through $softhsm: no token of that label, or no private key of that label or id on it|--pkcs11-module|$softhsm|--key|pkcs11:token=signing;object=shiping-key;type=private|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "--cert with only authorities' certificates|before|$pki/issued-chain.pem holds only authorities' certificates; give with --cert the team's certificate|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/issued-chain.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "the key's certificate marked CA:TRUE, from a PKCS#12 file|before|the certificate \"CN = Throwaway Signer, O = Test\" is an authority's (its basic constraints say CA:TRUE), not one for signing code|--pkcs12|$pki/ca-signer.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "the same certificate, from a token|before|the certificate \"CN = Throwaway Signer, O = Test\" is an authority's (its basic constraints say CA:TRUE), not one for signing code|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/ca-signer.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "an Ed25519 key|before|the certificate \"CN = Throwaway ed25519\" is of an Ed25519 key; an Authenticode signature here is made with an RSA key (PKCS#1 v1.5) or an ECDSA key|--pkcs12|$pki/ed25519.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "an RSA-PSS key|before|the certificate \"CN = Throwaway pss\" is of an RSA-PSS key; an Authenticode signature here is made with an RSA key (PKCS#1 v1.5) or an ECDSA key|--pkcs12|$pki/pss.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "a PKCS#12 file without an integrity MAC|before|$pki/nomac.p12 has no integrity MAC|--pkcs12|$pki/nomac.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "the key's expired certificate listed before its renewal|before|$pki/renewal.p12 lists the key's certificate \"CN = Throwaway Signer, O = Test\" (expired on |--pkcs12|$pki/renewal.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "an HTTPS timestamp server whose CA the system does not hold|signing|the timestamp server HTTPS_URL answered over HTTPS with a certificate that the system's CA certificates do not trust; name its CA (PEM) with --timestamp-https-ca|$code|--timestamp|HTTPS_URL"
  "a timestamp server that grants no token|signing|the timestamp server TSA/no-token granted the timestamp (status 0) but its reply holds no timestamp token|$code|--timestamp|TSA/no-token"
  "a timestamp server that answers with a web page|signing|the timestamp server TSA/html answered with an HTML page (Content-Type text/html), not a timestamp reply|$code|--timestamp|TSA/html"
  "a timestamp server that answers with text|signing|the timestamp server TSA/plain answered with Content-Type text/plain, not a timestamp reply (application/timestamp-reply)|$code|--timestamp|TSA/plain"
  "a timestamp server that answers with random bytes|signing|the timestamp server TSA/random answered with 64 bytes that are no timestamp reply|$code|--timestamp|TSA/random"
  "a timestamp server that answers with no HTTP|signing|the timestamp server TSA/not-http answered with bytes that are no HTTP reply|$code|--timestamp|TSA/not-http"
  "a timestamp server's address that is not found|signing|the timestamp server TSA/no.such answered with HTTP status 404 (Not Found), not a timestamp reply|$code|--timestamp|TSA/no.such"
  "a timestamp for other data|signing|the timestamp in the signed x86 release is of other data: its digest is not that of the signature it is attached to, so the timestamp server TSA/other-data answers for another request|$code|--timestamp|TSA/other-data|--tsa-chain|$pki/root.pem"
  "a timestamp by an expired certificate|signing|the timestamp server TSA/expired signed the timestamp with its certificate \"CN = Throwaway Timestamps\", which had expired (on $(date -u -d "$(openssl x509 -in "$pki/tsa-expired.pem" -noout -enddate | cut -d= -f2)" '+%Y-%m-%d %H:%M:%S') UTC) at the timestamp's time, 20|$code|--timestamp|TSA/expired|--tsa-chain|$pki/root.pem"
  "a timestamp by a certificate not yet valid|signing|the timestamp server TSA/future signed the timestamp with its certificate \"CN = Throwaway Timestamps\", which was not yet valid (from 2099-01-01 00:00:00 UTC) at the timestamp's time, 20|$code|--timestamp|TSA/future|--tsa-chain|$pki/root.pem"
  "a timestamp server that refuses without words|signing|the timestamp server TSA/refuse-bare refused to timestamp (status 2, failure: badDataFormat, badRequest)|$code|--timestamp|TSA/refuse-bare"
  "signed without the timestamp that the server grants|signing|the signed x86 release carries no timestamp, though the timestamp server TSA/tsa grants one when asked|OSSLSIGNCODE=$work/untimed-osslsigncode|$code|--timestamp|TSA/tsa|--tsa-chain|$pki/root.pem"
  "signed without a timestamp, the server granting no token|signing|the timestamp server TSA/no-token granted the timestamp (status 0) but its reply holds no timestamp token|OSSLSIGNCODE=$work/untimed-osslsigncode|$code|--timestamp|TSA/no-token"
  "signed without a timestamp, the server silent when asked|signing|timestamp server SILENT did not answer within 2 s|OSSLSIGNCODE=$work/untimed-osslsigncode|$code|--timestamp|SILENT|--timestamp-timeout|2"
  "a timestamp by a certificate without Time Stamping|signing|the timestamp server TSA/no-eku signed the timestamp with its certificate \"CN = Throwaway Timestamps\", whose extended key usage is Code Signing, without Time Stamping|$code|--timestamp|TSA/no-eku|--tsa-chain|$pki/root.pem"
  "a timestamp whose signature is not of its contents|signing|the timestamp in the signed x86 release does not verify with its own certificate \"CN = Throwaway Timestamps\": its signature is not of its contents by that certificate's key|$code|--timestamp|TSA/bad-signature|--tsa-chain|$pki/root.pem"
  "a timestamp without its signer's certificate|signing|the timestamp server TSA/no-certs sent its timestamp without the certificate that signed it (serial $(serial_of "$pki/tsa.pem"))|$code|--timestamp|TSA/no-certs|--tsa-chain|$pki/root.pem"
  "a PIN in the key's URI|before|--key holds the token's PIN (pin-value; the URI is not shown, as it holds the PIN); give the key's URI without it, and the PIN with --password-env or --password-file|--pkcs11-module|$softhsm|--key|$token_key;pin-value=$pin|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "a path that breaks a policy constraint|before|the path of the certificate \"CN = Throwaway Signer, O = Test\" to a root in $pki/policy-chain.pem breaks a policy constraint: an authority on it requires an explicit policy|--pkcs12|$pki/policy-code.p12|--chain|$pki/policy-chain.pem|--password-file|$work/password-file"
  "an intermediate signed with SHA-1|before|the certificate \"CN = Throwaway Intermediate\" (serial $(serial_of "$pki/sha1-ca.pem")) on the path of \"CN = Throwaway Signer, O = Test\" is signed with SHA-1, which Windows refuses|--pkcs12|$pki/sha1-issued.p12|--chain|$pki/sha1-chain.pem|--password-file|$work/password-file"
  "a certificate signed with MD5|before|the certificate \"CN = Throwaway Signer, O = Test\" (serial $(serial_of "$pki/md5-issued.pem")) on the path of \"CN = Throwaway Signer, O = Test\" is signed with MD5, which Windows refuses|--pkcs12|$pki/md5-issued.p12|--chain|$pki/issued-chain.pem|--password-file|$work/password-file"
  "a certificate of an intermediate's name that none of that name signed|before|does not chain to a root in $pki/twins-chain.pem: no certificate named \"CN = Throwaway Twin CA\" in $pki/twins-chain.pem or among those that come with the key holds the key that signed \"CN = Throwaway Signer, O = Test\"; add to --chain the certificate of the authority's key that issued it|--pkcs12|$pki/twin-c-issued.p12|--chain|$pki/twins-chain.pem|--password-file|$work/password-file"
  "an intermediate re-issued with another key id than the one the certificate names|before|does not chain to a root in $pki/reissued-chain.pem: the certificate \"CN = Throwaway Reissued CA\" (serial $(serial_of "$pki/reissued.pem")) is in $pki/reissued-chain.pem, but its key identifier, 22:22:22:22:22:22:22:22:22:22:22:22:22:22:22:22:22:22:22:22, is not the one that \"CN = Throwaway Signer, O = Test\" names for its issuer (authority key id 11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11); Windows, as openssl, takes as the issuer only a certificate that bears that key identifier; add to --chain the authority's certificate that bears 11:11:|--pkcs12|$pki/reissued-issued.p12|--chain|$pki/reissued-chain.pem|--password-file|$work/password-file"
  "a token's key id that names no key|signing|found no key at pkcs11:token=signing;id=%09;type=private through $softhsm: no token of that label, or no private key of that label or id on it|--pkcs11-module|$softhsm|--key|pkcs11:token=signing;id=%09;type=private|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/pin-file"
  "a name outside an authority's name constraints|before|the certificate \"O = Elsewhere, CN = Throwaway Constrained\" does not chain to a root in $pki/constrained-chain.pem: \"O = Elsewhere, CN = Throwaway Constrained\": permitted subtree violation|--pkcs12|$pki/constrained-outside.p12|--chain|$pki/constrained-chain.pem|--password-file|$work/password-file"
  "a path length constraint of 0 over one more authority|before|the certificate \"CN = Throwaway Signer, O = Test\" does not chain to a root in $pki/pathlen0-chain.pem: \"CN = Throwaway Pathlen 0 CA\": path length constraint exceeded|--pkcs12|$pki/pathlen0-issued.p12|--chain|$pki/pathlen0-chain.pem|--password-file|$work/password-file"
  "an intermediate with a critical extension that no one knows|before|the certificate \"CN = Throwaway Signer, O = Test\" does not chain to a root in $pki/unknown-critical-chain.pem: \"CN = Throwaway Unknown Extension CA\": unhandled critical extension|--pkcs12|$pki/unknown-critical-issued.p12|--chain|$pki/unknown-critical-chain.pem|--password-file|$work/password-file"
)
export MULTI_PASSWORD="$password"$'\n'"$password"
for entry in "${errors[@]}"; do
  entry=${entry//|TSA|/|$tsa_url|}
  entry=${entry//TSA\//$tsa_url/}
  entry=${entry//PASSWORD_VALUE/$password}
  entry=${entry//HTTPS_URL/$https_url}
  IFS='|' read -r -a words <<<"${entry//SILENT/$silent_url}"
  name=${words[0]} when=${words[1]} message=${words[2]}
  arguments=("${words[@]:3}")
  environment=()
  fresh_dist
  if [ "${arguments[0]}" = TAMPER ]; then
    cp "$work/tampered.exe" "$work/dist/x86/tovaldrine.exe"
    arguments=("${arguments[@]:1}")
  elif [[ ${arguments[0]} = OSSLSIGNCODE=* ]]; then
    environment=("${arguments[0]}")
    arguments=("${arguments[@]:1}")
  fi
  before=$(snapshot)
  signings=$(tr '\0' ' ' <"$work/arguments" | grep -c '/osslsigncode sign ')
  # However the script fails, the test goes on.
  timeout 120 env "${environment[@]}" "$sign" --dist "$work/dist" "${arguments[@]}" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  lines=$(cat "$work/out" "$work/err" | grep -c .)
  if [ "$status" = 0 ]; then
    fail "$name: exit code 0"
  elif [ "$status" = 124 ]; then
    fail "$name: still running after 120 s"
  elif [ "$lines" != 1 ] || ! grep -qF -- "$message" "$work/err"; then
    fail "$name: not one line saying \"$message\": $(cat "$work/out" "$work/err")"
  fi
  [ "$when" = before ] && [ "$(tr '\0' ' ' <"$work/arguments" | grep -c '/osslsigncode sign ')" != "$signings" ] &&
    fail "$name: refused only after osslsigncode signed"
  [ "$(snapshot)" = "$before" ] || fail "$name: dist/ changed"
  [ -e "$work/dist/signed" ] && fail "$name: a signed file was left"
  grep -aqF -- "$password" "$work/out" "$work/err" && fail "$name: the password was in the output"
  grep -aqF -- "$pin" "$work/out" "$work/err" && fail "$name: the PIN was in the output"
  echo "$name: $(cat "$work/err")"
done
unset MULTI_PASSWORD

# --- A full disk, the temporary folder's or dist/'s: one line that says so
# and where, and dist/ as it was. A small file system of its own, filled.
full=$work/full
mkdir -p "$full"
if mount -t tmpfs -o size=8m tmpfs "$full"; then
  mounted=$full
  fill() { dd if=/dev/zero of="$full/fill" bs=4k 2>/dev/null; true; }
  # where | the password's source | what the one line must say
  disks=(
    "temporary|--password-file|the disk of the temporary folder $full/sign-release."
    "temporary|--password-env|the disk of the temporary folder $full/sign-release."
    "dist|--password-file|cannot write into $full/dist (the disk is full); nothing in it changed"
  )
  export SIGNING_PASSWORD=$password
  for entry in "${disks[@]}"; do
    IFS='|' read -r where source message <<<"$entry"
    fresh_dist
    rm -rf "${full:?}"/*
    target=$work/dist temporary=${TMPDIR:-/tmp}
    if [ "$where" = dist ]; then
      cp -a "$work/dist" "$full/dist"
      target=$full/dist
    else
      temporary=$full
    fi
    fill
    password_source=("$source" "$work/password-file")
    [ "$source" = --password-file ] || password_source=("$source" SIGNING_PASSWORD)
    before=$(cd "$target" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    TMPDIR=$temporary "$sign" --dist "$target" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" "${password_source[@]}" \
      >"$work/full-out" 2>"$work/full-err"
    status=$?
    [ "$status" != 0 ] || fail "a full $where disk, $source: exit code 0"
    [ "$(cat "$work/full-out" "$work/full-err" | grep -c .)" = 1 ] && grep -qF -- "$message" "$work/full-err" ||
      fail "a full $where disk, $source: not one line saying \"$message\": $(cat "$work/full-out" "$work/full-err")"
    [ "$(cd "$target" && find . -type f -print0 | sort -z | xargs -0 sha256sum)" = "$before" ] ||
      fail "a full $where disk, $source: dist/ changed"
    [ -z "$(find "$target" -maxdepth 1 -name '.signing.*')" ] || fail "a full $where disk, $source: a folder was left in dist/"
    echo "a full $where disk, $source: $(cat "$work/full-err")"
  done
  unset SIGNING_PASSWORD
  umount "$full" && mounted=''
else
  fail "cannot mount a small file system to fill (the tests run as root)"
fi

# --- A timestamp server under an intermediate whose replies carry it: the
# timestamp verifies against the root alone.
fresh_dist
"$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  --timestamp "$tsa_url/tsa-full" --tsa-chain "$pki/root.pem" >>"$work/out" 2>>"$work/err" ||
  fail "a timestamp server under an intermediate, which its replies carry: $(tail -n 1 "$work/err")"

# --- A rebuild, and the draft: a signed file belongs to the build whose bytes
# it signs, and to no other.
# SHA256SUMS as tools/build-release.sh writes it, the unsigned files alone.
rebuilt_sums() { (cd "$dist" && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe >SHA256SUMS); }
fresh_dist
"$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" --x64 \
  >>"$work/out" 2>>"$work/err" || fail "signing for the rebuild: $(tail -n 1 "$work/err")"
rebuilt_sums
"$top/tools/sign/rebuilt.sh" "$dist" "$work/aside" >"$work/rebuilt" 2>&1
status=$?
[ "$status" = 0 ] && grep -q 'signed/ kept: it is this release, signed' "$work/rebuilt" ||
  fail "a rebuild of the same bytes: $status, $(cat "$work/rebuilt")"
(cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) && grep -q ' signed/x86/tovaldrine.exe$' "$dist/SHA256SUMS" ||
  fail "a rebuild of the same bytes does not list the signed files again"
# A build of other bytes, beside the signed files of the earlier one.
cp "$work/tampered.exe" "$dist/x86/tovaldrine.exe"
(cd "$dist" && sha256sum x86/tovaldrine.exe x64/tovaldrine.exe signed/x86/tovaldrine.exe >SHA256SUMS)
"$top/tools/draft-release.sh" --dist "$dist" --out "$work/draft" >"$work/drafted" 2>&1 &&
  fail "the draft took a signed file of an earlier build: $(cat "$work/drafted")"
grep -q 'is not .*/x86/tovaldrine.exe signed (Authenticode digest' "$work/drafted" ||
  fail "the draft's refusal of a signed file of an earlier build: $(cat "$work/drafted")"
rebuilt_sums
"$top/tools/sign/rebuilt.sh" "$dist" "$work/aside" >"$work/rebuilt" 2>&1
status=$?
[ "$status" = 1 ] && grep -q "signed/ was from an earlier build (not this release signed): set aside in $work/aside/signed-" "$work/rebuilt" ||
  fail "a rebuild of other bytes: $status, $(cat "$work/rebuilt")"
[ -e "$dist/signed" ] && fail "a rebuild of other bytes left the earlier signed files in dist/"
[ -f "$(echo "$work"/aside/signed-*/x86/tovaldrine.exe)" ] || fail "a rebuild of other bytes did not keep the earlier signed files aside"

# --- Signing as an ordinary user (as root no permission ever blocks), into
# a dist/ of that user: refused, before signing and with nothing changed, when
# the earlier signed files are root's (an earlier sudo run) or read-only;
# replaced, by renaming, when they are the user's.
# Outside this run's folder, which only root may enter.
user=$(mktemp -d "$outer_tmp/sign-user.XXXXXX")
chmod 755 "$user"
fresh_dist
"$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  >>"$work/out" 2>>"$work/err" || fail "signing for the ordinary user: $(tail -n 1 "$work/err")"
cp -r "$dist" "$user/dist"
cp "$pki/code.p12" "$pki/root.pem" "$work/password-file" "$user/"
chown -R nobody:nogroup "$user"
chown -R root:root "$user/dist/signed"
as_user() {
  (cd "$user" && setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin HOME="$user" \
    TMPDIR="$user" "$sign" --dist "$user/dist" --pkcs12 code.p12 --chain root.pem --password-file password-file)
}
user_snapshot() { (cd "$user/dist" && find . -print0 | sort -z | xargs -0 ls -ld --time-style=+ | sha256sum); }
# how the earlier signed files are left | what the one line must say
owners=(
  "root's|cannot write into $user/dist/signed (owned by root"
  "read-only|cannot write into $user/dist/signed/x86 (owned by nobody, mode dr-xr-xr-x)"
)
for entry in "${owners[@]}"; do
  IFS='|' read -r name message <<<"$entry"
  [ "$name" = "read-only" ] && chown -R nobody:nogroup "$user/dist/signed" && chmod 555 "$user/dist/signed/x86"
  before=$(user_snapshot)
  as_user >"$work/user-out" 2>"$work/user-err"
  status=$?
  [ "$status" != 0 ] || fail "as an ordinary user, $name signed files: exit code 0"
  [ "$(cat "$work/user-out" "$work/user-err" | grep -c .)" = 1 ] && grep -qF -- "$message" "$work/user-err" ||
    fail "as an ordinary user, $name signed files: not one line saying \"$message\": $(cat "$work/user-out" "$work/user-err")"
  [ "$(user_snapshot)" = "$before" ] || fail "as an ordinary user, $name signed files: dist/ changed"
done
chmod 755 "$user/dist/signed/x86"
old=$(sha256sum <"$user/dist/signed/x86/tovaldrine.exe")
as_user >"$work/user-out" 2>"$work/user-err" || fail "as an ordinary user, signing again: $(cat "$work/user-err")"
[ "$(sha256sum <"$user/dist/signed/x86/tovaldrine.exe")" != "$old" ] || fail "as an ordinary user, the signed file was not replaced"
(cd "$user/dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "as an ordinary user, SHA256SUMS does not hold after signing again"
leftover=$(cd "$user/dist" && find . -mindepth 1 -maxdepth 1 ! -name x86 ! -name x64 ! -name signed ! -name check \
  ! -name check-x64 ! -name SHA256SUMS ! -name BUILDINFO)
[ -z "$leftover" ] || fail "as an ordinary user, signing left $leftover in dist/"
# A rename that fails half-way, after the pre-checks (a check/ that the user
# cannot move, as a folder root made while signing would be): the renames
# done are undone, and the earlier files stay whole.
mkdir -p "$user/new/signed/x86" "$user/new/check" "$user/dist-root"
printf 'new' >"$user/new/signed/x86/tovaldrine.exe"
printf 'new' >"$user/new/check/check.exe"
printf 'new\n' >"$user/new/SHA256SUMS"
cp -r "$user/dist/signed" "$user/dist/check" "$user/dist/SHA256SUMS" "$user/dist-root/"
chown -R nobody:nogroup "$user/new" "$user/dist-root"
chown -R root:root "$user/dist-root/check"
before=$(cd "$user/dist-root" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
(cd "$user" && setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
  python3 "$top/tools/sign/install.py" put "$user/new" "$user/dist-root") >"$work/user-out" 2>"$work/user-err" &&
  fail "a rename that fails half-way: exit code 0"
grep -qF "cannot replace $user/dist-root/check; nothing in $user/dist-root changed" "$work/user-err" ||
  fail "a rename that fails half-way: $(cat "$work/user-err")"
[ "$(cd "$user/dist-root" && find . -type f -print0 | sort -z | xargs -0 sha256sum)" = "$before" ] ||
  fail "a rename that fails half-way changed the earlier files"
[ -z "$(find "$user/dist-root" -maxdepth 1 -name '.signing.*')" ] || fail "a rename that fails half-way left its folder"
rm -rf "$user"

# --- A signal or a kill at each step of the replacement. A signal that can
# be caught waits until the replacement is whole; a kill leaves it half-way,
# and the next run puts back the earlier files, saying so, before anything
# else. There are six renames (three files, each moved aside, then replaced);
# 0 is the copy into DIR, before any of them.
fresh_dist
"$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" --x64 \
  >>"$work/out" 2>>"$work/err" || fail "signing before the interruptions: $(tail -n 1 "$work/err")"
mkdir -p "$work/new/signed/x86" "$work/new/check"
printf 'new' >"$work/new/signed/x86/tovaldrine.exe"
printf 'new' >"$work/new/check/check.exe"
printf 'new\n' >"$work/new/SHA256SUMS"
cp -a "$dist" "$work/earlier"
earlier=$(snapshot)
whole() { (cd "$work/dist" && find . -path './.signing.*' -prune -o -type f -print0 | sort -z | xargs -0 sha256sum); }
# signal | before which rename (0: while copying) | what DIR must then be:
# earlier (as it was, after the next run) or new (wholly replaced)
interruptions=(
  "KILL|1|earlier" "KILL|2|earlier" "KILL|3|earlier" "KILL|4|earlier" "KILL|5|earlier" "KILL|6|earlier"
  "TERM|1|new" "INT|3|new" "HUP|6|new"
)
for entry in "${interruptions[@]}"; do
  IFS='|' read -r name at expected <<<"$entry"
  rm -rf "$dist" && cp -a "$work/earlier" "$dist"
  python3 "$here/interrupt.py" "$top/tools/sign/install.py" "$name" "$at" put "$work/new" "$dist" 2>"$work/put-err"
  status=$?
  if [ "$expected" = new ]; then
    [ "$status" = 0 ] || fail "SIG$name before rename $at: exit code $status, not 0: $(cat "$work/put-err")"
    [ "$(cat "$dist/SHA256SUMS")" = new ] && [ "$(cat "$dist/signed/x86/tovaldrine.exe")" = new ] &&
      [ ! -e "$dist/signed/x64" ] && [ "$(cat "$dist/check/check.exe")" = new ] ||
      fail "SIG$name before rename $at: the replacement is not whole"
    [ -z "$(find "$dist" -maxdepth 1 -name '.signing.*')" ] || fail "SIG$name before rename $at: its folder is left"
    continue
  fi
  [ "$status" = 137 ] || fail "SIG$name before rename $at: exit code $status, not 137 (killed)"
  [ -n "$(find "$dist" -maxdepth 1 -name '.signing.*')" ] || fail "SIG$name before rename $at: left no folder to recover"
  # The next run puts the earlier files back before it checks the release.
  "$sign" --dist "$dist" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/wrong-password" \
    >"$work/recover-out" 2>"$work/recover-err"
  grep -qF "an interrupted signing run had begun to replace the signed files in $dist: put back as they were before it" \
    "$work/recover-err" || fail "SIG$name before rename $at: the next run does not say that it put them back: $(cat "$work/recover-err")"
  grep -qF "wrong password for $pki/code.p12" "$work/recover-err" ||
    fail "SIG$name before rename $at: the next run did not go on after putting them back: $(cat "$work/recover-err")"
  [ "$(whole)" = "$earlier" ] && [ -z "$(find "$dist" -maxdepth 1 -name '.signing.*')" ] ||
    fail "SIG$name before rename $at: dist/ is not as it was after the next run"
done
# Killed while copying, before any rename: dist/ is as it was, and the next
# run removes the copy, saying that nothing had changed.
rm -rf "$dist" && cp -a "$work/earlier" "$dist"
mkdir "$dist/.signing.killed" && cp -a "$work/new/signed" "$dist/.signing.killed/"
python3 "$top/tools/sign/install.py" recover "$dist" 2>"$work/recover-err" || fail "recovering a copy: $(cat "$work/recover-err")"
grep -qF "removed $dist/.signing.killed, left by an interrupted signing run before it changed anything in $dist" \
  "$work/recover-err" || fail "recovering a copy: $(cat "$work/recover-err")"
[ "$(whole)" = "$earlier" ] && [ ! -e "$dist/.signing.killed" ] || fail "recovering a copy changed dist/"
# The first signing of a release, killed after its signed/ went in: put back
# is no signed/ at all.
rm -rf "$dist" && cp -a "$work/earlier" "$dist" && rm -rf "$dist/signed"
unsigned_only=$(whole)
python3 "$here/interrupt.py" "$top/tools/sign/install.py" KILL 2 put "$work/new" "$dist" 2>/dev/null
[ -e "$dist/signed" ] || fail "the first signing, killed after its signed/ went in: no signed/"
python3 "$top/tools/sign/install.py" recover "$dist" 2>/dev/null
[ "$(whole)" = "$unsigned_only" ] && [ ! -e "$dist/signed" ] || fail "the first signing, killed: not put back to no signed/"
# Nothing left behind: no osslsigncode still waiting, no private folder.
pgrep -af -- "-ts $silent_url" && fail "an osslsigncode still waits for the silent timestamp server"
leftovers=$(find "$TMPDIR" -maxdepth 1 -name 'sign-release.*' 2>/dev/null)
[ -z "$leftovers" ] || fail "the script left its private folder: $leftovers"

if $end_to_end; then
  echo "== the signed x86-64 twin, through the check kit under 64-bit Wine"
  fresh_dist
  export SIGNING_PASSWORD=$password
  "$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-env SIGNING_PASSWORD --x64 \
    --dist "$work/dist" >/dev/null || fail "signing for the Wine run failed"
  unset SIGNING_PASSWORD
  # The kit's other parts as the release's own build made them (the driver's default).
  "$top/kit/end_to_end.sh" --launcher "$work/dist/signed/x64/tovaldrine.exe" \
    --expect-signature 'signed by "Throwaway Signer"' --logs "$top/build/logs/sign-end-to-end" ||
    fail "the signed x86-64 twin under 64-bit Wine"
fi

[ "$failures" = 0 ] && echo "signing: all checks passed" || echo "signing: $failures failed"
[ "$failures" = 0 ] || [ -z "$keep" ] || rm -rf "$keep"
[ "$failures" = 0 ]
