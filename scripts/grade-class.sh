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
# and, once the run ended, every file the run wrote with its size and hash. A run holds a lock
# on that file while it runs, and a run folder is removed only while no run holds it and its
# files are still those, whether the run succeeded or failed (one killed before it listed
# them is removed, and named); one the teacher changed is kept and named. Results of an
# earlier version of the script, which listed no files, are set aside as "OUT.earlier-<id>"
# and named.
# It refuses an OUT that holds the class or lies inside it, and an OUT it did not make.
# Papers are the regular files "*.dxf" of 试卷/ (and links to such files). Anything else there
# (a folder, a named pipe, a device, a link to one, a file that cannot be read, a file named
# as the plug-in names its marked copies, "匹配查询-…") is reported and passed over, and the
# other papers are graded; its kind is checked on every try to copy it, and no more of it is
# copied than its size said. A paper written to within the last seconds is waited for until
# it holds still (once seen changing, until the wait's limit); one that cannot be copied (a
# full disk), that is still being written after that wait, that changes while it is copied on
# every try, that no longer matches its copy after the host ran, or that the host finds cut
# short while its time lies within a minute of the copy (a writer that paused), fails the
# run. No copy is open to more of the others than its source; a link that leads out of the
# class folder is named. A file name that is not UTF-8 (GBK, as archives made on Windows
# unpack) is graded under its name read as GBK, or with its odd bytes written as "%XX" when it
# is not GBK either; such a name is cut to 255 bytes by whole characters and numbered "(2)",
# "(3)" ... when another paper has it.
# Prints one line per paper: its file name and its score, read from the total table written,
# and for a paper the host could not read or grade the reason it gave.
# A name holding control characters or bytes that are not UTF-8 is printed quoted, those
# escaped.
# Fails when the host fails (its last lines are printed: they name a paper it could not
# grade) or a file the run must write is missing, even after it wrote a table, and when the
# run's own folder is replaced while it runs.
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
try:
    with open(os.path.join(top, marker), "rb") as f:
        text = f.read()
