#!/usr/bin/env bash
# Installs what is missing, builds Tovrek and runs every test.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh --sanitize AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

dir=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  extra=(-DTOVREK_SANITIZE=ON -DTOVREK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  # GCC 12's runtime takes a heap block that happens to sit 16 bytes into a page for an old glibc
  # thread-storage header and reads a bogus range from it, so the leak check at exit dies in its
  # tracer ("Tracer caught signal 11") with no leak found. Not intercepting __tls_get_addr avoids it.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi

jobs=$(nproc)
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$dir" -G Ninja "${extra[@]}"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2
