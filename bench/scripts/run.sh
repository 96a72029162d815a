#!/usr/bin/env bash
# Times whole workloads with kinetrix, tclsh, python3 and lua5.4 and prints a table.
# Builds nothing.  Usage: bench/scripts/run.sh [path/to/kinetrix]   (default build/kinetrix)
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
tcl=$(command -v tclsh) || { echo "run.sh: tclsh not found" >&2; exit 2; }
# The interpreter itself, not a version-manager shim in front of it.
py=$(python3 -c 'import sys; print(sys.executable)') || { echo "run.sh: python3 not found" >&2; exit 2; }
lua=$(command -v lua5.4) || { echo "run.sh: lua5.4 not found" >&2; exit 2; }

if [ "${QUICK:-0}" = 1 ]; then
    loop_n=100000 fib_n=18 call_n=10000 concat_n=100000 text_n=10000 startup_reps=5
else
    loop_n=10000000 fib_n=27 call_n=1000000 concat_n=1000000 text_n=100000 startup_reps=20
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=""

now() { date +%s.%N; }
lesser() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# measure NAME CMD... : best wall time of $runs runs into $tmp/NAME.time, the best time a
# program reports itself on a line "seconds T" into $tmp/NAME.inner, its last output line
# into $tmp/NAME.out; "FAIL" and the error text when it fails or writes to standard error.
measure() {
    local name=$1; shift
    local best="" inner="" i t0 t1 t s rc
    for ((i = 0; i < runs; i++)); do
        t0=$(now)
        "$@" >"$tmp/$name.stdout" 2>"$tmp/$name.stderr"
        rc=$?
        t1=$(now)
        tail -n 1 "$tmp/$name.stdout" >"$tmp/$name.out"
        if [ $rc -ne 0 ] || [ -s "$tmp/$name.stderr" ]; then
            echo FAIL >"$tmp/$name.time"
            echo FAIL >"$tmp/$name.inner"
            failures+="$name (exit $rc): $(tr '\n' ' ' <"$tmp/$name.stderr")"$'\n'
            return
        fi
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$best" ] || lesser "$t" "$best"; then best=$t; fi
        s=$(awk '$1 == "seconds" { printf "%.3f", $2 }' "$tmp/$name.stdout")
        if [ -n "$s" ] && { [ -z "$inner" ] || lesser "$s" "$inner"; }; then inner=$s; fi
    done
    echo "$best" >"$tmp/$name.time"
    echo "${inner:--}" >"$tmp/$name.inner"
}

# Runs a start-up command $startup_reps times in a row.
repeat_startup() {
    local i
    for ((i = 0; i < startup_reps; i++)); do "$@" || return $?; done
}

# row LABEL KEY [time|inner]: one line of the table from the measurements KEY.{kx,tcl,py,lua}
# (a peer without a twin of the workload shows "-"), and kinetrix's time over lua5.4's.
row() {
    local label=$1 key=$2 kind=${3:-time} ok=same r v o
    r=$(cat "$tmp/$key.kx.out")
    for v in tcl py lua; do
        [ "$(cat "$tmp/$key.$v.$kind")" = - ] && continue
        o=$(cat "$tmp/$key.$v.out")
        [ "$r" = "$o" ] || ok=DIFFERS
    done
    printf '%-38s %10s %10s %10s %10s %7s  %-7s %s\n' "$label" "$(cat "$tmp/$key.kx.$kind")" \
        "$(cat "$tmp/$key.tcl.$kind")" "$(cat "$tmp/$key.py.$kind")" "$(cat "$tmp/$key.lua.$kind")" \
        "$(ratio "$(cat "$tmp/$key.kx.$kind")" "$(cat "$tmp/$key.lua.$kind")")" "$ok" "$r"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else printf "-" }'; }
header() { printf '%-38s %10s %10s %10s %10s %7s  %-7s %s\n' workload kinetrix tclsh python3 lua5.4 kx/lua results "result (kinetrix)"; }

