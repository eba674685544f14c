#!/usr/bin/env bash
# Configures and builds into build/ (or $QVPVR_BUILD_DIR). Arguments go to the configure step,
# for example -DQVPVR_WERROR=ON.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
