#!/usr/bin/env bash
# The X11 backend frees what it made: an engine built with the sanitizers (the leak checker on)
# opens a stack in a window on a private Xvfb server, draws it, closes it and quits, and the leak
# checker finds nothing at exit. Skips where no X server can be started, and for an engine built
# without the address sanitizer.
# Usage: tests/x11/leaks.sh KINETRIX   (built with -DKX_SANITIZE=ON)
set -u
bin=$1
name="x11 leaks"
if ! nm -D "$bin" 2>/dev/null | grep -q __asan_init && ! ldd "$bin" 2>/dev/null | grep -q libasan; then
  echo "$name: skipped ($bin is not built with the address sanitizer)"
  exit 0
fi
first=151
last=170
. "$(dirname "$0")/xserver.sh"

cat >"$tmp/leaks.kxs" <<'SCRIPT'
on startUp
  create stack "Leaks"
  set the rect of stack "Leaks" to 100,100,300,250
  create button "Press" in stack "Leaks"
  go stack "Leaks"
  wait 300 milliseconds with messages
  set the backgroundColor of stack "Leaks" to "red"
  wait 300 milliseconds with messages
  close stack "Leaks"
  quit
end startUp
SCRIPT
fail=0
(cd "$tmp" && KX_DEVICE=x11 ASAN_OPTIONS=detect_leaks=1 timeout 60 "$bin" leaks.kxs >"$tmp/out" 2>"$tmp/err")
code=$?
if [ $code -ne 0 ] || grep -q "LeakSanitizer" "$tmp/err"; then
  echo "$name: FAILED (exit $code)"
  head -60 "$tmp/err"
  fail=1
fi
if [ $fail = 0 ]; then
  echo "$name: passed"
fi
exit $fail
