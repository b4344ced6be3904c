# shellcheck shell=bash
# The certificate chain, for tools/sign-release.sh (sourced after
# certificate.sh; needs the script's die).
# A player's Windows knows the authority's root, not its intermediates: the
# signature must carry every intermediate between the signing certificate and
# the root, and the signed file is checked with the roots of --chain alone.

# Refuses FILE unless it holds certificates in PEM; a DER certificate or a
# PKCS#7 bundle, as Windows exports them (.cer, .p7b), is refused with the
# command that converts it.
#   require_pem OPTION FILE
require_pem() {
  local option=$1 file=$2 pem=$2.pem
  if grep -q -- '-----BEGIN CERTIFICATE-----' "$file"; then
    return 0
  elif grep -q -- '-----BEGIN PKCS7-----' "$file"; then
    die "$file is a PKCS#7 bundle; $option needs PEM certificates: convert it with: openssl pkcs7 -print_certs -in $(printf %q "$file") -out $(printf %q "$pem")"
  elif openssl x509 -inform der -in "$file" -noout 2>/dev/null; then
    die "$file is a DER certificate (as Windows exports a .cer); $option needs PEM certificates: convert it with: openssl x509 -inform der -in $(printf %q "$file") -out $(printf %q "$pem")"
  elif openssl pkcs7 -inform der -in "$file" -noout 2>/dev/null; then
    die "$file is a PKCS#7 bundle in DER (as Windows exports a .p7b); $option needs PEM certificates: convert it with: openssl pkcs7 -inform der -print_certs -in $(printf %q "$file") -out $(printf %q "$pem")"
  fi
  die "$file holds no PEM certificate (-----BEGIN CERTIFICATE-----); $option needs the certificates in PEM"
}

# Writes each certificate of the PEM FILE to DIR/NAME-N.pem. Windows' line
# ends are fine.
#   split_certificates FILE DIR NAME
split_certificates() {
  out=$2/$3 awk '
    BEGIN { out = ENVIRON["out"] }
    { sub(/[ \t\r]+$/, "") }
    /^-----BEGIN CERTIFICATE-----$/ { n++; keep = 1 }
    keep { print > (out "-" n ".pem") }
    /^-----END CERTIFICATE-----$/ { if (keep) close(out "-" n ".pem"); keep = 0 }' "$1"
}

# Finds the path from SIGNER to a root of CHAIN, through intermediates taken
# from CHAIN and from CARRIED (the certificates that the key's own source, the
# PKCS#12 file or --cert, puts into the signature). Writes DIR/roots.pem, the
# self-signed certificates of CHAIN, and DIR/embed.pem, the intermediates on
# the path that CARRIED lacks; refuses a path that does not reach a root.
#   plan_chain SIGNER CHAIN CARRIED DIR
plan_chain() {
  local signer=$1 chain=$2 carried=$3 dir=$4 part kind subject issuer fingerprint
  mkdir -p "$dir/parts"
  split_certificates "$chain" "$dir/parts" chain
  split_certificates "$carried" "$dir/parts" carried
  : >"$dir/roots.pem"
  : >"$dir/others.pem"
  : >"$dir/carried"
  # Every certificate, one a line: where it came from (chain or carried), its
  # fingerprint, its file, its subject.
  : >"$dir/index"
  for part in "$dir/parts"/*.pem; do
    [ -e "$part" ] || continue
    kind=${part##*/} kind=${kind%%-*}
    { IFS= read -r subject && IFS= read -r issuer && IFS= read -r fingerprint; } < <(
      openssl x509 -in "$part" -noout -subject -issuer -fingerprint -sha256 -nameopt RFC2253 2>/dev/null)
    if [ -z "$fingerprint" ]; then
      [ "$kind" = chain ] && die "$chain holds a certificate that openssl cannot read"
      die "a certificate that comes with the key cannot be read"
    fi
    subject=${subject#subject=} issuer=${issuer#issuer=} fingerprint=${fingerprint#*=}
    printf '%s\t%s\t%s\t%s\n' "$kind" "$fingerprint" "$part" "$subject" >>"$dir/index"
    [ "$kind" = chain ] || echo "$fingerprint" >>"$dir/carried"
    if [ "$kind" = chain ] && [ "$subject" = "$issuer" ]; then
      cat "$part" >>"$dir/roots.pem"
    else
      cat "$part" >>"$dir/others.pem"
    fi
  done
  [ -s "$dir/roots.pem" ] ||
    die "$chain holds no root (self-signed) certificate; --chain needs the root of the authority that issued the certificate, and the intermediates between"

  # openssl builds the path, with the roots of CHAIN as its only anchors.
  local untrusted=()
  [ ! -s "$dir/others.pem" ] || untrusted=(-untrusted "$dir/others.pem")
  openssl verify -no-CApath -no-CAstore -CAfile "$dir/roots.pem" "${untrusted[@]}" \
    -show_chain -nameopt RFC2253 "$signer" >"$dir/verify.log" 2>&1 ||
    die "the certificate \"$(subject_of "$signer")\" does not chain to a root in $chain: $(chain_break "$dir" "$signer" "$chain")"
  # The intermediates on the path, by their names, each once, but for those
  # that the key's source already carries.
  sed -n 's/^depth=[1-9][0-9]*: \(.*\) (untrusted)$/\1/p' "$dir/verify.log" >"$dir/path"
  awk -F '\t' 'FILENAME == ARGV[1] { wanted[$0] = 1; next }
    FILENAME == ARGV[2] { carried[$0] = 1; next }
    $1 == "chain" && ($4 in wanted) && !($2 in carried) && !($2 in seen) { seen[$2] = 1; print $3 }' \
    "$dir/path" "$dir/carried" "$dir/index" | while IFS= read -r part; do cat "$part"; done >"$dir/embed.pem"
}

# Why openssl found no path, from its log in DIR, in words.
#   chain_break DIR SIGNER CHAIN
chain_break() {
  local dir=$1 signer=$2 chain=$3 at code depth file names=''
  at=$(awk '/^error [0-9]* at / { print previous; exit } { previous = $0 }' "$dir/verify.log")
  read -r code depth < <(sed -n 's/^error \([0-9]*\) at \([0-9]*\) depth.*/\1 \2/p' "$dir/verify.log")
  # The certificate where the path broke, and its names as people read them.
  file=$signer
  [ "${depth:-0}" = 0 ] || file=$(at=$at awk -F '\t' '$4 == ENVIRON["at"] { print $3; exit }' "$dir/index")
  [ -z "$file" ] || names=$(openssl x509 -in "$file" -noout -subject -issuer -nameopt oneline | sed 's/^[a-z]*= *//')
  local subject=${names%%$'\n'*} issuer=${names#*$'\n'}
  case $code in
    2 | 20) echo "the issuer of \"${subject:-$at}\", \"${issuer:-?}\", is in neither $chain nor the certificates that come with the key; add its certificate (PEM) to --chain" ;;
    19) echo "it leads to \"${subject:-$at}\", a root that $chain does not hold; give that root in --chain" ;;
    '') head -n 1 "$dir/verify.log" ;;
    *) echo "\"${subject:-$at}\": $(sed -n 's/^error [0-9]* at [0-9]* depth lookup: *//p' "$dir/verify.log" | head -n 1)" ;;
  esac
}
