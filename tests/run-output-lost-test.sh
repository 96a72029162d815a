#!/usr/bin/env bash
# Runs a script whose standard output cannot be written (/dev/full): the run must fail with
# exit code 1 and say so on standard error, not end as a success.
# Usage: run-output-lost-test.sh KINETRIX
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'on startUp\n  put "lost"\nend startUp\n' >"$tmp/put.kxs"
(cd "$tmp" && "$bin" put.kxs >/dev/full 2>"$tmp/err")
code=$?
if [ "$code" -ne 1 ]; then
  echo "exit code $code, expected 1"
  exit 1
fi
if ! grep -q ": error writing to standard output$" "$tmp/err"; then
  echo "standard error does not report the lost output:"
  cat "$tmp/err"
  exit 1
fi
