#include "platform/win/WinSafeFile.h"

#include "platform/win/Utf8.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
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

// Temporary files of one file's writer, and staged files of a set: a set's are read from its
// journal before they go, never taken for a single writer's leftovers. Marks of one length.
constexpr const char* kTempMark = ".orvtmp-";
constexpr const char* kStagedMark = ".orvset-";
const char* markOf(TempKind kind) {
    return kind == TempKind::Staged ? kStagedMark : kTempMark;
}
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

// The writer's process id of a temporary name (after the part `stem`) with the mark; 0 when
// it is not one.
pid_t writerAfter(std::string_view name, std::size_t stem, std::string_view mark) {
    if (name.size() <= stem + mark.size() || name.substr(stem, mark.size()) != mark)
        return 0;
    std::string_view rest = name.substr(stem + mark.size());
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

// The writer's process id of one of our temporary names of `base`; 0 when it is not one.
pid_t tempWriter(std::string_view name, std::string_view base) {
    base = tempStem(base);
    if (name.substr(0, base.size()) != base)
        return 0;
    return writerAfter(name, base.size(), kTempMark);
}

// The writer's process id of a temporary or staged name of any file; 0 when it is not one.
pid_t anyTempWriter(std::string_view name) {
    constexpr std::size_t tail = 8 + 1 + 16;
    for (std::string_view mark : {kTempMark, kStagedMark}) {
        for (std::size_t at = name.find(mark); at != std::string_view::npos;
             at = name.find(mark, at + 1))
            if (name.size() - at > tail && name.size() - at <= tail + 10)
                if (pid_t pid = writerAfter(name, at, mark))
                    return pid;
    }
    return 0;
}

// A writer that still runs (or that we may not signal) keeps its files.
bool writerGone(pid_t pid) {
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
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
    while (dirent* e = ::readdir(d))
        if (writerGone(tempWriter(e->d_name, base)))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
}

void removeStaleTempsIn(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d))
        if (writerGone(anyTempWriter(e->d_name)))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
}

std::string tempNameBeside(const std::string& target, TempKind kind) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string dir, base;
    splitPath(target, dir, base);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%s%d-%016llx", markOf(kind), static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(rng()));
    return target.substr(0, target.size() - base.size()) + std::string(tempStem(base)) + suffix;
}

int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath, TempKind kind) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        tmpPath = tempNameBeside(target, kind);
        // Created with its mode: the umask applies, and is never changed meanwhile.
        int fd =
            ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeForbidden(const std::string& path, const struct stat& st) {
    if ((st.st_mode & S_IWUSR) == 0)
        return true;
    const uid_t me = ::geteuid();
    return me != 0 && me != st.st_uid && ::access(path.c_str(), W_OK) != 0;
}

// Some file systems cannot sync a folder; the file itself is synced already, so that is no
// failure.
void syncFolderOf(const std::string& path) {
    std::string dir, base;
    splitPath(path, dir, base);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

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
    FileSetReplacement* set =
        ifExists == IfExists::Replace ? FileSetReplacement::current() : nullptr;
    if (exists && set && writeForbidden(path, st))
        return EACCES;
    removeStaleTemps(path);
    std::string tmp;
    int fd = createTempBeside(path, exists || forceMode ? 0600 : newMode, tmp,
                              set && set->journaled() ? TempKind::Staged : TempKind::Temp);
    if (fd < 0)
        return errno;
    // A writer that throws (an allocation refused while it builds its text) fails its file
    // like any other fault: its temporary file goes.
    int err = 0;
    try {
        err = fill(fd, tmp);
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    } catch (...) {
        err = EIO;
    }
    bool ok = err == 0;
    if (ok && (exists || forceMode))
        ok = ::fchmod(fd, forceMode ? newMode : (st.st_mode & 07777)) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    struct stat staged {};
    if (ok && set)
        ok = ::fstat(fd, &staged) == 0;
    if (!ok && err == 0)
        err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && set) {
        FileSetReplacement::Staged member;
        member.path = path;
        member.tmp = tmp;
        member.existed = exists;
        member.inode = staged.st_ino;
        set->add(std::move(member));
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