except OSError:
    sys.exit(3)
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
  elif [ "$state" -eq 0 ]; then
    rm -rf -- "$dir" || echo "the earlier run $(shown "$dir") could not be removed" >&2
  elif [ "$state" -eq 2 ]; then
    # Killed before it could list its files: what it holds cannot be told from a change.
    if rm -rf -- "$dir"; then
      echo "the earlier run $(shown "$dir") never listed its files (killed before it ended, or" \
        "run by an earlier version of this script); its folder is removed" >&2
    else
      echo "the earlier run $(shown "$dir") could not be removed" >&2
    fi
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
# A run that fails keeps its folder for its transcript. The marker is locked before it is in
# place, so that no other run ever finds it unlocked.
run=$(mktemp -d "$parent/$name.$(date +%Y%m%d-%H%M%S)-XXXXXX")
chmod "$(printf '%o' $((0777 & ~0$(umask))))" "$run"
printf '%s\n%s\n' "$(identity $$ "$run")" "$lock_mark" >"$run/$marker.new"
exec {held}<"$run/$marker.new"
flock -n "$held"
mv -- "$run/$marker.new" "$run/$marker"
# However the run ends (but killed outright), its marker lists what it wrote before its lock
# goes, as a run that succeeded lists it: the next run removes a failed run's folder only while
# its files are still those, and keeps and names it when the teacher added a note to it.
listed=
list_files() {
  listed=1
  /usr/bin/python3 -c "$files_tool" list "$run" "$marker" >>"$run/$marker"
}
trap '[ -n "$listed" ] || { own_run "$run" && list_files; } 2>/dev/null || true' EXIT
# A run folder replaced during the run (moved away, another put in its place) holds no results
# of this run: nothing is read from it, written to it or published.
still_ours() {
  own_run "$run" && return 0
  echo "the run's folder $(shown "$run") was replaced during the run; the previous results are" \
    "kept" >&2
  exit 1
}
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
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
# Copies files, given as "FROM\0TO\0" each: a regular file or what a link to one leads to.
# Each try opens the path once without reading it, takes its kind from what was opened (a
# named pipe or a device put in a paper's place between tries is never read) and reads that
# very file, no more of it than its size said, then checks it still holds that size and time.
# A file written to within the last seconds may still be being written: every such file is
# waited for first, until it holds still. Prints "KIND\0FROM\0DETAIL\0" per file: copied
# (DETAIL the size and time it was copied at, as "stat -L -c '%s %.9Y'" prints them),
# skipped (not a paper, DETAIL the reason), wait (still written to, DETAIL the seconds it is
# waited for at most); and stops after one of
# failed (cannot be copied, DETAIL the error), changing (changed on every try, DETAIL the
# tries), writing (still written to after waiting, DETAIL the seconds waited); "end" at the end.
copy_tool=$(
  cat <<'PY'
import os
import stat
import sys
import time

# A paper written to within this many seconds may still be being written: it is waited for,
# all papers at once, until it has held still as long, for at most LIMIT seconds.
QUIET = 2.0
LIMIT = 20.0
TRIES = 4

# What a path that is not a paper leads to, by its kind.
KINDS = (
    (stat.S_ISDIR, "a folder"),
    (stat.S_ISFIFO, "a named pipe"),
    (stat.S_ISCHR, "a device"),
    (stat.S_ISBLK, "a device"),
    (stat.S_ISSOCK, "a socket"),
)

def say(*fields):
    sys.stdout.buffer.write(b"".join(os.fsencode(f) + b"\0" for f in fields))
    sys.stdout.buffer.flush()

def kind_of(path, info):
    if os.path.islink(path):
        return "a link to something that is not a regular file"
    for test, why in KINDS:
        if test(info.st_mode):
            return why
    return "not a regular file"

def state(path):
    try:
        info = os.stat(path)
    except OSError:
        return None
    if not stat.S_ISREG(info.st_mode):
        return None
    return (info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns)

# Waits while a paper changed within the last QUIET seconds (or bears a time to come) until
# every such paper has held still that long (a class copied just now waits that once); names
# each one still changing then; the ones still changing after LIMIT seconds. A paper seen
# changing is waited for until LIMIT: its writer may pause longer than QUIET (a network copy,
# a sync client) and go on.
def wait_still(paths):
    start = time.monotonic()
    watched, named, seen = {}, set(), set()
    for path in paths:
        now = state(path)
        if now and time.time() - now[3] / 1e9 < QUIET:
            watched[path] = (now, start)
    while watched:
        time.sleep(0.2)
        clock = time.monotonic()
        for path, (last, since) in list(watched.items()):
            now = state(path)
            if now != last:
                watched[path] = (now, clock)
                seen.add(path)
            elif clock - since >= QUIET and (path not in seen or clock - start >= LIMIT):
                del watched[path]
        if clock - start >= QUIET:
            for path in sorted(set(watched) - named):
                say("wait", path, "%d" % LIMIT)
                named.add(path)
        if watched and clock - start >= LIMIT:
            return sorted(watched)
    return []

# A file opened without reading it, opened again to read: through its descriptor nothing but
# that very file is opened (it waits for a lease another program holds on it, as a saving
# program may); by its path, only without waiting on a named pipe put there meanwhile.
def reopen(path, fd):
    flags = os.O_RDONLY | os.O_NOCTTY | os.O_CLOEXEC
    try:
        return os.open("/proc/self/fd/%d" % fd, flags)
    except FileNotFoundError:
        return os.open(path, flags | os.O_NONBLOCK)

# One try: the copy's bytes and the file's state while it was read, or the reason it is not
# a paper (None: copied).
def copy_once(source, target):
    try:
        handle = os.open(source, os.O_PATH | os.O_CLOEXEC)
    except OSError as e:
        if os.path.islink(source):
            return "a link to something that is not a regular file", None
        return e.strerror, None
    try:
        info = os.fstat(handle)
        if not stat.S_ISREG(info.st_mode):
            return kind_of(source, info), None
        try:
            fd = reopen(source, handle)
        except PermissionError:
            return "it cannot be read", None
    finally:
        os.close(handle)
    try:
        opened = os.fstat(fd)
        if (opened.st_dev, opened.st_ino) != (info.st_dev, info.st_ino) or \
                not stat.S_ISREG(opened.st_mode):
            return None, False
        left = opened.st_size
        # No copy is open to more of the others than its source is (a link to a private file);
        # the run's own user keeps reading and writing its copies.
        out = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC,
                      0o600 | (opened.st_mode & 0o066))
        try:
            while left > 0:
                block = os.read(fd, min(left, 1 << 20))
                if not block:
                    break
                left -= len(block)
                while block:
                    block = block[os.write(out, block):]
        finally:
            os.close(out)
        os.utime(target, ns=(opened.st_atime_ns, opened.st_mtime_ns))
        after = os.fstat(fd)
    finally:
        os.close(fd)
    whole = left == 0 and state(source) == (opened.st_dev, opened.st_ino, opened.st_size,
                                             opened.st_mtime_ns) and \
        (after.st_size, after.st_mtime_ns) == (opened.st_size, opened.st_mtime_ns)
    return None, whole and opened

