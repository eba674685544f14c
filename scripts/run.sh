#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program. Without a display it runs headless
# until stopped with Ctrl-C.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
exec "${QVPVR_BUILD_DIR:-$top/build}/bin/qvpvrsched"
