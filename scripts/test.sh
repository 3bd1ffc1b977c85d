#!/usr/bin/env bash
# Everything: installs what is missing, builds both halves, runs every test (host units,
# the image read back, boots on the simulator), the host units again under ASan and UBSan,
# and the fuzzer for a bounded count. The last line is the tally, also when a step fails.
#   scripts/test.sh [build dir]
#   FUZZ_RUNS=N                 the fuzzer's runs per build (default 200000; 0 skips it)
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: all cores)
#   CTEST_PARALLEL_LEVEL        test jobs (default: all cores)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
fuzz_runs=${FUZZ_RUNS:-200000}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

tests_line="tests: not run"
sanitize_line="under ASan and UBSan: not run"
fuzz_line="fuzzer: not run"
failed=0

tally() {
  echo
  echo "$tests_line; $sanitize_line; $fuzz_line"
}

# Configure and build one tree; a failure ends the run with the log and the tally.
build_tree() {
  local dir=$1
  shift
  if ! cmake "$@" > "$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    tests_line="tests: not run (configuring $dir failed)"
    tally
    exit 1
  fi
  if ! cmake --build "$dir"; then
    tests_line="tests: not run (building $dir failed)"
    tally
    exit 1
  fi
}

# Runs one tree's tests (ctest's arguments after the tree); ctest_tally becomes
# "N passed, M failed", or why there is none.
run_ctest() {
  local log=$1/ctest.log summary total bad status
  shift
  ctest "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    ctest_tally="ctest gave no tally (exit $status)"
    return 1
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
  bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<< "$summary")
  ctest_tally="$((total - bad)) passed, $bad failed"
  [ "$status" -eq 0 ]
}

if ! scripts/install-deps.sh; then
  tests_line="tests: not run (installing the packages failed)"
  tally
  exit 1
fi

build_tree "$build" -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest "$build" --test-dir "$build" --output-on-failure || failed=1
tests_line="tests: $ctest_tally"

# The same tests again with the host half under the sanitizers (CMakePresets.json).
build_tree build-sanitize --preset sanitize
run_ctest build-sanitize --preset sanitize || failed=1
sanitize_line="under ASan and UBSan: $ctest_tally"

if [ "$fuzz_runs" -gt 0 ]; then
  if fuzz/run.sh "$fuzz_runs"; then
    fuzz_line="fuzzer: $fuzz_runs runs per build, no finding"
  else
    fuzz_line="fuzzer: FAILED (a finding or a build error; see above)"
    failed=1
  fi
else
  fuzz_line="fuzzer: skipped (FUZZ_RUNS=0)"
fi

tally
exit $failed
