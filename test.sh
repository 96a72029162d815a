#!/usr/bin/env bash
# Builds everything and runs every test (unit tests and script tests).
set -eu
top=$(cd "$(dirname "$0")" && pwd)
dir=${KX_BUILD_DIR:-$top/build}
"$top/tools/build" "$dir" "$@"
cd "$dir"
ctest --output-on-failure -j"$(nproc)"
