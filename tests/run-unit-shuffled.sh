#!/usr/bin/env bash
# Runs every unit-test program of a build directory whole, in shuffled order and twice over, so
# that a test depending on the order of the tests or on state left by an earlier run fails.
# Run as: tests/run-unit-shuffled.sh BUILD_DIR. A failing run shows its random order number, so
# the same order can be run again with --gtest_random_seed.
set -u
dir=${1:?build directory}
jobs=$(nproc)
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
status=0
run() {
  local prog=$1 out=$2/$(basename "$1").log
  if ! "$prog" --gtest_shuffle --gtest_repeat=2 --gtest_brief=1 >"$out" 2>&1; then
    echo "FAILED: $prog"
    cat "$out"
    return 1
  fi
}
export -f run
mapfile -t progs < <(find "$dir/tests" -maxdepth 1 -type f -name 'unit_*' -perm -u+x | sort)
[ ${#progs[@]} -gt 0 ] || { echo "no unit-test programs in $dir/tests" >&2; exit 1; }
printf '%s\n' "${progs[@]}" | xargs -P "$jobs" -I{} bash -c 'run "$1" "$2"' _ {} "$log" || status=1
[ $status -eq 0 ] && echo "all unit-test programs passed in shuffled order, twice"
exit $status
