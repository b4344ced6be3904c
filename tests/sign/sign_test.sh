#!/usr/bin/env bash
# tools/sign-release.sh against a throwaway root and code-signing certificate
# made here (no network; timestamps from a server on this machine), on a copy
# of dist/: the signed files verify and carry the unsigned files' Authenticode
# digest; a changed byte fails verification; the password shows in no
# process's arguments, no output and no file left behind; each error that can
# be made offline is one line, a non-zero exit and no change in dist/. With
# --end-to-end, the signed x86-64 twin then passes the check kit under 64-bit
# Wine.
#   [OSSLSIGNCODE=PROGRAM] tests/sign/sign_test.sh [--end-to-end] [--keep DIR]
# --keep leaves the signed copy of dist/ in DIR, for the 32-bit tier to run.
# Needs tools/build-release.sh first.
set -uo pipefail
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
# A failed run keeps nothing for the 32-bit tier to run.
[ -z "$keep" ] || rm -rf "$keep"

work=$(mktemp -d "${TMPDIR:-/tmp}/sign-test.XXXXXX") || exit 1
tsa=''
trap 'rm -rf "$work"; [ -z "$tsa" ] || kill "$tsa" 2>/dev/null' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The throwaway certificates: a root, a code-signing certificate under it, one
# for servers only, an expired one, and a second root that signed nothing.
pki=$work/pki
mkdir -p "$pki"
password="pw $RANDOM$RANDOM-Zq7 x"
make_pki() {
  cd "$pki" || return 1
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 2 -subj "/CN=Throwaway Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj "/CN=Other Root" &&
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Throwaway Signer/O=Test" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >code.ext &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' >server.ext &&
    for kind in code:1:code server:1:server expired:-1:code; do
      IFS=: read -r name days ext <<<"$kind"
      openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days "$days" \
        -extfile "$ext.ext" -out "$name.pem" || return 1
    done &&
    printf '%s\n' "$password" >password &&
    for name in code server expired; do
      openssl pkcs12 -export -inkey signer.key -in "$name.pem" -certfile root.pem -out "$name.p12" \
        -passout file:password || return 1
    done &&
    # A timestamp server's certificate under the same root.
    openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj "/CN=Throwaway Timestamps" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa.ext &&
    openssl x509 -req -in tsa.csr -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile tsa.ext -out tsa.pem &&
    printf '[ tsa ]\ndefault_tsa = config\n[ config ]\nserial = %s/tsa.serial\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\ness_cert_id_alg = sha256\n' "$pki" >tsa.cnf &&
    echo 01 >tsa.serial &&
    openssl pkcs8 -topk8 -nocrypt -in signer.key -out signer.p8 &&
    rm signer.key &&
    # A token: SoftHSM, with the signing key imported, behind a PIN.
    mkdir tokens &&
    printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$pki" >softhsm2.conf &&
    export SOFTHSM2_CONF=$pki/softhsm2.conf &&
    softhsm2-util --init-token --free --label signing --pin "$pin" --so-pin "$pin$pin" &&
    softhsm2-util --import signer.p8 --token signing --label signer --id 01 --pin "$pin" &&
    rm signer.p8
}
pin=$RANDOM$RANDOM
export SOFTHSM2_CONF=$pki/softhsm2.conf
softhsm=/usr/lib/softhsm/libsofthsm2.so
token_key='pkcs11:token=signing;object=signer;type=private'
(make_pki) >"$work/pki.log" 2>&1 || { cat "$work/pki.log"; echo "FAIL: the throwaway certificates"; exit 1; }

# Every osslsigncode and openssl the script starts goes through a shim that
# records its arguments, and the mode of the password file it is given.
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
  case \$previous in -readpass) stat -c 'mode %a' "\$argument" >>"$work/modes" ;; esac
  case \$argument in file:*) stat -c 'mode %a' "\${argument#file:}" >>"$work/modes" ;; esac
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
  --dist "$dist" >>"$work/out" 2>>"$work/err" || fail "signing from a password file failed: $(tail -n 1 "$work/err")"
[ -e "$dist/signed/x64" ] && fail "a signed x64 file from the last run is left, though --x64 was not given"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/ does not match its SHA256SUMS after signing again"

# --- Signing again, with a timestamp from a server on this machine.
python3 "$here/local_tsa.py" "$pki" >"$work/tsa.port" 2>"$work/tsa.log" &
tsa=$!
for _ in $(seq 50); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
tsa_url=http://127.0.0.1:$(cat "$work/tsa.port")
"$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-file "$work/password-file" \
  --timestamp "$tsa_url" --tsa-chain "$pki/root.pem" --dist "$dist" >>"$work/out" 2>>"$work/err" ||
  fail "signing with a timestamp failed: $(tail -n 1 "$work/err")"
osslsigncode verify -CAfile "$pki/root.pem" -TSA-CAfile "$pki/root.pem" -in "$dist/signed/x86/tovaldrine.exe" 2>&1 |
  grep -q '^Timestamp Server Signature verification: ok' || fail "the signed file carries no verified timestamp"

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