three() {   # three KEY FILE ARGS... : measure FILE.kxs, FILE.tcl, FILE.py and FILE.lua if there is one
    local key=$1 file=$2 f; shift 2
    measure "$key.kx" "$kx" "$here/$file.kxs" "$@"
    measure "$key.tcl" "$tcl" "$here/$file.tcl" "$@"
    measure "$key.py" "$py" "$here/$file.py" "$@"
    if [ -f "$here/$file.lua" ]; then
        measure "$key.lua" "$lua" "$here/$file.lua" "$@"
    else
        for f in time inner out; do echo - >"$tmp/$key.lua.$f"; done
    fi
}

echo "kinetrix: $kx"
echo "tclsh: $tcl   python3: $py   lua5.4: $lua"
echo "best of $runs runs, seconds"
three loop loop $loop_n
# The same loop written with put and +; the Tcl and Python twins are those of loop.
measure loopput.kx "$kx" "$here/loop_put.kxs" $loop_n
for v in tcl py lua; do for f in time inner out; do cp "$tmp/loop.$v.$f" "$tmp/loopput.$v.$f"; done; done
three loopmod loop_mod $loop_n
three fib fib $fib_n
three call3 call3 $call_n
three concat concat $concat_n
measure startup.kx repeat_startup "$kx" "$here/startup.kxs"
measure startup.tcl repeat_startup "$tcl" "$here/startup.tcl"
measure startup.py repeat_startup "$py" -c pass
measure startup.lua repeat_startup "$lua" "$here/startup.lua"
for m in gen lines words items getitem; do three "text-$m-1" text $m $text_n 1; done
for s in 2 4; do
    for m in lines words items; do three "text-$m-$s" text $m $text_n $s; done
done

for v in kx tcl py lua; do
    f=$tmp/startup.$v.time
    [ "$(cat "$f")" = FAIL ] || awk -v t="$(cat "$f")" -v n=$startup_reps 'BEGIN { printf "%.4f\n", t / n }' >"$f"
done

printf '\nWall time of the whole program\n'
header
row "loop: add i to s, 1 to $loop_n" loop
row "loop: put s + i into s" loopput
row "loop: put s * 2 mod 7 into s" loopmod
row "fib($fib_n)" fib
row "triple(i, 2, 3), $call_n calls" call3
row "concat: put \"x\" after s, $concat_n" concat
row "start-up to exit, per run" startup
row "text: build $text_n lines" text-gen-1
row "text: build + for each line" text-lines-1
row "text: build + for each word" text-words-1
row "text: build + for each item" text-items-1
row "text: build + item 5 of line i" text-getitem-1

printf '\nText workloads, time of the work alone (measured by each program, building excluded)\n'
header
row "repeat for each line" text-lines-1 inner
row "repeat for each word" text-words-1 inner
row "repeat for each item" text-items-1 inner
row "item 5 of line i, i = 1 to $text_n" text-getitem-1 inner

# Sort: 1,000,000 lines as text, numeric, and numeric by a key expression (sort.kxs).
if [ "${QUICK:-0}" = 1 ]; then sort_n=20000; else sort_n=1000000; fi
for m in text numeric key; do three "sort-$m" sort $m $sort_n; done
printf '\nSort of %d lines, time of the sort alone (measured by each program, building excluded)\n' $sort_n
header
row "sort lines of t (text)" sort-text inner
row "sort lines of t numeric" sort-numeric inner
row "... numeric by item 2 of each" sort-key inner

printf '\nLinearity of repeat for each: the text repeated 1, 2 and 4 times (%d, %d, %d lines)\n' \
    $text_n $((text_n * 2)) $((text_n * 4))
for m in lines words items; do
    for v in kx tcl py lua; do
        line=$(printf '%-6s %-4s' "$m" "$v")
        base=""
        for s in 1 2 4; do
            t=$(cat "$tmp/text-$m-$s.$v.inner")
            if [ "$t" = FAIL ] || [ "$t" = - ]; then line+="              $t"; continue; fi
            [ -z "$base" ] && base=$t
            line+=$(awk -v n="$t" -v b="$base" 'BEGIN { printf "  %8.3f (%4.1fx)", n, (b > 0 ? n / b : 0) }')
        done
        agree=same
        for s in 2 4; do
            r=$(cat "$tmp/text-$m-$s.kx.out")
            [ "$r" = "$(cat "$tmp/text-$m-$s.tcl.out")" ] && [ "$r" = "$(cat "$tmp/text-$m-$s.py.out")" ] &&
                [ "$r" = "$(cat "$tmp/text-$m-$s.lua.out")" ] || agree=DIFFERS
        done
        [ $v = kx ] && line+="  $agree"
        echo "$line"
    done
