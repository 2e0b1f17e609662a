#!/usr/bin/env bash
# Runs a command as on a machine where the system is in use:
#
#   scripts/host-in-use.sh BIN COMMAND [ARGUMENTS...]
#
# BIN holds drafteon and VkOrvelle.drx. While COMMAND runs, a headless host with the plug-in
# loaded runs on the caller's own folders (data folder, key store, runtime folder with the
# host's socket and the plug-in's one-instance lock), and the private fallback data folder
# (<temp>/Orvelle-<uid>, where the plug-in goes when the data home cannot hold folders) holds
# a deployed library. A fallback folder made here is removed again, and the host is ended.
# Fails when the host does not come up or ends before COMMAND does; else COMMAND's status.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BIN COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
bin=$(realpath "$1")
shift
host="$bin/drafteon"
plugin="$bin/VkOrvelle.drx"
case "${TMPDIR:-}" in
/*) temp=$TMPDIR ;;
*) temp=/tmp ;;
esac
fallback="$temp/Orvelle-$(id -u)"
log=$(mktemp)
made_fallback=false
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if $made_fallback; then
    rm -rf "$fallback"
  fi
  rm -f "$log"
}
trap cleanup EXIT

if [ ! -e "$fallback" ]; then
  made_fallback=true
fi
# A data home that cannot hold folders sends the plug-in to the fallback folder, where loading
# it deploys the library.
XDG_DATA_HOME=/dev/null "$host" --headless --load "$plugin" --script /dev/null >"$log" 2>&1 ||
  { cat "$log" >&2; echo "host-in-use: the host could not deploy into $fallback" >&2; exit 1; }
if [ ! -d "$fallback/样卷库" ]; then
  echo "host-in-use: no library was deployed into $fallback" >&2
  exit 1
fi

"$host" --headless --load "$plugin" >"$log" 2>&1 &
pid=$!
# The host says so once the plug-in is loaded (and with it the one-instance lock taken).
for _ in $(seq 600); do
  grep -q '^Plug-in ".*" loaded\.$' "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null || ! grep -q '^Plug-in ".*" loaded\.$' "$log"; then
  cat "$log" >&2
  echo "host-in-use: the host with the plug-in did not come up" >&2
  exit 1
fi
echo "host-in-use: host $pid runs with the plug-in; fallback data folder $fallback"

status=0
"$@" || status=$?
if ! kill -0 "$pid" 2>/dev/null; then
  cat "$log" >&2
  echo "host-in-use: the host ended while the command ran" >&2
  exit 1
fi
exit "$status"
