#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest.
# Locale, time zone and fonts are pinned for the tests by CTest itself (cmake/QvTest.cmake).
# In CI (CI=true) a compiler warning fails the build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_BUILD_DIR:-$top/build}
configure=()
if [ "${CI:-}" = true ]; then
  configure+=(-DQVPVR_WERROR=ON)
fi
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "${configure[@]}"
cd "$build"
export LC_ALL=C.UTF-8 TZ=UTC
ctest --output-on-failure -j"$(nproc)" "$@"
