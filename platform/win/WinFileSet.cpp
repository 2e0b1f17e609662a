// Files replaced and removed as one set, with the journal that lets the next export finish
// or undo a set whose commit was cut short.
#include "platform/win/WinSafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dnwin {

namespace {

thread_local FileSetReplacement* tCurrentSet = nullptr;

using Staged = FileSetReplacement::Staged;
using Placed = Staged::Placed;

// The journal: its tag, then five fields a member (kind, whether the file existed, the inode
// of its staged file or of the file to remove, its path and its staged name), then its end;
// every field ends in a NUL, which no path holds.
constexpr std::string_view kJournalTag = "orvelle file set 1";
constexpr std::string_view kJournalEnd = "end";

// The inode of the regular file at `path`; 0 when there is none.
ino_t inodeAt(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_ino : 0;
}

std::string journalText(const std::vector<Staged>& members) {
    std::string text;
    auto field = [&text](std::string_view f) {
        text.append(f);
        text.push_back('\0');
    };
    field(kJournalTag);
    for (const Staged& s : members) {
        field(s.removal ? "remove" : "write");
        field(s.existed ? "1" : "0");
        field(std::to_string(static_cast<unsigned long long>(s.inode)));
        field(s.path);
        field(s.tmp);
    }
    field(kJournalEnd);
    return text;
}

bool parseJournal(const std::string& text, std::vector<Staged>& members) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            return false;
        fields.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 2 || fields.front() != kJournalTag || fields.back() != kJournalEnd ||
        (fields.size() - 2) % 5 != 0)
        return false;
    for (std::size_t i = 1; i + 1 < fields.size(); i += 5) {
        Staged s;
        if ((fields[i] != "write" && fields[i] != "remove") ||
            (fields[i + 1] != "0" && fields[i + 1] != "1") || fields[i + 3].empty() ||
            fields[i + 4].empty() || fields[i + 2].empty() ||
            fields[i + 2].find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        s.removal = fields[i] == "remove";
        s.existed = fields[i + 1] == "1";
        s.inode =
            static_cast<ino_t>(std::strtoull(std::string(fields[i + 2]).c_str(), nullptr, 10));
        s.path = fields[i + 3];
        s.tmp = fields[i + 4];
        members.push_back(std::move(s));
    }
    return true;
}

bool exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Puts one member in place: 0 or the errno of the failure.
int place(Staged& s) {
    if (s.removal) {
        // Moved aside under a name no file has, so that it can come back.
        if (::renameat2(AT_FDCWD, s.path.c_str(), AT_FDCWD, s.tmp.c_str(), RENAME_NOREPLACE) == 0 ||
            ((errno == EINVAL || errno == ENOSYS) &&
             ::rename(s.path.c_str(), s.tmp.c_str()) == 0)) {
            s.placed = Placed::Swapped;
            return 0;
        }
        if (errno != ENOENT)
            return errno;
        s.placed = Placed::Final; // gone already
        return 0;
    }
    // Swapped, the old file stays under the staged name until the whole set is in place, so
    // that a later failure can swap it back. A file system that cannot swap two names
    // replaces the file for good.
    bool gone = !s.existed;
    if (s.existed && exchange(s.tmp, s.path)) {
        s.placed = Placed::Swapped;
        return 0;
    }
    if (s.existed && errno != EINVAL && errno != ENOSYS && errno != ENOENT && errno != EOPNOTSUPP)
        return errno;
    gone = gone || errno == ENOENT;
    if (::rename(s.tmp.c_str(), s.path.c_str()) != 0)
        return errno;
    s.placed = gone ? Placed::Created : Placed::Final;
    return 0;
}

// Takes one placed member back: false when it cannot be (it stays as it is).
bool takeBack(Staged& s) {
    bool back = true;
    if (s.removal && s.placed == Placed::Swapped)
        back =
            ::renameat2(AT_FDCWD, s.tmp.c_str(), AT_FDCWD, s.path.c_str(), RENAME_NOREPLACE) == 0;
    else if (!s.removal && s.placed == Placed::Swapped)
        // Swapped back, the new content lies under the staged name again.
        back = exchange(s.tmp, s.path);
    else if (!s.removal && s.placed == Placed::Created)
        back = ::unlink(s.path.c_str()) == 0 || errno == ENOENT;
    // Otherwise nothing was placed, or nothing can be taken back: a file replaced where two
    // names cannot be swapped stays new, a removed one that is gone stays gone.
    if (back)
        s.placed = Placed::No;
    syncFolderOf(s.path);
    return back;
}

