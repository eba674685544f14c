#!/usr/bin/env bash
# Starts the desktop that the tests needing a display, a notification area or a session bus
# share: an X server (Xvfb), a notification area on it (trayer) and a session bus
# (dbus-run-session). They run in the background; their process ids and the environment the tests
# need go into STATE, and stop.sh ends them.
#   start.sh STATE
set -euo pipefail
state=${1:?usage: start.sh STATE}
for tool in Xvfb xauth mcookie trayer dbus-run-session; do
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
display=
for n in $(seq 90 190); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  : >"$state/Xauthority"
  xauth -q -f "$state/Xauthority" add ":$n" . "$(mcookie)"
  Xvfb ":$n" -auth "$state/Xauthority" -nolisten tcp -screen 0 1280x1024x24 >"$state/xvfb.log" 2>&1 </dev/null &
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
[ -n "$display" ] || failed "no X server could be started (see $state/xvfb.log)"
export DISPLAY=$display XAUTHORITY=$state/Xauthority

trayer --edge top --align right --widthtype request --height 24 >"$state/trayer.log" 2>&1 </dev/null &
echo $! >"$state/trayer.pid"

# dbus-run-session ends its bus when its command ends: the command is a sleep whose id is kept.
dbus-run-session -- sh -c 'printf %s "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus.tmp" && mv "$1/bus.tmp" "$1/bus" &&
  echo $$ >"$1/bus.pid" && exec sleep infinity' sh "$state" >"$state/dbus.log" 2>&1 </dev/null &
for _ in $(seq 100); do
  [ -s "$state/bus" ] && [ -s "$state/bus.pid" ] && break
  sleep 0.1
done
[ -s "$state/bus" ] || failed "no session bus could be started (see $state/dbus.log)"
sleep 0.3
kill -0 "$(cat "$state/trayer.pid")" 2>/dev/null || failed "trayer ended at once (see $state/trayer.log)"

{
  echo "DISPLAY=$DISPLAY"
  echo "XAUTHORITY=$XAUTHORITY"
  echo "DBUS_SESSION_BUS_ADDRESS=$(cat "$state/bus")"
} >"$state/env"
echo "desktop on $DISPLAY with a notification area and a session bus"