done

# Arrays: 1,000,000 keys inserted, then each looked up once (arrays.*).
if [ "${QUICK:-0}" = 1 ]; then arrays_n=20000; else arrays_n=1000000; fi
three arrays arrays $arrays_n
printf '\nArrays of %d keys, time of the work alone\n' $arrays_n
header
row "insert every key, then look each up" arrays inner

# Regular expressions: replaceText over the whole text, matchText on each line.
if [ "${QUICK:-0}" = 1 ]; then regex_n=2000; else regex_n=100000; fi
three regex-replace regex replace $regex_n
three regex-match regex match $regex_n
printf '\nRegular expressions over %d lines, time of the work alone (building excluded)\n' $regex_n
header
row "replaceText [0-9]+ in the whole text" regex-replace inner
row "matchText, two groups, each line" regex-match inner
# Length and offset over the same kind of text (textsearch.*): the work alone at 1, 2 and 4
# times the text (about 10, 20 and 40 MB at full size).
for s in 1 2 4; do
    for m in length offset offsetnocase lineoffset; do three "search-$m-$s" textsearch $m $text_n $s; done
done
printf '\nLength and offset, time of the work alone, the text repeated 1, 2 and 4 times\n'
printf '(length 100,000 times; offset and lineOffset of a word at the very end, 10 times each;\n'
printf ' offset without regard to case: re.IGNORECASE in python3, string tolower in tclsh)\n'
for m in length offset offsetnocase lineoffset; do
    for v in kx tcl py; do
        line=$(printf '%-13s %-4s' "$m" "$v")
        base=""
        for s in 1 2 4; do
            t=$(cat "$tmp/search-$m-$s.$v.inner")
            if [ "$t" = FAIL ] || [ "$t" = - ]; then line+="              $t"; continue; fi
            [ -z "$base" ] && base=$t
            line+=$(awk -v n="$t" -v b="$base" 'BEGIN { printf "  %8.4f (%4.1fx)", n, (b > 0 ? n / b : 0) }')
        done
        agree=same
        for s in 1 2 4; do
            r=$(cat "$tmp/search-$m-$s.kx.out")
            [ "$r" = "$(cat "$tmp/search-$m-$s.tcl.out")" ] && [ "$r" = "$(cat "$tmp/search-$m-$s.py.out")" ] || agree=DIFFERS
        done
        [ $v = kx ] && line+="  $agree"
        echo "$line"
    done
done

# md5Digest and compress of about 100 MB against md5sum and gzip -6 on the same bytes (written
# to a file by digest.py), and python3's hashlib and zlib; the tools' column is their wall time.
if [ "${QUICK:-0}" = 1 ]; then digest_mb=2; else digest_mb=100; fi
"$py" "$here/digest.py" write $digest_mb "$tmp/digest.data"
for m in md5 compress; do
    measure "digest-$m.kx" "$kx" "$here/digest.kxs" $m $digest_mb
    measure "digest-$m.py" "$py" "$here/digest.py" $m $digest_mb
done
measure digest-md5.tool sh -c 'md5sum < "$1" | cut -c1-32' sh "$tmp/digest.data"
measure digest-compress.tool sh -c 'gzip -6 -c < "$1" > "$1.gz"' sh "$tmp/digest.data"
[ "$(cat "$tmp/digest-compress.tool.time")" = FAIL ] ||
    gzip -dc < "$tmp/digest.data.gz" | md5sum | cut -c1-32 > "$tmp/digest-compress.tool.out"
printf '\nDigest and compression of %d MB, time of the work alone (building excluded; the tools: wall time)\n' \
    $digest_mb
