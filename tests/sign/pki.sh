# shellcheck shell=bash
# The signing tests' throwaway certificate authority, made at test time
# (sourced by sign_test.sh). make_pki DIR makes, in DIR, with the caller's
# $password on every PKCS#12 file and $pin on the token:
#   root.pem, other.pem           a root, and a second root that signed nothing
#   code.pem/.p12                 the signing certificate, under the root
#   server, expired, future,      certificates under the root that must be
#   nodigsig, msonly              refused: for servers only, expired, not yet
#                                 valid, without digitalSignature, with
#                                 Microsoft's individual code signing alone
#   nokeyusage.pem, several.pem,  more of the rules: no key usage at all; Code
#   noeku.pem                     Signing among other usages; no extended usage
#   intermediate.pem              an intermediate authority under the root, and
#   issued.pem                    a signing certificate under it, which names a
#                                 revocation list that nothing serves, as an
#                                 authority's certificates do
#   issued-alone.p12              its key and certificate, no other certificate
#   issued-with-intermediate.p12  ... and the intermediate
#   issued-with-intermediate.pem  issued.pem, then intermediate.pem
#   issued-chain.pem              intermediate.pem, then root.pem; also with
#                                 Windows' line ends (-crlf.pem), as PKCS#7 in
#                                 DER (.p7b); root.der is the root in DER
#   empty.p12                     code.pem with an empty password
#   renewed.pem                   a code-signing certificate of another key,
#                                 valid longer, as a renewal's
#   two-keys.p12                  renewed.pem's and code.pem's keys and
#                                 certificates, renewed.pem first and code.pem's
#                                 key first
#   umlaut.p12                    an expired certificate named outside ASCII
#   tls-ca.pem, tls-issued.p12    an intermediate limited to TLS servers, and a
#                                 code-signing certificate under it
#   old-intermediate.pem          an expired copy of intermediate.pem, same
#                                 name and key
#   cross.pem                     the root's key and name, issued by other.pem
#   rollover-old.pem, -link.pem,  a company CA's old root, the link certificate
#   rollover-intermediate.pem,    of its new key (the root's name, signed by
#   rollover-issued.p12           the old key), an intermediate under the new
#                                 key and a signing certificate under that
#   root-trusted.pem              the root as openssl x509 -trustout writes it
#   *-chain.pem                   --chain files of those: trusted- (with
#                                 root-trusted.pem), stale- (the expired copy
#                                 first), cross- (intermediate, cross.pem and
#                                 other.pem), both-roots- (... and root.pem)
#   intermediate-first.pem        intermediate.pem, then issued.pem, as a .p7b
#                                 converted to PEM may list them
#   tsa.*                         a timestamp server's key, certificate, config
#                                 (each NAME.cnf is a server of local_tsa.py at
#                                 /NAME): tsa-refuse (takes no SHA-256),
#                                 tsa-issued (under tsa-ca.pem, replies without
#                                 it), tsa-full (the same, replies with it),
#                                 tsa-narrow (under tls-ca.pem, replies with it)
#   policy-ca.pem, -chain.pem     an intermediate that requires an explicit
#   policy-code.p12,              policy; a certificate under it naming none,
#   policy-policy-named.p12       and one naming the policy it allows
#   sha1-ca.pem, sha1-issued.p12  an intermediate signed with SHA-1 (its chain:
#                                 sha1-chain.pem), and a certificate under it
#   md5-issued.p12                a certificate signed with MD5, under
#                                 intermediate.pem
#   sha1-root.pem,                a root signed by itself with SHA-1, and a
#   sha1-root-issued.p12          certificate it signs with SHA-256
#   ca-signer.pem/.p12            the signing key's certificate marked CA:TRUE
#   ed25519.p12, pss.p12          certificates of an Ed25519 and an RSA-PSS key
#   nomac.p12                     code.pem's, without an integrity MAC
#   legacy-rc2.p12, legacy-3des.p12,
#   unencrypted.p12               code.pem's: RC2-40, 3DES, no encryption
#   umlaut-password(.p12)         code.pem's, its password outside ASCII
#   renewal.p12                   the key with expired.pem first, code.pem after
#   https.pem, https.key          local_tsa.py's TLS certificate, for 127.0.0.1
#   twin-a.pem, twin-b.pem        two intermediates of one name and two keys,
#   twin-b-issued.p12             serials 5A01 and 5A02, a certificate under
#                                 twin-b without authority key id, and their
#                                 chains: twins- (twin-a first),
#                                 twins-reversed- (the root first) and
#                                 twins-one-serial- (twin-a-5a02.pem: twin-a
#                                 with twin-b's serial)
#   twin-c-issued.p12             a certificate under a third key of that name
#   reissued-first.pem,           an intermediate issued with key id 11:11:...
#   reissued.pem,                 and re-issued with 22:22:... (same name and
#   reissued-issued.p12           key), a certificate under the first issue,
#                                 and chains of the re-issue alone
#                                 (reissued-chain.pem) and of both
#                                 (reissued-both-chain.pem)
#   sha1-first-chain.pem          sha1-ca.pem, intermediate.pem and the root
#   p256.p12, p384.p12,           certificates of an EC P-256, an EC P-384 and
#   rsa4096.p12                   an RSA 4096 key, under the root
#   sha384-ca.pem, -issued.p12,   the intermediate's name and key, and a
#   sha512-ca.pem, -issued.p12    certificate under it, signed with SHA-384
#                                 (SHA-512) throughout; chains: sha384-chain.pem,
#                                 sha512-chain.pem
#   constrained-ca.pem,           an authority that permits names under O=Test
#   constrained-within.p12,       alone, a certificate named under O=Test and
#   constrained-outside.p12       one under O=Elsewhere; constrained-chain.pem
#   pathlen0-ca.pem, -sub.pem,    authorities of pathlen:0 and pathlen:1, each
#   pathlen1-ca.pem, -sub.pem,    over "Throwaway Sub CA" over a certificate
#   pathlen0/1-issued.p12         (pathlen0-chain.pem, pathlen1-chain.pem)
#   unknown-critical-ca.pem,      an intermediate with a critical extension no
#   unknown-critical-issued.p12   one knows, a certificate under it, and their
#                                 chain (unknown-critical-chain.pem)
#   level1.pem ... level9.pem,    nine intermediates, each under the one before
#   level-issued.p12              (level1 under the root), a certificate under
#                                 level9, and levels-chain.pem: all in shuffled
#                                 order
#   self-signed.pem/.p12          a code-signing certificate signed by its own key
#   key-inside-chain.pem          intermediate.pem, intermediate.key, root.pem
#   softhsm2.conf, tokens/        a SoftHSM token "signing" holding the signing
#                                 key (the key of every signing certificate),
#                                 as "signer" (id 01) and as "shipping-key"
#                                 (id 02), and p256.pem's key as "ec-signer"
#                                 (id 03)
# shellcheck disable=SC2154 # password and pin are the caller's
make_pki() (
  set -e
  local tests; tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  cd "$1"
  # The release signed here is kept as a run's artifact, which the x86-guest
  # stage checks and a person may download for as long as the artifact lives
  # (90 days by default): the root and the signing certificate outlive that.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 130 -subj "/CN=Throwaway Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj "/CN=Other Root"
  openssl req -newkey rsa:2048 -nodes -keyout intermediate.key -out intermediate.csr -subj "/CN=Throwaway Intermediate"
  printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n' >intermediate.ext
  openssl x509 -req -in intermediate.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
    -extfile intermediate.ext -out intermediate.pem
  openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Throwaway Signer/O=Test"

  # name:days:key usage:extended key usage, under the root.
  local kind name days usage extended
  for kind in code:120:digitalSignature:codeSigning server:1:digitalSignature:serverAuth \
    expired:-1:digitalSignature:codeSigning nodigsig:1:keyEncipherment:codeSigning \
    msonly:1:digitalSignature:msCodeInd nokeyusage:1::codeSigning \
    several:1:digitalSignature,keyEncipherment:msCodeInd,codeSigning,1.2.3.4 noeku:1:digitalSignature:; do
    IFS=: read -r name days usage extended <<<"$kind"
    {
      echo basicConstraints=CA:FALSE
      [ -z "$usage" ] || echo "keyUsage=critical,$usage"
      [ -z "$extended" ] || echo "extendedKeyUsage=$extended"
    } >"$name.ext"
    openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days "$days" \
      -extfile "$name.ext" -out "$name.pem"
  done
  # Not valid until 2099: only openssl ca sets a start date.
  mkdir ca
  touch ca/index.txt
  echo 1000 >ca/serial
  printf '[ca]\ndefault_ca=future\n[future]\ndatabase=ca/index.txt\nnew_certs_dir=ca\nserial=ca/serial\ndefault_md=sha256\npolicy=any\n[any]\ncommonName=supplied\norganizationName=optional\n' >ca.cnf
  openssl ca -batch -config ca.cnf -cert root.pem -keyfile root.key -in signer.csr -startdate 20990101000000Z \
    -enddate 20991231000000Z -extfile code.ext -out future.pem
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\ncrlDistributionPoints=URI:http://127.0.0.1:9/intermediate.crl\n' >issued.ext
  openssl x509 -req -in signer.csr -CA intermediate.pem -CAkey intermediate.key -CAcreateserial -days 1 \
    -extfile issued.ext -out issued.pem

  printf '%s\n' "$password" >password
  for name in code server expired future nodigsig msonly; do
    openssl pkcs12 -export -inkey signer.key -in "$name.pem" -certfile root.pem -out "$name.p12" -passout file:password
  done
  openssl pkcs12 -export -inkey signer.key -in issued.pem -out issued-alone.p12 -passout file:password
  openssl pkcs12 -export -inkey signer.key -in issued.pem -certfile intermediate.pem \
    -out issued-with-intermediate.p12 -passout file:password
  openssl pkcs12 -export -inkey signer.key -in code.pem -certfile root.pem -out empty.p12 -passout pass:
  cat issued.pem intermediate.pem >issued-with-intermediate.pem
  cat intermediate.pem root.pem >issued-chain.pem
  sed 's/$/\r/' issued-chain.pem >issued-chain-crlf.pem
  openssl crl2pkcs7 -nocrl -certfile issued-chain.pem -outform der -out issued-chain.p7b
  openssl x509 -in root.pem -outform der -out root.der

  # A renewal: another key, valid longer; both in one file, the certificate
  # of the one and the key of the other first.
  openssl req -newkey rsa:2048 -nodes -keyout renewed.key -out renewed.csr -subj "/CN=Throwaway Renewed/O=Test"
  openssl x509 -req -in renewed.csr -CA root.pem -CAkey root.key -CAcreateserial -days 121 -extfile code.ext -out renewed.pem
  openssl pkcs12 -export -inkey renewed.key -in renewed.pem -out renewed.p12 -passout file:password
  python3 "$tests/two_keys.py" two-keys.p12 password renewed.p12:0 code.p12:1 renewed.p12:1 code.p12:0
  # A name outside ASCII, on a certificate refused for its dates.
  openssl req -new -key renewed.key -out umlaut.csr -subj "/CN=Bäcker Signatur/O=Test" -utf8
  openssl x509 -req -in umlaut.csr -CA root.pem -CAkey root.key -CAcreateserial -days -1 -extfile code.ext -out umlaut.pem
  openssl pkcs12 -export -inkey renewed.key -in umlaut.pem -out umlaut.p12 -passout file:password

  # An authority limited to TLS servers, and a code-signing certificate under
  # it: Windows narrows the usage along the path.
  openssl req -newkey rsa:2048 -nodes -keyout tls-ca.key -out tls-ca.csr -subj "/CN=Throwaway TLS CA"
  printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\nextendedKeyUsage=serverAuth\n' >tls-ca.ext
  openssl x509 -req -in tls-ca.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 -extfile tls-ca.ext -out tls-ca.pem
  openssl x509 -req -in signer.csr -CA tls-ca.pem -CAkey tls-ca.key -CAcreateserial -days 1 -extfile code.ext -out tls-issued.pem
  openssl pkcs12 -export -inkey signer.key -in tls-issued.pem -certfile tls-ca.pem -out tls-issued.p12 -passout file:password

  # The intermediate's expired copy: same name, same key.
  openssl ca -batch -config ca.cnf -cert root.pem -keyfile root.key -in intermediate.csr -startdate 20200101000000Z \
    -enddate 20210101000000Z -extfile intermediate.ext -out old-intermediate.pem
  # A cross-certificate: the root's name and key, issued by the other root.
  openssl req -new -key root.key -out cross.csr -subj "/CN=Throwaway Root"
  printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' >root.ext
  openssl x509 -req -in cross.csr -CA other.pem -CAkey other.key -CAcreateserial -days 2 -extfile root.ext -out cross.pem
  # A key rollover: the new key's link certificate bears the root's name as
  # subject and issuer, signed by the old key.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout rollover-old.key -out rollover-old.pem -days 2 \
    -subj "/CN=Throwaway Company Root" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -newkey rsa:2048 -nodes -keyout rollover-new.key -out rollover-new.csr -subj "/CN=Throwaway Company Root"
  openssl x509 -req -in rollover-new.csr -CA rollover-old.pem -CAkey rollover-old.key -CAcreateserial -days 2 \
    -extfile root.ext -out rollover-link.pem
  openssl x509 -req -in intermediate.csr -CA rollover-link.pem -CAkey rollover-new.key -CAcreateserial -days 2 \
    -extfile intermediate.ext -out rollover-intermediate.pem
  openssl x509 -req -in signer.csr -CA rollover-intermediate.pem -CAkey intermediate.key -CAcreateserial -days 1 \
    -extfile code.ext -out rollover-issued.pem
  openssl pkcs12 -export -inkey signer.key -in rollover-issued.pem -out rollover-issued.p12 -passout file:password
  cat rollover-old.pem rollover-link.pem rollover-intermediate.pem >rollover-chain.pem
  openssl x509 -in root.pem -trustout -addtrust codeSigning -out root-trusted.pem
  cat intermediate.pem root-trusted.pem >trusted-chain.pem
  cat old-intermediate.pem intermediate.pem root.pem >stale-chain.pem
  cat intermediate.pem cross.pem other.pem >cross-chain.pem
  cat intermediate.pem cross.pem other.pem root.pem >both-roots-chain.pem
  cat intermediate.pem issued.pem >intermediate-first.pem

  # Timestamp servers: one under the root, one under an intermediate (its
  # replies with and without that intermediate), one under the TLS authority.
  openssl req -newkey rsa:2048 -nodes -keyout tsa-ca.key -out tsa-ca.csr -subj "/CN=Throwaway Timestamp CA"
  openssl x509 -req -in tsa-ca.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 -extfile intermediate.ext -out tsa-ca.pem
  openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj "/CN=Throwaway Timestamps"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa.ext
  openssl x509 -req -in tsa.csr -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile tsa.ext -out tsa.pem
  openssl x509 -req -in tsa.csr -CA tsa-ca.pem -CAkey tsa-ca.key -CAcreateserial -days 1 -extfile tsa.ext -out tsa-issued.pem
  openssl x509 -req -in tsa.csr -CA tls-ca.pem -CAkey tls-ca.key -CAcreateserial -days 1 -extfile tsa.ext -out tsa-narrow.pem
  cat tsa-ca.pem root.pem >tsa-chain.pem
  echo 01 >tsa.serial
  # name | its certificate | the certificates its replies carry besides | digests
  local server certificate others digests
  for server in "tsa|tsa.pem||sha256, sha384, sha512" "tsa-refuse|tsa.pem||sha1" \
    "tsa-issued|tsa-issued.pem||sha256" "tsa-full|tsa-issued.pem|tsa-ca.pem|sha256" "tsa-narrow|tsa-narrow.pem|tls-ca.pem|sha256"; do
    IFS='|' read -r name certificate others digests <<<"$server"
    {
      printf '[ tsa ]\ndefault_tsa = config\n[ config ]\nserial = %s/tsa.serial\nsigner_digest = sha256\n' "$PWD"
      printf 'default_policy = 1.2.3.4.1\ndigests = %s\ness_cert_id_alg = sha256\n' "$digests"
      printf 'signer_cert = %s/%s\nsigner_key = %s/tsa.key\n' "$PWD" "$certificate" "$PWD"
      [ -z "$others" ] || printf 'certs = %s/%s\n' "$PWD" "$others"
    } >"$name.cnf"
  done

  # An authority that requires an explicit policy (1.2.3.4.5), over a
  # certificate that names none and one that names it.
  printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\npolicyConstraints=requireExplicitPolicy:0\ncertificatePolicies=1.2.3.4.5\n' >policy-ca.ext
  openssl x509 -req -in intermediate.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 -extfile policy-ca.ext \
    -out policy-ca.pem
  (cat code.ext && echo certificatePolicies=1.2.3.4.5) >policy-named.ext
  for name in code policy-named; do
    openssl x509 -req -in signer.csr -CA policy-ca.pem -CAkey intermediate.key -CAcreateserial -days 1 \
      -extfile "$name.ext" -out "policy-$name.pem"
    openssl pkcs12 -export -inkey signer.key -in "policy-$name.pem" -out "policy-$name.p12" -passout file:password
  done
  cat policy-ca.pem root.pem >policy-chain.pem
  # Weak hashes: an intermediate signed with SHA-1, a certificate signed with
  # MD5 under the intermediate, and a root that signs itself with SHA-1 over
  # a certificate it signs with SHA-256.
  openssl x509 -req -sha1 -in intermediate.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
    -extfile intermediate.ext -out sha1-ca.pem
  openssl x509 -req -in signer.csr -CA sha1-ca.pem -CAkey intermediate.key -CAcreateserial -days 1 -extfile code.ext \
    -out sha1-issued.pem
  openssl x509 -req -md5 -in signer.csr -CA intermediate.pem -CAkey intermediate.key -CAcreateserial -days 1 \
    -extfile code.ext -out md5-issued.pem
  openssl req -x509 -sha1 -newkey rsa:2048 -nodes -keyout sha1-root.key -out sha1-root.pem -days 2 \
    -subj "/CN=Throwaway SHA-1 Root" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl x509 -req -in signer.csr -CA sha1-root.pem -CAkey sha1-root.key -CAcreateserial -days 1 -extfile code.ext \
    -out sha1-root-issued.pem
  for name in sha1-issued md5-issued sha1-root-issued; do
    openssl pkcs12 -export -inkey signer.key -in "$name.pem" -out "$name.p12" -passout file:password
  done
  cat sha1-ca.pem root.pem >sha1-chain.pem

  # Keys and files that cannot sign here: the signing key's certificate
  # marked as an authority's; Ed25519 and RSA-PSS keys; a PKCS#12 file
  # without its integrity MAC; the key's expired certificate listed before
  # its renewal.
  printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ca-signer.ext
  openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile ca-signer.ext \
    -out ca-signer.pem
  openssl genpkey -algorithm ed25519 -out ed25519.key
  openssl genpkey -algorithm rsa-pss -pkeyopt rsa_keygen_bits:2048 -out pss.key
  for name in ed25519 pss; do
    openssl req -new -key "$name.key" -subj "/CN=Throwaway $name" -out "$name.csr"
    openssl x509 -req -in "$name.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile code.ext -out "$name.pem"
    openssl pkcs12 -export -inkey "$name.key" -in "$name.pem" -out "$name.p12" -passout file:password
  done
  openssl pkcs12 -export -inkey signer.key -in ca-signer.pem -out ca-signer.p12 -passout file:password
  openssl pkcs12 -export -inkey signer.key -in code.pem -nomac -out nomac.p12 -passout file:password
  # Key files as other tools export them: certificates under RC2-40
  # (OpenSSL 1's default), 3DES throughout with a SHA-1 MAC (Windows'
  # TripleDES-SHA1), no encryption at all, and a password outside ASCII.
  openssl pkcs12 -export -legacy -inkey signer.key -in code.pem -out legacy-rc2.p12 -passout file:password
  openssl pkcs12 -export -inkey signer.key -in code.pem -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha1 \
    -out legacy-3des.p12 -passout file:password
  openssl pkcs12 -export -inkey signer.key -in code.pem -keypbe NONE -certpbe NONE -out unencrypted.p12 \
    -passout file:password
  printf 'Pässwört ß\n' >umlaut-password
  openssl pkcs12 -export -inkey signer.key -in code.pem -out umlaut-password.p12 -passout file:umlaut-password
  openssl pkcs12 -export -inkey signer.key -in expired.pem -certfile code.pem -out renewal.p12 -passout file:password

  # An HTTPS timestamp server's TLS certificate, under the root, which the
  # system's CA certificates do not hold.
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n' >https.ext
  openssl req -newkey rsa:2048 -nodes -keyout https.key -out https.csr -subj "/CN=127.0.0.1"
  openssl x509 -req -in https.csr -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile https.ext -out https.pem

  # Intermediates of one name (twin-a, twin-b, serials 5A01, 5A02), each of
  # its own key, and a certificate under twin-b that names no authority key
  # id, so that only its signature tells which one issued it; another under
  # a third key of that name (twin-c), given nowhere; twin-a-5a02 is twin-a
  # with twin-b's serial.
  for name in twin-a:5A01 twin-b:5A02 twin-c:5A03; do
    openssl req -newkey rsa:2048 -nodes -keyout "${name%:*}.key" -out "${name%:*}.csr" -subj "/CN=Throwaway Twin CA"
    openssl x509 -req -in "${name%:*}.csr" -CA root.pem -CAkey root.key -set_serial "0x${name#*:}" -days 2 \
      -extfile intermediate.ext -out "${name%:*}.pem"
  done
  openssl x509 -req -in twin-a.csr -CA root.pem -CAkey root.key -set_serial 0x5A02 -days 2 -extfile intermediate.ext \
    -out twin-a-5a02.pem
  (cat code.ext && echo authorityKeyIdentifier=none) >twin.ext
  for name in twin-b twin-c; do
    openssl x509 -req -in signer.csr -CA "$name.pem" -CAkey "$name.key" -CAcreateserial -days 1 -extfile twin.ext \
      -out "$name-issued.pem"
    openssl pkcs12 -export -inkey signer.key -in "$name-issued.pem" -out "$name-issued.p12" -passout file:password
  done
  cat twin-a.pem twin-b.pem root.pem >twins-chain.pem
  cat root.pem twin-b.pem twin-a.pem >twins-reversed-chain.pem
  cat twin-a-5a02.pem twin-b.pem root.pem >twins-one-serial-chain.pem
  # An intermediate issued twice with its name and key, under the key
  # identifiers 11:11:... and then 22:22:..., and a certificate under the
  # first issue, which names the first identifier.
  openssl req -newkey rsa:2048 -nodes -keyout reissued.key -out reissued.csr -subj "/CN=Throwaway Reissued CA"
  for name in reissued-first:11 reissued:22; do
    (cat intermediate.ext && printf 'subjectKeyIdentifier=%s\n' "$(printf "${name#*:}%.0s" $(seq 20))") >"${name%:*}.ext"
    openssl x509 -req -in reissued.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 -extfile "${name%:*}.ext" \
      -out "${name%:*}.pem"
  done
  openssl x509 -req -in signer.csr -CA reissued-first.pem -CAkey reissued.key -CAcreateserial -days 1 -extfile code.ext \
    -out reissued-issued.pem
  openssl pkcs12 -export -inkey signer.key -in reissued-issued.pem -out reissued-issued.p12 -passout file:password
  cat reissued.pem root.pem >reissued-chain.pem
  cat reissued.pem reissued-first.pem root.pem >reissued-both-chain.pem
  # The intermediate's copy signed with SHA-1 (same name and key) first.
  cat sha1-ca.pem intermediate.pem root.pem >sha1-first-chain.pem

  # Keys of other kinds and sizes, under the root: EC P-256, EC P-384, RSA
  # 4096 (the one slow key: made once).
  for name in p256:ec:ec_paramgen_curve:P-256 p384:ec:ec_paramgen_curve:P-384 rsa4096:rsa:rsa_keygen_bits:4096; do
    IFS=: read -r name kind option <<<"$name"
    openssl genpkey -algorithm "$kind" -pkeyopt "$option" -out "$name.key"
    openssl req -new -key "$name.key" -subj "/CN=Throwaway $name" -out "$name.csr"
    openssl x509 -req -in "$name.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile code.ext -out "$name.pem"
    openssl pkcs12 -export -inkey "$name.key" -in "$name.pem" -out "$name.p12" -passout file:password
  done
  # Paths signed with SHA-384 and SHA-512 throughout (the intermediate's
  # name and key, the signing key).
  for name in sha384 sha512; do
    openssl x509 -req "-$name" -in intermediate.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
      -extfile intermediate.ext -out "$name-ca.pem"
    openssl x509 -req "-$name" -in signer.csr -CA "$name-ca.pem" -CAkey intermediate.key -CAcreateserial -days 1 \
      -extfile code.ext -out "$name-issued.pem"
    openssl pkcs12 -export -inkey signer.key -in "$name-issued.pem" -out "$name-issued.p12" -passout file:password
    cat "$name-ca.pem" root.pem >"$name-chain.pem"
  done
  # Name constraints: an authority that permits only the names under O=Test,
  # over a certificate named under it and one named under O=Elsewhere.
  printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nnameConstraints=critical,permitted;dirName:permitted\n[permitted]\nO=Test\n' \
    >constrained-ca.ext
  openssl req -new -key intermediate.key -subj "/CN=Throwaway Constrained CA" -out constrained-ca.csr
  openssl x509 -req -in constrained-ca.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
    -extfile constrained-ca.ext -out constrained-ca.pem
  for name in within:Test outside:Elsewhere; do
    openssl req -new -key signer.key -subj "/O=${name#*:}/CN=Throwaway Constrained" -out "constrained-${name%:*}.csr"
    openssl x509 -req -in "constrained-${name%:*}.csr" -CA constrained-ca.pem -CAkey intermediate.key -CAcreateserial \
      -days 1 -extfile code.ext -out "constrained-${name%:*}.pem"
    openssl pkcs12 -export -inkey signer.key -in "constrained-${name%:*}.pem" -out "constrained-${name%:*}.p12" \
      -passout file:password
  done
  cat constrained-ca.pem root.pem >constrained-chain.pem
  # Path length: an authority of pathlen:0 and one of pathlen:1, each over
  # a sub-authority (the TLS authority's key) over a signing certificate.
  openssl req -new -key intermediate.key -subj "/CN=Throwaway Sub CA" -out sub-ca.csr
  printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' >ca.ext
  for length in 0 1; do
    printf 'basicConstraints=critical,CA:TRUE,pathlen:%s\nkeyUsage=critical,keyCertSign,cRLSign\n' "$length" \
      >"pathlen$length.ext"
    openssl req -new -key tls-ca.key -subj "/CN=Throwaway Pathlen $length CA" -out "pathlen$length.csr"
    openssl x509 -req -in "pathlen$length.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
      -extfile "pathlen$length.ext" -out "pathlen$length-ca.pem"
    openssl x509 -req -in sub-ca.csr -CA "pathlen$length-ca.pem" -CAkey tls-ca.key -CAcreateserial -days 2 \
      -extfile ca.ext -out "pathlen$length-sub.pem"
    openssl x509 -req -in signer.csr -CA "pathlen$length-sub.pem" -CAkey intermediate.key -CAcreateserial -days 1 \
      -extfile code.ext -out "pathlen$length-issued.pem"
    openssl pkcs12 -export -inkey signer.key -in "pathlen$length-issued.pem" -out "pathlen$length-issued.p12" \
      -passout file:password
    cat "pathlen$length-sub.pem" "pathlen$length-ca.pem" root.pem >"pathlen$length-chain.pem"
  done
  # An intermediate with a critical extension that no one knows (1.2.3.4.99).
  (cat intermediate.ext && echo '1.2.3.4.99=critical,ASN1:NULL') >unknown-critical.ext
  openssl req -new -key intermediate.key -subj "/CN=Throwaway Unknown Extension CA" -out unknown-critical.csr
  openssl x509 -req -in unknown-critical.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
    -extfile unknown-critical.ext -out unknown-critical-ca.pem
  openssl x509 -req -in signer.csr -CA unknown-critical-ca.pem -CAkey intermediate.key -CAcreateserial -days 1 \
    -extfile code.ext -out unknown-critical-issued.pem
  openssl pkcs12 -export -inkey signer.key -in unknown-critical-issued.pem -out unknown-critical-issued.p12 \
    -passout file:password
  cat unknown-critical-ca.pem root.pem >unknown-critical-chain.pem
  # Ten levels: nine intermediates (EC keys, quick to make), level 1 under
  # the root, a signing certificate under level 9; their --chain shuffled.
  local level issuer=root
  for level in 1 2 3 4 5 6 7 8 9; do
    openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:P-256 -out "level$level.key"
    openssl req -new -key "level$level.key" -subj "/CN=Throwaway Level $level" -out "level$level.csr"
    openssl x509 -req -in "level$level.csr" -CA "$issuer.pem" -CAkey "$issuer.key" -CAcreateserial -days 2 \
      -extfile ca.ext -out "level$level.pem"
    issuer=level$level
  done
  openssl x509 -req -in signer.csr -CA level9.pem -CAkey level9.key -CAcreateserial -days 1 -extfile code.ext \
    -out level-issued.pem
  openssl pkcs12 -export -inkey signer.key -in level-issued.pem -out level-issued.p12 -passout file:password
  cat level5.pem level2.pem level9.pem root.pem level1.pem level7.pem level4.pem level8.pem level3.pem level6.pem \
    >levels-chain.pem
  # A code-signing certificate signed by its own key, its own root.
  openssl req -x509 -key signer.key -subj "/CN=Throwaway Self-Signed" -days 1 -out self-signed.pem \
    -addext "basicConstraints=critical,CA:FALSE" -addext "keyUsage=critical,digitalSignature" \
    -addext "extendedKeyUsage=codeSigning"
  openssl pkcs12 -export -inkey signer.key -in self-signed.pem -out self-signed.p12 -passout file:password
  # A --chain file that holds a private key (the intermediate's) among its
  # certificates.
  cat intermediate.pem intermediate.key root.pem >key-inside-chain.pem

  # A token: SoftHSM, with the signing key imported, behind a PIN.
  openssl pkcs8 -topk8 -nocrypt -in signer.key -out signer.p8
  rm signer.key
  mkdir tokens
  printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$PWD" >softhsm2.conf
  export SOFTHSM2_CONF=$PWD/softhsm2.conf
  softhsm2-util --init-token --free --label signing --pin "$pin" --so-pin "$pin$pin"
  softhsm2-util --import signer.p8 --token signing --label signer --id 01 --pin "$pin"
  # The same key under a label that holds the word "pin".
  softhsm2-util --import signer.p8 --token signing --label shipping-key --id 02 --pin "$pin"
  rm signer.p8
  # The EC P-256 key, as hardware tokens often hold.
  openssl pkcs8 -topk8 -nocrypt -in p256.key -out p256.p8
  softhsm2-util --import p256.p8 --token signing --label ec-signer --id 03 --pin "$pin"
  rm p256.p8
)

# Timestamp servers' certificates that must be refused, for local_tsa.py's
# /expired, /future and /no-eku (tsa.key, under the root, in FOLDER of
# make_pki):
#   tsa-expired.pem               expired before now
#   tsa-future.pem                not valid until 2099
#   tsa-noeku.pem                 for code signing, not Time Stamping
make_tsa_pki() (
  set -e
  cd "$1"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >tsa-noeku.ext
  openssl x509 -req -in tsa.csr -CA root.pem -CAkey root.key -CAcreateserial -days -1 -extfile tsa.ext -out tsa-expired.pem
  openssl x509 -req -in tsa.csr -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile tsa-noeku.ext \
    -out tsa-noeku.pem
  openssl ca -batch -config ca.cnf -cert root.pem -keyfile root.key -in tsa.csr -startdate 20990101000000Z \
    -enddate 20991231000000Z -extfile tsa.ext -out tsa-future.pem
)
