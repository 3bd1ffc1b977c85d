#!/usr/bin/env bash
# Builds the boot image from the demo kernel and boots it on the board simulator: what
# follows is the board's serial console.
#   scripts/demo.sh [build dir] [simulator options...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true

scripts/install-deps.sh
# Always the demo kernel, even in a tree that was once configured with a kernel of your own.
cmake -S . -B "$build" -DTARNISK_KERNEL= -DTARNISK_PAYLOAD= > "$build.configure.log" 2>&1 || {
  cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target image_main tarnisk-sim > "$build.build.log" 2>&1 || {
  cat "$build.build.log"; exit 1; }
cat "$build/images/main/size-report.txt"
echo
exec "$build/sim/tarnisk-sim" "$@" "$build/images/main/tarnisk.elf"
