# shellcheck shell=bash
# The signing key's password or PIN, for tools/sign-release.sh (sourced; needs
# its die). Whatever its source, the secret is one line, and osslsigncode and
# openssl both get exactly that line, followed by a line end, in a file of
# mode 600 that only they read: they would otherwise each cut a file
# differently (openssl keeps a carriage return, osslsigncode reads past the
# first line).

# The first line of FILE without its line end (LF or CRLF), and without the
# byte order mark that some Windows editors put first. A zero-byte file, or a
# first line that is empty, is an empty password.
secret_from_file() {
  local line=''
  IFS= read -r line <"$1" || true
  line=${line%$'\r'}
  printf '%s' "${line#$'\xef\xbb\xbf'}"
}

# Writes the secret to FILE, from one of the sources (file, variable or
# terminal), and nothing else.
#   write_secret FILE PASSWORD_FILE PASSWORD_VARIABLE
write_secret() {
  local out=$1 file=$2 variable=$3 secret
  if [ -n "$file" ]; then
    secret=$(secret_from_file "$file")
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
  (umask 077 && printf '%s\n' "$secret" >"$out") || die "cannot write the password's file in $(dirname "$out")"
}
