#!/usr/bin/env bash
# Start-up to the first frame on a private Xvfb server: a stack of 10 cards, each with a few
# buttons, is opened from the command line five times; each time counts from the launch until the
# first message the stack gets after its window was shown and presented (a message sent from
# openStack in 0 milliseconds, served by the first turn of the event loop), which writes the
# time and quits. Prints each time and the median, in milliseconds.
# Usage: bench/x11-firstframe.sh KINETRIX
set -u
bin=$1
for tool in Xvfb xdotool xprop; do
  command -v $tool >/dev/null || { echo "x11 first frame: $tool is not installed"; exit 1; }
done
tmp=$(mktemp -d)
xpid=""
epid=""
cleanup() {
  [ -n "$epid" ] && kill "$epid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
for n in $(seq 121 150); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 1 50); do
    DISPLAY=":$n" xprop -root >/dev/null 2>&1 && break
    sleep 0.1
  done
  DISPLAY=":$n" xprop -root >/dev/null 2>&1 && { export DISPLAY=":$n"; break; }
  kill "$xpid" 2>/dev/null
  xpid=""
done
[ -n "$xpid" ] || { echo "x11 first frame: no X server could be started"; exit 1; }

cat >"$tmp/make.kxs" <<'SCRIPT'
on startUp
  create stack "First Frame"
  set the defaultStack to "First Frame"
  set the rect of stack "First Frame" to 100,100,740,580
  set the script of stack "First Frame" to url ("file:" & $TMPDIR & "/stack.kxs")
  repeat with c = 1 to 10
    if c > 1 then create card
    repeat with b = 1 to 5
      create button ("B" & b)
      set the rect of button ("B" & b) to 20, b * 40, 140, b * 40 + 30
    end repeat
  end repeat
  save stack "First Frame" as ($TMPDIR & "/ten.kx")
  quit
end startUp
SCRIPT
cat >"$tmp/stack.kxs" <<'SCRIPT'
on openStack
  send "firstFrame" to me in 0 milliseconds
end openStack
on firstFrame
  put the milliseconds - $STARTMS into tTime
  write tTime & return to stdout
  quit
end firstFrame
SCRIPT
TMPDIR="$tmp" "$bin" "$tmp/make.kxs" || { echo "x11 first frame: could not make the stack"; exit 1; }

# On a loaded machine the wall time is mostly waiting for a processor: the processor time of the
# whole run (to its quit) is printed too, where /usr/bin/time is installed.
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f "%U %S" -o "$tmp/cpu")
times=()
cpus=()
for run in 1 2 3 4 5; do
  ms=$(STARTMS=$(( $(date +%s%N) / 1000000 )) timeout 20 ${timer[@]+"${timer[@]}"} "$bin" "$tmp/ten.kx" 2>/dev/null | tail -1)
  times+=("$ms")
  if [ -s "$tmp/cpu" ]; then
    cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$tmp/cpu")
    cpus+=("$cpu")
    echo "run $run: $ms ms ($cpu ms of processor time)"
  else
    echo "run $run: $ms ms"
  fi
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "median: $median ms"
[ ${#cpus[@]} = 5 ] && echo "median processor time: $(printf '%s\n' "${cpus[@]}" | sort -n | sed -n 3p) ms"
