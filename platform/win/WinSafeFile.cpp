#include "platform/win/WinSafeFile.h"

#include "platform/win/Utf8.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dnwin {

bool writeAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

constexpr const char* kTempMark = ".orvtmp-";
// The longest file name a folder takes, and the longest tail a temporary name adds
// (mark, process id, '-', 16 hex digits).
constexpr size_t kMaxFileName = 255;
constexpr size_t kMaxTempTail = 8 + 10 + 1 + 16;

void splitPath(const std::string& path, std::string& dir, std::string& base) {
    size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part of a file name that its temporary names begin with: the name itself, cut at a
// character boundary when a temporary name would else be too long for the folder.
std::string_view tempStem(std::string_view base) {
    return base.substr(0, utf8CutLength(base, kMaxFileName - kMaxTempTail));
}

// The writer's process id of one of our temporary names of `base`; 0 when it is not one.
pid_t tempWriter(std::string_view name, std::string_view base) {
    base = tempStem(base);
    std::string_view mark = kTempMark;
    if (name.size() <= base.size() + mark.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), mark.size()) != mark)
        return 0;
    std::string_view rest = name.substr(base.size() + mark.size());
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || rest.size() - dash != 17)
        return 0;
    long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    return static_cast<pid_t>(pid);
}

} // namespace

std::string fileKindName(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return S_ISREG(mode) ? "a file" : "not a file";
}

int openRegularFile(const std::string& path, int flags, mode_t mode, bool followLink,
                    std::string* why) {
    int fd =
        ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW), mode);
    if (fd < 0) {
        if (why)
            *why = errno == ELOOP && !followLink ? "a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why)
            *why = "not a regular file (" + fileKindName(st.st_mode) + ")";
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Regular files never block; reads and writes go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void removeStaleTemps(const std::string& target) {
    std::string dir, base;
    splitPath(target, dir, base);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        pid_t pid = tempWriter(e->d_name, base);
        // A writer that still runs (or that we may not signal) keeps its file.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string dir, base;
    splitPath(target, dir, base);
    const std::string stem =
        target.substr(0, target.size() - base.size()) + std::string(tempStem(base));
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, "%s%d-%016llx", kTempMark,
                      static_cast<int>(::getpid()), static_cast<unsigned long long>(rng()));
        tmpPath = stem + suffix;
        // Created with its mode: the umask applies, and is never changed meanwhile.
        int fd =
            ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace {

// Makes a rename or link in the folder of `path` last. Some file systems cannot sync a
// folder; the file itself is synced already, so that is no failure.
void syncFolderOf(const std::string& path) {
    std::string dir, base;
    splitPath(path, dir, base);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Puts the finished temporary file in place of `path`: 0 or the errno of the failure.
int putInPlace(const std::string& tmp, const std::string& path, IfExists ifExists) {
    if (ifExists == IfExists::Replace)
        return ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
    // link() refuses to replace, so a target made meanwhile is not overwritten.
    int err = ::link(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
    ::unlink(tmp.c_str());
    return err;
}

} // namespace

int replaceFileThrough(const std::string& path, mode_t newMode, bool forceMode,
                       const FillTemp& fill, IfExists ifExists) {
    // Every writer names its file in full: a name cut short (a copy the allocator refused)
    // would land in the working folder.
    if (path.empty() || path[0] != '/')
        return EINVAL;
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (exists && ifExists == IfExists::Fail)
        return EEXIST;
    removeStaleTemps(path);
    std::string tmp;
    int fd = createTempBeside(path, exists || forceMode ? 0600 : newMode, tmp);
    if (fd < 0)
        return errno;
    int err = fill(fd, tmp);
    bool ok = err == 0;
    if (ok && (exists || forceMode))
        ok = ::fchmod(fd, forceMode ? newMode : (st.st_mode & 07777)) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    if (!ok && err == 0)
        err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    FileSetReplacement* set =
        ifExists == IfExists::Replace ? FileSetReplacement::current() : nullptr;
    if (ok && set) {
        set->add({path, tmp, exists});
        return 0;
    }
    if (ok && (err = putInPlace(tmp, path, ifExists)) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return err ? err : EIO;
    }
    syncFolderOf(path);
    return 0;
}

namespace {
thread_local FileSetReplacement* tCurrentSet = nullptr;
} // namespace

FileSetReplacement::FileSetReplacement() : mOuter(tCurrentSet) {
    tCurrentSet = this;
}

FileSetReplacement::~FileSetReplacement() {
    for (const Staged& s : mStaged)
        if (s.placed == Staged::Placed::No)
            ::unlink(s.tmp.c_str());
    tCurrentSet = mOuter;
}

FileSetReplacement* FileSetReplacement::current() {
    return tCurrentSet;
}

void FileSetReplacement::undo(std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
        Staged& s = mStaged[i];
        // Swapped back, the new content lies under the temporary name again.
        if (s.placed == Staged::Placed::Swapped &&
            ::renameat2(AT_FDCWD, s.tmp.c_str(), AT_FDCWD, s.path.c_str(), RENAME_EXCHANGE) == 0)
            s.placed = Staged::Placed::No;
        else if (s.placed == Staged::Placed::Created)
            ::unlink(s.path.c_str());
        syncFolderOf(s.path);
    }
}

int FileSetReplacement::commit(std::string* failedPath) {
    for (std::size_t i = 0; i < mStaged.size(); ++i) {
        Staged& s = mStaged[i];
        // Swapped, the old file stays under the temporary name until the whole set is in
        // place, so that a later failure can swap it back. A file system that cannot swap
        // two names replaces the file for good.
        int err = 0;
        bool gone = !s.existed;
        if (s.existed &&
            ::renameat2(AT_FDCWD, s.tmp.c_str(), AT_FDCWD, s.path.c_str(), RENAME_EXCHANGE) == 0) {
            s.placed = Staged::Placed::Swapped;
        } else if (s.existed && errno != EINVAL && errno != ENOSYS && errno != ENOENT &&
                   errno != EOPNOTSUPP) {
            err = errno;
        } else {
            gone = gone || errno == ENOENT;
            if (::rename(s.tmp.c_str(), s.path.c_str()) == 0)
                s.placed = gone ? Staged::Placed::Created : Staged::Placed::Final;
            else
                err = errno;
        }
        if (err != 0) {
            if (failedPath)
                *failedPath = s.path;
            undo(i);
            return err;
        }
    }
    for (Staged& s : mStaged) {
        if (s.placed == Staged::Placed::Swapped)
            ::unlink(s.tmp.c_str());
        s.placed = Staged::Placed::Final;
        syncFolderOf(s.path);
    }
    return 0;
}

int replaceFileWith(const std::string& path, mode_t newMode, bool forceMode,
                    const std::function<int(int fd)>& fill) {
    return replaceFileThrough(path, newMode, forceMode,
                              [&fill](int fd, const std::string&) { return fill(fd); });
}

int replaceFile(const std::string& path, std::string_view data, mode_t newMode, bool forceMode) {
    return replaceFileWith(path, newMode, forceMode, [data](int fd) {
        return writeAll(fd, data) ? 0 : errno ? errno : EIO;
    });
}

} // namespace dnwin
