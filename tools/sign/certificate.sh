# shellcheck shell=bash
# The signing certificate's own checks, for tools/sign-release.sh (sourced;
# needs its die): Windows accepts an Authenticode signature only from a
# certificate that may make signatures, is for code signing, and is valid now.

# The subject and the issuer of CERT, as the messages give them: names
# outside ASCII in UTF-8, not escaped.
subject_of() {
  openssl x509 -in "$1" -noout -subject -nameopt oneline,utf8,-esc_msb | sed 's/^subject= *//'
}
issuer_of() {
  openssl x509 -in "$1" -noout -issuer -nameopt oneline,utf8,-esc_msb | sed 's/^issuer= *//'
}

# Refuses CERT (PEM) unless Windows would take a signature made with it.
# shellcheck disable=SC2154 # top is the script's
check_signer() {
  local why
  why=$(python3 "$top/tools/sign/certificates.py" signer "$1") || die "${why:-the certificate in $1 cannot be read}"
}
