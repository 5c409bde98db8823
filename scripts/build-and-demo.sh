#!/usr/bin/env bash
# Builds the project and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HLD_BUILD_DIR:-build}
jobs=${HLD_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
"$build/benchmarks/model/network_benchmark" --benchmark_min_time=0.2