// A set that cannot be whole goes back to its old files: the staged files not placed go first
// (so that a crash meanwhile leaves a set the next export undoes too), then the placed ones
// are taken back, last first. The first that could not be taken back, or -1.
long undoAll(std::vector<Staged>& set) {
    // Only a member's own staged file goes, known by its inode.
    auto dropStaged = [&set] {
        for (Staged& s : set)
            if (!s.removal && s.placed == Placed::No && inodeAt(s.tmp) == s.inode)
                ::unlink(s.tmp.c_str());
    };
    dropStaged();
    long stuck = -1;
    for (std::size_t i = set.size(); i-- > 0;)
        if (!takeBack(set[i]) && stuck < 0)
            stuck = long(i);
    dropStaged();
    return stuck;
}

// Puts the members not placed yet in place, in order: 0, or the errno of the first that
// could not be (at names it).
int placeAll(std::vector<Staged>& set, std::size_t& at) {
    for (at = 0; at < set.size(); ++at)
        if (set[at].placed == Placed::No)
            if (int err = place(set[at]))
                return err;
    return 0;
}

// Once every member is in place, the old files go.
void finish(std::vector<Staged>& set) {
    for (Staged& s : set) {
        if (s.placed == Placed::Swapped)
            ::unlink(s.tmp.c_str());
        s.placed = Placed::Final;
        syncFolderOf(s.path);
    }
}

void removeJournal(const std::string& journal) {
    if (!journal.empty() && ::unlink(journal.c_str()) == 0)
        syncFolderOf(journal);
}

} // namespace

FileSetReplacement::FileSetReplacement(std::string journal)
    : mJournal(std::move(journal)), mOuter(tCurrentSet) {
    tCurrentSet = this;
}

FileSetReplacement::~FileSetReplacement() {
    for (const Staged& s : mStaged)
        if (!s.removal && s.placed == Placed::No)
            ::unlink(s.tmp.c_str());
    tCurrentSet = mOuter;
}

FileSetReplacement* FileSetReplacement::current() {
    return tCurrentSet;
}

int FileSetReplacement::remove(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (writeForbidden(path, st))
        return EACCES;
    Staged s;
    s.path = path;
    s.tmp = tempNameBeside(path, journaled() ? TempKind::Staged : TempKind::Temp);
    s.existed = true;
    s.removal = true;
    s.inode = st.st_ino;
    mStaged.push_back(std::move(s));
    return 0;
}

int FileSetReplacement::commit(std::string* failedPath) {
    // The journal is in place, synced, before the first rename, and goes after the last.
    if (!mJournal.empty()) {
        const std::string text = journalText(mStaged);
        // Never staged itself; one that is there already belongs to a set not recovered.
        const int err = replaceFileThrough(
            mJournal, 0600, true,
            [&text](int fd, const std::string&) { return writeAll(fd, text) ? 0 : errno; },
            IfExists::Fail);
        if (err != 0) {
            if (failedPath)
                *failedPath = mJournal;
            return err;
        }
    }
    std::size_t at = 0;
    if (int err = placeAll(mStaged, at); err != 0) {
        if (failedPath)
            *failedPath = mStaged[at].path;
        if (undoAll(mStaged) < 0)
            removeJournal(mJournal);
        return err;
    }
    finish(mStaged);
    removeJournal(mJournal);
    return 0;
}

int FileSetReplacement::recover(const std::string& journal, Recovery& what,
                                std::string* failedPath) {
    what = Recovery::None;
    std::string text;
    switch (readWholeFile(journal, text, std::size_t(64) << 20)) {
    case ReadResult::Missing:
        return 0;
    case ReadResult::Ok:
        break;
    default:
        if (failedPath)
            *failedPath = journal;
        return EIO;
    }
    std::vector<Staged> set;
    if (!parseJournal(text, set)) {
        if (failedPath)
            *failedPath = journal;
        return EINVAL;
    }
    // Where each member's staged file lies tells how far the set got: at its path (placed),
    // under its staged name (not yet), or nowhere (gone: the set cannot be finished).
    bool whole = true;
    for (Staged& s : set) {
        const bool atPath = inodeAt(s.path) == s.inode;
        const bool atTmp = inodeAt(s.tmp) == s.inode;
        if (s.removal) {
            s.placed = atPath ? Placed::No : atTmp ? Placed::Swapped : Placed::Final;
        } else if (atPath) {
            // The old file still under the staged name can be swapped back.
            s.placed = !s.existed            ? Placed::Created
                       : inodeAt(s.tmp) != 0 ? Placed::Swapped
                                             : Placed::Final;
        } else if (atTmp) {
            s.placed = Placed::No;
        } else {
            whole = false;
            s.placed = Placed::No;
        }
    }
    std::size_t at = 0;
    int err = whole ? placeAll(set, at) : 0;
    if (whole && err == 0) {
        finish(set);
        removeJournal(journal);
        what = Recovery::Finished;
        return 0;
    }
    const long stuck = undoAll(set);
    if (stuck >= 0) {
        if (failedPath)
            *failedPath = set[std::size_t(stuck)].path;
        return EIO;
    }
    removeJournal(journal);
    what = Recovery::Undone;
    return 0;
}

} // namespace dnwin
