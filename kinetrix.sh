#!/usr/bin/env bash
# Builds the engine if needed and runs it: ./kinetrix.sh [options] [stack or script] [arguments]
set -eu
top=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$top/tools/build" "$top/build" -DKX_BENCH=OFF >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
[ $# -eq 0 ] && set -- "$top/examples/hello.kxs"
"$top/build/kinetrix" "$@"