fields = sys.stdin.buffer.read().split(b"\0")[:-1]
pairs = list(zip(fields[0::2], fields[1::2]))
still = wait_still([source for source, _ in pairs])
for path in still:
    say("writing", path, "%d" % LIMIT)
if still:
    sys.exit(0)
for source, target in pairs:
    for attempt in range(1, TRIES + 1):
        if attempt > 1:
            time.sleep(1)
        try:
            why, whole = copy_once(source, target)
        except OSError as e:
            try:
                os.unlink(target)
            except OSError:
                pass
            say("failed", source, e.strerror or str(e))
            sys.exit(0)
        if why or whole:
            break
        try:
            os.unlink(target)
        except FileNotFoundError:
            pass
    if why:
        say("skipped", source, why)
    elif whole:
        say("copied", source, "%d %d.%09d" % ((whole.st_size,) + divmod(whole.st_mtime_ns, 10**9)))
    else:
        say("changing", source, "%d" % TRIES)
        sys.exit(0)
say("end", "", "")
PY
)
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
# What is copied into the run: the sample with its files, then the papers.
sources=()
targets=()
for f in "$class"/样卷/"$stem".*; do
  sources+=("$f")
  targets+=("$run/样卷/$(basename "$f")")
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
  sources+=("$f")
  targets+=("$run/试卷/$graded")
