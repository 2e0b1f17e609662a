#!/usr/bin/env bash
# Grades a class headless: grade-class.sh HOST PLUGIN CLASS OUT
#   HOST    the host program drafteon        PLUGIN  VkOrvelle.drx
#   CLASS   a class folder: 样卷/<one sample drawing with its .ovr and rule file>, 试卷/*.dxf
#   OUT     the run's folder: 样卷/ and 试卷/ (copies; the marked copies "匹配查询-<paper>" are
#           written beside the papers), 成绩/ (the CSV tables with the ".vko" file in
#           成绩/<sample>_成绩总表/, and <sample>_成绩.xlsx), host.log (the host's transcript)
#           and grade.scr (the script it ran)
# Each run is made in a folder of its own beside OUT, "OUT.<date>-<time>-<id>", and OUT becomes
# a link to it only when the run succeeded, so a run that fails or is killed leaves the
# previous results as they were. The script removes only its own run folders: named as it
# names them and holding the file ".orvelle-class-run" it wrote there, which records the
# folder's name, device and inode (a copy or a renamed folder matches neither, and is kept).
# It refuses an OUT that holds the class or lies inside it, and an OUT it did not make.
# Papers are the regular files "*.dxf" of 试卷/ (and links to such files). Anything else there
# (a folder, a named pipe, a device, a link to one, a file that cannot be read, a file named
# as the plug-in names its marked copies, "匹配查询-…") is reported and passed over, and the
# other papers are graded. A paper that cannot be copied (a full disk) fails the run. A file
# name that is not UTF-8 (GBK, as archives made on Windows unpack) is graded under its name
# read as GBK, or with its odd bytes written as "%XX" when it is not GBK either.
# Prints one line per paper: its file name and its score, read from the total table written.
# A name holding control characters or bytes that are not UTF-8 is printed quoted, escaped.
# Fails when the host fails or a file the run must write is missing, even after it wrote a
# table.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 HOST PLUGIN CLASS OUT" >&2
  exit 2
fi
host=$(realpath "$1")
plugin=$(realpath "$2")
class=$(realpath "$3")
# OUT itself may be our link: its folder is made canonical, OUT is not followed.
name=$(basename -- "$(realpath -ms -- "$4")")
parent=$(realpath -m -- "$(dirname -- "$(realpath -ms -- "$4")")")
out=$parent/$name
marker=.orvelle-class-run

samples=("$class"/样卷/*.dxf)
if [ ${#samples[@]} -ne 1 ] || [ ! -f "${samples[0]}" ]; then
  echo "$class/样卷 must hold exactly one sample drawing" >&2
  exit 1
fi
stem=$(basename "${samples[0]}" .dxf)

case "$out/" in
"$class"/*)
  echo "the output folder must lie outside the class folder" >&2
  exit 1
  ;;
esac
case "$class/" in
"$out"/*)
  echo "the output folder must not hold the class folder" >&2
  exit 1
  ;;
esac

# A folder of a run: it holds the marker (runs before the marker hold exactly what such a run
# wrote). A copy of a run holds the marker too: only own_run tells this script's own.
ours() {
  [ -d "$1" ] && [ ! -L "$1" ] || return 1
  [ -f "$1/$marker" ] && return 0
  [ "$(cd "$1" && LC_ALL=C ls -A | LC_ALL=C sort | paste -sd ' ')" = "grade.scr host.log 成绩 样卷 试卷" ]
}
# The marker of a run folder: the running script's process id, the folder's name and its
# device and inode, one a line.
identity() {
  printf '%s\n%s\n%s' "$1" "${2##*/}" "$(stat -c %d:%i -- "$2")"
}
# A run folder this script made, and no copy of one: named as runs are named, and its marker
# names this very folder.
own_run() {
  local dir=$1 base=${1##*/} content
  [[ "$base" == "$name".* && "${base#"$name".}" =~ ^[0-9]{8}-[0-9]{6}-[A-Za-z0-9]{6}$ ]] || return 1
  [ -d "$dir" ] && [ ! -L "$dir" ] && [ -f "$dir/$marker" ] && [ ! -L "$dir/$marker" ] || return 1
  content=$(head -c 4096 -- "$dir/$marker") || return 1
  [[ "${content%%$'\n'*}" =~ ^[0-9]+$ ]] || return 1
  [ "$content" = "$(identity "${content%%$'\n'*}" "$dir")" ]
}
# OUT is a link this script made to one of its runs, or a folder of an earlier run.
previous=
if [ -L "$out" ]; then
  target=$(readlink "$out")
  case "$target" in
  "$name".*/* | */*) target= ;;
  "$name".*) ;;
  *) target= ;;
  esac
  if [ -z "$target" ] || { [ -e "$parent/$target" ] && ! ours "$parent/$target"; }; then
    echo "$out is a link this script did not make; choose another output folder" >&2
    exit 1
  fi
  [ -e "$parent/$target" ] && previous=$parent/$target
