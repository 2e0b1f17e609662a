#!/usr/bin/env bash
# Builds the release flavour of the host, the plug-in and the launcher (no tests), and grades
# the bundled class headless (data/示例班级): the host loads VkOrvelle (which deploys the
# sample library into the data folder), makes the class's sample current, adds its papers,
# scores them automatically and exports the results; each paper's file name and score are
# printed. Results and marked copies go to build/class-run/ (ORV_OUT=DIR for another folder;
# it is made anew on every run).
# Extra arguments go to the host instead (for example a script of your own: --script FILE).
# ORV_BIN=DIR uses the host and plug-in built in DIR and skips set-up and build; ORV_DATA=DIR
# grades the class of another copy of data/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${ORV_BIN:-}" ]; then
  "$root/scripts/setup.sh"
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  # Only what the run needs: the host, the plug-in with its data folders, the launcher.
  cmake --build "$build" -j"$(nproc)" --target drafteon_app VkOrvelle VkOrvelleRun
  bin="$build/bin"
else
  bin=$ORV_BIN
fi
if [ $# -gt 0 ]; then
  exec "$bin/drafteon" --headless "$@"
fi
exec "$root/scripts/grade-class.sh" "$bin/drafteon" "$bin/VkOrvelle.drx" \
  "${ORV_DATA:-$root/data}/示例班级" "${ORV_OUT:-$root/build/class-run}"
