#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, then the
# soak and fuzz runs under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh test
jobs=$(nproc)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTILEDIT_FUZZ=ON >/dev/null
cmake --build build-sanitize -j"$jobs" --target sanitize_checks
ctest --test-dir build-sanitize --output-on-failure -L sanitize -j"$jobs"
