/*
 * Keeps the per-thread last-error value and supplies helpers for ASCII text, bounded copies, errno
 * translation, whole-file access and file locks. The helpers return their outcome and leave the
 * last-error value alone, so a caller that wants it set must do so. FileLock owns at most one
 * descriptor: both lock methods release the held one first, and the destructor releases the last.
 */
#include "platform/win/Utf8.h"
#include "platform/win/WinInternal.h"
#include "platform/win/WinSafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return tLastError;
}
void SetLastError(DWORD code) {
    tLastError = code;
}

namespace dnwin {

// Only ASCII letters change, so the length stays the same and the bytes of other UTF-8 characters
// are left intact.
std::string foldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Gives the same answer as comparing two foldCase results, without allocating.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

bool hasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

DWORD copyText(std::string_view text, LPSTR buffer, DWORD size, bool* cut) {
    *cut = false;
    // Nothing can be written here; an empty text still counts as cut when size is 0, since even
    // the NUL has no room.
    if (size == 0 || buffer == nullptr) {
        *cut = !text.empty() || size == 0;
        return 0;
    }
    // One byte is kept for the NUL. "abcd" with size 4 stores "abc", returns 3 and sets cut; a
    // character that would straddle the limit is dropped whole.
    size_t n = utf8CutLength(text, size - 1);
    *cut = n < text.size();
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

DWORD errnoToError(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EIO:
        return ERROR_WRITE_FAULT;
    // An errno not listed still comes out as a failure, never as success.
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Only ReadResult::Ok means that out holds the whole file.
ReadResult readWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
    out.clear();
    // A pipe, device or folder in place of the file is an error, found without waiting.
    int fd = openRegularFile(path, O_RDONLY, 0, true);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Error;
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ReadResult::Error;
        }
        if (got == 0)
            break;
        // Checked before appending, so out never grows past maxBytes; a file of exactly maxBytes
        // is still accepted.
        if (out.size() + static_cast<size_t>(got) > maxBytes) {
            ::close(fd);
            out.clear();
            return ReadResult::TooLarge;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return ReadResult::Ok;
}

DWORD writeFileAtomic(const std::string& path, std::string_view data, unsigned mode,
                      bool forceMode) {
    int err = replaceFile(path, data, mode, forceMode);
    if (err == 0)
        return ERROR_SUCCESS;
    return err == ENOSPC || err == EIO ? ERROR_WRITE_FAULT : errnoToError(err);
}

FileLock::~FileLock() {
    unlock();
}

void FileLock::unlock() {
    if (mFd >= 0) {
        ::flock(mFd, LOCK_UN);
        ::close(mFd);
        // Marks the lock as released, so a second unlock or the destructor cannot close a
        // descriptor number that has since been reused.
        mFd = -1;
    }
}

DWORD FileLock::lockFile(const std::string& path, bool create, unsigned mode) {
    unlock();
    // Bounds the retries when the file keeps being replaced; after 100 tries the caller gets
    // ERROR_CANTOPEN.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Never through a link (it could make a file anywhere), never waiting on a pipe.
        int fd = openRegularFile(path, O_RDONLY | (create ? O_CREAT : 0), mode, false);
        if (fd < 0)
            return errnoToError(errno);
        // Blocks until the exclusive lock is granted; a signal only restarts the wait.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // Saved first, because close may change errno.
                int err = errno;
                ::close(fd);
                return errnoToError(err);
            }
        }
        struct stat held, now;
        // flock holds the opened file, not its name. If another process renamed a new file over
        // path during the wait, this lock is on the old inode and would not exclude those who lock
        // the new one, so device and inode must both match.
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            mFd = fd;
            return ERROR_SUCCESS;
        }
        // Replaced (or removed) while we waited: lock the new file instead.
        ::close(fd);
    }
    return ERROR_CANTOPEN;
}

// Does not check the path again after locking, so it excludes others only while the file at
// lockPath is neither replaced nor removed.
DWORD FileLock::lockSeparate(const std::string& lockPath, unsigned mode) {
    unlock();
    int fd = openRegularFile(lockPath, O_RDWR | O_CREAT, mode, false);
    if (fd < 0)
        return errnoToError(errno);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            int err = errno;
            ::close(fd);
            return errnoToError(err);
        }
    }
    mFd = fd;
    return ERROR_SUCCESS;
}

} // namespace dnwin
