#!/usr/bin/env bash
# Builds the Debian package, installs it as a user would, checks what it installed, and purges it
# again, leaving nothing behind. The test command runs this in CI (as root, when no qvpvr package
# is installed); by hand: sudo scripts/package-check.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_PACKAGE_BUILD_DIR:-$top/build-package}
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: installs a package, run it as root" >&2
  exit 2
fi
if dpkg-query -W -f='${Status}' qvpvr 2>/dev/null | grep -q 'install ok installed'; then
  echo "package-check: a qvpvr package is installed already; it is left alone" >&2
  exit 2
fi

cmake -S "$top" --preset package -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target package
deb=$(ls -t "$build"/qvpvr_*.deb | head -1)
echo "== $deb"
dpkg-deb -f "$deb" Package Version Depends Recommends Suggests

home=$(mktemp -d)
runtime=$(mktemp -d)
installed=
finish() {
  pkill -f "qvtaskd --store $home" 2>/dev/null || true
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q qvpvr >/dev/null || true
  fi
  rm -rf "$home" "$runtime"
}
trap finish EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
installed=1

echo "== the menu entry, the autostart entry and the user unit"
desktop-file-validate /usr/share/applications/qvpvrsched.desktop
desktop-file-validate /etc/xdg/autostart/qvtaskd.desktop
grep -qx 'Icon=qvpvrsched' /usr/share/applications/qvpvrsched.desktop
test -f /usr/share/icons/hicolor/scalable/apps/qvpvrsched.svg
test -f /usr/share/icons/hicolor/48x48/apps/qvpvrsched.png
XDG_RUNTIME_DIR=$runtime systemd-analyze --user verify /usr/lib/systemd/user/qvtaskd.service
dpkg-query --showformat='${Conffiles}\n' --show qvpvr | grep -q /etc/xdg/autostart/qvtaskd.desktop

echo "== the wake alarm's udev rule"
# udevadm test needs a clock, which a build machine may lack: each line of the rule is read as udev
# reads one (a comment, or KEY=="value" matches and KEY+="value" actions, comma-separated), and it
# hands the alarm to the group video, nothing else.
rule=/usr/lib/udev/rules.d/60-qvpvr-wakealarm.rules
test -f "$rule"
pair='[A-Z]+(\{[a-z_]+\})?[[:space:]]*(==|!=|\+=|=|:=)[[:space:]]*"[^"]*"'
while IFS= read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  echo "$line" | grep -Eq "^$pair([[:space:]]*,[[:space:]]*$pair)*$" || { echo "not a udev rule line: $line"; exit 1; }
  echo "$line" | grep -q 'SUBSYSTEM=="rtc"'
  echo "$line" | grep -q 'chgrp video /sys%p/wakealarm'
done <"$rule"
if [ -e /sys/class/rtc/rtc0 ]; then
  udevadm test --action=add /class/rtc/rtc0 2>&1 | grep -q 'chgrp video'
fi

echo "== the programs"
/usr/bin/qvtasks --help >/dev/null
/usr/bin/qvguide --help >/dev/null
# The store helper starts, reads the end of its input and ends; the windows' program links no
# libssh of its own: that stays in the helper.
/usr/libexec/qvpvr/qvstorehelper </dev/null
if readelf -d /usr/bin/qvpvrsched | grep -q 'NEEDED.*libssh'; then
  echo "the program links libssh itself"
  exit 1
fi
for page in qvpvrsched qvsched qvtasks qvtaskd qvguide; do
  test -f "/usr/share/man/man1/$page.1.gz"
done
# The guide's SQLite driver is a plugin no binary links: a listing imported and read back proves
# that the package brings it.
imported=$(printf '%s\n' '<tv><channel id="c1"><display-name>One</display-name></channel>' \
  '<programme start="20261224180000 +0000" stop="20261224183000 +0000" channel="c1"><title>News</title></programme></tv>' \
  | /usr/bin/qvguide --home "$home" import -)
test "$imported" = 'imported 1 programmes on 1 channels'
/usr/bin/qvguide --home "$home" search news >"$home/found.txt"
grep -q 'News' "$home/found.txt"

echo "== a headless start of the installed program"
QVPVR_HOME=$home env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/qvpvrsched >"$home/out.txt" 2>&1 &
program=$!
# The window's log is complete once the start is over; the player loads after the first paint.
for _ in $(seq 1 60); do
  grep -q 'DI Dedudariz Log file closed' "$home/qvpvrserr.log" 2>/dev/null && break
  sleep 0.5
done
sleep 3
status=0
grep -q 'DI Dedudariz Log file closed' "$home/qvpvrserr.log" || { echo "the program did not finish its start"; status=1; }
grep -q '/usr/lib/.*/qvpvr/qvplayer_mpv.so' "/proc/$program/maps" || { echo "the player plugin was not loaded"; status=1; }
pgrep -f "/usr/bin/qvtaskd --store $home" >/dev/null || { echo "the task service beside the program was not started"; status=1; }
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
if grep -q 'Playback is not installed' "$home/out.txt"; then
  echo "playback is not installed"
  status=1
fi
[ "$status" -eq 0 ] || { cat "$home/out.txt"; exit 1; }

echo "== lintian"
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if echo "$lintian_out" | grep -q '^E:'; then
  echo "lintian found errors"
  exit 1
fi

echo "== removed, the user's data stays"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q qvpvr >/dev/null
installed=
test ! -e /usr/bin/qvpvrsched
test ! -e /etc/xdg/autostart/qvtaskd.desktop
test -f "$home/qvpvrserr.log"
echo "package-check: passed"
