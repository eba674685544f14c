#!/usr/bin/env bash
# Starts the desktop that the tests needing a display, a notification area or a session bus
# share: an X server (Xvfb), a notification area on it (trayer) and a session bus
# (dbus-run-session). They run in the background; their process ids and the environment the tests
# need go into STATE, and stop.sh ends them.
# With "wm", the desktop is a full-HD screen under a window manager (openbox) instead of the
# notification area: the one a viewer has, where windows are placed, activated and given the
# focus by the manager.
#   start.sh STATE [wm]
set -euo pipefail
state=${1:?usage: start.sh STATE [wm]}
kind=${2:-tray}
screen=1280x1024x24
tools=(Xvfb xauth mcookie trayer dbus-run-session)
if [ "$kind" = wm ]; then
  screen=1920x1080x24
  tools=(Xvfb xauth mcookie openbox dbus-run-session)
fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "start.sh: $tool is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
done
if [ -e "$state/xvfb.pid" ]; then
  "$(dirname "$0")/stop.sh" "$state" # what an interrupted run left
fi
rm -rf "$state"
mkdir -p "$state"
failed() {
  echo "start.sh: $1" >&2
  "$(dirname "$0")/stop.sh" "$state"
  exit 1
}

# An X server on the first free display number, reachable only with its cookie. Each process
# writes to its own log, never to this script's output: CTest reads that until every writer ends.
# Two desktops may start at once (CTest runs fixtures side by side): one picks its number at a time.
exec 9>"${TMPDIR:-/tmp}/.qvpvr-desktop-start.lock"
flock 9
display=
for n in $(seq 90 190); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  : >"$state/Xauthority"
  xauth -q -f "$state/Xauthority" add ":$n" . "$(mcookie)"
  Xvfb ":$n" -auth "$state/Xauthority" -nolisten tcp -screen 0 "$screen" >"$state/xvfb.log" 2>&1 </dev/null 9>&- &
  pid=$!
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
    echo "$pid" >"$state/xvfb.pid"
    display=":$n"
    break
  fi
  kill "$pid" 2>/dev/null || true # another server took the number meanwhile
done
exec 9>&-
[ -n "$display" ] || failed "no X server could be started (see $state/xvfb.log)"
export DISPLAY=$display XAUTHORITY=$state/Xauthority

if [ "$kind" = wm ]; then
  # Without a session manager and with its own empty configuration: the defaults of a desktop.
  mkdir -p "$state/config/openbox"
  XDG_CONFIG_HOME=$state/config openbox --sm-disable >"$state/openbox.log" 2>&1 </dev/null &
  echo $! >"$state/openbox.pid"
else
  trayer --edge top --align right --widthtype request --height 24 >"$state/trayer.log" 2>&1 </dev/null &
  echo $! >"$state/trayer.pid"
fi

# dbus-run-session ends its bus when its command ends: the command is a sleep whose id is kept.
dbus-run-session -- sh -c 'printf %s "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus.tmp" && mv "$1/bus.tmp" "$1/bus" &&
  echo $$ >"$1/bus.pid" && exec sleep infinity' sh "$state" >"$state/dbus.log" 2>&1 </dev/null &
for _ in $(seq 100); do
  [ -s "$state/bus" ] && [ -s "$state/bus.pid" ] && break
  sleep 0.1
done
[ -s "$state/bus" ] || failed "no session bus could be started (see $state/dbus.log)"
sleep 0.3
if [ "$kind" = wm ]; then
  kill -0 "$(cat "$state/openbox.pid")" 2>/dev/null || failed "openbox ended at once (see $state/openbox.log)"
else
  kill -0 "$(cat "$state/trayer.pid")" 2>/dev/null || failed "trayer ended at once (see $state/trayer.log)"
fi

{
  echo "DISPLAY=$DISPLAY"
  echo "XAUTHORITY=$XAUTHORITY"
  echo "DBUS_SESSION_BUS_ADDRESS=$(cat "$state/bus")"
} >"$state/env"
if [ "$kind" = wm ]; then
  echo "desktop on $DISPLAY ($screen) with openbox and a session bus"
else
  echo "desktop on $DISPLAY with a notification area and a session bus"
fi
