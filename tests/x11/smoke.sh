#!/usr/bin/env bash
# Smoke tests of the X11 backend: a stack file opens in a window on a private Xvfb server with
# its title and window type over a backdrop, the pointer reaches the button under it, typing
# reaches the card's keyDown handler and on into the focused field, also after client messages
# of garbage, a new work area sends desktopChanged, closing the window sends closeStack, and the
# engine ends with a message when the server goes away; snapshots of the window and of the screen
# give the card's and the backdrop's colours, the wheel (buttons 4 to 7) scrolls a field inside a
# group. Skips with a message where no X server can be started.
# Usage: tests/x11/smoke.sh KINETRIX [X11_CLOSEWINDOW [X11_GRABWINDOW]]
set -u
bin=$1
closer=${2:-$(dirname "$bin")/tests/x11_closewindow}
grabber=${3:-$(dirname "$bin")/tests/x11_grabwindow}
name="x11 smoke"
first=91
last=120
. "$(dirname "$0")/xserver.sh"

# The stack: the button notes the pointer entering it and its mouseUp, the card the keys, the
# stack its closing, each in a log.
cat >"$tmp/button.kxs" <<'SCRIPT'
on mouseEnter
  put "mouseEnter" & return after url ("file:" & $TMPDIR & "/smoke.log")
end mouseEnter
on mouseUp
  put "mouseUp" & return after url ("file:" & $TMPDIR & "/smoke.log")
end mouseUp
SCRIPT
cat >"$tmp/card.kxs" <<'SCRIPT'
on keyDown k
  put "keyDown" && k & return after url ("file:" & $TMPDIR & "/smoke.log")
  pass keyDown
end keyDown
SCRIPT
cat >"$tmp/stack.kxs" <<'SCRIPT'
on openStack
  set the backdrop to "black"
end openStack
on closeStack
  put "field" && field "Entry" & return after url ("file:" & $TMPDIR & "/smoke.log")
  -- Snapshots of a pixel of the window (its own coordinates) and of the screen, in front of the
  -- backdrop and on the window.
  import snapshot from rect "5,5,6,6" of window (the windowID of me)
  put "window shot" && shot() & return after url ("file:" & $TMPDIR & "/smoke.log")
  import snapshot from rect "50,50,51,51"
  put "screen shot" && shot() & return after url ("file:" & $TMPDIR & "/smoke.log")
  import snapshot from rect "105,105,106,106"
  put "screen shot" && shot() & return after url ("file:" & $TMPDIR & "/smoke.log")
  put "screens" && the screenRects & return after url ("file:" & $TMPDIR & "/smoke.log")
  put "closeStack" & return after url ("file:" & $TMPDIR & "/smoke.log")
end closeStack
on desktopChanged
  put "desktopChanged" && the working screenRects & return after url ("file:" & $TMPDIR & "/smoke.log")
end desktopChanged
function shot
  put the imageData of last image into tData
  delete last image
  return charToNum(char 2 of tData) & "," & charToNum(char 3 of tData) & "," & charToNum(char 4 of tData)
end shot
SCRIPT
cat >"$tmp/make.kxs" <<'SCRIPT'
on startUp
  create stack "Smoke Test"
  set the defaultStack to "Smoke Test"
  set the rect of stack "Smoke Test" to 100,100,400,300
  set the script of stack "Smoke Test" to url ("file:" & $TMPDIR & "/stack.kxs")
  create button "Press"
  set the rect of button "Press" to 20,20,120,60
  set the script of button "Press" to url ("file:" & $TMPDIR & "/button.kxs")
  create field "Entry"
  set the rect of field "Entry" to 20,80,200,110
  set the script of card 1 to url ("file:" & $TMPDIR & "/card.kxs")
  set the backgroundColor of card 1 to "200,220,255"
  save stack "Smoke Test" as ($TMPDIR & "/smoke.kx")
  quit
end startUp
SCRIPT
TMPDIR="$tmp" "$bin" "$tmp/make.kxs" || { echo "x11 smoke: could not make the stack"; exit 1; }

# Starts the engine on the stack and waits for its window (its id in $win).
start() {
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
}
# Waits until the log holds the line.
await() {
  for _ in $(seq 1 30); do
    grep -qx "$1" "$tmp/smoke.log" 2>/dev/null && return
    sleep 0.1
  done
}
# Waits for the engine to end; its exit code in $code (empty when it is still running).
ended() {
  code=""
  for _ in $(seq 1 50); do
    kill -0 "$epid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$epid" 2>/dev/null; then
    wait "$epid"
    code=$?
    epid=""
  fi
}

