#!/usr/bin/env bash
# Runs a Windows program of the message-box scenarios under its emulator, on
# an Xvfb display shared by all of them:
#   run-gui.sh STATE_DIR EMULATOR... -- PROGRAM [ARGS...]
#   run-gui.sh STATE_DIR --stop [STOP_COMMAND...]
# The emulator must use a Wine prefix of its own: Wine's desktop process
# picks the display driver once for every process of a prefix, so one
# process started without a display there would hide every box after it.
# The first run starts Xvfb (it chooses a free display itself) and makes the
# prefix's windows unmanaged, so closing a box does not wait two seconds
# for a window manager that is not there. --stop ends Xvfb and runs
# STOP_COMMAND (the emulator's own way to stop the prefix's server).
set -euo pipefail

state=$1; shift
mkdir -p "$state"
state=$(cd "$state" && pwd)

if [[ ${1:-} == --stop ]]; then
  shift
  if [[ -f $state/xvfb.pid ]]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
  fi
  if (($#)); then "$@" || true; fi
  exit 0
fi

emulator=()
while (($#)) && [[ $1 != -- ]]; do emulator+=("$1"); shift; done
[[ ${1:-} == -- ]] || { echo "run-gui.sh: missing -- before the program" >&2; exit 2; }
shift

exec 9>"$state/lock"
flock 9
if ! { [[ -f $state/xvfb.pid && -s $state/display ]] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }; then
  rm -f "$state/display"
  # Started from a subshell that ends at once, so that Xvfb is no child of
  # this shell: the shell becomes the emulator command below, and util-linux
  # script (run-in-terminal.sh) spins in waitpid after its command has ended
  # for as long as it has any child left.
  (
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$state/display" 9>&- </dev/null >/dev/null 2>&1 &
    echo $! >"$state/xvfb.pid"
  )
  for _ in $(seq 1 250); do
    [[ -s $state/display ]] && break
    sleep 0.02
  done
  [[ -s $state/display ]] || { echo "run-gui.sh: Xvfb did not start" >&2; exit 2; }
fi
export DISPLAY=":$(head -n1 "$state/display")"
if [[ ! -f $state/unmanaged ]]; then
  "${emulator[@]}" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      9>&- </dev/null >/dev/null 2>&1
  touch "$state/unmanaged"
fi
flock -u 9
exec 9>&-

exec "${emulator[@]}" "$@"
