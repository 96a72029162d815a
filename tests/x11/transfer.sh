#!/usr/bin/env bash
# Smoke tests of the clipboard over X11, on a private Xvfb server: another program reads the
# text the engine copied (as UTF-8 and as Latin-1, and its targets), and the engine pastes text
# another program owns, small and large (in pieces, INCR, both ways); a file dragged from another
# program drops onto a button that accepts it, and text dragged from the button drops onto
# another program's window, showing its drag image under the pointer; at the end a clipboard
# manager keeps the clipboard of the engine that quits.
# Skips where no X server can be started.
# Usage: tests/x11/transfer.sh KINETRIX [X11_SELECTION]
set -u
bin=$1
helper=${2:-$(dirname "$bin")/tests/x11_selection}
name="x11 transfer"
first=121
last=150
. "$(dirname "$0")/xserver.sh"

# Waits for a file the engine writes (at most 10 s).
waitfile() {
  for _ in $(seq 1 100); do
    [ -e "$tmp/$1" ] && return 0
    sleep 0.1
  done
  echo "x11 transfer: the engine did not write $1"
  fail=1
  return 1
}

# The engine copies, then pastes what the test put on the clipboard, step by step.
cat >"$tmp/engine.kxs" <<'SCRIPT'
on startUp
  create stack "Transfer Test"
  set the rect of stack "Transfer Test" to 100,100,400,300
  set the defaultStack to "Transfer Test"
  create button "Drop"
  set the rect of button "Drop" to 0,0,300,200
  set the script of button "Drop" to url ("file:" & $TMPDIR & "/drop.kxs")
  create image "Pic"
  set the rect of image "Pic" to 300,0,340,30
  repeat 1200 times
    put numToByte(255) & numToByte(255) & numToByte(0) & numToByte(0) after tRed
  end repeat
  set the imageData of image "Pic" to tRed
  go stack "Transfer Test"
  set the clipboardData["text"] to "caf" & numToChar(142) & " ok"
  step 1
  put the clipboardData["text"] into url ("binfile:" & $TMPDIR & "/pasted-small")
  step 2
  put the clipboardData["text"] into url ("binfile:" & $TMPDIR & "/pasted-large")
  step 3
  put "0123456789" into t
  repeat 16 times
    put t after t
  end repeat
  set the clipboardData["text"] to t
  step 4
  send "finish" to me in 200 milliseconds
end startUp
on finish
  -- At the end the clipboard goes to the clipboard manager as the engine quits.
  if there is a file ($TMPDIR & "/go5") then
    set the clipboardData["text"] to "kept" && numToChar(142)
    quit
  end if
  send "finish" to me in 200 milliseconds
end finish
on step n
  put n into url ("file:" & $TMPDIR & "/step" & n)
  wait until there is a file ($TMPDIR & "/go" & n) with messages
end step
SCRIPT
cat >"$tmp/drop.kxs" <<'SCRIPT'
on dragEnter
  set the acceptDrop to true
end dragEnter
on dragDrop
  put the dragData["files"] into url ("file:" & $TMPDIR & "/dropped")
end dragDrop
on dragStart
  set the dragData["text"] to "dragged" && numToChar(142)
  set the dragImage to the id of image "Pic"
  set the dragImageOffset to "20,15"
end dragStart
on dragEnd
  put the dragAction into url ("file:" & $TMPDIR & "/dragended")
end dragEnd
SCRIPT
KX_DEVICE=x11 TMPDIR="$tmp" "$bin" "$tmp/engine.kxs" >"$tmp/out" 2>"$tmp/err" &
epid=$!

# 1: another program reads the engine's text as UTF-8 and as Latin-1.
if waitfile step1; then
  check "UTF8_STRING" "$(printf 'caf\xc3\xa9 ok')" "$("$helper" get UTF8_STRING)"
  check "STRING" "$(printf 'caf\xe9 ok')" "$("$helper" get STRING)"
  check "TARGETS" "yes" "$("$helper" get TARGETS >/dev/null && echo yes)"
