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
# folder's name, device and inode (a copy or a renamed folder matches neither, and is kept),
# and, once the run succeeded, every file the run wrote with its size and hash. A run holds a
# lock on that file while it runs, and a run folder is removed only while no run holds it and
# its files are still those (a run that never finished is removed too); one the teacher
# changed is kept and named. Results of an earlier version of the script, which listed no
# files, are set aside as "OUT.earlier-<id>" and named.
# It refuses an OUT that holds the class or lies inside it, and an OUT it did not make.
# Papers are the regular files "*.dxf" of 试卷/ (and links to such files). Anything else there
# (a folder, a named pipe, a device, a link to one, a file that cannot be read, a file named
# as the plug-in names its marked copies, "匹配查询-…") is reported and passed over, and the
# other papers are graded. A paper that cannot be copied (a full disk), or that changes while
# it is copied on every try (still being written), fails the run. A file name that is not
# UTF-8 (GBK, as archives made on Windows unpack) is graded under its name read as GBK, or
# with its odd bytes written as "%XX" when it is not GBK either; such a name is cut to 255
# bytes by whole characters and numbered "(2)", "(3)" ... when another paper has it.
# Prints one line per paper: its file name and its score, read from the total table written.
# A name holding control characters or bytes that are not UTF-8 is printed quoted, those
# escaped.
# Fails when the host fails (its last lines are printed: they name a paper it could not
# grade) or a file the run must write is missing, even after it wrote a table.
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
# The fourth line of a marker when its run holds a lock on it while it runs.
lock_mark=locked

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
# The marker of a run folder begins with the running script's process id, the folder's name
# and its device and inode, one a line.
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
  content=$(printf '%s\n' "$content" | sed -n 1,3p)
  [[ "${content%%$'\n'*}" =~ ^[0-9]+$ ]] || return 1
  [ "$content" = "$(identity "${content%%$'\n'*}" "$dir")" ]
}
# Whether the run that made a folder of ours still runs. A run holds a lock on its marker
# for its life, which any process of any user or process-id space sees (the process id of
# one may name another process here, or none). Runs of an earlier version of this script
# held no lock: theirs is alive while a process of its id is, whoever owns it.
alive() {
  local held=0
  if [ "$(sed -n 4p -- "$1/$marker")" = "$lock_mark" ]; then
    flock -n -E 75 -- "$1/$marker" true 2>/dev/null || held=$?
    # A marker that cannot be opened leaves it unknown: the run is left alone.
    [ "$held" -ne 0 ]
  else
    local pid
    pid=$(head -n 1 -- "$1/$marker")
    kill -0 "$pid" 2>/dev/null || [ -e "/proc/$pid" ]
  fi
}
# Lists the files of a run folder (kind, size, SHA-256, path), or compares a folder with what
# its marker lists: the differences are printed and the status is 1; 2 when the marker lists
# nothing, as a run that never finished left it.
files_tool=$(
  cat <<'PY'
import hashlib
import os
import stat
import sys

mode, top, marker = sys.argv[1], os.fsencode(sys.argv[2]), os.fsencode(sys.argv[3])
own = {marker, marker + b".new"}

def escaped(path):
    return path.replace(b"\\", b"\\\\").replace(b"\n", b"\\n")

def listing():
    found, broken = {}, []
    for folder, dirs, files in os.walk(top, onerror=broken.append):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, top)
            if rel in own:
                continue
            try:
                info = os.lstat(path)
                if stat.S_ISDIR(info.st_mode):
                    row = b"d 0 -"
                elif stat.S_ISLNK(info.st_mode):
                    row = b"l 0 " + hashlib.sha256(os.readlink(path)).hexdigest().encode()
                elif stat.S_ISREG(info.st_mode):
                    digest = hashlib.sha256()
                    with open(path, "rb") as f:
                        for block in iter(lambda: f.read(1 << 20), b""):
                            digest.update(block)
                    row = b"f %d %s" % (info.st_size, digest.hexdigest().encode())
                else:
                    row = b"o 0 -"
            except OSError:
                row = b"? 0 -"
            found[escaped(rel)] = row
    for error in broken:
        found[escaped(os.path.relpath(os.fsencode(error.filename), top))] = b"? 0 -"
    return found

