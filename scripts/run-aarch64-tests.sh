#!/usr/bin/env bash
# Cross-builds the network and its tests for 64-bit Arm (cmake/aarch64-linux-gnu.cmake) and runs them
# under qemu-user: the portable step must give the bits the x86 sets give (the fingerprint test holds it
# to hashes recorded on x86). Needs g++-aarch64-linux-gnu and qemu-user (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HLD_AARCH64_BUILD_DIR:-build-aarch64}
jobs=${HLD_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DHLD_BUILD_PLUGIN=OFF -DHLD_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs" --target hld_model_tests
# Without the plug-in, the network's are the only unit-test programs this build has.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" -L '^unit$'
