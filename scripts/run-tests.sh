#!/usr/bin/env bash
# Configures, builds everything and runs the whole test suite through CTest, then the network's tests
# cross-built for arm64 under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HLD_BUILD_DIR:-build}
jobs=${HLD_JOBS:-$(nproc)}

# Building the LV2 bundle opens the editor once to describe its window, and the editor writes its
# settings file: keep that in the build folder rather than /var or the home folder.
case "$build" in /*) build_path=$build ;; *) build_path=$PWD/$build ;; esac
export HLD720_SETTINGS_FOLDER="$build_path/settings"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
HLD_JOBS=$jobs bash scripts/run-aarch64-tests.sh
