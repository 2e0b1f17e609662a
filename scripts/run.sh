#!/usr/bin/env bash
# Builds the release flavour and runs the host headless with the plug-in: it loads
# VkOrvelle, opens the bundled sample drawing and lists it. Extra arguments go to
# the host (for example a script of your own: --script FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
bin="$build/bin"
if [ $# -gt 0 ]; then
  exec "$bin/drafteon" --headless "$@"
fi
script=$(mktemp --suffix=.scr)
trap 'rm -f "$script"' EXIT
cat >"$script" <<SCR
APPLOAD $bin/VkOrvelle.drx
OPEN $bin/样卷库/示例样卷.dxf
LIST
SCR
"$bin/drafteon" --headless --script "$script"
