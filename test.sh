#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, then the
# soak and fuzz runs under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh test
jobs=$(nproc)
# Most of the suite's tests wait on a terminal, a window or a pause in real
# time, and an editor that waits takes no CPU: six times as many run at once
# as there are cores.
test_jobs=$((jobs * 6))
# Each fuzz target runs its seeds and then this long on new inputs: a check
# that nothing new broke. Fuzzing for long is fuzz_run_<name> (60 s).
fuzz_seconds=10

# The programs as the package builds them (RelWithDebInfo: -O2), less the
# debug info that no one reads here: the same code, in two thirds of the time.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$test_jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTILEDIT_FUZZ=ON \
  -DFUZZ_CHECK_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build-sanitize -j"$jobs" --target sanitize_checks
ctest --test-dir build-sanitize --output-on-failure -L sanitize -j"$jobs"
