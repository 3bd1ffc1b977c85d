#!/usr/bin/env bash
# Instructions per output byte of the decoder on the target, counted by the board simulator
# while it boots 4 MiB of real MIPS code (libc + libstdc++ of the cross packages, lc=1 lp=2
# pb=2, preset 9e), with the loader built at each optimisation level.
#   bench/target_instructions.sh [-Os -O2 ...]
set -euo pipefail
cd "$(dirname "$0")/.."
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(-Os -O2)

scripts/install-deps.sh
for level in "${levels[@]}"; do
  build="build-bench${level}"
  cmake -S . -B "$build" -DTARNISK_LOADER_OPT="$level" > /dev/null
  cmake --build "$build" -j "$(nproc)" --target image_boot_mips_4m boot_instructions > /dev/null
  printf '%-4s ' "$level"
  "$build/bench/boot_instructions" "$build/images/boot_mips_4m" "$build/tests/boot/fixtures/mips-4m.bin"
done