elif [ -e "$out" ]; then
  # This script makes OUT a link; a folder OUT that holds the marker is a copy of a run.
  if ! ours "$out" || [ -e "$out/$marker" ]; then
    echo "$out was not made by this script; choose another output folder" >&2
    exit 1
  fi
  previous=$out
fi

mkdir -p "$parent"
# Runs of ours that were killed before they were done (never a copy of one).
for stale in "$parent/$name".*; do
  [ "$stale" != "$previous" ] && own_run "$stale" || continue
  pid=$(head -n 1 -- "$stale/$marker")
  if ! kill -0 "$pid" 2>/dev/null; then
    rm -rf -- "$stale"
  fi
done
# A run that fails keeps its folder for its transcript; the next run removes it.
run=$(mktemp -d "$parent/$name.$(date +%Y%m%d-%H%M%S)-XXXXXX")
chmod "$(printf '%o' $((0777 & ~0$(umask))))" "$run"
identity $$ "$run" >"$run/$marker"
mkdir "$run"/样卷 "$run"/试卷 "$run"/成绩

# A name as it can be shown: unchanged when it is UTF-8 without control characters, else
# quoted with those characters and its odd bytes escaped. The same in every locale.
shown() {
  local LC_ALL=C.UTF-8
  if ! printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    LC_ALL=C printf '%q' "$1"
  elif [[ "$1" == *[[:cntrl:]]* ]]; then
    printf '%q' "$1"
  else
    printf '%s' "$1"
  fi
}
skipped=0
skip() {
  echo "skipped $(shown "$1"): $2" >&2
  skipped=$((skipped + 1))
}
# Copies a regular file (or what a link to one leads to); false, with the reason, for
# anything else. Nothing is opened before its kind is known: a named pipe would hold the run.
# A readable file that cannot be copied (a full disk) ends the run: its student would be
# missing from every table.
copy_regular() {
  local from=$1 to=$2 why
  if [ -L "$from" ] && [ ! -f "$from" ]; then
    why="a link to something that is not a regular file"
  elif [ -d "$from" ]; then
    why="a folder"
  elif [ -p "$from" ]; then
    why="a named pipe"
  elif [ -b "$from" ] || [ -c "$from" ]; then
    why="a device"
  elif [ ! -f "$from" ]; then
    why="not a regular file"
  elif [ ! -r "$from" ]; then
    why="it cannot be read"
  elif ! why=$(cp --dereference --preserve=timestamps -- "$from" "$to" 2>&1); then
    rm -f -- "$to"
    echo "$(shown "$from") cannot be copied: $(shown "$why")" >&2
    echo "the run stopped (its folder: $(shown "$run")); the previous results are kept" >&2
    exit 1
  else
    return 0
  fi
  skip "$from" "$why"
  return 1
}
# A file name as UTF-8: unchanged when it is, else read as GBK, else odd bytes as "%XX".
utf8_name() {
  if printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    printf '%s' "$1"
    return
  fi
  /usr/bin/python3 - "$1" <<'PY'
import os
import sys

name = os.fsencode(sys.argv[1])
try:
    print(name.decode("gbk"), end="")
except UnicodeDecodeError:
    print("".join(chr(c) if c < 0x80 and c != 0x25 else "%%%02X" % c for c in name), end="")
PY
}

for f in "$class"/样卷/"$stem".*; do
  if ! copy_regular "$f" "$run/样卷/$(basename "$f")" && [ "$f" = "${samples[0]}" ]; then
    echo "the sample drawing cannot be copied" >&2
    exit 1
  fi
