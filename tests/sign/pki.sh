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
#   tsa.*                         a timestamp server's key, certificate, config
#   softhsm2.conf, tokens/        a SoftHSM token "signing" holding the signing
#                                 key (the key of every signing certificate)
# shellcheck disable=SC2154 # password and pin are the caller's
make_pki() (
  set -e
  cd "$1"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 2 -subj "/CN=Throwaway Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj "/CN=Other Root"
  openssl req -newkey rsa:2048 -nodes -keyout intermediate.key -out intermediate.csr -subj "/CN=Throwaway Intermediate"
  printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n' >intermediate.ext
  openssl x509 -req -in intermediate.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
    -extfile intermediate.ext -out intermediate.pem
  openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Throwaway Signer/O=Test"

  # name:days:key usage:extended key usage, under the root.
  local kind name days usage extended
  for kind in code:1:digitalSignature:codeSigning server:1:digitalSignature:serverAuth \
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

  # A timestamp server's certificate under the same root.
  openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj "/CN=Throwaway Timestamps"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa.ext
  openssl x509 -req -in tsa.csr -CA root.pem -CAkey root.key -CAcreateserial -days 1 -extfile tsa.ext -out tsa.pem
  printf '[ tsa ]\ndefault_tsa = config\n[ config ]\nserial = %s/tsa.serial\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\ness_cert_id_alg = sha256\n' "$PWD" >tsa.cnf
  echo 01 >tsa.serial

  # A token: SoftHSM, with the signing key imported, behind a PIN.
  openssl pkcs8 -topk8 -nocrypt -in signer.key -out signer.p8
  rm signer.key
  mkdir tokens
  printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$PWD" >softhsm2.conf
  export SOFTHSM2_CONF=$PWD/softhsm2.conf
  softhsm2-util --init-token --free --label signing --pin "$pin" --so-pin "$pin$pin"
  softhsm2-util --import signer.p8 --token signing --label signer --id 01 --pin "$pin"
  rm signer.p8
)
