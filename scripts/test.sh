#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest.
# Locale, time zone and fonts are pinned for the tests by CTest itself (cmake/QvTest.cmake).
# In CI (CI=true) a compiler warning fails the build, and the suite runs a second time built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset, in build-asan/ or
# $QVPVR_ASAN_BUILD_DIR), and then the Debian package is built, installed, checked and purged.
# Arguments go to both CTest runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_BUILD_DIR:-$top/build}
asan_build=${QVPVR_ASAN_BUILD_DIR:-$top/build-asan}
configure=()
if [ "${CI:-}" = true ]; then
  export QVPVR_PRESET=ci
  configure+=(-DQVPVR_WERROR=ON)
fi
"$top/scripts/deps.sh" --tests
"$top/scripts/build.sh" "${configure[@]}"
export LC_ALL=C.UTF-8 TZ=UTC
if [ "${CI:-}" != true ]; then
  exec ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
fi

# The first run spends most of its time waiting for the task service's timers, so the sanitizer
# build compiles meanwhile, in a session of its own so that it can be ended as a whole.
cmake -S "$top" --preset asan -B "$asan_build" "${configure[@]}" >/dev/null
asan_log=$(mktemp)
asan_pid=
cleanup() {
  if [ -n "$asan_pid" ]; then kill -- -"$asan_pid" 2>/dev/null || true; fi
  rm -f "$asan_log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
setsid cmake --build "$asan_build" -j"$(nproc)" >"$asan_log" 2>&1 &
asan_pid=$!
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
built=0
wait "$asan_pid" || built=$?
asan_pid=
if [ "$built" -ne 0 ]; then
  cat "$asan_log"
  exit "$built"
fi
ctest --test-dir "$asan_build" --output-on-failure -j"$(nproc)" "$@"

# Last, the Debian package: built, installed, checked and purged again (scripts/package-check.sh),
# on a machine where that touches nothing of the user's: as root, with no qvpvr package installed.
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' qvpvr 2>/dev/null | grep -q 'install ok installed'; then
  "$top/scripts/package-check.sh"
else
  echo "test.sh: the package check needs root and no installed qvpvr package; skipped"
fi
