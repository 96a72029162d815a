#!/usr/bin/env bash
# Times whole workloads with kinetrix, tclsh and python3 and prints a table.
# Builds nothing.  Usage: bench/scripts/run.sh [path/to/kinetrix]
#   RUNS=n   runs per measurement, the best is kept (default 3)
#   QUICK=1  small sizes, for a check that everything runs and agrees
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
kx=${1:-$root/build/kinetrix}
runs=${RUNS:-3}
if [ ! -x "$kx" ]; then
    echo "run.sh: no kinetrix program at $kx (build it first)" >&2
    exit 2
fi
command -v tclsh >/dev/null || { echo "run.sh: tclsh not found" >&2; exit 2; }
command -v python3 >/dev/null || { echo "run.sh: python3 not found" >&2; exit 2; }

if [ "${QUICK:-0}" = 1 ]; then
    loop_n=100000 fib_n=18 concat_n=100000 text_n=10000 startup_reps=5
else
    loop_n=10000000 fib_n=25 concat_n=1000000 text_n=100000 startup_reps=20
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=""

now() { date +%s.%N; }

# measure NAME CMD... : best wall time of $runs runs into $tmp/NAME.time,
# the last output line into $tmp/NAME.out, "FAIL" and the error text on failure.
measure() {
    local name=$1; shift
    local best="" i t0 t1 t rc
    for ((i = 0; i < runs; i++)); do
        t0=$(now)
        "$@" >"$tmp/$name.stdout" 2>"$tmp/$name.stderr"
        rc=$?
        t1=$(now)
        if [ $rc -ne 0 ] || [ -s "$tmp/$name.stderr" ]; then
            echo FAIL >"$tmp/$name.time"
            tail -n 1 "$tmp/$name.stdout" >"$tmp/$name.out"
            failures+="$name (exit $rc): $(tr '\n' ' ' <"$tmp/$name.stderr")"$'\n'
            return
        fi
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best" >"$tmp/$name.time"
    tail -n 1 "$tmp/$name.stdout" >"$tmp/$name.out"
}

# Runs a start-up command $startup_reps times in a row.
repeat_startup() {
    local i
    for ((i = 0; i < startup_reps; i++)); do "$@" || return $?; done
}

# row LABEL KEY: one line of the table from the three measurements KEY.{kx,tcl,py}.
row() {
    local label=$1 key=$2 k t p ok
    k=$(cat "$tmp/$key.kx.time"); t=$(cat "$tmp/$key.tcl.time"); p=$(cat "$tmp/$key.py.time")
    if [ "$(cat "$tmp/$key.kx.out")" = "$(cat "$tmp/$key.tcl.out")" ] &&
        [ "$(cat "$tmp/$key.kx.out")" = "$(cat "$tmp/$key.py.out")" ]; then ok=same; else ok=DIFFERS; fi
    printf '%-34s %10s %10s %10s  %-7s %s\n' "$label" "$k" "$t" "$p" "$ok" "$(cat "$tmp/$key.kx.out")"
}

three() {   # three KEY FILE ARGS... : measure FILE.kxs, FILE.tcl and FILE.py
    local key=$1 file=$2; shift 2
    measure "$key.kx" "$kx" "$here/$file.kxs" "$@"
    measure "$key.tcl" tclsh "$here/$file.tcl" "$@"
    measure "$key.py" python3 "$here/$file.py" "$@"
}

echo "kinetrix: $kx   runs: best of $runs   times in seconds (wall)"
three loop loop $loop_n
measure loopput.kx "$kx" "$here/loop_put.kxs" $loop_n
cp "$tmp/loop.tcl.time" "$tmp/loopput.tcl.time"; cp "$tmp/loop.tcl.out" "$tmp/loopput.tcl.out"
cp "$tmp/loop.py.time" "$tmp/loopput.py.time"; cp "$tmp/loop.py.out" "$tmp/loopput.py.out"
three fib fib $fib_n
three concat concat $concat_n
measure startup.kx repeat_startup "$kx" "$here/startup.kxs"
measure startup.tcl repeat_startup tclsh "$here/startup.tcl"
measure startup.py repeat_startup python3 -c pass
for m in gen lines words items getitem; do three "text-$m-1" text $m $text_n; done
for s in 2 4; do
    for m in gen lines words items; do three "text-$m-$s" text $m $((text_n * s)); done
done

printf '\n%-34s %10s %10s %10s  %-7s %s\n' workload kinetrix tclsh python3 results "kinetrix result"
row "loop: add i, 1..$loop_n" loop
row "loop: put s + i into s" loopput
row "fib($fib_n)" fib
row "concat: put x after s, $concat_n" concat
for v in kx tcl py; do
    f=$tmp/startup.$v.time
    [ "$(cat "$f")" = FAIL ] || awk -v t="$(cat "$f")" -v n=$startup_reps 'BEGIN { printf "%.4f\n", t / n }' >"$f"
done
row "start-up to exit (per run)" startup
row "text: build $text_n lines only" text-gen-1
row "text: build + for each line" text-lines-1
row "text: build + for each word" text-words-1
row "text: build + for each item" text-items-1
row "text: build + item 5 of line i" text-getitem-1

# Linearity: time of the loop itself (run minus building the text) at 1x, 2x, 4x.
printf '\nrepeat for each, time without building the text, at %d, %d, %d lines (ratio to 1x)\n' \
    $text_n $((text_n * 2)) $((text_n * 4))
for m in gen lines words items; do
    for v in kx tcl py; do
        line=$(printf '%-6s %-8s' "$m" "$v")
        base=""
        for s in 1 2 4; do
            tm=$(cat "$tmp/text-$m-$s.$v.time"); tg=$(cat "$tmp/text-gen-$s.$v.time")
            if [ "$tm" = FAIL ] || [ "$tg" = FAIL ]; then line+="      FAIL"; continue; fi
            if [ "$m" = gen ]; then net=$tm; else net=$(awk -v a="$tm" -v b="$tg" 'BEGIN { printf "%.3f", a - b }'); fi
            [ -z "$base" ] && base=$net
            line+=$(awk -v n="$net" -v b="$base" 'BEGIN { printf "  %8.3f (%4.1fx)", n, (b > 0 ? n / b : 0) }')
        done
        echo "$line"
    done
done

if [ -n "$failures" ]; then
    printf '\nFailures:\n%s' "$failures"
fi
