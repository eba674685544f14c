#!/usr/bin/env bash
# Runs a command on the desktop start.sh started: its display, cookie and session bus.
#   run.sh STATE COMMAND [ARGUMENT...]
set -euo pipefail
state=${1:?usage: run.sh STATE COMMAND...}
shift
[ -s "$state/env" ] || { echo "run.sh: the desktop is not running (start.sh $state)" >&2; exit 1; }
while IFS='=' read -r name value; do
  export "$name=$value"
done <"$state/env"
exec "$@"
