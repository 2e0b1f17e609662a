/*
 * Provides Windows-style file and folder calls on top of POSIX ones. Results are reported through
 * the last-error value, which is set to ERROR_SUCCESS when a call works, so a failure's code has
 * to be read before the next call. Folder listing works on a snapshot: FindFirstFile reads,
 * filters and sorts the whole folder into a heap FindHandle and enters it in a set shared by all
 * threads. FindNextFile then walks that snapshot, and FindClose takes the handle out of the set
 * and frees it.
 */
#include "platform/win/WinFiles.h"

#include "platform/win/WinInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Lets a caller set the error and return FALSE in one statement. The argument is evaluated before
// SetLastError runs, so passing errno still gives the error of the system call that failed.
bool fail(DWORD code) {
    SetLastError(code);
    return false;
}

std::string appDataFolder() {
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead. An empty result means that
    // neither variable could be used.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
        return x;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share";
    return std::string();
}

// APPDATA is matched in any letter case and computed; other names go to getenv exactly as written.
// A variable that is set but empty counts as found and expands to nothing.
bool lookupVariable(const std::string& name, std::string& value) {
    if (dnwin::equalNoCase(name, "APPDATA")) {
        value = appDataFolder();
        return !value.empty();
    }
    const char* v = std::getenv(name.c_str());
    if (v == nullptr)
        return false;
    value = v;
    return true;
}

} // namespace

DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR buffer, DWORD size) {
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        std::string out;
        const char* p = source;
        while (*p) {
            // A "%" only opens a name when another "%" follows and at least one character lies
            // between them. Otherwise this one character is copied and the scan goes on, so the
            // closing "%" of an unknown name can open the next one: with X unset, "%X%HOME%" keeps
            // "%X" and then expands "%HOME%".
            const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
            std::string value;
            if (close && close > p + 1 && lookupVariable(std::string(p + 1, close), value)) {
                out += value;
                p = close + 1;
            } else {
                out += *p++;
            }
        }
        DWORD needed = static_cast<DWORD>(out.size() + 1);
        // Text that does not fit is not cut: the buffer gets an empty string, and the caller
        // learns the size from the result.
        if (buffer != nullptr && size >= needed)
            std::memcpy(buffer, out.c_str(), needed);
        else if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        SetLastError(ERROR_SUCCESS);
        return needed;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
    std::string dir = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/')
        dir = t;
    // The folder starts with "/" on both paths, so it is not empty and back() is valid.
    if (dir.back() != '/')
        dir += '/';
    // The two results count differently. "/tmp/" has 5 characters: a size of 6 is enough and
    // returns 5, while a size of 5 returns 6. A result larger than the size passed in therefore
    // means that nothing was written.
    if (buffer == nullptr || size < dir.size() + 1) {
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(dir.size() + 1);
    }
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(dir.size());
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (path == nullptr || *path == '\0')
        return fail(ERROR_PATH_NOT_FOUND);
    // The process umask is taken off 0777. ENOENT from mkdir is about the parent, hence the path
    // error rather than a file error.
    if (::mkdir(path, 0777) != 0)
        return fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : dnwin::errnoToError(errno));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR path) {
    if (path == nullptr || *path == '\0')
        return fail(ERROR_PATH_NOT_FOUND);
    if (::rmdir(path) != 0) {
        // POSIX lets rmdir report a folder that still has entries with either of these codes.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return fail(ERROR_DIR_NOT_EMPTY);
        return fail(errno == ENOTDIR ? ERROR_DIRECTORY : dnwin::errnoToError(errno));
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL DeleteFile(LPCSTR path) {
    if (path == nullptr || *path == '\0')
        return fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    // lstat looks at a link itself, so a symbolic link to a folder is unlinked like a file and not
    // refused as a folder.
    if (::lstat(path, &st) != 0)
        return fail(dnwin::errnoToError(errno));
    if (S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (::unlink(path) != 0)
        return fail(dnwin::errnoToError(errno));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFile(LPCSTR existingFile, LPCSTR newFile, BOOL failIfExists) {
    if (existingFile == nullptr || newFile == nullptr || !*existingFile || !*newFile)
        return fail(ERROR_PATH_NOT_FOUND);
    int in = ::open(existingFile, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(dnwin::errnoToError(errno));
    struct stat st;
    // Opening a folder for reading succeeds, so the type is checked here, on the descriptor that
    // will be read.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    struct stat target;
    // This early check catches folders and avoids a needless copy. A target that appears after it
    // is caught by the IfExists mode passed below, whose EEXIST ends as the same
    // ERROR_FILE_EXISTS.
    if (::stat(newFile, &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            ::close(in);
            return fail(ERROR_ACCESS_DENIED);
        }
        if (failIfExists) {
            ::close(in);
            return fail(ERROR_FILE_EXISTS);
        }
    }

    // The copy replaces the target safely, with the source's mode.
    std::vector<char> chunk(1 << 16);
    int err = dnwin::replaceFileThrough(
        newFile, st.st_mode & 0777, true,
        [&](int out, const std::string&) {
            // Returns 0 at the end of the source, else an errno value. An interrupted read is
            // retried, and a failed write that left errno at 0 becomes EIO, since 0 would be taken
            // for a finished copy.
            for (;;) {
                ssize_t got = ::read(in, chunk.data(), chunk.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return got == 0 ? 0 : errno;
                if (!dnwin::writeAll(out, std::string_view(chunk.data(), size_t(got))))
                    return errno ? errno : EIO;
            }
        },
        failIfExists ? dnwin::IfExists::Fail : dnwin::IfExists::Replace);
    ::close(in);
    if (err != 0)
        return fail(err == EEXIST   ? ERROR_FILE_EXISTS
                    : err == ENOENT ? ERROR_PATH_NOT_FOUND
                                    : dnwin::errnoToError(err));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR path) {
    struct stat st;
    if (path == nullptr || *path == '\0' || ::stat(path, &st) != 0) {
        SetLastError(path && *path ? dnwin::errnoToError(errno) : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // access asks whether this process may write, which also covers a read-only file system. The
    // flag is added to the directory or normal flag and does not replace it.
    if (::access(path, W_OK) != 0)
        attrs |= FILE_ATTRIBUTE_READONLY;
    SetLastError(ERROR_SUCCESS);
    return attrs;
}

// ---- folder listing ---------------------------------------------------------------------

namespace {

// Length of a character from its first byte: 0xC3 gives 2, 0xE2 gives 3. A stray continuation byte
// gives 1, so the matcher moves forward even on malformed names.
size_t utf8Length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Folds ASCII letters only, whatever the locale; the bytes of other characters have to match
// exactly.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool globMatch(const char* p, const char* s) {
    // Iterative matcher with one back-track point for the last "*".
    const char* starP = nullptr;
    const char* starS = nullptr;
    while (*s) {
        if (*p == '*') {
            starP = ++p;
            starS = s;
        } else if (*p == '?') {
            // "?" takes a whole character, so it matches a two-byte letter once. The check for the
            // end keeps a cut-off sequence from running past the terminator.
            size_t n = utf8Length(static_cast<unsigned char>(*s));
            for (size_t i = 0; i < n && *s; ++i)
                ++s;
            ++p;
        } else if (*p && lower(*p) == lower(*s)) {
            ++p;
            ++s;
        } else if (starP) {
            // On a mismatch the last "*" takes one more character and the rest of the pattern is
            // tried again. For "a*c" on "abcc" the star first takes nothing, then "b", then "bc",
            // after which "c" meets the end of the name.
            p = starP;
            size_t n = utf8Length(static_cast<unsigned char>(*starS));
            for (size_t i = 0; i < n && *starS; ++i)
                ++starS;
            s = starS;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0';
}

// The second try drops the final ".*", so "readme.*" matches "readme" and "*.*" becomes "*". It
// needs a name without any dot: "a.b" does not match "a.b.*".
bool nameMatches(const std::string& pattern, const std::string& name) {
    if (globMatch(pattern.c_str(), name.c_str()))
        return true;
    // "*.*" and "name.*" also take names without an extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return globMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

// An input of 0 seconds, the start of 1970, gives 116444736000000000 ticks, split into two 32-bit
// halves. A time before 1970 has negative seconds, but the unsigned addition wraps back to the
// right sum as long as it is not before 1601.
FILETIME toFileTime(const timespec& t) {
    // 100-ns ticks since 1601-01-01.
    unsigned long long ticks =
        (static_cast<unsigned long long>(t.tv_sec) + 11644473600ull) * 10000000ull +
        static_cast<unsigned long long>(t.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Snapshot of one listing. `next` is the index of the entry to hand out next.
struct FindHandle {
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};

// Guards the set of live handles, not the entries or the position inside a handle.
std::mutex gFindMutex;
std::set<FindHandle*>& liveFinds() {
    static std::set<FindHandle*> finds;
    return finds;
}

// The handle is only compared with the set and not dereferenced, so INVALID_HANDLE_VALUE or a
// closed handle gives null.
FindHandle* lookupFind(HANDLE h) {
    std::lock_guard<std::mutex> guard(gFindMutex);
    auto* f = static_cast<FindHandle*>(h);
    return liveFinds().count(f) ? f : nullptr;
}

} // namespace

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
    if (pattern == nullptr || data == nullptr || *pattern == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    try {
        std::string full = pattern;
        size_t slash = full.rfind('/');
        std::string folder = slash == std::string::npos ? "." : full.substr(0, slash + 1);
        std::string glob = slash == std::string::npos ? full : full.substr(slash + 1);
        if (glob.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                             : dnwin::errnoToError(errno));
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            // The length limit leaves room for the terminator, which the copy into cFileName below
            // depends on.
            if (name == "." || name == ".." || name.size() >= MAX_PATH)
                continue;
            if (nameMatches(glob, name))
                names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());

        auto* find = new FindHandle;
        for (const auto& name : names) {
            struct stat st;
            std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
            // stat fails on a link whose target is gone; lstat then describes the link itself, so
            // it is still listed.
            if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
                continue; // vanished meanwhile
            WIN32_FIND_DATA fd{};
            fd.dwFileAttributes =
                S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            // st_ctim moves on any status change, such as a new mode.
            fd.ftCreationTime = toFileTime(st.st_ctim);
            fd.ftLastAccessTime = toFileTime(st.st_atim);
            fd.ftLastWriteTime = toFileTime(st.st_mtim);
            unsigned long long size =
                S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
            // The size is split into 32-bit halves: 5 GiB gives high 1 and low 1073741824.
            fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            fd.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
            std::memcpy(fd.cFileName, name.c_str(), name.size() + 1);
            find->entries.push_back(fd);
        }
        if (find->entries.empty()) {
            delete find;
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        *data = find->entries[0];
        // The first entry has just been handed out, so FindNextFile starts with the second. The
        // handle is entered in the set only once it is filled.
        find->next = 1;
        std::lock_guard<std::mutex> guard(gFindMutex);
        liveFinds().insert(find);
        SetLastError(ERROR_SUCCESS);
        return find;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

BOOL FindNextFile(HANDLE handle, LPWIN32_FIND_DATA data) {
    FindHandle* find = lookupFind(handle);
    if (find == nullptr || data == nullptr)
        return fail(ERROR_INVALID_HANDLE);
    // The position stays put at the end, so further calls give the same error.
    if (find->next >= find->entries.size())
        return fail(ERROR_NO_MORE_FILES);
    *data = find->entries[find->next++];
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    auto* find = static_cast<FindHandle*>(handle);
    {
        // Removing the handle from the set under the lock decides who frees it: of two calls
        // closing it, one deletes and the other gets ERROR_INVALID_HANDLE.
        std::lock_guard<std::mutex> guard(gFindMutex);
        if (!liveFinds().erase(find))
            return fail(ERROR_INVALID_HANDLE);
    }
    delete find;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