printf '%-38s %10s %10s %10s  %-7s %s\n' workload kinetrix tool python3 results "result (kinetrix)"
for m in md5 compress; do
    r=$(cat "$tmp/digest-$m.kx.out")
    ok=same
    [ "$r" = "$(cat "$tmp/digest-$m.tool.out")" ] && [ "$r" = "$(cat "$tmp/digest-$m.py.out")" ] || ok=DIFFERS
    [ $m = md5 ] && label="md5Digest / md5sum" || label="compress / gzip -6"
    printf '%-38s %10s %10s %10s  %-7s %s\n' "$label" "$(cat "$tmp/digest-$m.kx.inner")" \
        "$(cat "$tmp/digest-$m.tool.time")" "$(cat "$tmp/digest-$m.py.inner")" "$ok" "$r"
done

# shell("true") against subprocess.run(["true"]) and Tcl's exec, 1000 times each.
if [ "${QUICK:-0}" = 1 ]; then shell_n=50; else shell_n=1000; fi
three shell shell $shell_n
printf '\nProcesses, time of the work alone\n'
header
row "shell(\"true\") x $shell_n / run / exec" shell inner

# Reading a text file of N lines of 100 bytes line by line (readfile.*): read from file ...
# until return, and repeat for each line of URL "file:...", against python3's
# `for line in open(...)` (no Tcl twin). The kinetrix target is at most 1.5 times python3's time.
if [ "${QUICK:-0}" = 1 ]; then readfile_n=20000; else readfile_n=1000000; fi
"$py" "$here/readfile.py" write "$tmp/readfile.txt" $readfile_n
for m in until url; do
    measure "readfile-$m.kx" env READFILE="$tmp/readfile.txt" "$kx" "$here/readfile.kxs" $m
done
measure readfile.py "$py" "$here/readfile.py" read "$tmp/readfile.txt"
printf '\nReading %d lines (%d MB) line by line, time of the reading alone\n' $readfile_n $((readfile_n / 10000))
printf '%-38s %10s %10s  %-7s %s\n' workload kinetrix python3 results "result (kinetrix)"
for m in until url; do
    r=$(cat "$tmp/readfile-$m.kx.out")
    ok=same
    [ "$r" = "$(cat "$tmp/readfile.py.out")" ] || ok=DIFFERS
    [ $m = until ] && label="read from file until return" || label="repeat for each line of URL"
    printf '%-38s %10s %10s  %-7s %s\n' "$label" "$(cat "$tmp/readfile-$m.kx.inner")" \
        "$(cat "$tmp/readfile.py.inner")" "$ok" "$r"
    awk -v a="$(cat "$tmp/readfile-$m.kx.inner")" -v b="$(cat "$tmp/readfile.py.inner")" -v m="$label" \
        'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "kinetrix / python3, %s: %.2f (target at most 1.5)\n", m, a / b }'
done
rm -f "$tmp/readfile.txt"

# Message delivery (messages.*): a plain handler call, send to a button, and a call answered by
# a library stack, N times each; the kinetrix ratios to the plain call are the targets (at most
# 1.5). The life of objects (objects.*): create then delete N and 2N buttons (linear: at most
# 2.2 times the time for twice the count).
if [ "${QUICK:-0}" = 1 ]; then msg_n=20000 obj_n=250; else msg_n=1000000 obj_n=1000; fi
for m in plain send library; do three "msg-$m" messages $m $msg_n; done
printf '\nMessages, %d deliveries, time of the deliveries alone (building excluded)\n' $msg_n
header
row "plain handler call" msg-plain inner
row "send \"m\" to button 1" msg-send inner
row "call answered by a library stack" msg-library inner
for m in send library; do
    awk -v a="$(cat "$tmp/msg-$m.kx.inner")" -v b="$(cat "$tmp/msg-plain.kx.inner")" \
        'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "kinetrix %s / plain: %.2f\n", "'$m'", a / b }'
done
for s in 1 2; do
    measure "obj-$s.kx" "$kx" "$here/objects.kxs" $((obj_n * s))
    measure "obj-$s.py" "$py" "$here/objects.py" $((obj_n * s))
done
printf '\nCreate then delete N buttons, time of the work alone (N = %d and %d)\n' $obj_n $((obj_n * 2))
for v in kx py; do
    a=$(cat "$tmp/obj-1.$v.inner") b=$(cat "$tmp/obj-2.$v.inner")
    awk -v v=$v -v a="$a" -v b="$b" 'BEGIN { printf "%-6s %10s %10s  (%.2fx)\n", v, a, b, (a + 0 > 0 ? b / a : 0) }'
