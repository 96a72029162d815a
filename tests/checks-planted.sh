#!/usr/bin/env bash
# The structure checks of tools/ each fail on a small tree with one violation planted in it, and
# pass on the same tree without it, so a way of writing the code that hides a violation from a
# check shows up here first. Each case copies the check into a fresh tree of a few files.
# Usage: tests/checks-planted.sh CXX
set -u
cxx=${1:-c++}
tools=$(cd "$(dirname "$0")/../tools" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with the folders the checks read, and the checks themselves.
newtree() {
  local tree=$work/$1
  mkdir -p "$tree/tools" "$tree/app" "$tree/platform"
  for dir in objects controls fields graphics images media scriptobjects; do
    mkdir -p "$tree/engine/$dir"
    : >"$tree/engine/$dir/$dir-placeholder.h"
  done
  cp "$tools/device-rooms" "$tools/kind-includes" "$tools/extern-once" "$tools/prop-rows" "$tree/tools/"
  echo "$tree"
}

# expect LABEL pass|fail COMMAND...: the check's verdict on the tree.
expect() {
  local label=$1 want=$2
  shift 2
  local got=pass
  "$@" >"$work/out" 2>&1 || got=fail
  if [ "$got" = "$want" ]; then
    echo "ok: $label"
  else
    echo "FAILED: $label: expected $want, got $got" >&2
    sed 's/^/  | /' "$work/out" >&2
    failures=$((failures + 1))
  fi
}

# device-rooms: the device's virtual functions come from its vtable, however the class is written.
compile() {
  mkdir -p "$(dirname "$2")"
  printf '%s\n' "$1" >"$2.cpp"
  "$cxx" -std=c++17 -c "$2.cpp" -o "$2"
}
tree=$(newtree device)
compile 'class KXUIDC { public: virtual ~KXUIDC(); int x = 0; }; KXUIDC::~KXUIDC() {}' \
  "$work/device-clean/CMakeFiles/kx.dir/uidc.o"
expect "device-rooms: a virtual destructor alone" pass "$tree/tools/device-rooms" --check "$work/device-clean"
compile 'struct KXBase { virtual ~KXBase(); virtual void open(); };
class KXUIDC final : public KXBase { public: ~KXUIDC() override; void open() override; virtual void flush(); };
KXUIDC::~KXUIDC() {} void KXUIDC::open() {} void KXUIDC::flush() {}' "$work/device-final/CMakeFiles/kx.dir/uidc.o"
expect "device-rooms: virtuals in a final class with a base" fail "$tree/tools/device-rooms" --check "$work/device-final"
compile 'class KXUIDC { public: virtual void flush() {} virtual int depth() { return 32; } };
int use() { KXUIDC d; return d.depth(); }' "$work/device-inline/CMakeFiles/kx.dir/uidc.o"
expect "device-rooms: inline virtuals without a destructor" fail "$tree/tools/device-rooms" --check "$work/device-inline"
printf '#include "objects-placeholder.h"\n' >"$work/device/engine/objects/uidc.h"
printf '  #  include "../../engine/controls/controls-placeholder.h"\n' >"$tree/platform/window.cpp"
expect "device-rooms: platform/ includes a kind's header by a spaced, relative directive" fail \
  "$tree/tools/device-rooms" --check "$work/device-clean"

# kind-includes: an upward include by any path fails.
tree=$(newtree kinds)
printf '#include "objects-placeholder.h"\n' >"$tree/engine/objects/card.cpp"
expect "kind-includes: none" pass "$tree/tools/kind-includes" --check
printf '#include "../fields/fields-placeholder.h"\n' >"$tree/engine/objects/card.cpp"
expect "kind-includes: a relative path" fail "$tree/tools/kind-includes" --check
printf '  # include <media-placeholder.h>\n' >"$tree/engine/objects/card.cpp"
expect "kind-includes: an indented, spaced, angled include" fail "$tree/tools/kind-includes" --check

# extern-once: a global declared again inside a function of a .cpp file.
tree=$(newtree externs)
printf 'extern char *KXcmd;\n' >"$tree/engine/objects/startup.h"
printf 'void plugin()\n{\n    const char *c = nullptr;\n}\n' >"$tree/engine/objects/plugin.cpp"
expect "extern-once: declared once" pass bash -c "cd '$tree' && tools/extern-once"
printf 'void plugin()\n{\n    extern char *KXcmd;\n}\n' >"$tree/engine/objects/plugin.cpp"
expect "extern-once: an indented local extern" fail bash -c "cd '$tree' && tools/extern-once"

# prop-rows: kind methods that only a row names count against their ceiling; a method called
# elsewhere is no row-only method.
tree=$(newtree rows)
ceiling=$(sed -n 's/^rowonlyceiling=//p' "$tools/prop-rows")
rows() {
  local i
  for i in $(seq 1 $((ceiling + 1))); do
    printf '    KXP_rules("p%d", P_P%d, &KXPlanted::getp%d, nullptr),\n' "$i" "$i" "$i"
  done >"$tree/engine/controls/plantedprops.cpp"
  for i in $(seq 1 $((ceiling + 1))); do
    printf 'int KXPlanted::getp%d() const\n{\n    return %d;\n}\n' "$i" "$i"
  done >"$tree/engine/controls/planted.cpp"
}
rows
printf 'int draw(KXPlanted &p)\n{\n    return p.getp1();\n}\n' >"$tree/engine/controls/planteddraw.cpp"
expect "prop-rows: row-only methods at the ceiling" pass "$tree/tools/prop-rows" --check
rm "$tree/engine/controls/planteddraw.cpp"
expect "prop-rows: one row-only method over the ceiling" fail "$tree/tools/prop-rows" --check

exit $((failures > 0))
