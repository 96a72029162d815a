# Sourced by the X11 tests after they set `name` (the label of their messages) and `first` and
# `last` (their range of display numbers). Starts a private Xvfb server on the first free display
# of the range and exports DISPLAY, or ends the test as skipped. Gives tmp (a scratch folder
# removed at exit), epid (set to the engine's process to have it killed at exit) and
# check LABEL EXPECTED ACTUAL, which prints a difference and sets fail=1.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xprop >/dev/null; then
  echo "$name: skipped (Xvfb, xdotool or xprop is not installed)"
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
for n in $(seq "$first" "$last"); do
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
  echo "$name: skipped (no X server could be started)"
  exit 0
fi

fail=0
check() { # check LABEL EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "$name: $1: expected [$2], got [$3]"
    fail=1
  fi
}

