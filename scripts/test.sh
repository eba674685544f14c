#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest.
# Locale, time zone and fonts are pinned for the tests by CTest itself (cmake/QvTest.cmake).
# In CI (CI=true) a compiler warning fails the build, and the suite runs a second time built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the asan preset, in build-asan/ or
# $QVPVR_ASAN_BUILD_DIR). Arguments go to both CTest runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_BUILD_DIR:-$top/build}
asan_build=${QVPVR_ASAN_BUILD_DIR:-$top/build-asan}
ci=false
configure=()
if [ "${CI:-}" = true ]; then
  ci=true
  configure+=(-DQVPVR_WERROR=ON)
fi
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "${configure[@]}"
export LC_ALL=C.UTF-8 TZ=UTC
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
if $ci; then
  cmake -S "$top" --preset asan -B "$asan_build" "${configure[@]}" >/dev/null
  cmake --build "$asan_build" -j"$(nproc)"
  ctest --test-dir "$asan_build" --output-on-failure -j"$(nproc)" "$@"
fi
