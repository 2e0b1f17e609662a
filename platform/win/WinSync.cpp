/*
 * Builds named mutexes from flock locks on files in a per-user folder, so a name counts as
 * existing while some process holds a shared lock on its file. CreateMutex and OpenMutex both go
 * through openNamed, which checks the folder, takes a short exclusive lock on a guard file, probes
 * the lock file and then locks it shared. Handles given out are entered in one process-wide set
 * under gHandlesMutex, and CloseHandle accepts only pointers found there. The kernel drops a lock
 * with its last descriptor, so a process that dies leaves files behind but no mutex.
 */
#include "platform/win/WinSync.h"

#include "platform/win/Utf8.h"
#include "platform/win/WinInternal.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct MutexHandle {
    int fd = -1; // shared lock on the name's lock file; -1 for an unnamed mutex
};

std::mutex gHandlesMutex;
// Call this only with gHandlesMutex held; the set has no lock of its own.
std::set<MutexHandle*>& liveHandles() {
    static std::set<MutexHandle*> handles;
    return handles;
}

HANDLE track(MutexHandle* h) {
    std::lock_guard<std::mutex> guard(gHandlesMutex);
    liveHandles().insert(h);
    return h;
}

// The private folder of the lock files; empty when none is safe to use.
std::string lockFolder() {
    MutexFolderState state = CheckMutexFolder();
    return state.problem == MutexFolderProblem::None ? state.folder : std::string();
}

// File-name form of a mutex name: letters, digits, "-", "_" and "." kept, the rest %XX.
std::string fileNameOf(const char* name) {
    std::string out = "m_";
    // Bytes are read as unsigned so that one above 0x7F shifts down to a digit of 8 to 15, not to
    // a negative number. "a b" becomes "m_a%20b". "%" and "/" are encoded too, so different names
    // get different files and no name leads out of the folder.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        unsigned char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += dnwin::hexDigit(c >> 4);
            out += dnwin::hexDigit(c);
        }
    }
    return out;
}

int openLockFile(const std::string& path) {
    // Close-on-exec matters for the lock: a started program that inherited the descriptor would
    // keep the mutex existing after its handle was closed here.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool lockWait(int fd, int op) {
    // A signal can interrupt the wait, which is then taken up again. After false, errno still
    // tells why flock failed.
    while (::flock(fd, op) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Opens the named mutex. create false: fails when it does not exist.
HANDLE openNamed(const char* name, bool create) {
    std::string dir = lockFolder();
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string base = dir + "/" + fileNameOf(name);
    if (base.size() > 4000) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    // The guard makes "is it held?" and "hold it" one step against other openers.
    int guard = openLockFile(base + ".guard");
    // errno is turned into an error code before close, which may overwrite it.
    if (guard < 0 || !lockWait(guard, LOCK_EX)) {
        DWORD err = dnwin::errnoToError(errno);
        if (guard >= 0)
            ::close(guard);
        SetLastError(err);
        return nullptr;
    }
    int fd = openLockFile(base + ".lock");
    // flock locks belong to the open file, not to the process. A second open therefore conflicts
    // even with handles held by this same process, so those are found as well.
    int probe = fd < 0 ? -1 : openLockFile(base + ".lock");
    if (fd < 0 || probe < 0) {
        DWORD err = dnwin::errnoToError(errno);
        if (fd >= 0)
            ::close(fd);
        ::close(guard);
        SetLastError(err);
        return nullptr;
    }
    // An exclusive lock is refused while anyone shares the file. If it is granted, closing probe
    // gives it up again; that must come before the shared lock below, which would otherwise wait
    // for it forever.
    bool exists = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
    ::close(probe);
    // The file itself may exist, even made just now by this call; only a lock on it makes the
    // mutex exist.
    if (!exists && !create) {
        ::close(fd);
        ::close(guard);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Taken while the guard is still held: released earlier, another opener could probe in between
    // and find no mutex.
    bool held = lockWait(fd, LOCK_SH);
    ::close(guard);
    if (!held) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE h = track(new MutexHandle{fd});
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

} // namespace

MutexFolderState CheckMutexFolder() {
    MutexFolderState state;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/')
        state.folder = std::string(run) + "/drafteon-mutex";
    else
        state.folder = "/tmp/drafteon-mutex-" + std::to_string(::getuid());
    struct stat st;
    // A folder that is already there is fine and goes on to the checks. lstat does not follow a
    // symbolic link, so a link with this name ends as NotAFolder, wherever it points.
    if ((::mkdir(state.folder.c_str(), 0700) != 0 && errno != EEXIST) ||
        ::lstat(state.folder.c_str(), &st) != 0) {
        state.problem = MutexFolderProblem::CannotMake;
        state.error = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        state.problem = MutexFolderProblem::NotAFolder;
    } else if (st.st_uid != ::getuid()) {
        // Someone else's folder, or one others may write to, could be used to fake a mutex.
        state.problem = MutexFolderProblem::NotOwn;
    } else if ((st.st_mode & 0022) != 0) {
        // 0022 are the write bits of group and others: mode 0755 passes, 0775 leaves 0020 and is
        // refused.
        state.problem = MutexFolderProblem::OthersMayWrite;
    }
    return state;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
    try {
        if (name == nullptr || *name == '\0') {
            HANDLE h = track(new MutexHandle{});
            SetLastError(ERROR_SUCCESS);
            return h;
        }
        return openNamed(name, true);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
    // An unnamed mutex has no file by which it could be found again, so a name is required here,
    // unlike in CreateMutex.
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        return openNamed(name, false);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL CloseHandle(HANDLE handle) {
    auto* h = static_cast<MutexHandle*>(handle);
    {
        std::lock_guard<std::mutex> guard(gHandlesMutex);
        // The pointer is only compared until it is found in the set. When two threads close the
        // same handle, one erase succeeds and the other call returns FALSE; the winner alone then
        // owns h and can free it outside the lock.
        if (!liveHandles().erase(h)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (h->fd >= 0)
        ::close(h->fd); // drops the shared lock
    delete h;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    // 1500 ms becomes 1 s and 500000000 ns. When a signal interrupts the sleep, nanosleep stores
    // the rest in left, and the loop sleeps on for just that.
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
