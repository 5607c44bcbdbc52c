#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan) in build-fuzz/ and runs each for a
# bounded time on seeds from the demo data. A crash, a hang past the timeout or memory past the
# limit fails the run; the input that did it is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh                 every target, TOVREK_FUZZ_SECONDS (default 15) each
#   scripts/fuzz.sh profile_file    only the targets named
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

# Absolute: a target may change its working folder (the state-space model reads "matrix.txt"
# from it).
dir="$PWD/build-fuzz"
seconds=${TOVREK_FUZZ_SECONDS:-15}
targets=(playback_data geometry_text geometry_archive terrain_tile lookup_table profile_file airport_source
         airport_tile camera_script vehicle_list stick_inputs state_matrix bmp_texture craft_datagram)
if [ $# -gt 0 ]; then targets=("$@"); fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DTOVREK_FUZZ=ON -DTOVREK_BUILD_TESTS=OFF \
  -DTOVREK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$dir" --target fuzz_targets -j "$(nproc)"

# Seeds: the demo data as it stands, small hand-made files for the formats it lacks, and what
# the program's own writers make of the demo data.
seeds="$dir/seeds"
rm -rf "$seeds"
seed() {  # seed <target> <file>...
  mkdir -p "$seeds/$1"
  local target=$1
  shift
  cp "$@" "$seeds/$target/"
}
seed playback_data data/playback/*.save.txt
seed geometry_text data/craft/demo_jet.txt
seed terrain_tile data/terrain/066_149_0 data/terrain/067_150_0
seed profile_file data/Tovrek.ini data/userfiles/*.ini data/playback/demo.ply.ini
seed airport_source data/ports/067_149.ports
seed vehicle_list data/craft/craftcap.txt data/ports/portscap.txt
seed bmp_texture data/textures/demo_jet_skin.bmp tests/scene/bmp/*.bmp
for kind in lookup_table camera_script stick_inputs state_matrix; do seed "$kind" fuzz/seeds/$kind/*; done
"$dir/fuzz/fuzz_seeds" data "$seeds"

# GCC 12's runtime takes a heap block that happens to sit 16 bytes into a page for an old glibc
# thread-storage header and reads a bogus range from it, so the leak check at exit dies in its
# tracer ("Tracer caught signal 11") with no leak found. Not intercepting __tls_get_addr avoids it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
rm -rf "$dir/artifacts"
mkdir -p "$dir/artifacts"
failed=()
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus" "$seeds/$target"
  log="$dir/artifacts/$target.log"
  # Room for a level-0 terrain tile and the demo playback files; geometry text reads slowly under
  # the sanitizers, so its inputs stay small enough for thousands of runs.
  max_len=65536
  if [ "$target" = geometry_text ]; then max_len=8192; fi
  echo "fuzz: $target for ${seconds}s"
  # The corpus grows from run to run in build-fuzz/; the seeds are read afresh each time.
  if ! "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
       -artifact_prefix="$dir/artifacts/$target-" -print_final_stats=1 "$corpus" "$seeds/$target" > "$log" 2>&1; then
    failed+=("$target")
    echo "fuzz: $target FAILED; its log is $log"
    grep -E "^==[0-9]+==ERROR|runtime error|Test unit written|ALARM|out-of-memory" "$log" | head -5 || true
  else
    grep -E "^stat::number_of_executed_units" "$log" | sed "s/^/fuzz: $target /" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran clean"
