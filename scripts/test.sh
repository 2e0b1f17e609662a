#!/usr/bin/env bash
# Builds the test flavour (AddressSanitizer + UndefinedBehaviorSanitizer; a compiler warning
# fails the build) and runs every test. Each test process makes its own home, data,
# configuration, runtime, key-store and temporary folders (tests/private_folders.cpp).
#
#   ./scripts/test.sh [--host-in-use] [CTEST ARGUMENTS...]
#
# --host-in-use runs the tests while a host with the plug-in runs on your own folders and the
# plug-in's fallback data folder holds a deployed library (scripts/host-in-use.sh): a test
# that reads or writes anything but its own folders, or meets the host's lock, fails there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
beside=()
if [ "${1:-}" = --host-in-use ]; then
  shift
  beside=("$root/scripts/host-in-use.sh" "$root/build/test/bin")
fi
"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/check-names.sh"
"$root/scripts/check-layers.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_TEST_HOOKS=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
"${beside[@]}" ctest --output-on-failure -j"$(nproc)" "$@"
