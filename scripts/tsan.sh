#!/usr/bin/env bash
# Builds the ThreadSanitizer flavour in build/tsan and runs the tests whose code runs on
# more than one thread: automatic scoring, the progress dialog its worker drives and the
# calls a worker makes into the GUI thread. Not part of scripts/test.sh (its build time).
# Qt is not built with the sanitizer: tests/tsan.supp ignores the calls Qt itself makes.
# Usage: scripts/tsan.sh [test name pattern]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON >/dev/null
cmake --build "$build" -j"${ORV_JOBS:-3}" --target commands_tests dialogs_tests ui_tests
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1"
ctest --test-dir "$build" --output-on-failure -R "${1:-AutoScoring|ProgressDialog|GuiCall}"