done
papers=()
while IFS= read -r -d '' f; do
  base=$(basename "$f")
  if [[ ! "${base,,}" == *.dxf ]]; then
    continue
  fi
  graded=$(utf8_name "$base")
  if [ "$graded" != "$base" ]; then
    echo "$(shown "$base"): its file name is not UTF-8; graded as $(shown "$graded")" >&2
  fi
  # The plug-in refuses to take a file of its marked copies' name as a paper.
  if [[ "$graded" == 匹配查询-* ]]; then
    skip "$f" "named as a marked copy (\"匹配查询-…\"), not a paper"
    continue
  fi
  if [ -e "$run/试卷/$graded" ]; then
    skip "$f" "another paper is graded as $(shown "$graded")"
    continue
  fi
  copy_regular "$f" "$run/试卷/$graded" && papers+=("$run/试卷/$graded")
done < <(find "$class"/试卷 -mindepth 1 -maxdepth 1 -print0 | LC_ALL=C sort -z)

# Every path in double quotes: any byte but a quote, a backslash or a line break stands as
# it is, and those three are escaped.
quote() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//$'\n'/\\n}
  printf '"%s"' "$s"
}
if [ ${#papers[@]} -eq 0 ]; then
  echo "$class/试卷 holds no paper that can be graded" >&2
  exit 1
fi
answer=
for p in "${papers[@]}"; do
  answer+="$(quote "$p") "
done
total="$run/成绩/${stem}_成绩总表.csv"
workbook="$run/成绩/${stem}_成绩.xlsx"
script="$run/grade.scr"
# One command or answer per line. Messages during the automatic run (a paper that is no
# drawing) take their default, and so does the result dialog it ends with; the results are
# then shown again and the export button clicked twice: the CSV tables, then the workbook.
cat >"$script" <<SCR
APPLOAD $plugin
AddandOpenSamplePaper
@$(quote "$run/样卷/$stem.dxf")
GetAllExamPaper
@$answer
AutoScoreExamToWork
EditScoreResult
@click exportButton
@click exportButton
@cancel
@$(quote "$total")
@ok
@$(quote "$workbook")
@ok
SCR

status=0
QT_QPA_PLATFORM=offscreen "$host" --headless --script "$script" >"$run/host.log" 2>&1 || status=$?
export_folder="$run/成绩/${stem}_成绩总表"
table="$export_folder/${stem}_成绩总表.csv"
# The transcript's end, its control characters (but line ends and tabs) written as "\xNN":
# the host echoes paper names, and an escape sequence in one must not reach the terminal.
transcript_end() {
  tail -n 40 "$run/host.log" | /usr/bin/python3 -c '
import re
import sys

text = sys.stdin.buffer.read().decode("utf-8", "surrogateescape")
text = re.sub("[\x00-\x08\x0b-\x1f\x7f-\x9f]", lambda m: "\\x%02x" % ord(m.group()), text)
sys.stdout.buffer.write(text.encode("utf-8", "surrogateescape"))
' >&2
}
if [ ! -f "$table" ]; then
  transcript_end
  echo "no total table was written (host exit status $status; transcript: $run/host.log);" \
    "the previous results are kept" >&2
  exit 1
fi
# Each paper's name and score, one pair of texts ending in a NUL each.
while IFS= read -r -d '' paper && IFS= read -r -d '' score; do
  printf '%s\t%s\n' "$(shown "$paper")" "$(shown "$score")"
done < <(/usr/bin/python3 - "$table" <<'PY'
import csv
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
at = next(i for i, row in enumerate(rows) if row and row[0] == "试卷名称")
for row in rows[at + 1:]:
    if len(row) >= 3:
        sys.stdout.write("%s\0%s / %s\0" % (row[0].rsplit("/", 1)[-1], row[1], row[2]))
PY
)

# Every file of the run: the binary result, the workbook, a detail table and a marked copy of
# each paper (no copy of a paper the host could not read: its message names the paper), each
# under the name the plug-in gives it: cut, by whole characters, to what a folder takes, and
# told apart by "(2)", "(3)" ... when cut names meet.
check=$(
  cat <<'PY'
import os
import sys

NAME_MAX = 255
COPY = "匹配查询-".encode()
DETAIL = "_得分明细.csv".encode()

def cut_length(s, limit):
    if len(s) <= limit:
        return len(s)
    n, steps = limit, 0
    while n > 0 and steps < 4 and s[n] & 0xC0 == 0x80:
        n, steps = n - 1, steps + 1
    return limit if steps == 4 else n

def fit(prefix, stem, n, suffix):
    number = b"(%d)" % n if n > 1 else b""
    fixed = len(prefix) + len(number) + len(suffix)
    if fixed > NAME_MAX:
        return None
    return prefix + stem[:cut_length(stem, NAME_MAX - fixed)] + number + suffix

def stem_of(name):
    point = name.rfind(b".")
    return name if point <= 0 else name[:point]

def copy_cut(name, n):
    point = name.rfind(b".")
    if point < 0:
        return fit(COPY, name, n, b"")
    return fit(COPY, name[:point], n, name[point:])

def copy_name(name, names):
    if len(COPY) + len(name) <= NAME_MAX:
        return COPY + name
    cut = copy_cut(name, 1)
    if cut is None:
        return None
    before = {other for other in names if other < name and copy_cut(other, 1) == cut}
    return copy_cut(name, len(before) + 1)

binary, workbook, log = (os.fsencode(a) for a in sys.argv[1:])
folder = os.path.dirname(binary)
with open(log, "rb") as f:
    shown = f.read()
papers = sys.stdin.buffer.read().split(b"\0")[:-1]
names = [os.path.basename(paper) for paper in papers]
need = [binary, workbook]
details = set()
for paper, name in zip(papers, names):
    n = 1
    while fit(b"", stem_of(name), n, DETAIL) in details:
        n += 1
    details.add(fit(b"", stem_of(name), n, DETAIL))
    need.append(os.path.join(folder, "得分明细".encode(), fit(b"", stem_of(name), n, DETAIL)))
    if paper + b": " not in shown:
        need.append(os.path.join(os.path.dirname(paper), copy_name(name, names) or b"?"))
for n in need:
    if not os.path.isfile(n):
        sys.stdout.buffer.write(n + b"\0")
sys.stdout.buffer.write(b"end\0")
PY
)
# The check's paths are absolute: "end" is no path, and without it the check did not finish.
missing=0
checked=
while IFS= read -r -d '' file; do
  if [ "$file" = end ]; then
    checked=1
  else
    echo "missing: $(shown "$file")" >&2
    missing=$((missing + 1))
  fi
done < <(printf '%s\0' "${papers[@]}" |
  /usr/bin/python3 -c "$check" "$export_folder/${stem}_成绩总表.vko" "$workbook" "$run/host.log")
if [ -z "$checked" ]; then
  echo "the files of the run could not be checked; the previous results are kept" >&2
  exit 1
fi
if [ "$status" -ne 0 ] || [ "$missing" -ne 0 ]; then
  # A table written before the host failed may be incomplete or its exports missing.
  echo "the host ended with status $status, $missing file(s) of the run missing" \
    "(transcript: $run/host.log); the previous results are kept" >&2
  exit 1
fi

# The run replaces the previous one: the link is swapped in one step, then the old run goes
# when it is this script's own (a folder the link was turned to by hand stays).
link=$(mktemp -u "$parent/.$name.link-XXXXXX")
ln -s "$(basename "$run")" "$link"
old=
if [ -n "$previous" ] && [ "$previous" = "$out" ]; then
  old=$(mktemp -u "$parent/.$name.old-XXXXXX")
  mv -- "$out" "$old"
  previous=$old
fi
mv -Tf -- "$link" "$out"
if [ -n "$previous" ] && [ "$previous" != "$run" ]; then
  if [ "$previous" = "$old" ] || own_run "$previous"; then
    rm -rf -- "$previous"
  else
    echo "the earlier results $(shown "$previous") are kept: not a run folder of this script" >&2
  fi
fi
echo "results: $out/成绩   marked copies: $out/试卷"
if [ "$skipped" -ne 0 ]; then
  echo "$skipped file(s) of $class/试卷 were not graded (see above)" >&2
fi