done
# A link that leads out of the class folder is named: what it leads to is graded and published
# with the class (its copy is open to no one its source is closed to).
for f in "${sources[@]}"; do
  [ -L "$f" ] && to=$(realpath -e -- "$f" 2>/dev/null) && [ -f "$to" ] || continue
  case "$to/" in
  "$class"/*) ;;
  *) echo "$(shown "$f") is a link that leads out of the class folder, to $(shown "$to")" >&2 ;;
  esac
done
# A file that cannot be copied (a full disk) ends the run: its student would be missing from
# every table. So does one still being written: a copy taken meanwhile may hold part of it.
declare -A copied=()
ended=
while IFS= read -r -d '' kind && IFS= read -r -d '' from && IFS= read -r -d '' detail; do
  case "$kind" in
  copied) copied[$from]=$detail ;;
  skipped) skip "$from" "$detail" ;;
  wait)
    echo "$(shown "$from") is being written to: waiting until it holds still (at most" \
      "$detail seconds)" >&2
    ;;
  failed)
    echo "$(shown "$from") cannot be copied: $(shown "$detail")" >&2
    stop
    ;;
  changing)
    echo "$(shown "$from") changed while it was copied, $detail times: it is still being" \
      "written; grade the class when it is complete" >&2
    stop
    ;;
  writing)
    echo "$(shown "$from") is still being written (it did not hold still for $detail" \
      "seconds); grade the class when it is complete" >&2
    ended=writing
    ;;
  end) ended=end ;;
  esac
done < <(for i in "${!sources[@]}"; do printf '%s\0%s\0' "${sources[$i]}" "${targets[$i]}"; done |
  /usr/bin/python3 -c "$copy_tool")
[ "$ended" = end ] || {
  [ -n "$ended" ] || echo "the papers could not be copied" >&2
  stop
}
# When the papers were copied: a paper the host finds cut short that was written to within a
# minute of it is taken for one still being written by a writer that paused.
copy_time=$(date +%s)
if [ -z "${copied[${samples[0]}]:-}" ]; then
  echo "the sample drawing cannot be copied" >&2
  exit 1
fi
papers=()
for i in "${!sources[@]}"; do
  [[ "${targets[$i]}" == "$run/试卷/"* && -n "${copied[${sources[$i]}]:-}" ]] &&
    papers+=("${targets[$i]}")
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
# The run's folder replaced meanwhile: the host cannot write its transcript there.
{ QT_QPA_PLATFORM=offscreen "$host" --headless --script "$script" >"$run/host.log" 2>&1; } \
  2>/dev/null || status=$?
still_ours
export_folder="$run/成绩/${stem}_成绩总表"
table="$export_folder/${stem}_成绩总表.csv"
# The transcript's end, its control characters (but line ends and tabs) written as "\xNN":
# the host echoes paper names, and an escape sequence in one must not reach the terminal.
transcript_end() {
  { tail -n 40 -- "$run/host.log" 2>/dev/null || true; } | /usr/bin/python3 -c '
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
# How the host's transcript writes a path: each byte that is no part of a UTF-8 character as
# U+FFFD. Only the folder's part of a paper's path can hold such bytes (its name is UTF-8),
# so the paper is still told from the others.
logged_rule=$(
  cat <<'PY'
import codecs

codecs.register_error("each_byte", lambda e: ("\ufffd" * (e.end - e.start), e.end))

def as_logged(path):
    return path.decode("utf-8", "each_byte").encode()
PY
)
# The source of each paper, by the name it is graded under.
declare -A source_of=()
for i in "${!targets[@]}"; do
  [[ "${targets[$i]}" == "$run/试卷/"* ]] && source_of[${targets[$i]##*/}]=${sources[$i]}
