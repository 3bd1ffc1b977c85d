#!/bin/sh
# Builds the decoder's fuzz target with clang (libFuzzer, ASan, UBSan) and runs it, once on
# the host's form of the decoder and once on the board's (the code the MIPS build compiles).
#   fuzz/run.sh [runs]     default 200000 for each form; the corpus grows in build-fuzz/corpus
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-200000}
build=${TARNISK_FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$build/corpus"
cp "$here"/corpus/* "$build/corpus/"

for form in host board; do
  case $form in
    host) defines= ;;
    board) defines=-DTARNISK_DECODER_BOARD_FORM=1 ;;
  esac
  clang++-14 -std=c++17 -g -O2 -fno-omit-frame-pointer $defines \
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
      -I"$root" $(pkg-config --cflags liblzma) \
      "$here/fuzz_decoder.cpp" "$root/decompress/lzma_decoder.cpp" "$root/decompress/payload_header.cpp" \
      $(pkg-config --libs liblzma) -o "$build/fuzz_decoder_$form"
  echo "fuzzing the decoder's $form form"
  "$build/fuzz_decoder_$form" -runs="$runs" -max_len=4096 -timeout=10 -seed=${TARNISK_FUZZ_SEED:-1} \
      -print_final_stats=1 "$build/corpus"
done
