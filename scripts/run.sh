#!/usr/bin/env bash
# Installs what is missing, builds Tovrek and starts it on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DTOVREK_BUILD_TESTS=OFF -DTOVREK_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)" --target tovrek
exec ./build/skerrow/shell/tovrek "$@"
