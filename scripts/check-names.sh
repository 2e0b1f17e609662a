#!/usr/bin/env bash
# Fails when a command id, a scoring result code, a term index or a work state is
# written as a bare number in the plug-in's code: callers name them
# (core/CommandIds.h, core/ScoreCodes.h). Tests are not read: they pin the stored
# numbers on purpose.
#
# The forms (a number is an optional minus and digits):
#   InvokeCommandById(<number>  and a ternary  InvokeCommandById(... ? <number> : <number>)
#   a CommandId declared from a number:  CommandId name = <number>  /  CommandId name{<number>}
#   term(<number>  and  Term(<number>  (a configurable term by index)
#   setScoringResultCode(<number>  and  scoringResultCode() compared with a number
#   setWorkState(<number>,  SetStateAndRefresh(<text>, <number>  and  workState /
#   workState() / a `state` compared with a number
#
#   ./scripts/check-names.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
num='-?[0-9]+\b'
cmp='(==|!=|<=|>=|<|>)'
forms=(
  "InvokeCommandById\(\s*$num"
  "InvokeCommandById\(.*\?\s*$num\s*:"
  "InvokeCommandById\(.*:\s*$num\s*\)"
  "\bCommandId\s+\w+\s*(=|\{)\s*$num"
  "\b[tT]erm\(\s*$num"
  "setScoringResultCode\(\s*$num"
  "scoringResultCode\(\)\s*$cmp\s*$num"
  "$num\s*$cmp\s*[\w.>-]*scoringResultCode\(\)"
  "setWorkState\(\s*$num"
  "SetStateAndRefresh\([^,]*,\s*$num"
  "\b([wW]orkState(\(\))?|state)\s*$cmp\s*$num"
  "$num\s*$cmp\s*[\w.>-]*[wW]orkState\b"
)
# Every folder of the plug-in's own code; the definitions are the one place the
# numbers stand.
dirs=()
for d in */; do
  case "${d%/}" in
    build* | tests | bench | fuzz | platform | launcher | scripts | data | docs) ;;
    *) dirs+=("${d%/}") ;;
  esac
done
status=0
for form in "${forms[@]}"; do
  if hits=$(grep -rnP --include='*.cpp' --include='*.h' \
      --exclude=CommandIds.h --exclude=ScoreCodes.h -e "$form" "${dirs[@]}"); then
    echo "check-names: a bare number where a name belongs ($form):"
    echo "$hits"
    status=1
  fi
done
exit $status
