# shellcheck shell=bash
# The timestamp's certificates, for tools/sign-release.sh (sourced after
# chain.sh). Windows validates a timestamp with the certificates of the
# server's reply and its own roots: an intermediate that only --tsa-chain
# holds is missing there once the signing certificate expires.
# shellcheck disable=SC2154 # osslsigncode, top, work and tsa_chain are the script's

# The certificates of the timestamp reply in SIGNED's signature to OUT (PEM).
# The reply is the nested signed data under the attribute 1.3.6.1.4.1.311.3.3.1
# (RFC 3161 in Authenticode); openssl finds it and reads its certificates.
#   reply_certificates SIGNED OUT
reply_certificates() {
  local der=${2%/*}/signature.der at
  # In PEM, which osslsigncode 2.5 and 2.9 write alike.
  rm -f "$der.pem"
  "$osslsigncode" extract-signature -pem -in "$1" -out "$der.pem" >/dev/null 2>&1 &&
    openssl pkcs7 -in "$der.pem" -outform DER -out "$der" 2>/dev/null || return 1
  read -r at _ < <(openssl asn1parse -inform DER -in "$der" 2>/dev/null |
    awk '/:1\.3\.6\.1\.4\.1\.311\.3\.3\.1$/ { found = 1; next }
      found == 1 { found = 2; next }
      found == 2 { split($1, a, ":"); sub(/^hl=/, "", $2); print a[1], $2; exit }')
  [ -n "$at" ] || return 1
  openssl asn1parse -inform DER -in "$der" -offset "$at" -noout -out "$der.reply" >/dev/null 2>&1 &&
    openssl pkcs7 -inform DER -in "$der.reply" -print_certs -out "$2" 2>/dev/null
}

# The path of the timestamp's certificate in SIGNED to the roots of
# --tsa-chain (or the system's), through the reply's certificates and, with
# WITH_CHAIN=yes, the other certificates of --tsa-chain too. Writes DIR/...
#   timestamp_path SIGNED DIR WITH_CHAIN
timestamp_path() {
  local signed=$1 dir=$2 roots
  rm -rf "$dir" && mkdir -p "$dir"
  reply_certificates "$signed" "$dir/reply.pem" || return 1
  python3 "$top/tools/sign/certificates.py" leaf "$dir/reply.pem" "$dir/server.pem" "$dir/untrusted.pem" >/dev/null 2>&1 ||
    return 1
  [ "$3" != yes ] || cat "$work/tsa/others.pem" >>"$dir/untrusted.pem"
  roots=${tsa_chain:+$work/tsa/roots.pem}
  roots=${roots:-/etc/ssl/certs/ca-certificates.crt}
  build_path "$dir/server.pem" "$roots" "$dir/untrusted.pem" "$dir/path.pem"
}

# Why the timestamp in SIGNED (of ARCH) does not verify, in words.
#   timestamp_break SIGNED ARCH
timestamp_break() {
  local against=${tsa_chain:-"the system's CA certificates"} dir=$work/tsa-path part lacking=()
  if [ -n "$tsa_chain" ] && ! timestamp_path "$1" "$dir" no && timestamp_path "$1" "$dir" yes; then
    # The path exists only through --tsa-chain's intermediates: those the
    # reply lacks.
    split_pem "$dir/path.pem" "$dir" path
    for part in "$dir"/path-*.pem; do
      is_root "$part" && continue
      grep -qF -- "$(sed -n 2p "$part")" "$dir/reply.pem" || lacking+=("\"$(subject_of "$part")\"")
    done
    if [ ${#lacking[@]} -gt 0 ]; then
      echo "the timestamp server's reply lacks the certificate ${lacking[*]} of $tsa_chain, on the path from its own \"$(subject_of "$dir/server.pem")\" to the root: a Windows machine without it could not validate the timestamp once the signing certificate expires, and --tsa-chain cannot add it to the file; use a timestamp server whose replies carry their intermediates"
      return
    fi
  fi
  echo "the timestamp in the signed $2 release does not verify against $against with the certificates of the server's reply alone; give the timestamp server's root with --tsa-chain"
}

# Refuses the timestamp in SIGNED when an authority on its path limits its
# extended key usage, without time stamping.
#   timestamp_usage SIGNED
timestamp_usage() {
  local dir=$work/tsa-path narrowed count at
  timestamp_path "$1" "$dir" no || return 0
  rm -rf "$dir/parts" && mkdir "$dir/parts" && split_pem "$dir/path.pem" "$dir/parts" c
  count=$(find "$dir/parts" -name 'c-*.pem' | wc -l)
  for ((at = 2; at <= count; at++)); do cat "$dir/parts/c-$at.pem"; done >"$dir/authorities.pem"
  narrowed=$(certificates_py usage timestamping "$dir/authorities.pem") ||
    die "the authority \"${narrowed%%$'\t'*}\" on the path of the timestamp server's certificate \"$(subject_of "$dir/parts/c-1.pem")\" limits its extended key usage to ${narrowed#*$'\t'}, without Time Stamping: Windows takes no timestamp under it; use another timestamp server"
}
