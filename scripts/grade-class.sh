#!/usr/bin/env bash
# Grades a class headless: grade-class.sh HOST PLUGIN CLASS OUT
#   HOST    the host program drafteon        PLUGIN  VkOrvelle.drx
#   CLASS   a class folder: 样卷/<one sample drawing with its .ovr and rule file>, 试卷/*.dxf
#   OUT     the run's folder, made anew: 样卷/ and 试卷/ (copies; the marked copies
#           "匹配查询-<paper>" are written beside the papers), 成绩/ (the CSV tables with the
#           ".vko" file in 成绩/<sample>_成绩总表/, and <sample>_成绩.xlsx), host.log (the
#           host's transcript) and grade.scr (the script it ran)
# Prints one line per paper: its file name and its score, read from the total table written.
# Fails when the host fails, even after it wrote a table.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 HOST PLUGIN CLASS OUT" >&2
  exit 2
fi
host=$(realpath "$1")
plugin=$(realpath "$2")
class=$(realpath "$3")
out=$4

samples=("$class"/样卷/*.dxf)
if [ ${#samples[@]} -ne 1 ] || [ ! -f "${samples[0]}" ]; then
  echo "$class/样卷 must hold exactly one sample drawing" >&2
  exit 1
fi
stem=$(basename "${samples[0]}" .dxf)

# The run's folder is ours alone: a previous run's folder is replaced, never the class.
case "$(realpath -m "$out")/" in
"$class"/*)
  echo "the output folder must lie outside the class folder" >&2
  exit 1
  ;;
esac
rm -rf "$out"
mkdir -p "$out"/样卷 "$out"/试卷 "$out"/成绩
out=$(realpath "$out")
cp -p "$class"/样卷/"$stem".* "$out"/样卷/
cp -p "$class"/试卷/* "$out"/试卷/

papers=$(find "$out"/试卷 -maxdepth 1 -type f -name '*.dxf' | LC_ALL=C sort | paste -sd ';')
total="$out/成绩/${stem}_成绩总表.csv"
workbook="$out/成绩/${stem}_成绩.xlsx"
script="$out/grade.scr"
# One command or answer per line. Messages during the automatic run (a paper that is no
# drawing) take their default, and so does the result dialog it ends with; the results are
# then shown again and the export button clicked twice: the CSV tables, then the workbook.
cat >"$script" <<SCR
APPLOAD $plugin
AddandOpenSamplePaper
@$out/样卷/$stem.dxf
GetAllExamPaper
@$papers
AutoScoreExamToWork
EditScoreResult
@click exportButton
@click exportButton
@cancel
@$total
@ok
@$workbook
@ok
SCR

status=0
QT_QPA_PLATFORM=offscreen "$host" --headless --script "$script" >"$out/host.log" 2>&1 || status=$?
table="$out/成绩/${stem}_成绩总表/${stem}_成绩总表.csv"
if [ ! -f "$table" ]; then
  tail -n 40 "$out/host.log" >&2
  echo "no total table was written (host exit status $status; transcript: $out/host.log)" >&2
  exit 1
fi
/usr/bin/python3 - "$table" <<'PY'
import csv
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
at = next(i for i, row in enumerate(rows) if row and row[0] == "试卷名称")
for row in rows[at + 1:]:
    if len(row) >= 3:
        print("%s\t%s / %s" % (row[0].rsplit("/", 1)[-1], row[1], row[2]))
PY
echo "results: $out/成绩   marked copies: $out/试卷"
# A table written before the host failed may be incomplete or its exports missing.
if [ "$status" -ne 0 ]; then
  echo "the host ended with status $status (transcript: $out/host.log)" >&2
  exit 1
fi
