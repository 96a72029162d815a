#!/usr/bin/env bash
# Builds the engine if needed and runs it: ./kinetrix.sh [options] [stack or script] [arguments]
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/build" "$top/build" >/dev/null
[ $# -eq 0 ] && set -- "$top/examples/hello.kxs"
exec "$top/build/kinetrix" "$@"
