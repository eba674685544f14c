#!/usr/bin/env bash
# Ends what start.sh started, by the ids it kept in STATE: the notification area or the window
# manager, the session bus (ending its command ends dbus-run-session and its bus) and the X server.
#   stop.sh STATE
set -uo pipefail
state=${1:?usage: stop.sh STATE}
# Whether the process still runs; one that ended but that nobody has collected yet does not.
running() {
  kill -0 "$1" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}
end() {
  local file=$state/$1 pid
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do
      running "$pid" || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$file"
}
end trayer.pid
end openbox.pid
end bus.pid
end xvfb.pid
rm -f "$state/env"
exit 0