if mode == "list":
    out = [b"files"] + [row + b" " + path for path, row in sorted(listing().items())] + [b"end"]
    sys.stdout.buffer.write(b"\n".join(out) + b"\n")
    sys.exit(0)
with open(os.path.join(top, marker), "rb") as f:
    text = f.read()
at = text.find(b"\nfiles\n")
if at < 0 or not text.endswith(b"\nend\n"):
    sys.exit(2)
written = {}
for line in text[at + 7:-4].split(b"\n")[:-1]:
    kind, size, digest, path = line.split(b" ", 3)
    written[path] = b" ".join((kind, size, digest))
now = listing()
changes = []
for path in sorted(set(written) | set(now)):
    if path not in now:
        changes.append(path + b" removed")
    elif path not in written:
        changes.append(path + b" added")
    elif now[path] != written[path]:
        changes.append(path + b" changed")
if changes:
    shown = changes[:5] + ([b"..."] if len(changes) > 5 else [])
    sys.stdout.buffer.write(b", ".join(shown))
    sys.exit(1)
PY
)
# An earlier run folder of ours that no run holds: removed when it never finished (a run that
# failed or was killed, kept until now for its transcript) or when its files are still what
# its run wrote; kept, and said so, when the teacher changed them.
retire() {
  local dir=$1 changes state=0
  changes=$(/usr/bin/python3 -c "$files_tool" compare "$dir" "$marker") || state=$?
  if [ "$state" -eq 1 ]; then
    echo "the earlier results $(shown "$dir") are kept: changed since the run wrote them" \
      "($(shown "$changes"))" >&2
  elif [ "$state" -eq 0 ] || [ "$state" -eq 2 ]; then
    rm -rf -- "$dir" || echo "the earlier run $(shown "$dir") could not be removed" >&2
  else
    echo "the earlier results $(shown "$dir") are kept: their files could not be checked" >&2
  fi
}
# Earlier results that cannot be checked (made by an earlier version of this script, which
# listed nothing) are kept under a name no run takes, and said so.
set_aside() {
  local kept
  kept=$(mktemp -u "$parent/$name.earlier-XXXXXX")
  mv -T -- "$1" "$kept"
  echo "the earlier results are kept in $(shown "$kept"): their files were not listed when" \
    "they were written, so changes to them cannot be told" >&2
}

