#!/usr/bin/env bash
# Installs what the build and the tests need from Debian. Safe to run again: it only calls apt-get
# when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libgtest-dev libbenchmark-dev
  juce-modules-source juce-tools
  lilv-utils sordi jalv jackd2 lv2-dev python3
  # pluginval's runtime libraries, and a display of its own for its editor tests
  libasound2 libfontconfig1 libfreetype6 libpng16-16 libbrotli1 xvfb matchbox-window-manager
  # screenshots of the editor's real windows, and finding the Standalone's window
  imagemagick x11-utils
  # the network's tests cross-built for arm64 and run under emulation
  g++-aarch64-linux-gnu qemu-user
)
if [ "${HLD_WITH_TRAINING:-0}" = 1 ]; then
  # Only the model-making tools need these; CI does not train.
  packages+=(python3-torch python3-numpy python3-scipy fluidsynth fluid-soundfont-gm libopenblas0-pthread)
fi
if [ "${HLD_WITH_ARTWORK:-0}" = 1 ]; then
  packages+=(python3-pil python3-numpy python3-scipy python3-fonttools fonts-dejavu-extra)
fi
if [ "${HLD_WITH_FUZZING:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