done

# Sort cards (sortcards.*): N and 10 N cards sorted by the short name of this card; the sort
# must grow as n log n, a little more than 10 times for 10 times the cards. No Tcl twin: the
# Python twin sorts the same names stably by their lower-cased text.
if [ "${QUICK:-0}" = 1 ]; then cards_n=1000; else cards_n=10000; fi
for s in 1 10; do
    measure "cards-$s.kx" "$kx" "$here/sortcards.kxs" $((cards_n * s))
    measure "cards-$s.py" "$py" "$here/sortcards.py" $((cards_n * s))
done
printf '\nsort cards by the short name of this card, time of the sort alone (N = %d and %d)\n' \
    $cards_n $((cards_n * 10))
for v in kx py; do
    a=$(cat "$tmp/cards-1.$v.inner") b=$(cat "$tmp/cards-10.$v.inner")
    awk -v v=$v -v a="$a" -v b="$b" 'BEGIN { printf "%-6s %10s %10s  (%.2fx)\n", v, a, b, (a + 0 > 0 ? b / a : 0) }'
done
[ "$(cat "$tmp/cards-10.kx.out")" = "$(cat "$tmp/cards-10.py.out")" ] || echo "sort cards: results differ"

# The pending-message queue (pending.*): N messages queued to run at once, then drained; run
# at N and 4N to check that it grows linearly (at most 65,535 can be queued at once).
if [ "${QUICK:-0}" = 1 ]; then pend_n=2000; else pend_n=15000; fi
for s in 1 4; do three "pend-$s" pending $((pend_n * s)); done
printf '\nQueue then drain N messages, time of the work alone (N = %d and %d)\n' $pend_n $((pend_n * 4))
header
row "send in 0 / after 0 / sched, N" pend-1 inner
row "the same, 4N" pend-4 inner

# Card navigation (navigation.*): "go next card" through N and 10N cards, round to the first
# card (linear: the time of 10N at most about 10 times that of N; python3 steps a ring of objects).
if [ "${QUICK:-0}" = 1 ]; then nav_n=1000; else nav_n=10000; fi
for s in 1 10; do
    measure "nav-$s.kx" "$kx" "$here/navigation.kxs" $((nav_n * s))
    measure "nav-$s.py" "$py" "$here/navigation.py" $((nav_n * s))
done
printf '\ngo next card through N cards, time of the going alone (N = %d and %d)\n' $nav_n $((nav_n * 10))
for v in kx py; do
    a=$(cat "$tmp/nav-1.$v.inner") b=$(cat "$tmp/nav-10.$v.inner")
    awk -v v=$v -v a="$a" -v b="$b" 'BEGIN { printf "%-6s %10s %10s  (%.2fx)\n", v, a, b, (a + 0 > 0 ? b / a : 0) }'
done

# Stack files: 10,000 cards with a button each, saved and read back (stacks.*: python3 pickles
# and tclsh writes the same records as a dict).
if [ "${QUICK:-0}" = 1 ]; then stacks_n=500; else stacks_n=10000; fi
three stacks stacks $stacks_n
printf '\nStack files of %d cards, time of the save and the load alone\n' $stacks_n
header
row "save, then read back" stacks inner

# Stack files of 10,000 cards of 10 controls (stackfile.*): the save alone, and the load alone
# (the file opened again after the stack was deleted), against python3's pickle.dump and
# pickle.load of the same cards as dicts and tclsh writing the same as a list of dicts and
# reading it back to every control. The issue's target: ahead of or within 1.1 times the peers.
for m in save load; do three "stackfile-$m" stackfile $m $stacks_n; done
printf '\nStack files of %d cards of 10 controls, time of the save or the load alone\n' $stacks_n
header
row "save / pickle.dump / puts" stackfile-save inner
row "load / pickle.load / read and walk" stackfile-load inner

