#pragma once

// Opening and replacing files safely: no waiting on pipes, no writing through links, no
// temporary files left behind by interrupted saves. Shared by the key store, the profile
// files and the drawing database.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dnwin {

// Opens `path` without blocking (a named pipe never waits for its other end) and refuses
// anything but a regular file: -1 with errno EINVAL and `why` set ("a named pipe" ...).
// followLink false: a symbolic link in place of the file is refused (ELOOP).
int openRegularFile(const std::string& path, int flags, mode_t mode, bool followLink,
                    std::string* why = nullptr);

// What kind of file a mode describes, for messages: "a folder", "a named pipe" ...
std::string fileKindName(mode_t mode);

// Writes `data` to a temporary file beside `path` and renames it over `path`. A new file gets
// `newMode` less the umask; an existing one keeps its mode unless forceMode (then newMode).
// Temporary files of earlier saves of `path` whose writer no longer runs are removed first.
// Returns 0 or the errno of the failure.
int replaceFile(const std::string& path, std::string_view data, mode_t newMode, bool forceMode);

// Creates a temporary file beside `target`, named so its writer can be told
// ("<target>.orvtmp-<pid>-<random>"); -1 with errno on failure.
int createTempBeside(const std::string& target, mode_t mode, std::string& tmpPath);

// Removes the temporary files beside `target` left by writers that no longer run.
void removeStaleTemps(const std::string& target);

} // namespace dnwin
