#!/usr/bin/env bash
# Builds every configuration and runs every test: the portable code natively
# (plain and with sanitizers) and the Windows module and tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
status=0
for preset in native sanitize windows; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
exit $status