# Loopback sockets (net.*): 1 GB echoed through one connection in blocks of 1 MB, and N
# connections accepted and served at once, against a python3 asyncio echo pair (no Tcl twin);
# sockets.*: 200 connections at once, each echoing 1 MB.
# The kinetrix target is at most 1.5 times python3's time for the throughput.
if [ "${QUICK:-0}" = 1 ]; then net_mb=16 net_conns=100; else net_mb=1024 net_conns=1000; fi
measure net-throughput.kx "$kx" "$here/net.kxs" throughput $net_mb
measure net-throughput.py "$py" "$here/net.py" throughput $net_mb
measure net-connections.kx "$kx" "$here/net.kxs" connections $net_conns
measure net-connections.py "$py" "$here/net.py" connections $net_conns
measure sockets.kx "$kx" "$here/sockets.kxs"
measure sockets.py "$py" "$here/sockets.py"
printf '\nLoopback sockets, time of the exchange alone\n'
printf '%-38s %10s %10s  %-7s %s\n' workload kinetrix python3 results "result (kinetrix)"
for m in throughput connections; do
    r=$(cat "$tmp/net-$m.kx.out")
    ok=same
    [ "$r" = "$(cat "$tmp/net-$m.py.out")" ] || ok=DIFFERS
    [ $m = throughput ] && label="$net_mb MB echoed, 1 MB blocks" || label="$net_conns connections, a line each"
    printf '%-38s %10s %10s  %-7s %s\n' "$label" "$(cat "$tmp/net-$m.kx.inner")" \
        "$(cat "$tmp/net-$m.py.inner")" "$ok" "$r"
done
# sockets.* print their result first and the time last.
r=$(head -n 1 "$tmp/sockets.kx.stdout")
ok=same
[ "$r" = "$(head -n 1 "$tmp/sockets.py.stdout")" ] || ok=DIFFERS
printf '%-38s %10s %10s  %-7s %s\n' "200 connections at once, 1 MB each" "$(cat "$tmp/sockets.kx.inner")" \
    "$(cat "$tmp/sockets.py.inner")" "$ok" "$r"
awk -v a="$(cat "$tmp/net-throughput.kx.inner")" -v b="$(cat "$tmp/net-throughput.py.inner")" \
    'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "kinetrix / python3 throughput time: %.2f (target at most 1.5)\n", a / b }'

# encrypt using "aes-256-cbc" of about 100 MB (crypt.kxs, the text of digest.*) against
# `openssl enc` on the same bytes with the same password and salt: the same output (its MD5 is
# compared). The kinetrix target is at most 1.2 times the tool's wall time.
if [ "${QUICK:-0}" = 1 ]; then crypt_mb=2; else crypt_mb=100; fi
if command -v openssl >/dev/null; then
    [ -f "$tmp/crypt.data" ] || "$py" "$here/digest.py" write $crypt_mb "$tmp/crypt.data"
    measure crypt.kx "$kx" "$here/crypt.kxs" $crypt_mb
    # The tool warns about the key derivation on standard error; with -S it leaves out the
    # "Salted__" header, which is put back for the comparison.
    measure crypt.tool sh -c 'openssl enc -aes-256-cbc -md md5 -S 3132333435363738 -pass pass:benchmark \
        -in "$1" -out "$1.enc" 2>/dev/null' sh "$tmp/crypt.data"
    [ "$(cat "$tmp/crypt.tool.time")" = FAIL ] ||
        { printf 'Salted__12345678'; cat "$tmp/crypt.data.enc"; } | md5sum | cut -c1-32 > "$tmp/crypt.tool.out"
    r=$(cat "$tmp/crypt.kx.out")
    ok=same
    [ "$r" = "$(cat "$tmp/crypt.tool.out")" ] || ok=DIFFERS
    printf '\nEncryption of %d MB, aes-256-cbc with a password (kinetrix: the work alone; the tool: wall time)\n' $crypt_mb
    printf '%-38s %10s %10s  %-7s %s\n' workload kinetrix "openssl" results "result (kinetrix)"
    printf '%-38s %10s %10s  %-7s %s\n' "encrypt / openssl enc" "$(cat "$tmp/crypt.kx.inner")" \
        "$(cat "$tmp/crypt.tool.time")" "$ok" "$r"
    awk -v a="$(cat "$tmp/crypt.kx.inner")" -v b="$(cat "$tmp/crypt.tool.time")" \
        'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "kinetrix / openssl: %.2f (target at most 1.2)\n", a / b }'
fi

if [ -n "$failures" ]; then
    printf '\nFailures:\n%s' "$failures"
fi
