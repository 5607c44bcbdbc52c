#!/usr/bin/env bash
# Builds and runs every benchmark (release build in build-bench/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVREK_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)"
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
