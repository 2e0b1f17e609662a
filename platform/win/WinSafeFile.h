#pragma once

// Opening and replacing files safely: no waiting on pipes, no writing through links, no
// temporary files left behind by interrupted saves. Shared by the key store, the profile
// files and the drawing database.
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace dnwin {

// Opens `path` without blocking (a named pipe never waits for its other end) and refuses
// anything but a regular file: -1 with errno EINVAL and `why` set ("a named pipe" ...).
// followLink false: a symbolic link in place of the file is refused (ELOOP).
int openRegularFile(const std::string& path, int flags, mode_t mode, bool followLink,
                    std::string* why = nullptr);

enum class ReadResult { Ok, Missing, TooLarge, Error };
// Reads a whole regular file of at most maxBytes (a pipe or folder in its place is an
// error, found without waiting).
ReadResult readWholeFile(const std::string& path, std::string& out, size_t maxBytes);

// What kind of file a mode describes, for messages: "a folder", "a named pipe" ...
std::string fileKindName(mode_t mode);

// The one way a file is replaced: the data goes to a temporary file beside `path`
// (createTempBeside), which is synced and renamed over `path`, and the folder is synced, so
// a crash or power cut leaves either the old file or the new one, never a part. On any
// failure the temporary file is removed, the old file stays whole and the errno of the
// failure is returned (0 on success).
// A new file gets `newMode` less the umask; an existing one keeps its mode unless forceMode
// (then newMode). Temporary files of earlier saves of `path` whose writer no longer runs are
// removed first. `fill` writes the data (in pieces, so a large file is never held whole)
// and returns 0 or the errno of its failure; it is given the temporary file open for
// writing and its path, for writers that open the file by name themselves.
// IfExists::Fail never replaces: an existing `path` (even one made meanwhile) gives EEXIST.
// A path that is not absolute gives EINVAL.
enum class IfExists { Replace, Fail };
using FillTemp = std::function<int(int fd, const std::string& tmpPath)>;
int replaceFileThrough(const std::string& path, mode_t newMode, bool forceMode,
                       const FillTemp& fill, IfExists ifExists = IfExists::Replace);

// Several files replaced as one set. While a FileSetReplacement is open on a thread, every
// replacement that thread makes with IfExists::Replace (replaceFileThrough and the routines
// built on it) writes and syncs its temporary file and stops there, returning 0; commit then
// puts them all in place. A file that cannot be written fails its own call, and the caller
// commits nothing: the set's files all stay as they were. Closed without commit, the
// temporary files are removed.
class FileSetReplacement {
public:
    FileSetReplacement();
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // Puts every staged file in place: 0, or the errno of the first that could not be (its
    // path in failedPath), after the files put in place before it got their old content
    // back (where the file system can swap two names in one step; else they stay new).
    int commit(std::string* failedPath = nullptr);

    struct Staged {
        std::string path, tmp;
        bool existed = false;
        enum class Placed { No, Swapped, Created, Final } placed = Placed::No;
    };
    // The set open on this thread, or null.
    static FileSetReplacement* current();
    void add(Staged staged) { mStaged.push_back(std::move(staged)); }

private:
    void undo(std::size_t count);
    std::vector<Staged> mStaged;
    FileSetReplacement* mOuter;
};

// The same for writers that need only the open temporary file.
int replaceFileWith(const std::string& path, mode_t newMode, bool forceMode,
                    const std::function<int(int fd)>& fill);

// The same with the whole data at hand.
int replaceFile(const std::string& path, std::string_view data, mode_t newMode, bool forceMode);

// Writes all of `data` to `fd`, going on after interruptions; false with errno on failure.
bool writeAll(int fd, std::string_view data);

// Creates a temporary file beside `target`, named so its writer can be told
// ("<target>.orvtmp-<pid>-<random>"; a name too long for that is cut at a character
// boundary first, so every file name the folder takes can be saved); -1 with errno on
// failure.
int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath);

// Removes the temporary files beside `target` left by writers that no longer run.
void removeStaleTemps(const std::string& target);

} // namespace dnwin
