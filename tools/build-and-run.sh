#!/usr/bin/env bash
# Builds the Windows plug-in bundle and loads it in the project's own host
# under Wine. Extra arguments go to the host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tarvi_module tarvi_host
bundle="build/windows/Tarvi Spindrel.vst3"
echo "bundle: $bundle"
exec cmake/wine-run.sh build/windows/wineprefix build/windows/tools/host/tarvi-host.exe "$bundle" "$@"
