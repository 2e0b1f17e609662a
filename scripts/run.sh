#!/usr/bin/env bash
# Builds the release flavour and runs the host headless with its self-check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
if [ -x "$build/bin/drafteon" ]; then
  exec "$build/bin/drafteon" --headless --self-check "$@"
fi
echo "built into $build/bin"
