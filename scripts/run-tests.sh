#!/usr/bin/env bash
# Configures, builds everything and runs the whole test suite through CTest; then the unit-test programs
# again in a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; then the network's tests
# cross-built for arm64 under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HLD_BUILD_DIR:-build}
sanitize_build=${HLD_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${HLD_JOBS:-$(nproc)}

# Building the LV2 bundle loads the plug-in and opens its editor once to describe them: the plug-in
# stages its model files in ~/Documents and the editor writes its settings file. Keep both in the build
# folder rather than /var or the real home.
case "$build" in /*) build_path=$build ;; *) build_path=$PWD/$build ;; esac
export HLD720_SETTINGS_FOLDER="$build_path/settings"
build_home="$build_path/home"
mkdir -p "$build_home/Documents"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
HOME="$build_home" cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"

# The programs labelled "unit" (the network, processor, presets, artwork and the editor without a
# display; no bundle, outside host or window) in Debug, where a JUCE assertion fails the test that meets
# it, with every object instrumented; a sanitizer finding ends the program and fails its test.
cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHLD_SANITIZE=ON -DHLD_BUILD_BENCHMARKS=OFF
cmake --build "$sanitize_build" -j "$jobs" --target hld_unit_tests
ASAN_OPTIONS=${ASAN_OPTIONS:-check_initialization_order=1:strict_init_order=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  ctest --test-dir "$sanitize_build" --output-on-failure --no-tests=error -j "$jobs" -L '^unit$'

HLD_JOBS=$jobs bash scripts/run-aarch64-tests.sh