# --- The password: in no process's arguments, no output, no file left.
grep -aqF -- "$password" "$work/arguments" && fail "the password was on a command line"
grep -aqF -- "$pin" "$work/arguments" && fail "the PIN was on a command line"
grep -aqF -- "$pin" "$work/out" "$work/err" && fail "the PIN was in the script's output"
grep -aq -- '-readpass' "$work/arguments" || fail "osslsigncode was not given the password as a file"
grep -qvx 'mode 600' "$work/modes" && fail "a password file was readable by others: $(sort -u "$work/modes" | tr '\n' ' ')"
grep -aqF -- "$password" "$work/out" "$work/err" && fail "the password was in the script's output"
grep -raqF -- "$password" "$dist" && fail "the password is in dist/"
grep -rlaqF -- "PRIVATE KEY" "$dist" && fail "a private key is in dist/"
leftovers=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'sign-release.*' -newer "$pki/password" 2>/dev/null)
[ -z "$leftovers" ] || fail "the script left its private folder: $leftovers"

# --- Each error: one line, a non-zero exit, dist/ as it was.
printf 'not the password\n' >"$work/wrong-password"
mkdir -p "$work/a-folder"
fresh_dist
cp "$work/dist/x86/tovaldrine.exe" "$work/tampered.exe"
printf 'Z' | dd of="$work/tampered.exe" bs=1 seek=1200 conv=notrunc 2>/dev/null
# name | what the one line must say | arguments after --dist (| separated words)
errors=(
  "wrong password|wrong password|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/wrong-password"
  "missing key file|does not exist|--pkcs12|$work/no-such.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "unreadable key file|cannot be read|--pkcs12|$work/a-folder|--chain|$pki/root.pem|--password-file|$work/password-file"
  "server certificate|not for code signing|--pkcs12|$pki/server.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "expired certificate|expired on|--pkcs12|$pki/expired.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "unreachable timestamp server|timestamp server http://127.0.0.1:9 did not answer|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/password-file|--timestamp|http://127.0.0.1:9"
  "osslsigncode missing|osslsigncode is not installed|OSSLSIGNCODE=$work/no-osslsigncode|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
  "chain of another root|does not verify against|--pkcs12|$pki/code.p12|--chain|$pki/other.pem|--password-file|$work/password-file"
  "timestamp of an unknown server|the timestamp in the signed x86 release does not verify|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/password-file|--timestamp|TSA|--tsa-chain|$pki/other.pem"
  "wrong PIN|the token refused the PIN|--pkcs11-module|$softhsm|--key|$token_key|--cert|$pki/code.pem|--chain|$pki/root.pem|--password-file|$work/wrong-password"
  "password variable unset|NO_SUCH_PASSWORD is not set|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-env|NO_SUCH_PASSWORD"
  "changed release|is not the file that was built|TAMPER|--pkcs12|$pki/code.p12|--chain|$pki/root.pem|--password-file|$work/password-file"
)
for entry in "${errors[@]}"; do
  IFS='|' read -r -a words <<<"${entry//|TSA|/|$tsa_url|}"
  name=${words[0]} message=${words[1]}
  arguments=("${words[@]:2}")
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
  env "${environment[@]}" "$sign" --dist "$work/dist" "${arguments[@]}" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  lines=$(cat "$work/out" "$work/err" | grep -c .)
  if [ "$status" = 0 ]; then
    fail "$name: exit code 0"
  elif [ "$lines" != 1 ] || ! grep -qF -- "$message" "$work/err"; then
    fail "$name: not one line saying \"$message\": $(cat "$work/out" "$work/err")"
  fi
  [ "$(snapshot)" = "$before" ] || fail "$name: dist/ changed"
  [ -e "$work/dist/signed" ] && fail "$name: a signed file was left"
  echo "$name: $(cat "$work/err")"
done

if $end_to_end; then
  echo "== the signed x86-64 twin, through the check kit under 64-bit Wine"
  fresh_dist
  export SIGNING_PASSWORD=$password
  "$sign" --pkcs12 "$pki/code.p12" --chain "$pki/root.pem" --password-env SIGNING_PASSWORD --x64 \
    --dist "$work/dist" >/dev/null || fail "signing for the Wine run failed"
  unset SIGNING_PASSWORD
  "$top/tests/check/end_to_end.sh" --launcher "$work/dist/signed/x64/tovaldrine.exe" \
    --expect-signature 'signed by "Throwaway Signer"' --logs "$top/build/logs/sign-end-to-end" ||
    fail "the signed x86-64 twin under 64-bit Wine"
fi

[ "$failures" = 0 ] && echo "signing: all checks passed" || echo "signing: $failures failed"
[ "$failures" = 0 ] || [ -z "$keep" ] || rm -rf "$keep"
[ "$failures" = 0 ]
