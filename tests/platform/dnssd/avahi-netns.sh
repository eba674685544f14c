#!/bin/sh
# The first process of a network, mount and process namespace of its own (unshare): a system bus
# and, when asked, an Avahi daemon that sees nothing but the loopback interface, so that nothing
# reaches the machine's real network. Commands come one a line on standard input: "avahi" starts
# the daemon, "stop-avahi" ends it. When the input ends (the test ended, however it ended) this
# script ends, and the kernel ends every other process of the namespace with it.
#   avahi-netns.sh FOLDER   (FOLDER holds bus.conf and avahi.conf; the bus listens on FOLDER/bus)
set -eu
dir=$1
ip link set lo up
# Avahi keeps its pid file and socket in /run/avahi-daemon: a private /run keeps them apart from
# the machine's daemon and from other tests.
mount -t tmpfs tmpfs /run
mkdir /run/avahi-daemon
dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/dbus.log" 2>&1 &
i=0
while [ ! -S "$dir/bus" ]; do
  i=$((i + 1))
  if [ "$i" -gt 300 ]; then echo "no bus (see $dir/dbus.log)"; exit 1; fi
  sleep 0.1
done
echo bus
avahi=
while read -r command; do
  case $command in
  avahi)
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/bus avahi-daemon --no-drop-root --no-chroot --no-rlimits \
      --no-proc-title -f "$dir/avahi.conf" >>"$dir/avahi.log" 2>&1 &
    avahi=$!
    echo avahi ;;
  stop-avahi)
    if [ -n "$avahi" ]; then kill "$avahi"; wait "$avahi" || true; avahi=; fi
    echo stopped ;;
  esac
done
