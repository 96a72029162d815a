#!/usr/bin/env bash
# Builds the engine if needed and runs it: ./kinetrix.sh [options] [stack or script] [arguments]
# Only the executable is built here (not the tests); ninja's progress line shows while it builds,
# and nothing is printed when the build is current.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
dir="$top/build"
current() {
  [ -f "$dir/build.ninja" ] || return 1
  [ "$(cat "$dir/.kx-configure-options" 2>/dev/null)" = "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BENCH=OFF" ] || return 1
  [ -x "$dir/kinetrix" ] || return 1
  # No source, build file or tool newer than the executable.
  [ -z "$(cd "$top" && find engine app platform cmake CMakeLists.txt tools -newer "$dir/kinetrix" -print -quit 2>/dev/null)" ]
}
if ! current; then
  "$top/tools/build" "$dir" -DKX_BENCH=OFF -- kinetrix
  # Built from these sources: the next run needs no build.
  touch "$dir/kinetrix"
fi
[ $# -eq 0 ] && set -- "$top/examples/hello.kxs"
exec "$dir/kinetrix" "$@"
