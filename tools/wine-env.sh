# shellcheck shell=bash
# Sourced by the scripts that run Windows programs: 64-bit Wine, quiet and
# headless, in a prefix of the caller's choosing.
#   wine_prefix DIR   makes DIR a Wine prefix (once) and uses it
#   wine_temporary_prefix   the same in a temporary folder, removed on exit
#   "$WINE" PROGRAM   runs a Windows program there
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all
# Without these two a fresh prefix makes every process start take seconds.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

wine_prefix() {
  export WINEPREFIX=$1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1
    "$WINESERVER" -w
  fi
}

# Makes a temporary folder, $wine_work, with a fresh prefix in it that is used
# from now on. When the calling script exits, the prefix's wineserver is
# stopped and the folder removed.
wine_temporary_prefix() {
  wine_work=$(mktemp -d "${TMPDIR:-/tmp}/tovaldrine-wine.XXXXXX") || return 1
  trap '"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null; rm -rf "$wine_work"' EXIT
  wine_prefix "$wine_work/prefix"
}
