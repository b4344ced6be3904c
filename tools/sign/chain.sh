# shellcheck shell=bash
# The certificate chain, for tools/sign-release.sh (sourced after
# certificate.sh; needs the script's die and $top).
# A player's Windows knows the authority's root, not its intermediates: the
# signature must carry every intermediate between the signing certificate and
# the root, and the signed file is checked with the roots of --chain alone.
# openssl builds the path; this file only says what to give it and reads back
# what it found.
# shellcheck disable=SC2154 # top is the script's

certificates_py() { python3 "$top/tools/sign/certificates.py" "$@"; }

# Refuses FILE unless it holds certificates in PEM (trusted ones too, as
# openssl x509 -trustout writes them); a DER certificate or a PKCS#7 bundle,
# as Windows exports them (.cer, .p7b), is refused with the command that
# converts it.
#   require_pem OPTION FILE
require_pem() {
  local option=$1 file=$2 pem=$2.pem
  if grep -qE -- '-----BEGIN (TRUSTED )?CERTIFICATE-----' "$file"; then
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

# A root is a certificate that verifies with its own key: a link certificate
# of a key rollover bears the root's name as subject and issuer, yet was
# signed by the old key, and is no root.
#   is_root CERT
is_root() {
  openssl verify -no-CApath -no-CAstore -check_ss_sig -no_check_time -CAfile "$1" "$1" >/dev/null 2>&1
}

# Sorts the certificates of FILE into DIR/roots.pem and DIR/others.pem (one
# PEM file each, possibly empty), from DIR/parts/NAME-N.pem.
#   sort_certificates FILE DIR NAME WHAT
sort_certificates() {
  local file=$1 dir=$2 name=$3 what=$4 part
  mkdir -p "$dir/parts"
  touch "$dir/roots.pem" "$dir/others.pem"
  certificates_py split "$file" "$dir/parts" "$name" || die "$what holds a certificate that cannot be read"
  for part in "$dir/parts/$name"-*.pem; do
    [ -e "$part" ] || continue
    if is_root "$part"; then cat "$part" >>"$dir/roots.pem"; else cat "$part" >>"$dir/others.pem"; fi
  done
}

# The certificates of the path that openssl builds from LEAF to a root of
# ROOTS through UNTRUSTED, leaf first, root last, into OUT (PEM). openssl's
# own builder chooses among candidates, an expired copy never before a valid
# one; pkcs12 -chain hands back the very certificates it chose.
#   build_path LEAF ROOTS UNTRUSTED OUT
build_path() {
  local untrusted=()
  [ ! -s "$3" ] || untrusted=(-untrusted "$3")
  openssl pkcs12 -export -nokeys -chain -no-CApath -no-CAstore -CAfile "$2" "${untrusted[@]}" -in "$1" \
    -passout pass: -out "$4.p12" 2>/dev/null &&
    openssl pkcs12 -in "$4.p12" -nokeys -passin pass: -out "$4" 2>/dev/null
}

# Whether openssl takes a path from LEAF to a root of ROOTS through the
# certificates of UNTRUSTED (may be empty), as Windows checks a code-signing
# path; its log into LOG.
#   verify_path LEAF ROOTS UNTRUSTED LOG
verify_path() {
  local untrusted=()
  [ ! -s "$3" ] || untrusted=(-untrusted "$3")
  # Policies are checked as Windows checks them (-policy_check).
  openssl verify -no-CApath -no-CAstore -CAfile "$2" "${untrusted[@]}" \
    -policy_check -policy 2.5.29.32.0 -show_chain -nameopt RFC2253 "$1" >"$4" 2>&1
}

# What tells CERT apart from a certificate of the same subject among the
# certificates of the chain ("serial 0A" or "SHA-256 fingerprint ..."):
# nothing where none shares it, or before plan_chain has read them.
same_names=''
#   told_apart CERT
told_apart() {
  [ -s "$same_names" ] || return 0
  local hash
  hash=$(openssl x509 -in "$1" -outform der | sha256sum | cut -d' ' -f1)
  awk -F '\t' -v hash="$hash" '$1 == hash { print $2 }' "$same_names"
}

# CERT's subject, quoted, with what tells it apart: "CN = CA" (serial 0A).
#   named CERT
named() {
  local told
  told=$(told_apart "$1")
  printf '"%s"%s' "$(subject_of "$1")" "${told:+ ($told)}"
}

# The certificate of a path found by name and key whose key identifier is
# not the one that the certificate under it names, in words, from DIR/path.pem
# and DIR/mismatch (its depth, the identifier named, the one borne); PARTS
# holds the certificates of CHAIN (chain-N.pem).
#   key_id_mismatch DIR CHAIN PARTS
key_id_mismatch() {
  local dir=$1 chain=$2 parts=$3 depth wanted borne issuer child from part
  IFS=$'\t' read -r depth wanted borne <"$dir/mismatch"
  rm -rf "$dir/parts" && mkdir "$dir/parts" && split_pem "$dir/path.pem" "$dir/parts" c
  child=$dir/parts/c-$((depth + 1)).pem issuer=$dir/parts/c-$((depth + 2)).pem
  from="comes with the key"
  for part in "$parts"/chain-*.pem; do
    ! cmp -s "$part" "$issuer" || from="is in $chain"
  done
  echo "the certificate \"$(subject_of "$issuer")\" (serial $(openssl x509 -in "$issuer" -noout -serial | sed 's/^serial=//')) $from, but its key identifier, $borne, is not the one that $(named "$child") names for its issuer (authority key id $wanted); Windows, as openssl, takes as the issuer only a certificate that bears that key identifier; add to --chain the authority's certificate that bears $wanted, or have $(named "$child") issued again under this one"
}

# Writes each certificate of FILE, plain PEM as openssl writes it, to
# DIR/NAME-N.pem (certificates_py split takes any PEM, more slowly).
#   split_pem FILE DIR NAME
split_pem() {
  out=$2/$3 awk '
    BEGIN { out = ENVIRON["out"] }
    /^-----BEGIN CERTIFICATE-----$/ { n++; keep = 1 }
    keep { print > (out "-" n ".pem") }
    /^-----END CERTIFICATE-----$/ { if (keep) close(out "-" n ".pem"); keep = 0 }' "$1"
}

# The subjects of the certificates in FILE (plain PEM), quoted, one after the
# other, each with what tells it apart from one of the same name; with
# ISSUERS=yes, each with its issuer.
#   subjects FILE [ISSUERS]
subjects() {
  local part told
  rm -rf "$1.parts" && mkdir "$1.parts" && split_pem "$1" "$1.parts" c
  for part in "$1.parts"/c-*.pem; do
    [ -e "$part" ] || continue
    told=$(told_apart "$part")
    printf '"%s"' "$(subject_of "$part")"
    if [ "${2:-}" = yes ]; then
      printf ' (%sissued by "%s")' "${told:+$told, }" "$(issuer_of "$part")"
    else
      printf '%s' "${told:+ ($told)}"
    fi
    printf '\n'
  done | paste -sd'\t' | sed 's/\t/, /g'
}

# Finds the path from SIGNER to a root of CHAIN, through intermediates taken
# from CHAIN and from CARRIED (the certificates that the key's own source, the
# PKCS#12 file or --cert, puts into the signature). Writes DIR/roots.pem, the
# roots of CHAIN, DIR/path.pem, the path, and DIR/embed.pem, the
# intermediates on the path that CARRIED lacks; refuses a path that does not
# reach a root, or that Windows would not take for code signing.
#   plan_chain SIGNER CHAIN CARRIED DIR
plan_chain() {
  local signer=$1 chain=$2 carried=$3 dir=$4
  sort_certificates "$chain" "$dir" chain "$chain"
  [ -s "$dir/roots.pem" ] ||
    die "$chain holds no root (a certificate that verifies with its own key); --chain needs the root of the authority that issued the certificate, and the intermediates between"
  [ ! -s "$carried" ] || split_pem "$carried" "$dir/parts" carried
  cat "$dir/parts"/carried-*.pem >>"$dir/others.pem" 2>/dev/null

  # Certificates of one name are told apart wherever they are named.
  certificates_py same-names "$dir/same-names" "$signer" "$dir/roots.pem" "$dir/others.pem" 2>"$dir/python.err" ||
    die "$chain holds a certificate that cannot be read"
  same_names=$dir/same-names
  # Windows tries every certificate that bears an issuer's name and holds the
  # key that signed: each such path, best first, is offered to openssl alone
  # (its intermediates, the roots of CHAIN as its only anchors), and the first
  # that openssl takes is the path, whatever the order of CHAIN.
  rm -rf "$dir/candidates" && mkdir "$dir/candidates"
  certificates_py paths "$signer" "$dir/roots.pem" "$dir/others.pem" "$dir/candidates" 2>"$dir/python.err" ||
    die "$chain holds a certificate that cannot be read"
  local candidate='' tried number
  for ((number = 1; ; number++)); do
    tried=$dir/candidates/$number
    [ -d "$tried" ] || break
    if verify_path "$signer" "$dir/roots.pem" "$tried/untrusted.pem" "$tried/verify.log"; then
      candidate=$tried
      break
    fi
  done
  # Where no certificate holds the key that signed, openssl searches the
  # whole of CHAIN and the key's certificates, and its log says where the
  # path breaks; otherwise that of the best path does.
  local through=$dir/others.pem best=$dir/candidates/1 log=$dir/verify.log path=''
  if [ -n "$candidate" ]; then
    through=$candidate/untrusted.pem
  elif [ -d "$best" ] || ! verify_path "$signer" "$dir/roots.pem" "$dir/others.pem" "$log"; then
    [ ! -d "$best" ] || log=$best/verify.log path=$best/path.pem
    # Policies are checked as Windows checks them: an authority that requires
    # an explicit policy refuses a certificate under it that names none it allows.
    grep -q '^error 43 at ' "$log" &&
      die "the path of the certificate $(named "$signer") to a root in $chain breaks a policy constraint: an authority on it requires an explicit policy, and $(named "$signer") names none that the path allows; Windows refuses such a path; use a certificate that the authority issued under its policy"
    grep -qE '^error (2|20) at ' "$log" && [ -s "$best/mismatch" ] &&
      die "the certificate $(named "$signer") does not chain to a root in $chain: $(key_id_mismatch "$best" "$chain" "$dir/parts")"
    die "the certificate $(named "$signer") does not chain to a root in $chain: $(chain_break "$log" "$signer" "$chain" "$path")"
  fi
  build_path "$signer" "$dir/roots.pem" "$through" "$dir/path.pem" ||
    die "openssl verified the certificate $(named "$signer") but gave back no path; report this"
  # Windows refuses MD5 in code-signing paths, and SHA-1 under public roots;
  # the root's own signature is not checked by anyone.
  local weak
  if ! weak=$(certificates_py weak "$dir/path.pem"); then
    die "the certificate ${weak%%$'\t'*} on the path of $(named "$signer") is signed with ${weak#*$'\t'}, which Windows refuses in code signing; use a certificate (and intermediates) that the authority signed with SHA-256 or stronger"
  fi

  # Windows narrows the usage along the path: each authority that limits its
  # extended key usage must allow code signing.
  rm -rf "$dir/path" && mkdir "$dir/path" && split_pem "$dir/path.pem" "$dir/path" c
  local part narrowed count
  count=$(find "$dir/path" -name 'c-*.pem' | wc -l)
  for ((at = 2; at <= count; at++)); do cat "$dir/path/c-$at.pem"; done >"$dir/authorities.pem"
  if ! narrowed=$(certificates_py usage codesigning "$dir/authorities.pem" numbered); then
    die "the authority $(named "$dir/path/c-$((${narrowed%%$'\t'*} + 1)).pem") on the path of $(named "$signer") limits its extended key usage to ${narrowed#*$'\t'}, without Code Signing: Windows takes no code signature under it; use a certificate that the authority issued for code signing"
  fi

  # Into the signature: the intermediates on the path, the root and the
  # certificates that the key's source carries anyway aside.
  local carried_part fingerprint fingerprints=''
  for carried_part in "$dir/parts"/carried-*.pem; do
    [ ! -e "$carried_part" ] || fingerprints+=$(openssl x509 -in "$carried_part" -noout -fingerprint -sha256)$'\n'
  done
  : >"$dir/embed.pem"
  local on_path=''
  for ((at = 2; at <= count; at++)); do
    part=$dir/path/c-$at.pem
    fingerprint=$(openssl x509 -in "$part" -noout -fingerprint -sha256)
    on_path+=$fingerprint$'\n'
    [ "$at" = "$count" ] || grep -qxF -- "$fingerprint" <<<"$fingerprints" || cat "$part" >>"$dir/embed.pem"
  done
  # What --chain holds off the path (a cross-certificate, an expired copy)
  # is named, not dropped without a word.
  : >"$dir/left-out.pem"
  for part in "$dir/parts"/chain-*.pem; do
    is_root "$part" && continue
    fingerprint=$(openssl x509 -in "$part" -noout -fingerprint -sha256)
    grep -qxF -- "$fingerprint" <<<"$on_path" || cat "$part" >>"$dir/left-out.pem"
    on_path+=$fingerprint$'\n'  # each named once
  done
  # shellcheck disable=SC2034 # for the script's report
  root_of_path=$dir/path/c-$count.pem
}

# Why openssl found no path, from its LOG, in words; PATH (when given) is the
# path it was offered, leaf first, where the certificate at a depth is found.
#   chain_break LOG SIGNER CHAIN [PATH]
chain_break() {
  local log=$1 signer=$2 chain=$3 path=${4:-} at code depth file='' subject='' issuer='' part
  local parts=${log%/*}/parts
  at=$(awk '/^error [0-9]* at / { print previous; exit } { previous = $0 }' "$log")
  read -r code depth < <(sed -n 's/^error \([0-9]*\) at \([0-9]*\) depth.*/\1 \2/p' "$log")
  # The certificate where the path broke, and its names as people read them.
  if [ "${depth:-0}" = 0 ]; then
    file=$signer
  elif [ -n "$path" ]; then
    rm -rf "$parts.path" && mkdir "$parts.path" && split_pem "$path" "$parts.path" c
    [ ! -e "$parts.path/c-$((depth + 1)).pem" ] || file=$parts.path/c-$((depth + 1)).pem
  else
    for part in "$parts"/*.pem; do
      [ "$(openssl x509 -in "$part" -noout -subject -nameopt RFC2253 2>/dev/null)" = "subject=$at" ] && file=$part && break
    done
  fi
  [ -z "$file" ] || subject=$(named "$file") issuer=$(issuer_of "$file")
  case $code in
    2 | 20) echo "the issuer of ${subject:-\"$at\"}, \"${issuer:-?}\", is in neither $chain nor the certificates that come with the key; add its certificate (PEM) to --chain" ;;
    # Where no certificate of the issuer's name holds the key that signed.
    7) if [ -z "$path" ]; then
      echo "no certificate named \"${issuer:-?}\" in $chain or among those that come with the key holds the key that signed ${subject:-\"$at\"}; add to --chain the certificate of the authority's key that issued it (PEM)"
    else
      echo "${subject:-\"$at\"}: $(sed -n 's/^error [0-9]* at [0-9]* depth lookup: *//p' "$log" | head -n 1)"
    fi ;;
    19) echo "it leads to ${subject:-\"$at\"}, a root that $chain does not hold; give that root in --chain" ;;
    '') head -n 1 "$log" ;;
    *) echo "${subject:-\"$at\"}: $(sed -n 's/^error [0-9]* at [0-9]* depth lookup: *//p' "$log" | head -n 1)" ;;
  esac
}
