#!/usr/bin/env bash
# A termination request (SIGTERM) stops a script that waits in a blocking read, as an exit to
# top stops it: standard input from a pipe nobody writes, a named pipe whose writer is silent, a
# socket whose peer is silent, and a loop of such reads. The script does not run on; without a
# shutDownRequest handler the engine says so and exits 1. A named pipe given as the stack to
# open does not hold up start-up.
# Usage: run-blocking-reads-test.sh KINETRIX
set -u
bin=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail=0
port=$((20000 + $$ % 20000))

# Each script writes "waiting" to standard error, then blocks; what follows the read (a line
# of standard output) must never run.
cat >"$tmp/stdin.kxs" <<'KXS'
on startUp
  write "waiting" & cr to stderr
  read from stdin until empty
  put "ran on"
end startUp
KXS
cat >"$tmp/fifo.kxs" <<'KXS'
on startUp
  open file "silent.fifo" for read
  write "waiting" & cr to stderr
  read from file "silent.fifo" for 1 line
  put "ran on"
end startUp
KXS
cat >"$tmp/socket.kxs" <<KXS
on startUp
  accept connections on port $port with message "taken"
  open socket to "127.0.0.1:$port"
  write "waiting" & cr to stderr
  read from socket "127.0.0.1:$port" for 10
  put "ran on"
end startUp
on taken
end taken
KXS
cat >"$tmp/loop.kxs" <<KXS
on startUp
  accept connections on port $((port + 1)) with message "taken"
  open socket to "127.0.0.1:$((port + 1))"
  write "waiting" & cr to stderr
  repeat forever
    read from socket "127.0.0.1:$((port + 1))" for 1 line
    put "ran on"
  end repeat
end startUp
on taken
end taken
KXS
mkfifo "$tmp/silent.fifo"

# Runs the script in the background (its standard input given by the caller), waits until it
# is waiting, sends SIGTERM and checks that it ends within 10 seconds as described above.
check() {
  local name=$1 pid=$2
  local i=0
  while ! grep -q waiting "$tmp/$name.err" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  sleep 0.3
  kill -TERM "$pid"
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: still running 10 seconds after SIGTERM"
    fail=1
    return
  fi
  wait "$pid"
  local code=$?
  if [ "$code" -ne 1 ]; then echo "$name: exit code $code, expected 1"; fail=1; fi
  if [ -s "$tmp/$name.out" ]; then
    echo "$name: ran on after the read:"; cat "$tmp/$name.out"; fail=1
  fi
  if ! grep -q "exiting on signal 15$" "$tmp/$name.err"; then
    echo "$name: standard error:"; cat "$tmp/$name.err"; fail=1
  fi
}

cd "$tmp" || exit 1
# Writers that hold the pipes open and never write: one the scripts open, one that is their
# standard input.
mkfifo "$tmp/stdin.fifo"
for f in silent stdin; do
  sleep 120 >"$tmp/$f.fifo" &
  pids+=($!)
done
for name in stdin fifo socket loop; do
  "$bin" "$name.kxs" <stdin.fifo >"$name.out" 2>"$name.err" &
  pid=$!
  pids+=($pid)
  check "$name" "$pid"
done

# A named pipe as the stack to open, its writer silent: start-up takes what the pipe gives in
# steps that SIGTERM ends; a pipe with a script in it runs that script.
mkfifo arg.fifo
sleep 120 >arg.fifo &
writer=$!
pids+=($writer)
"$bin" arg.fifo >/dev/null 2>&1 &
pid=$!
pids+=($pid)
sleep 0.5
kill -TERM "$pid"
i=0
while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then
  echo "arg.fifo: start-up still waiting 10 seconds after SIGTERM"
  fail=1
fi
kill -KILL "$writer"
wait "$writer" 2>/dev/null
printf 'on startUp\n  put "from the pipe"\nend startUp\n' >arg.fifo &
out=$("$bin" arg.fifo 2>&1)
if [ "$out" != "from the pipe" ]; then
  echo "arg.fifo with a script: $out"
  fail=1
fi
exit $fail