fi
# 2: the test owns the clipboard; the engine pastes its text.
if waitfile step1; then
  printf 'from \xc3\xa0 test\r\nline' >"$tmp/small"
  "$helper" set UTF8_STRING "$tmp/small" >"$tmp/owner1" &
  hpid=$!
  for _ in $(seq 1 50); do grep -q owned "$tmp/owner1" 2>/dev/null && break; sleep 0.1; done
  touch "$tmp/go1"
fi
if waitfile step2; then
  # Mac Roman 0x88 is a-grave; the line end became a line feed.
  check "pasted" "$(printf 'from \x88 test\nline')" "$(cat "$tmp/pasted-small")"
  kill "$hpid" 2>/dev/null
  # More than the owner puts in one property: the engine reads it in pieces.
  seq 1 40000 >"$tmp/large"
  "$helper" set UTF8_STRING "$tmp/large" >"$tmp/owner2" &
  hpid=$!
  for _ in $(seq 1 50); do grep -q owned "$tmp/owner2" 2>/dev/null && break; sleep 0.1; done
  touch "$tmp/go2"
fi
if waitfile step3; then
  check "pasted in pieces" "yes" "$(cmp -s "$tmp/large" "$tmp/pasted-large" && echo yes)"
  kill "$hpid" 2>/dev/null
  touch "$tmp/go3"
fi
# 4: another program reads 655,360 bytes the engine copied.
if waitfile step4; then
  "$helper" get UTF8_STRING >"$tmp/got-large"
  check "large copy size" "655360" "$(wc -c <"$tmp/got-large" | tr -d ' ')"
  check "large copy bytes" "0" "$(tr -d '0-9' <"$tmp/got-large" | wc -c | tr -d ' ')"
  touch "$tmp/go4"
fi
# 3: another program drags a file over the window's middle, where the button accepts it.
win=$(xdotool search --name "Transfer Test" 2>/dev/null | head -1)
if [ -n "$win" ]; then
  check "drop answered" "finished XdndActionCopy" "$("$helper" drop "$win" "$tmp/some file")"
  waitfile dropped && check "dropped files" "$tmp/some file" "$(cat "$tmp/dropped")"
  # 5: the button's text dragged onto another program's window.
  "$helper" target 600 400 >"$tmp/target" &
  tpid=$!
  for _ in $(seq 1 50); do grep -q ready "$tmp/target" 2>/dev/null && break; sleep 0.1; done
  xdotool mousemove 200 200
  xdotool mousedown 1
  for x in 220 260 320 400 500 650; do
    xdotool mousemove "$x" 450
    sleep 0.1
  done
  # The red drag image stands centred under the pointer, which sees through it to the target.
  grabber=$(dirname "$helper")/x11_grabwindow
  rootwin=$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  if [ -x "$grabber" ] && [ -n "$rootwin" ]; then
    shown=""
    for _ in $(seq 1 30); do
      shown=$("$grabber" "$rootwin" 655 455 2>/dev/null)
      [ "$shown" = "255,0,0" ] && break
      sleep 0.1
    done
    check "drag image under the pointer" "255,0,0" "$shown"
  fi
  sleep 0.3
  xdotool mouseup 1
  wait "$tpid"
  check "dragged out" "$(printf 'ready\ndragged \xc3\xa9')" "$(cat "$tmp/target")"
  waitfile dragended && check "drag action" "copy" "$(cat "$tmp/dragended")"
else
  check "the window for the drop" "found" "none"
fi
# 6: the engine quits: a clipboard manager keeps what it copied last.
"$helper" manager "$tmp/saved" >"$tmp/manager" &
mpid=$!
for _ in $(seq 1 50); do grep -q ready "$tmp/manager" 2>/dev/null && break; sleep 0.1; done
touch "$tmp/go5"
wait "$mpid"
check "clipboard manager" "$(printf 'ready\nsaved')" "$(cat "$tmp/manager")"
check "kept by the manager" "$(printf 'kept \xc3\xa9')" "$(cat "$tmp/saved" 2>/dev/null)"
for _ in $(seq 1 50); do kill -0 "$epid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$epid" 2>/dev/null; then
  check "the engine quit" "yes" "no"
else
  wait "$epid"
  check "exit code after quitting" "0" "$?"
  epid=""
fi
if [ $fail -ne 0 ]; then
  echo "x11 transfer: engine stderr:"
  cat "$tmp/err"
  exit 1
fi
echo "x11 transfer: passed"
