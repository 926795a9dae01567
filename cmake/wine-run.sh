#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, creating the prefix
# on first use with Wine's null graphics driver so that no display is needed.
# With TARVI_WINE_DISPLAY=1 and a DISPLAY (a desktop or Xvfb) the program runs
# in a sibling prefix with Wine's X11 driver instead, so its windows show.
set -euo pipefail
prefix=$1
shift
graphics=null
if [ "${TARVI_WINE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  prefix=$prefix-display
  graphics=x11
fi
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    if ! wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d $graphics \
      /f >/dev/null 2>&1; then
      echo "wine-run.sh: cannot choose Wine's $graphics graphics driver" \
           "in $prefix" >&2
      exit 1
    fi
    wineserver -w
    touch "$prefix/.ready"
  fi
  flock -u 9
  exec 9>&-
fi
# A failure is named on stderr, as the program's own output may say nothing
# (Wine's messages are off, and a program killed before it flushed its output
# leaves none), and a script that runs several programs under `set -e` stops
# without a word. The exit status stays the program's own.
status=0
wine "$@" || status=$?
if [ "$status" -ne 0 ]; then
  hint=
  [ "$WINEDEBUG" = -all ] &&
    hint=" (Wine's own messages are off; WINEDEBUG=err+all shows them)"
  echo "wine-run.sh: $* exited with code $status$hint" >&2
fi
exit "$status"