# A name as it can be shown: unchanged when it is UTF-8 without control characters, else
# quoted with those characters and its odd bytes escaped, each byte on its own (the rest of
# a path stays readable). The same in every locale.
shown() {
  local LC_ALL=C.UTF-8
  if printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 && [[ "$1" != *[[:cntrl:]]* ]]; then
    printf '%s' "$1"
  else
    printf '%q' "$1"
  fi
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
# Runs of ours that no run holds any more (never a copy of one).
for stale in "$parent/$name".*; do
  [ "$stale" != "$previous" ] && own_run "$stale" && ! alive "$stale" || continue
  retire "$stale"
done
# A run that fails keeps its folder for its transcript; the next run removes it. The marker
# is locked before it is in place, so that no other run ever finds it unlocked.
run=$(mktemp -d "$parent/$name.$(date +%Y%m%d-%H%M%S)-XXXXXX")
chmod "$(printf '%o' $((0777 & ~0$(umask))))" "$run"
printf '%s\n%s\n' "$(identity $$ "$run")" "$lock_mark" >"$run/$marker.new"
exec {held}<"$run/$marker.new"
flock -n "$held"
mv -- "$run/$marker.new" "$run/$marker"
mkdir "$run"/样卷 "$run"/试卷 "$run"/成绩

skipped=0
skip() {
  echo "skipped $(shown "$1"): $2" >&2
  skipped=$((skipped + 1))
}
stop() {
  echo "the run stopped (its folder: $(shown "$run")); the previous results are kept" >&2
  exit 1
}
# The file's device, inode, size and time of change, followed through links.
state_of() {
  stat -L -c '%d:%i %s %y' -- "$1" 2>/dev/null || true
}
# Copies a regular file (or what a link to one leads to); false, with the reason, for
# anything else. Nothing is opened before its kind is known: a named pipe would hold the run.
# A readable file that cannot be copied (a full disk) ends the run: its student would be
# missing from every table. So does one that changes on every try while it is copied (still
# being written): a copy taken meanwhile may hold part of it only.
copy_regular() {
  local from=$1 to=$2 why before after try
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
  else
    for try in 1 2 3 4; do
      [ "$try" -eq 1 ] || sleep 1
      before=$(state_of "$from")
      if ! why=$(cp --dereference --preserve=timestamps -- "$from" "$to" 2>&1); then
        rm -f -- "$to"
        echo "$(shown "$from") cannot be copied: $(shown "$why")" >&2
        stop
      fi
      after=$(state_of "$from")
      if [ -n "$before" ] && [ "$before" = "$after" ] &&
        [ "$(stat -c %s -- "$to")" = "$(echo "$before" | cut -d ' ' -f 2)" ]; then
        return 0
      fi
    done
    rm -f -- "$to"
    echo "$(shown "$from") changed while it was copied, $try times: it is still being" \
      "written; grade the class when it is complete" >&2
    stop
  fi
  skip "$from" "$why"
  return 1
}
# What a folder takes of a name, as the plug-in cuts its own names: at most NAME_MAX bytes,
# cut at the start of a UTF-8 character. The two tools below start with it.
name_rule=$(
  cat <<'PY'
NAME_MAX = 255

def cut_length(s, limit):
    if len(s) <= limit:
        return len(s)
    n, steps = limit, 0
    while n > 0 and steps < 4 and s[n] & 0xC0 == 0x80:
        n, steps = n - 1, steps + 1
    return limit if steps == 4 else n
PY
)
# The names papers are graded under, one for each name given (NUL ends each): a UTF-8 name
# stays; another is read as GBK, else its bytes that are no part of a UTF-8 character are
# written as "%XX" (and "%" as "%25"). Such a name is cut to what a folder takes by whole
# characters, and told apart by "(2)", "(3)" ... from the names that stay and each other, as
# the plug-in names its own files.
names_tool=$(
  cat <<'PY'
import sys

names = sys.stdin.buffer.read().split(b"\0")[:-1]

def utf8(name):
    try:
        name.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False

def readable(name):
    try:
        return name.decode("gbk").encode()
    except UnicodeDecodeError:
        text = name.decode("utf-8", "surrogateescape")
        return "".join("%%%02X" % (ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF
                       else "%25" if c == "%" else c for c in text).encode()

def fit(stem, n, suffix):
    number = b"(%d)" % n if n > 1 else b""
    return stem[:cut_length(stem, NAME_MAX - len(number) - len(suffix))] + number + suffix

taken = {name for name in names if utf8(name)}
for name in names:
    if not utf8(name):
        whole = readable(name)
        point = whole.rfind(b".")
        stem, suffix = (whole, b"") if point <= 0 else (whole[:point], whole[point:])
        n = 1
        while fit(stem, n, suffix) in taken:
            n += 1
        name = fit(stem, n, suffix)
        taken.add(name)
    sys.stdout.buffer.write(name + b"\0")
PY
)
for f in "$class"/样卷/"$stem".*; do
  if ! copy_regular "$f" "$run/样卷/$(basename "$f")" && [ "$f" = "${samples[0]}" ]; then
    echo "the sample drawing cannot be copied" >&2
    exit 1
  fi
done
found=()
while IFS= read -r -d '' f; do
  base=$(basename "$f")
  [[ "${base,,}" == *.dxf ]] && found+=("$f")
done < <(find "$class"/试卷 -mindepth 1 -maxdepth 1 -print0 | LC_ALL=C sort -z)
graded_names=()
if [ ${#found[@]} -ne 0 ]; then
  while IFS= read -r -d '' graded; do
    graded_names+=("$graded")
  done < <(for f in "${found[@]}"; do printf '%s\0' "$(basename "$f")"; done |
    /usr/bin/python3 -c "$name_rule"$'\n'"$names_tool")
fi
if [ ${#graded_names[@]} -ne ${#found[@]} ]; then
  echo "the names of the papers could not be read" >&2
  stop
fi
papers=()
for i in "${!found[@]}"; do
  f=${found[$i]}
  base=$(basename "$f")
  graded=${graded_names[$i]}
  if [ "$graded" != "$base" ]; then
    echo "$(shown "$base"): its file name is not UTF-8; graded as $(shown "$graded")" >&2
  fi
  # The plug-in refuses to take a file of its marked copies' name as a paper.
  if [[ "$graded" == 匹配查询-* ]]; then
    skip "$f" "named as a marked copy (\"匹配查询-…\"), not a paper"
    continue
  fi
  copy_regular "$f" "$run/试卷/$graded" && papers+=("$run/试卷/$graded")
done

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

# A path's bytes that are not UTF-8 (a folder named in GBK) pass through unchanged.
with open(sys.argv[1], encoding="utf-8-sig", errors="surrogateescape", newline="") as f:
    rows = list(csv.reader(f))
at = next(i for i, row in enumerate(rows) if row and row[0] == "试卷名称")
for row in rows[at + 1:]:
    if len(row) >= 3:
        text = "%s\0%s / %s\0" % (row[0].rsplit("/", 1)[-1], row[1], row[2])
        sys.stdout.buffer.write(text.encode("utf-8", "surrogateescape"))
PY
)

# Every file of the run: the binary result, the workbook, a detail table and a marked copy of
# each paper (no copy of a paper the host could not read: its message names the paper), each
# under the name the plug-in gives it: cut, by whole characters, to what a folder takes, and
# told apart by "(2)", "(3)" ... when cut names meet.
check=$(
  cat <<'PY'
import codecs
import os
import sys

COPY = "匹配查询-".encode()
DETAIL = "_得分明细.csv".encode()

def fit(prefix, stem, n, suffix):
    number = b"(%d)" % n if n > 1 else b""
    fixed = len(prefix) + len(number) + len(suffix)
    if fixed > NAME_MAX:
        return None
    return prefix + stem[:cut_length(stem, NAME_MAX - fixed)] + number + suffix

# The host's transcript writes each byte of a path that is no part of a UTF-8 character as
# U+FFFD. Only the folder's part of a paper's path can hold such bytes (its name is UTF-8),
# so the paper is still told from the others.
codecs.register_error("each_byte", lambda e: ("\ufffd" * (e.end - e.start), e.end))

def as_logged(path):
    return path.decode("utf-8", "each_byte").encode()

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
    if paper + b": " not in shown and as_logged(paper) + b": " not in shown:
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
  /usr/bin/python3 -c "$name_rule"$'\n'"$check" "$export_folder/${stem}_成绩总表.vko" \
    "$workbook" "$run/host.log")
if [ -z "$checked" ]; then
  echo "the files of the run could not be checked; the previous results are kept" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  # The host names what it could not do (a paper it could not grade) in its last lines; a
  # table written before it failed may be incomplete or its exports missing.
  transcript_end
  echo "the host ended with status $status: the results are not complete (its last lines are" \
    "above; transcript: $(shown "$run/host.log")); the previous results are kept" >&2
  exit 1
fi
if [ "$missing" -ne 0 ]; then
  echo "$missing file(s) of the run missing (transcript: $(shown "$run/host.log"));" \
    "the previous results are kept" >&2
  exit 1
fi

# What the run wrote, listed in its marker: the next run removes this folder only while its
# files are still these.
if ! /usr/bin/python3 -c "$files_tool" list "$run" "$marker" >>"$run/$marker"; then
  echo "the files of the run could not be listed" >&2
  stop
fi
# The run replaces the previous one: the link is swapped in one step, then the old run goes
# when it is this script's own and unchanged (a folder the link was turned to by hand stays).
link=$(mktemp -u "$parent/.$name.link-XXXXXX")
ln -s "$(basename "$run")" "$link"
if [ -n "$previous" ] && [ "$previous" = "$out" ]; then
  set_aside "$out"
  previous=
fi
if ! mv -Tf -- "$link" "$out" 2>/dev/null; then
  rm -f -- "$link"
  echo "$(shown "$out") was replaced during the run by something this script does not" \
    "replace; this run's results are in $(shown "$run")" >&2
  exit 1
fi
if [ -n "$previous" ] && [ "$previous" != "$run" ]; then
  if ! own_run "$previous"; then
    echo "the earlier results $(shown "$previous") are kept: not a run folder of this script" >&2
  elif alive "$previous"; then
    : # still finishing: the run that holds it decides
  elif [ "$(sed -n 4p -- "$previous/$marker")" != "$lock_mark" ]; then
    set_aside "$previous"
  else
    retire "$previous"
  fi
fi
echo "results: $out/成绩   marked copies: $out/试卷"
if [ "$skipped" -ne 0 ]; then
  echo "$skipped file(s) of $class/试卷 were not graded (see above)" >&2
fi
