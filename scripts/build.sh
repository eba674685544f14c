#!/usr/bin/env bash
# Configures (the default preset of CMakePresets.json) and builds into build/ (or
# $QVPVR_BUILD_DIR). Arguments go to the configure step, for example -DQVPVR_WERROR=ON.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_BUILD_DIR:-$top/build}
cmake -S "$top" --preset default -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
