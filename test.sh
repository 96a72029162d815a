#!/usr/bin/env bash
# Builds everything and runs every test (unit tests and script tests).
set -eu
top=$(cd "$(dirname "$0")" && pwd)
dir=${KX_BUILD_DIR:-$top/build}
# Benchmarks are built by hand (see bench/README.md), not by the test run.
"$top/tools/build" "$dir" -DKX_BENCH=OFF "$@"
cd "$dir"
ctest --output-on-failure -j"$(nproc)"