done
# A paper the reader found ended early ("the file ends inside ...") whose time, as it was
# copied, lies within a minute of the copy: its writer may only have paused.
cut_short=()
still_written() {
  local from=${source_of[$1]:-} time
  [[ "$2" == *文件在*结束* || "$2" == *"the file ends"* ]] && [ -n "$from" ] || return 1
  time=${copied[$from]:-}
  time=${time#* }
  time=${time%%.*}
  [[ "$time" =~ ^[0-9]+$ ]] && [ $((copy_time - time)) -lt 60 ] && [ $((time - copy_time)) -lt 60 ]
}
# Each paper's name, its score and, for a paper the host passed over, the reason the host gave
# in its transcript ("<paper>: <reason>"; empty for the others): three texts ending in a NUL.
while IFS= read -r -d '' paper && IFS= read -r -d '' score && IFS= read -r -d '' reason; do
  if [ -n "$reason" ]; then
    printf '%s\t%s\t%s\n' "$(shown "$paper")" "$(shown "$score")" "$(shown "$reason")"
    if still_written "$paper" "$reason"; then
      cut_short+=("${source_of[$paper]}")
    fi
  else
    printf '%s\t%s\n' "$(shown "$paper")" "$(shown "$score")"
  fi
done < <(/usr/bin/python3 -c "$logged_rule"$'\n'"$(
  cat <<'PY'
import csv
import re
import sys

# A path's bytes that are not UTF-8 (a folder named in GBK) pass through unchanged. A table or
# transcript that is gone (the run's folder replaced) prints nothing: the checks that follow
# say what went wrong.
try:
    with open(sys.argv[1], encoding="utf-8-sig", errors="surrogateescape", newline="") as f:
        rows = list(csv.reader(f))
    with open(sys.argv[2], "rb") as f:
        transcript = f.read()
except OSError:
    sys.exit(1)
# The first line of the transcript after each "<text>: ", by that text; the answer the host
# notes after a message's last line (" -> OK") is no part of it.
answer = re.compile(rb" -> (OK|Cancel|Abort|Retry|Ignore|Yes|No|result -?[0-9]+)$")
said = {}
for line in transcript.split(b"\n"):
    line = answer.sub(b"", line.rstrip(b"\r"))
    at = line.find(b": ")
    while at >= 0:
        said.setdefault(line[:at], line[at + 2:])
        at = line.find(b": ", at + 2)
at = next((i for i, row in enumerate(rows) if row and row[0] == "试卷名称"), len(rows))
for row in rows[at + 1:]:
    if len(row) >= 3:
        path = row[0].encode("utf-8", "surrogateescape")
        reason = said.get(path, said.get(as_logged(path), b""))
        text = "%s\0%s / %s\0" % (row[0].rsplit("/", 1)[-1], row[1], row[2])
        sys.stdout.buffer.write(text.encode("utf-8", "surrogateescape") + reason + b"\0")
PY
)" "$table" "$run/host.log")

# Every file of the run: the binary result, the workbook, a detail table and a marked copy of
# each paper (no copy of a paper the host could not read: its message names the paper), each
# under the name the plug-in gives it: cut, by whole characters, to what a folder takes, and
# told apart by "(2)", "(3)" ... when cut names meet. A marked copy is closed to whom its paper
# is.
check=$(
  cat <<'PY'
import os
import stat
import sys

COPY = "匹配查询-".encode()
DETAIL = "_得分明细.csv".encode()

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
try:
    with open(log, "rb") as f:
        shown = f.read()
except OSError:
    sys.exit(1)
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
        marked = os.path.join(os.path.dirname(paper), copy_name(name, names) or b"?")
        need.append(marked)
        # A marked copy is open to no more of the others than its paper.
        try:
            closed = os.stat(marked).st_mode & 0o066 & ~os.stat(paper).st_mode
            if closed:
                os.chmod(marked, stat.S_IMODE(os.stat(marked).st_mode) & ~closed)
        except OSError:
            pass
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
  /usr/bin/python3 -c "$name_rule"$'\n'"$logged_rule"$'\n'"$check" "$export_folder/${stem}_成绩总表.vko" \
    "$workbook" "$run/host.log")
if [ -z "$checked" ]; then
  echo "the files of the run could not be checked; the previous results are kept" >&2
  exit 1
fi
# A paper written to again while the host graded its copy (a writer that paused longer than
# the wait) was graded torn: its copy no longer matches it.
torn=0
for from in "${sources[@]}"; do
  [[ "$from" == "$class"/试卷/* && -n "${copied[$from]:-}" ]] || continue
  if [ "$(stat -L -c '%s %.9Y' -- "$from" 2>/dev/null)" != "${copied[$from]}" ]; then
    echo "$(shown "$from") changed during the run: its copy no longer matches it (size or" \
      "time); grade the class when it is complete" >&2
    torn=$((torn + 1))
  fi
done
if [ "$torn" -ne 0 ]; then
  echo "$torn paper(s) changed during the run; the previous results are kept" >&2
  exit 1
fi
if [ ${#cut_short[@]} -ne 0 ]; then
  for from in "${cut_short[@]}"; do
    echo "$(shown "$from") ends early and was written to within a minute before it was copied:" \
      "it is still being written; grade the class when it is complete" >&2
  done
  echo "${#cut_short[@]} paper(s) still being written; the previous results are kept" >&2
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
still_ours
if ! list_files; then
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
