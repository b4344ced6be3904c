# shellcheck shell=bash
# The signing key's password or PIN, for tools/sign-release.sh (sourced; needs
# its die). Whatever its source, the secret is one line, and osslsigncode and
# openssl both get exactly that line, followed by a line end, in a file of
# mode 600 that only they read: they would otherwise each cut a file
# differently (openssl keeps a carriage return, osslsigncode reads past the
# first line).

# Writes the secret to FILE, from one of the sources (file, variable or
# terminal), and nothing else.
#   write_secret FILE PASSWORD_FILE PASSWORD_VARIABLE
# shellcheck disable=SC2154 # top is the script's
write_secret() {
  local out=$1 file=$2 variable=$3 secret status=0
  if [ -n "$file" ]; then
    # The first line, without its line end (LF or CRLF) and without the byte
    # order mark that Windows editors put first; in UTF-16 when it starts
    # with that one's mark, as Windows PowerShell 5.1's > writes it. A pipe
    # is read as well: it keeps the password off the disk. A zero-byte file,
    # or a first line that is empty, is an empty password.
    (umask 077 && python3 "$top/tools/sign/certificates.py" password "$file" "$out") 2>/dev/null || status=$?
    [ "$status" != 5 ] ||
      die "the password file $file is neither UTF-8 nor UTF-16 text (with its byte order mark); save it as UTF-8"
    [ "$status" = 0 ] || die "the password file $file cannot be read"
    return 0
  elif [ -n "$variable" ]; then
    secret=${!variable}
    case $secret in
      *$'\n'* | *$'\r'*)
        die "the environment variable $variable holds a line break; a password or PIN is one line (set it with read -rs $variable)" ;;
    esac
  elif [ -t 0 ] || { : </dev/tty; } 2>/dev/null; then
    IFS= read -r -s -p "password or PIN of the signing key: " secret </dev/tty || die "no password given"
    echo >&2
  else
    die "no password: give --password-env VAR or --password-file FILE, or run it from a terminal"
  fi
  (umask 077 && printf '%s\n' "$secret" >"$out") 2>/dev/null || die "cannot write the password's file in $(dirname "$out")"
}
