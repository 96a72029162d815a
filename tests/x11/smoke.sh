#!/usr/bin/env bash
# Smoke tests of the X11 backend: a stack file opens in a window on a private Xvfb server with
# its title and window type, typing reaches the card's keyDown handler, and the engine ends with a message when the server goes away. Skips with a message
# where no X server can be started. Usage: tests/x11/smoke.sh KINETRIX
set -u
bin=$1
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xprop >/dev/null; then
  echo "x11 smoke: skipped (Xvfb, xdotool or xprop is not installed)"
  exit 0
fi
tmp=$(mktemp -d)
xpid=""
epid=""
cleanup() {
  [ -n "$epid" ] && kill "$epid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free display number: the first without a lock file whose server starts.
for n in $(seq 91 120); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xpid=$!
  for _ in $(seq 1 50); do
    DISPLAY=":$n" xprop -root >/dev/null 2>&1 && break
    sleep 0.1
  done
  if DISPLAY=":$n" xprop -root >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xpid" 2>/dev/null
  xpid=""
done
if [ -z "$xpid" ]; then
  echo "x11 smoke: skipped (no X server could be started)"
  exit 0
fi

fail=0
check() { # check LABEL EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "x11 smoke: $1: expected [$2], got [$3]"
    fail=1
  fi
}

# The stack: a button whose mouseUp and a card whose keyDown write to a log, a closeStack too.
cat >"$tmp/make.kxs" <<'SCRIPT'
on startUp
  put $TMPDIR & "/smoke.log" into tLog
  create stack "Smoke Test"
  set the defaultStack to "Smoke Test"
  set the rect of stack "Smoke Test" to 100,100,400,300
  create button "Press"
  set the rect of button "Press" to 20,20,120,60
  set the script of button "Press" to "on mouseUp" & return & "put " & quote & "mouseUp" & return & quote & " after url " & quote & "file:" & tLog & quote & return & "end mouseUp"
  set the script of card 1 to "on keyDown k" & return & "put " & quote & "keyDown " & quote & " & k & return after url " & quote & "file:" & tLog & quote & return & "end keyDown"
  save stack "Smoke Test" as ($TMPDIR & "/smoke.kx")
  quit
end startUp
SCRIPT
TMPDIR="$tmp" "$bin" "$tmp/make.kxs" || { echo "x11 smoke: could not make the stack"; exit 1; }

TMPDIR="$tmp" "$bin" "$tmp/smoke.kx" >"$tmp/out" 2>"$tmp/err" &
epid=$!
win=""
for _ in $(seq 1 50); do
  win=$(xdotool search --name "Smoke Test" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "x11 smoke: the stack's window did not appear"; cat "$tmp/err"; exit 1
fi
check "title" '_NET_WM_NAME(UTF8_STRING) = "Smoke Test"' "$(xprop -id "$win" _NET_WM_NAME)"
check "window type" "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL" "$(xprop -id "$win" _NET_WM_WINDOW_TYPE)"

xdotool mousemove 170 140 click 1
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool type --delay 20 "ab"
for _ in $(seq 1 30); do
  grep -q "keyDown b" "$tmp/smoke.log" 2>/dev/null && break
  sleep 0.1
done
check "keys" "keyDown a keyDown b" "$(grep keyDown "$tmp/smoke.log" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"

# The server goes away: the engine says so and ends.
kill "$xpid"
xpid=""
for _ in $(seq 1 50); do
  kill -0 "$epid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$epid" 2>/dev/null; then
  echo "x11 smoke: the engine did not end when the display went away"; fail=1
else
  wait "$epid"
  check "exit code without a display" "1" "$?"
  check "message" "kinetrix: the connection to the display was lost" "$(cat "$tmp/err")"
fi
epid=""
[ $fail = 0 ] && echo "x11 smoke: passed"
exit $fail
