# Sourced by the scripts that run Windows programs: 64-bit Wine, quiet and
# headless, in a prefix of the caller's choosing.
#   wine_prefix DIR   makes DIR a Wine prefix (once) and uses it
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
