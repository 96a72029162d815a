#!/usr/bin/env bash
# Runs one script test: kinetrix SCRIPT, then compares standard output with SCRIPT.out (which
# must exist: a test that expects no output says so with an empty file), standard error with SCRIPT.err (empty when absent; the program path is written as
# "kinetrix") and the exit code with SCRIPT.code (0 when absent). SCRIPT.args holds the
# arguments, one a line; SCRIPT.env settings of the environment, one NAME=VALUE a line. Each
# script gets a fresh empty TMPDIR of its own, removed afterwards (a .env line may override it).
set -u
bin=$1
script=$2
base=${script%.kxs}
dir=$(dirname "$script")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ ! -f "$base.out" ]; then
  echo "missing expected output file $base.out (create an empty one if no output is expected)"
  exit 1
fi

args=()
[ -f "$base.args" ] && mapfile -t args < "$base.args"
envs=()
[ -f "$base.env" ] && mapfile -t envs < "$base.env"
mkdir "$tmp/scratch"
(cd "$dir" && env TMPDIR="$tmp/scratch" ${envs[@]+"${envs[@]}"} "$bin" "$(basename "$script")" "${args[@]}" >"$tmp/out" 2>"$tmp/err0" </dev/null)
code=$?
sed "s#$(printf '%s' "$bin" | sed 's/[#.[\*^$]/\\&/g')#kinetrix#g" "$tmp/err0" >"$tmp/err"

want_code=0
[ -f "$base.code" ] && want_code=$(tr -d '[:space:]' < "$base.code")
cp "$base.out" "$tmp/want_out"
[ -f "$base.err" ] && cp "$base.err" "$tmp/want_err" || : >"$tmp/want_err"

fail=0
if ! diff -u "$tmp/want_out" "$tmp/out" >"$tmp/d"; then
  echo "standard output differs:"; cat "$tmp/d"; fail=1
fi
if ! diff -u "$tmp/want_err" "$tmp/err" >"$tmp/d"; then
  echo "standard error differs:"; cat "$tmp/d"; fail=1
fi
if [ "$code" != "$want_code" ]; then
  echo "exit code $code, expected $want_code"; fail=1
fi
exit $fail
