#pragma once

// Helpers shared by the Windows stand-ins; not part of the public interface.
#include "platform/win/WinSafeFile.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>

namespace dnwin {

std::string foldCase(std::string_view s); // ASCII letters to lower case
bool equalNoCase(std::string_view a, std::string_view b);
std::string trimBlanks(std::string_view s);
bool hasLineBreak(std::string_view s);

// Copies text into a buffer of `size` bytes, NUL-ended, cut at a character boundary.
// Returns the bytes copied; sets *cut when the text did not fit.
DWORD copyText(std::string_view text, LPSTR buffer, DWORD size, bool* cut);

// Writes `data` to a temporary file beside `path`, flushes it and renames it over `path`.
// `mode` is the mode of a new file; an existing file keeps its mode unless `forceMode`.
// Returns an error code.
DWORD writeFileAtomic(const std::string& path, std::string_view data, unsigned mode,
                      bool forceMode = false);

// Exclusive advisory lock on `path` itself, valid across the rename of an atomic write:
// after locking, the locked file is checked to still be the one at `path`.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // create: make the file (empty) when missing. Returns an error code.
    DWORD lockFile(const std::string& path, bool create, unsigned mode);
    // Lock on a separate lock file that is never replaced.
    DWORD lockSeparate(const std::string& lockPath, unsigned mode);
    void unlock();

private:
    int mFd = -1;
};

DWORD errnoToError(int err);

} // namespace dnwin
