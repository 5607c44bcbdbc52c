#!/usr/bin/env bash
# Installs what is missing, builds Tovrek and its plug-ins and starts it on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DTOVREK_BUILD_TESTS=OFF -DTOVREK_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
# The demo's settings name their folders relative to data/, and "modelcap.txt" finds the
# plug-ins in build/plugins from there.
cd data
exec ../build/skerrow/shell/tovrek "$@"
