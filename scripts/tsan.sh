#!/usr/bin/env bash
# Builds the ThreadSanitizer flavour in build/tsan and runs the tests whose code runs on
# more than one thread: automatic scoring (in the test programs and in a real host grading
# the bundled class), the progress dialog its worker drives, the calls a worker makes into
# the GUI thread, and the other tests that start threads. Not part of scripts/test.sh (its
# build time). Qt is not built with the sanitizer: tests/tsan.supp ignores the calls Qt
# itself makes. Every report fails the run, also one from a host the tests start.
# Usage: scripts/tsan.sh [test name pattern]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
reports="$build/reports"
threaded="^(AutoScoringTest|ProgressDialog|GuiCallTest|ClassRun)\.|^ModalTest\.(WorkerThread|SelfClosing)|^HostThreads\.|^PanelHostTest\.BusyDisables|^LogTest\.LinesOfTwoThreads|^MemoryPoolsTest\.StringsAndRecordsUnderTwoThreads|^DbThreads\.|^RuleHeap\.ThreadsNeverShareALiveBlock"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_TEST_HOOKS=ON >/dev/null
cmake --build "$build" -j"${ORV_JOBS:-3}" --target commands_tests dialogs_tests ui_tests \
    panel_tests core_tests db_tests host_tests class_e2e_tests
rm -rf "$reports"
mkdir -p "$reports"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1:log_path=$reports/tsan"
status=0
ctest --test-dir "$build" --output-on-failure -j"${ORV_JOBS:-3}" -R "${1:-$threaded}" || status=$?
if compgen -G "$reports/tsan.*" >/dev/null; then
    cat "$reports"/tsan.*
    echo "tsan: $(cat "$reports"/tsan.* | grep -c '^WARNING: ThreadSanitizer') reports (in $reports)" >&2
    exit 1
fi
exit "$status"
