#!/usr/bin/env bash
# Everything: installs what is missing, builds both halves, runs every test (host units,
# the image read back, boots on the simulator) and the fuzzer for a bounded count.
#   scripts/test.sh [build dir]          FUZZ_RUNS=N to change the fuzzer's count
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
fuzz_runs=${FUZZ_RUNS:-200000}

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build.configure.log" 2>&1 || {
  cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" | tee "$build/ctest.log"
if [ -x fuzz/run.sh ]; then
  fuzz/run.sh "$fuzz_runs"
fi
# The tests' tally last, after the fuzzer's statistics.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$build/ctest.log" | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
failed=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<< "$summary")
echo "tests: $((total - failed)) passed, $failed failed"
