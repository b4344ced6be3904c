# shellcheck shell=bash
# The signing certificate's own checks, for tools/sign-release.sh (sourced;
# needs its die): Windows accepts an Authenticode signature only from a
# certificate that may make signatures, is for code signing, and is valid now.

# The DER elements of HEX, one a line: the tag and the contents, in hex.
# Fails on a length that DER does not allow.
der_elements() {
  local hex=${1^^} at=0 length size
  while [ $((at + 4)) -le ${#hex} ]; do
    length=$((16#${hex:at+2:2}))
    if [ "$length" -gt 128 ] && [ "$length" -le 132 ]; then
      size=$((length - 128))
      length=$((16#${hex:at+4:size*2}))
    elif [ "$length" -ge 128 ]; then
      return 1
    else
      size=0
    fi
    echo "${hex:at:2} ${hex:at+4+size*2:length*2}"
    at=$((at + 4 + size * 2 + length * 2))
  done
}

# The value of extension NAME in PARSED (a certificate as openssl asn1parse
# prints it), in hex; nothing when there is no such extension.
extension_hex() {
  awk -v name=":$2" '
    / prim: OBJECT / { found = substr($0, length($0) - length(name) + 1) == name; next }
    found && / prim: BOOLEAN / { next }
    found && /\[HEX DUMP\]:/ { sub(/.*\[HEX DUMP\]:/, ""); print; exit }
    { found = 0 }' <<<"$1"
}

# The subject and the issuer of CERT, as the messages give them: names
# outside ASCII in UTF-8, not escaped.
subject_of() {
  openssl x509 -in "$1" -noout -subject -nameopt oneline,utf8,-esc_msb | sed 's/^subject= *//'
}
issuer_of() {
  openssl x509 -in "$1" -noout -issuer -nameopt oneline,utf8,-esc_msb | sed 's/^issuer= *//'
}

# Refuses CERT (PEM) unless Windows would take a signature made with it.
check_signer() {
  local cert=$1 parsed usage elements
  parsed=$(openssl x509 -in "$cert" -outform der | openssl asn1parse -inform der)
  # Key usage, when the certificate limits it, must allow digital signatures
  # (the first bit of the bit string).
  usage=$(extension_hex "$parsed" 'X509v3 Key Usage')
  if [ -n "$usage" ]; then
    elements=$(der_elements "$usage")
    if [[ ! $elements =~ ^03\ [0-9A-F]{2}([0-9A-F]{2}) ]] || (((16#${BASH_REMATCH[1]} & 0x80) == 0)); then
      die "the certificate \"$(subject_of "$cert")\" may not make signatures: its key usage is $(printed_extension "$cert" keyUsage), without Digital Signature; use the team's code-signing certificate"
    fi
  fi
  # Extended key usage must name Code Signing, by its OID: other usages
  # printed with those words, such as Microsoft's individual code signing
  # (1.3.6.1.4.1.311.2.1.21), do not make a file signed for Windows.
  usage=$(extension_hex "$parsed" 'X509v3 Extended Key Usage')
  elements=$(der_elements "$usage" | sed -n 's/^30 //p')
  if ! der_elements "$elements" | grep -qx '06 2B06010505070303'; then
    local listed="it has no extended key usage"
    [ -z "$usage" ] || listed="its extended key usage is $(printed_extension "$cert" extendedKeyUsage)"
    die "the certificate \"$(subject_of "$cert")\" is not for code signing: $listed; Windows needs Code Signing (OID 1.3.6.1.5.5.7.3.3); use the team's code-signing certificate"
  fi
  local dates not_before not_after now
  dates=$(openssl x509 -in "$cert" -noout -startdate -enddate)
  not_before=$(sed -n 's/^notBefore=//p' <<<"$dates")
  not_after=$(sed -n 's/^notAfter=//p' <<<"$dates")
  now=$(date +%s)
  [ "$(date -d "$not_after" +%s)" -gt "$now" ] ||
    die "the certificate \"$(subject_of "$cert")\" expired on $not_after; renew it"
  [ "$(date -d "$not_before" +%s)" -le "$now" ] ||
    die "the certificate \"$(subject_of "$cert")\" is not yet valid: not before $not_before; check this machine's clock"
}

# Extension NAME of CERT as openssl prints it, on one line.
printed_extension() {
  openssl x509 -in "$1" -noout -ext "$2" 2>/dev/null | sed 1d | sed 's/^ *//' | paste -sd' '
}
