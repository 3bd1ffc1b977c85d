#!/bin/sh
# Builds the decoder's fuzz target with clang (libFuzzer, ASan, UBSan) twice, for the 64-bit
# host and for 32 bits (-m32: the word size of the board), and runs each for a bounded count,
# shared among workers (two per build, four processes side by side). The 64-bit build has
# liblzma as a third opinion beside the reference decoder; the 32-bit one has no i386
# liblzma to link and is judged by the reference alone.
#   fuzz/run.sh [runs]     default 200000 for each build; each corpus grows in build-fuzz/corpus-<bits>
# TARNISK_FUZZ_SEED sets libFuzzer's seed (default 1; worker w uses seed + w);
# TARNISK_FUZZ_WORKERS the workers per build (default 2); TARNISK_FUZZ_STATS=1 prints what was
# reached; TARNISK_FUZZ_DECODER builds another copy of the decoder in place of the loader's.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${1:-200000}
build=${TARNISK_FUZZ_BUILD:-$root/build-fuzz}
decoder=${TARNISK_FUZZ_DECODER:-$root/decompress/lzma_decoder.cpp}
# The loader's code gets libFuzzer's edge coverage but not its comparison tracing, whose
# call on every compare would make setting up a workspace of 3 million counters cost more
# than all the rest of a run (the comparisons of a range decoder are against values the
# input does not hold, so the tracing steers little there). The judge (the reference
# decoder) and the statistics get only the sanitizers: the fuzzer steers by the loader.
tested="$decoder $root/decompress/payload_header.cpp"
harness="$here/fuzz_decoder.cpp"
uncovered="$root/tests/reference/reference_lzma.cpp $here/fuzz_stats.cpp"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
mkdir -p "$build"

build_target() {  # bits
  case $1 in
    64) extra="-DTARNISK_FUZZ_LIBLZMA=1 $(pkg-config --cflags liblzma)"; libs=$(pkg-config --libs liblzma) ;;
    32) # Linux's asm headers serve both word sizes; without g++-multilib only the
        # 64-bit multiarch directory has them, so -m32 is pointed there.
        mkdir -p "$build/include-32"
        ln -sfn "/usr/include/$(clang++-14 -print-multiarch)/asm" "$build/include-32/asm"
        extra="-m32 -isystem $build/include-32"; libs= ;;
  esac
  objects=
  for source in $tested $harness $uncovered; do
    case " $tested " in *" $source "*) coverage=-fsanitize-coverage=inline-8bit-counters,pc-table ;; esac
    case " $harness " in *" $source "*) coverage=-fsanitize=fuzzer ;; esac
    case " $uncovered " in *" $source "*) coverage= ;; esac
    object="$build/obj-$1-$(basename "$source" .cpp).o"
    # shellcheck disable=SC2086
    clang++-14 -std=c++17 -g -O2 -fno-omit-frame-pointer $sanitizers $coverage $extra -I"$root" \
        -c "$source" -o "$object"
    objects="$objects $object"
  done
  # shellcheck disable=SC2086
  clang++-14 $sanitizers -fsanitize=fuzzer $extra $objects $libs -o "$build/fuzz_decoder_$1"
}

# The seeds: XZ Utils' test files (kept once, with the decoder tests) and the corpus's own.
seed_corpus() {  # bits
  mkdir -p "$build/corpus-$1"
  cp "$root"/tests/decoder/xz_files/*.lzma "$here"/corpus/* "$build/corpus-$1/"
}

workers=${TARNISK_FUZZ_WORKERS:-2}
seed=${TARNISK_FUZZ_SEED:-1}
run_target() {  # bits worker: its share of the runs, on the build's one corpus
  share=$(( (runs + workers - 1 - $2) / workers ))
  "$build/fuzz_decoder_$1" -runs="$share" -max_len=4096 -timeout=20 -seed=$((seed + $2)) \
      -print_final_stats=1 -artifact_prefix="$build/$1-$2-" "$build/corpus-$1" > "$build/fuzz-$1-$2.log" 2>&1
}

build_target 64 & b64=$!
build_target 32 & b32=$!
wait $b64
wait $b32
seed_corpus 64
seed_corpus 32
pids=
logs=  # this run's only: the build directory may hold more from an earlier run
for bits in 64 32; do
  worker=0
  while [ $worker -lt "$workers" ]; do
    run_target $bits $worker & pids="$pids $!"
    logs="$logs $build/fuzz-$bits-$worker.log"
    worker=$((worker + 1))
  done
done
status=0
for pid in $pids; do wait "$pid" || status=1; done
for log in $logs; do
  echo "== $(basename "$log" .log): fuzzing the decoder"
  grep -vE '^#[0-9]+' "$log" || true
done
[ $status -eq 0 ] || echo "fuzz/run.sh: a fuzzer found a fault; its input is saved as $build/<bits>-<worker>-crash-*" >&2
exit $status
