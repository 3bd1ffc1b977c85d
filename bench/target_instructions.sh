#!/usr/bin/env bash
# Instructions per output byte of the decoder on the target, counted by the board simulator
# while it boots a payload, with the loader built at each optimisation level.
#   bench/target_instructions.sh [--payload FILE] [-Os -O2 ...]
# Without --payload: 4 MiB of real MIPS code (libc + libstdc++ of the cross packages).
# FILE is a raw kernel, compressed as that payload is (lc=1 lp=2 pb=2, preset 9e), or, if
# its name ends in .lzma, a ready stream, used byte for byte. TARNISK_JOBS caps the build's
# parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

payload=
levels=()
while [ $# -gt 0 ]; do
  case $1 in
    --payload)
      [ $# -ge 2 ] || { echo "target_instructions: --payload needs a file" >&2; exit 2; }
      payload=$(realpath "$2")
      [ -f "$payload" ] || { echo "target_instructions: no such file: $2" >&2; exit 2; }
      shift 2 ;;
    *) levels+=("$1"); shift ;;
  esac
done
[ ${#levels[@]} -gt 0 ] || levels=(-Os -O2)

scripts/install-deps.sh
for level in "${levels[@]}"; do
  build="build-bench${level}"
  # The payload options are set on every run, so that a build directory never keeps
  # the payload of an earlier one.
  kernel_option= stream_option=
  case $payload in
    "") ;;
    *.lzma) stream_option=$payload ;;
    *) kernel_option=$payload ;;
  esac
  cmake -S . -B "$build" -DTARNISK_LOADER_OPT="$level" -DTARNISK_KERNEL="$kernel_option" \
        -DTARNISK_PAYLOAD="$stream_option" -DTARNISK_PAYLOAD_ARGS="--lc;1;--lp;2;--pb;2;--preset;9;--extreme" \
        > /dev/null
  if [ -z "$payload" ]; then
    image=boot_mips_4m
    kernel="$build/tests/boot/fixtures/mips-4m.bin"
  else
    image=main
    kernel=$payload
  fi
  cmake --build "$build" -j "${TARNISK_JOBS:-$(nproc)}" --target "image_$image" boot_instructions > /dev/null
  if [ -n "$stream_option" ]; then
    # Only the decoded size is needed: xz decodes the stream as the reference.
    kernel="$build/bench/payload-kernel.bin"
    xz --format=lzma --decompress --stdout "$payload" > "$kernel"
  fi
  printf '%-4s ' "$level"
  "$build/bench/boot_instructions" "$build/images/$image" "$kernel"
done
