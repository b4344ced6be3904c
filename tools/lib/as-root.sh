# shellcheck shell=bash
# as_root COMMAND [ARGS...]: runs the command as root, through sudo unless
# this shell is root already (sourced).
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}
