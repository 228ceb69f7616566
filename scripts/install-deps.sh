#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing Corvane need.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config qt6-base-dev libsdl2-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libjpeg62-turbo-dev libpng-dev libgif-dev libpixman-1-dev libvorbis-dev libmpg123-dev
  libsndfile1-dev libfluidsynth-dev timgm6mb-soundfont libavformat-dev libavcodec-dev
  libswscale-dev libswresample-dev libavutil-dev libgtest-dev libgmock-dev libbenchmark-dev
  lua5.4 zlib1g-dev
)
if [ "${1:-}" = "--tests" ]; then
  # llvm-14: the symbolizer that turns the sanitizers' reports into file and line.
  packages+=(xvfb xauth xdotool imagemagick libx11-dev llvm-14)
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${packages[@]}"
