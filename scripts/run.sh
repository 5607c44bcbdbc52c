#!/usr/bin/env bash
# Installs what is missing, builds Tovrek and its plug-ins and starts it on the demo data.
#
# The program writes its settings, log and compiled files where it runs, so it runs on a working
# copy of data/ outside this checkout: made on the first run and kept after, so that the checkout
# stays clean and what a user changes survives updates. Delete the copy for a fresh one.
#   TOVREK_DEMO_DIR   the working copy (default: ~/.local/share/tovrek/demo)
#   TOVREK_BUILD_DIR  the build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
build=${TOVREK_BUILD_DIR:-build}
case $build in /*) ;; *) build=$checkout/$build ;; esac
demo=${TOVREK_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/tovrek/demo}

bash scripts/setup-debian.sh
# Clones in other folders share the compiler cache, as the test script does.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# A build folder the tests already use keeps its options.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DTOVREK_BUILD_TESTS=OFF -DTOVREK_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$(nproc)"

if [ ! -d "$demo" ]; then
  echo "run: making the working copy of the demo data in $demo"
  mkdir -p "$(dirname "$demo")"
  staging=$(mktemp -d "$demo.new.XXXXXX")
  cp -R data/. "$staging/"
  rm -f "$staging"/make_*.py
  # The plug-in list names this checkout's plug-ins.
  : > "$staging/models/modelcap.txt"
  for plugin in basicjet gainfcs; do echo "$build/plugins/$plugin.so" >> "$staging/models/modelcap.txt"; done
  mv "$staging" "$demo"
fi
cd "$demo"
exec "$build/skerrow/shell/tovrek" "$@"
