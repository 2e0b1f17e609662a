#pragma once

// Opening and replacing files safely: no waiting on pipes, no writing through links, no
// temporary files left behind by interrupted saves. Shared by the key store, the profile
// files and the drawing database.
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

// Several files replaced (and removed) as one set. While a FileSetReplacement is open on a
// thread, every replacement that thread makes with IfExists::Replace (replaceFileThrough and
// the routines built on it) writes and syncs its staged file and stops there, returning 0;
// commit then puts them all in place. A file that cannot be written fails its own call, and
// so does one whose mode forbids writing to it (its owner's write bit cleared: a teacher's
// protection holds for root too); the caller commits nothing and the set's files all stay as
// they were. Closed without commit, the staged files are removed.
// With a journal, commit first records the set there (each member, its staged name and the
// identity of its staged file), so that a crash between its renames leaves what the next
// export needs: recover finishes the set when every staged file is still there, and else
// puts the old files back. Its staged files carry a mark of their own (".orvset-"): no writer
// of a single file ever takes one for its own stale temporary file.
class FileSetReplacement {
public:
    explicit FileSetReplacement(std::string journal = {});
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // Puts every staged file in place and removes the files given to remove: 0, or the errno
    // of the first that could not be (its path in failedPath), after the files put in place
    // before it got their old content back (where the file system can swap two names in one
    // step; else they stay new) and the removed ones came back.
    int commit(std::string* failedPath = nullptr);
    // The set removes `path` as well: it is moved aside when the set is put in place and goes
    // with the set's old files. 0 when there is nothing to remove; EACCES when its mode
    // forbids writing, EISDIR or EINVAL for what is not a file.
    int remove(const std::string& path);

    struct Staged {
        std::string path, tmp; // a removal's tmp is the name it is moved aside to
        bool existed = false;
        bool removal = false;
        ino_t inode = 0; // of the staged file; of the file to remove
        enum class Placed { No, Swapped, Created, Final } placed = Placed::No;
    };
    // The set open on this thread, or null.
    static FileSetReplacement* current();
    // Its staged files are named in a journal, so they carry the mark of their own; those of
    // a set without one are plain temporary files, which the next save of the file sweeps.
    bool journaled() const { return !mJournal.empty(); }
    void add(Staged staged) { mStaged.push_back(std::move(staged)); }

    // What the next export found of an interrupted set.
    enum class Recovery { None, Finished, Undone };
    // Reads the journal an interrupted commit left (none: nothing to do) and finishes its set,
    // or undoes it when a staged file is gone or a rename fails; the journal goes once the
    // set is whole. 0, or the errno of a file that could not be put back (failedPath names it;
    // the journal stays for the next try).
    static int recover(const std::string& journal, Recovery& what,
                       std::string* failedPath = nullptr);

private:
    std::string mJournal;
    std::vector<Staged> mStaged;
    FileSetReplacement* mOuter;
};

// Whether the mode of the file `st` describes forbids writing to it: its owner's write bit is
// cleared, or the process (not root) may not write it.
bool writeForbidden(const std::string& path, const struct stat& st);

// Makes renames and links in the folder of `path` last.
void syncFolderOf(const std::string& path);

// Removes the temporary and staged files in `folder` (of any target) whose writer no longer
// runs.
void removeStaleTempsIn(const std::string& folder);

// The same for writers that need only the open temporary file.
int replaceFileWith(const std::string& path, mode_t newMode, bool forceMode,
                    const std::function<int(int fd)>& fill);

// The same with the whole data at hand.
int replaceFile(const std::string& path, std::string_view data, mode_t newMode, bool forceMode);

// Writes all of `data` to `fd`, going on after interruptions; false with errno on failure.
bool writeAll(int fd, std::string_view data);

// Creates a temporary file beside `target`, named so its writer can be told
// ("<target>.orvtmp-<pid>-<random>", ".orvset-" for a staged file of a set with a journal; a
// name too long for that is cut at a character boundary first, so every file name the folder
// takes can be saved); -1 with errno on failure.
enum class TempKind { Temp, Staged };
int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath,
                     TempKind kind = TempKind::Temp);
// A name beside `target` of the kind createTempBeside makes, not made.
std::string tempNameBeside(const std::string& target, TempKind kind);

// Removes the temporary files beside `target` left by writers that no longer run.
void removeStaleTemps(const std::string& target);

} // namespace dnwin
