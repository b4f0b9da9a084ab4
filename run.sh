#!/usr/bin/env bash
# Installs what is missing, builds, and starts tiledit on the sample set.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEDIT_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
# tiledit works in the current folder: the set file and "KW7X9.Fnt" are found there.
mkdir -p build/work
cp -n samples/demo.set build/work/ 2>/dev/null || true
cp build/KW7X9.Fnt build/work/
cd build/work
exec ../tiledit demo "$@"