start
check "title" '_NET_WM_NAME(UTF8_STRING) = "Smoke Test *"' "$(xprop -id "$win" _NET_WM_NAME)"
check "window type" "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL" "$(xprop -id "$win" _NET_WM_WINDOW_TYPE)"

# The card is drawn into the window: its colour shows away from the button.
if [ -x "$grabber" ]; then
  shown=""
  for _ in $(seq 1 30); do
    shown=$("$grabber" "$win" 5 5 2>/dev/null)
    [ "$shown" = "200,220,255" ] && break
    sleep 0.1
  done
  check "the card's colour in the window" "200,220,255" "$shown"
  # The backdrop covers the screen behind the stack's window.
  rootwin=$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  if [ -n "$rootwin" ]; then
    for _ in $(seq 1 30); do
      behind=$("$grabber" "$rootwin" 50 50 2>/dev/null)
      front=$("$grabber" "$rootwin" 105 105 2>/dev/null)
      [ "$behind,$front" = "0,0,0,200,220,255" ] && break
      sleep 0.1
    done
    check "the backdrop behind the window" "0,0,0 200,220,255" "$behind $front"
  fi
else
  echo "x11 smoke: the window's pixels not read (no x11_grabwindow)"
fi

# The window stands at 100,100 of the screen: 170,140 is over the button.
xdotool mousemove 10 10
xdotool mousemove 170 140
await "mouseEnter"
check "pointer over the button" "mouseEnter" "$(grep -x mouseEnter "$tmp/smoke.log" 2>/dev/null)"
xdotool click 1
# Client messages that make no sense change nothing: the engine goes on taking keys below.
if [ -x "$closer" ]; then
  "$closer" --garbage "$win" || { echo "x11 smoke: the garbage was not sent"; fail=1; }
fi
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool type --delay 20 "ab"
await "keyDown b"
check "keys" "keyDown a keyDown b" "$(grep keyDown "$tmp/smoke.log" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"

# The work area changing (a panel taking the bottom of the screen) reaches the scripts as the
# desktop changing.
xprop -root -f _NET_WORKAREA 32cccc -set _NET_WORKAREA "0, 0, 1024, 700"
await "desktopChanged 0,0,1024,700"
check "work area changed" "desktopChanged 0,0,1024,700" "$(grep '^desktopChanged' "$tmp/smoke.log" 2>/dev/null)"

# Closing the window as a window manager asks: closeStack, and the engine ends with its last
# stack.
if [ -x "$closer" ]; then
  "$closer" "$win"
  await "closeStack"
  check "close" "closeStack" "$(grep -x closeStack "$tmp/smoke.log" 2>/dev/null)"
  # The keys went on from the card to the field, which has the focus (through the input method).
  check "typed into the field" "field ab" "$(grep '^field' "$tmp/smoke.log" 2>/dev/null)"
  check "snapshot of the window" "window shot 200,220,255" "$(grep '^window shot' "$tmp/smoke.log" 2>/dev/null)"
  check "snapshots of the screen" "screen shot 0,0,0 screen shot 200,220,255" \
    "$(grep '^screen shot' "$tmp/smoke.log" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
  check "the screen's rectangle" "screens 0,0,1024,768" "$(grep '^screens' "$tmp/smoke.log" 2>/dev/null)"
  ended
  check "exit code after the last window closed" "0" "$code"
else
  echo "x11 smoke: closing skipped (no x11_closewindow)"
fi
[ -n "$epid" ] && kill "$epid" 2>/dev/null && wait "$epid" 2>/dev/null
epid=""

# A stack as large as a stack file may make it (20,000 x 30,000), then sized by another program
# to 32,000 x 32,000: the engine draws the card into it and keeps running.
cat >"$tmp/huge.kxs" <<'SCRIPT'
on startUp
  create stack "Huge Test"
  set the rect of stack "Huge Test" to 0,0,20000,30000
  set the backgroundColor of card 1 of stack "Huge Test" to "10,200,30"
  go stack "Huge Test"
  put "shown" & return into url ("file:" & $TMPDIR & "/huge.log")
  wait until there is a file ($TMPDIR & "/huge.go") with messages
  put "alive" & return after url ("file:" & $TMPDIR & "/huge.log")
  quit
