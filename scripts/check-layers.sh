#!/usr/bin/env bash
# Checks that includes run one way through the plug-in (docs/layout.md): a folder may
# include its own folder and the folders below it, never one above. Prints each include
# that runs up and fails when there is one. tests/, bench/, fuzz/ and launcher/ stand
# outside the plug-in and may include anything.
#
#   ./scripts/check-layers.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Lowest first; folders on one line share a layer and may include each other.
layers=(
  "platform"
  "core"
  "rules subrules"
  "results"
  "dialogs palette"
  "commands"
  "app"
)
declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

# Includes that may still run up, as "file: folder/header", while a move is under way;
# each one goes once it has moved, so the list only shrinks. None are left.
allowed=()

declare -A listed
for entry in "${allowed[@]}"; do listed[$entry]=; done
declare -A seen
bad=0
for folder in ${layers[*]}; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file _ target; do
    [ -n "$file" ] || continue
    top=${target%%/*}
    [ -n "${rank[$top]+set}" ] || continue
    [ "${rank[$top]}" -gt "${rank[$folder]}" ] || continue
    entry="$file: $target"
    if [ -n "${listed[$entry]+set}" ]; then
      seen[$entry]=
      continue
    fi
    echo "$entry: $folder may not include $top"
    bad=1
  done < <(grep -rnoE --include='*.h' --include='*.cpp' '^#include "[a-z]+/[^"]+"' "$folder" |
             sed -E 's/#include "([^"]+)"/\1/' | sort)
done
# An entry whose include has gone leaves the list too, so the list only shrinks.
for entry in "${allowed[@]}"; do
  if [ -z "${seen[$entry]+set}" ]; then
    echo "$entry: no longer included; remove it from the list in $0"
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-layers: an include runs against the layer order (see docs/layout.md)" >&2
  exit 1
fi
