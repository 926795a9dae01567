#!/usr/bin/env bash
# Builds the Windows plug-in bundle and loads it in the project's own host
# under Wine. Without arguments the host prints what the plug-in offers and
# then processes a short drum-like test signal through it; any arguments go
# to the host instead, after the bundle (see tarvi-host --help), e.g.
#   bash tools/build-and-run.sh process --input song.wav --output out.wav
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target tarvi_module tarvi_host
bundle="build/windows/Tarvi Spindrel.vst3"
echo "bundle: $bundle"
# Wine wants an absolute prefix path.
run=(cmake/wine-run.sh "$PWD/build/windows/wineprefix"
     build/windows/tools/host/tarvi-host.exe)
if [ $# -gt 0 ]; then
  exec "${run[@]}" "$bundle" "$@"
fi
"${run[@]}" "$bundle" info
exec "${run[@]}" "$bundle" process --signal beat --duration 2
