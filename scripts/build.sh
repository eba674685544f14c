#!/usr/bin/env bash
# Configures (a preset of CMakePresets.json: $QVPVR_PRESET, else default) and builds into build/
# (or $QVPVR_BUILD_DIR). Arguments go to the configure step, for example -DQVPVR_WERROR=ON.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QVPVR_BUILD_DIR:-$top/build}
cmake -S "$top" --preset "${QVPVR_PRESET:-default}" -B "$build" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
