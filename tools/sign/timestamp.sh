# shellcheck shell=bash
# The timestamp server's answer and the timestamp's certificates, for
# tools/sign-release.sh (sourced after chain.sh), in words when they fail.
# Windows validates a timestamp with the certificates of the server's reply
# and its own roots: an intermediate that only --tsa-chain holds is missing
# there once the signing certificate expires.
# shellcheck disable=SC2154 # osslsigncode, top, work, tsa_chain, timestamp, timestamp_timeout and https_ca are the script's

# The timestamp token in SIGNED's signature, judged (timestamps.py token:
# the first word of its verdict, then the rest, tab-separated), its
# certificates to OUT and the one that signed it to OUT.signer (PEM).
#   read_token SIGNED OUT
read_token() {
  local signature=${2%/*}/signature.pem
  rm -f "$signature" "$2" "$2.signer"
  "$osslsigncode" extract-signature -pem -in "$1" -out "$signature" >/dev/null 2>&1 &&
    python3 "$top/tools/sign/timestamps.py" token "$signature" "$2" "$2.signer"
}

# The certificates of the timestamp reply in SIGNED's signature to OUT (PEM).
#   reply_certificates SIGNED OUT
reply_certificates() {
  read_token "$1" "$2" >/dev/null && [ -s "$2" ]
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

# What the timestamp server answers to a request of the tool's own, in words,
# when the answer is what made timestamping fail; nothing when it grants a
# timestamp. Decided from the HTTP status, the content type and the parsed
# reply, never from osslsigncode's words, which differ by version.
#   timestamp_answer
timestamp_answer() {
  local verdict status fields why
  verdict=$(timeout -k 5 "$timestamp_timeout" /usr/bin/python3 "$top/tools/sign/timestamps.py" ask "$timestamp" \
    "$timestamp_timeout" ${https_ca:+"$https_ca"})
  status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    verdict=silent
  elif [ "$status" != 0 ]; then
    return
  fi
  mapfile -t fields <<<"${verdict//$'\t'/$'\n'}"
  case ${fields[0]} in
    silent) echo "the timestamp server $timestamp did not answer within $timestamp_timeout s; check the URL and the network, or sign without --timestamp" ;;
    unreachable) echo "the timestamp server $timestamp did not answer; check the URL and the network, or sign without --timestamp" ;;
    untrusted)
      echo "the timestamp server $timestamp answered over HTTPS with a certificate that ${https_ca:-"the system's CA certificates"} do not trust; name its CA (PEM) with --timestamp-https-ca, or use its http:// address" ;;
    refused)
      # Its own words say why, or else its failure bits.
      why=${fields[2]:+, \"${fields[2]}\"}
      [ -n "$why" ] || why=${fields[3]:+, failure: ${fields[3]}}
      echo "the timestamp server $timestamp refused to timestamp (status ${fields[1]}$why); try another server of the authority, or sign without --timestamp" ;;
    not-http) echo "the timestamp server $timestamp answered with bytes that are no HTTP reply; check the URL (its scheme and port), or sign without --timestamp" ;;
    http) echo "the timestamp server $timestamp answered with HTTP status ${fields[1]} (${fields[2]}), not a timestamp reply; check the URL, or sign without --timestamp" ;;
    content)
      if [ "${fields[1]}" = text/html ]; then
        echo "the timestamp server $timestamp answered with an HTML page (Content-Type text/html), not a timestamp reply; check the URL (it may be a web page's), or sign without --timestamp"
      else
        echo "the timestamp server $timestamp answered with Content-Type ${fields[1]}, not a timestamp reply (application/timestamp-reply); check the URL, or sign without --timestamp"
      fi ;;
    garbage) echo "the timestamp server $timestamp answered with ${fields[1]} bytes that are no timestamp reply; check the URL, or sign without --timestamp" ;;
    no-token) echo "the timestamp server $timestamp granted the timestamp (status ${fields[1]}) but its reply holds no timestamp token; try another server of the authority, or sign without --timestamp" ;;
    other-data) echo "the timestamp server $timestamp answered with a timestamp of other data than it was asked to timestamp; try another server of the authority, or sign without --timestamp" ;;
  esac
}

# Why the timestamp in SIGNED (of ARCH) does not verify, in words.
#   timestamp_break SIGNED ARCH
timestamp_break() {
  local against=${tsa_chain:-"the system's CA certificates"} dir=$work/tsa-path part lacking=() verdict fields signer
  mkdir -p "$dir"
  verdict=$(read_token "$1" "$dir/token.pem")
  mapfile -t fields <<<"${verdict//$'\t'/$'\n'}"
  [ ! -s "$dir/token.pem.signer" ] || signer=$(subject_of "$dir/token.pem.signer")
  case ${fields[0]:-} in
    none)
      verdict=$(timestamp_answer)
      echo "${verdict:-"the signed $2 release carries no timestamp, though the timestamp server $timestamp grants one when asked: osslsigncode signed without it; sign again, or sign without --timestamp"}"
      return ;;
    other-data)
      echo "the timestamp in the signed $2 release is of other data: its digest is not that of the signature it is attached to, so the timestamp server $timestamp answers for another request; try another server of the authority, or sign without --timestamp"
      return ;;
    no-certificate)
      echo "the timestamp server $timestamp sent its timestamp without the certificate that signed it (${fields[1]}): Windows could not validate the timestamp; use a timestamp server whose replies carry their certificate, or sign without --timestamp"
      return ;;
    bad-signature)
      echo "the timestamp in the signed $2 release does not verify with its own certificate \"$signer\": its signature is not of its contents by that certificate's key; the reply was changed on its way, or the server signs wrongly; try another server of the authority, or sign without --timestamp"
      return ;;
    expired)
      echo "the timestamp server $timestamp signed the timestamp with its certificate \"$signer\", which had expired (on ${fields[1]}) at the timestamp's time, ${fields[2]}: Windows takes no such timestamp; try another server of the authority, or sign without --timestamp"
      return ;;
    not-yet-valid)
      echo "the timestamp server $timestamp signed the timestamp with its certificate \"$signer\", which was not yet valid (from ${fields[1]}) at the timestamp's time, ${fields[2]}: Windows takes no such timestamp; try another server of the authority, or sign without --timestamp"
      return ;;
    no-time-stamping)
      echo "the timestamp server $timestamp signed the timestamp with its certificate \"$signer\", whose extended key usage is ${fields[1]:-"not given (none)"}, without Time Stamping: Windows takes no such timestamp; try another server of the authority, or sign without --timestamp"
      return ;;
  esac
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
