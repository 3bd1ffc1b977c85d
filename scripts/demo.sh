#!/usr/bin/env bash
# Builds the boot image from the demo kernel and boots it on the board simulator: what
# follows is the board's serial console.
#   scripts/demo.sh [build dir] [simulator options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

scripts/install-deps.sh
cmake -S . -B "$build" > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target image_main tarnisk-sim > "$build.build.log" 2>&1 || {
  cat "$build.build.log"; exit 1; }
cat "$build/images/main/size-report.txt"
echo
exec "$build/sim/tarnisk-sim" "$@" "$build/images/main/tarnisk.elf"