end startUp
SCRIPT
KX_DEVICE=x11 TMPDIR="$tmp" "$bin" "$tmp/huge.kxs" >"$tmp/out" 2>"$tmp/err" &
epid=$!
hwin=""
for _ in $(seq 1 100); do
  grep -qx shown "$tmp/huge.log" 2>/dev/null && hwin=$(xdotool search --name "Huge Test" 2>/dev/null | head -1)
  [ -n "$hwin" ] && break
  sleep 0.1
done
if [ -n "$hwin" ]; then
  xdotool windowsize "$hwin" 32000 32000
  # The window covers the screen from its top left: the screen shows the card there.
  rootwin=$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  if [ -x "$grabber" ] && [ -n "$rootwin" ]; then
    shown=""
    for _ in $(seq 1 50); do
      shown=$("$grabber" "$rootwin" 50 50 2>/dev/null)
      [ "$shown" = "10,200,30" ] && break
      sleep 0.1
    done
    check "the huge window's card on the screen" "10,200,30" "$shown"
  fi
  touch "$tmp/huge.go"
fi
ended
check "a huge window: the engine ran on" "shown alive" "$(tr '\n' ' ' <"$tmp/huge.log" 2>/dev/null | sed 's/ $//')"
check "exit code after a huge window" "0" "$code"
[ -n "$epid" ] && kill "$epid" 2>/dev/null && wait "$epid" 2>/dev/null
epid=""

# The mouse wheel over a field inside a group (the window at 100,100, the field at 20,20 to
# 220,170 in it): buttons 5 and 4 scroll its text down and back up, 7 and 6 its long lines right
# and back left, while fields elsewhere in and out of the group had the keyboard focus. After each
# turn the script notes whether vScroll and hScroll are above 0.
cat >"$tmp/wheel.kxs" <<'SCRIPT'
on startUp
  create stack "Wheel Test"
  set the defaultStack to "Wheel Test"
  set the rect of stack "Wheel Test" to 100,100,400,300
  create group "G"
  create field "A" in group "G"
  set the rect of field "A" to 240,60,290,90
  create field "F" in group "G"
  set the dontWrap of field "F" to true
  set the rect of field "F" to 20,20,220,170
  repeat with i = 1 to 40
    put "line" && i && "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" & return after tText
  end repeat
  put tText into field "F"
  create field "Other"
  set the rect of field "Other" to 240,20,290,50
  go stack "Wheel Test"
  focus on field "Other"
  repeat with i = 1 to 4
    put "ready" && i & return after url ("file:" & $TMPDIR & "/wheel.log")
    wait until there is a file ($TMPDIR & "/wheel." & i) with messages
    put "turn" && i && (the vScroll of field "F" > 0) && (the hScroll of field "F" > 0) & return \
        after url ("file:" & $TMPDIR & "/wheel.log")
  end repeat
  quit
end startUp
SCRIPT
KX_DEVICE=x11 TMPDIR="$tmp" "$bin" "$tmp/wheel.kxs" >"$tmp/out" 2>"$tmp/err" &
epid=$!
step=1
for b in 5 4 7 6; do
  for _ in $(seq 1 100); do
    grep -qx "ready $step" "$tmp/wheel.log" 2>/dev/null && break
    sleep 0.1
  done
  xdotool mousemove 200 180
  xdotool click "$b"
  sleep 0.3
  touch "$tmp/wheel.$step"
  step=$((step + 1))
done
ended
check "the wheel scrolls a field in a group" "turn 1 true false turn 2 false false turn 3 false true turn 4 false false" \
  "$(grep '^turn' "$tmp/wheel.log" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
[ -n "$epid" ] && kill "$epid" 2>/dev/null && wait "$epid" 2>/dev/null
epid=""

# The server goes away: the engine says so and ends.
start
kill "$xpid"
xpid=""
ended
if [ -z "$code" ]; then
  echo "x11 smoke: the engine did not end when the display went away"; fail=1
else
  check "exit code without a display" "1" "$code"
  # The last line: controls whose kind does not draw yet may report so before it.
  check "message" "kinetrix: the connection to the display was lost" "$(tail -n 1 "$tmp/err")"
fi
[ $fail = 0 ] && echo "x11 smoke: passed"
exit $fail
