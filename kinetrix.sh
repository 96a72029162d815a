#!/usr/bin/env bash
# Builds the engine if needed and runs it: ./kinetrix.sh [options] [stack or script] [arguments]
# Only the executable is built here (not the tests); ninja's progress line shows while it builds.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/build" "$top/build" -DKX_BENCH=OFF -- kinetrix
[ $# -eq 0 ] && set -- "$top/examples/hello.kxs"
exec "$top/build/kinetrix" "$@"
