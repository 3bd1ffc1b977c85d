#!/bin/sh
# Builds the decoder's fuzz target with clang (libFuzzer, ASan, UBSan) and runs it.
#   fuzz/run.sh [runs]     default 200000; the corpus grows in build-fuzz/corpus
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-200000}
build=${TARNISK_FUZZ_BUILD:-$root/build-fuzz}
mkdir -p "$build/corpus"

clang++-14 -std=c++17 -g -O2 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" $(pkg-config --cflags liblzma) \
    "$here/fuzz_decoder.cpp" "$root/decompress/lzma_decoder.cpp" "$root/decompress/payload_header.cpp" \
    $(pkg-config --libs liblzma) -o "$build/fuzz_decoder"

cp "$here"/corpus/* "$build/corpus/"
"$build/fuzz_decoder" -runs="$runs" -max_len=4096 -timeout=10 -seed=${TARNISK_FUZZ_SEED:-1} -print_final_stats=1 \
    "$build/corpus"
