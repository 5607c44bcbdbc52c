#!/usr/bin/env bash
# Installs what building and testing Tovrek needs on Debian 12, only where it is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev
  libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev libftgl-dev libfontconfig-dev fonts-dejavu-core
  libsdl2-dev libxcb1-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  xvfb xauth xdotool iproute2 util-linux
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
