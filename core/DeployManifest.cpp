/*
 * Keeps a text list of relative paths and their SHA-256 hashes in a folder. read replaces the list
 * in memory, set changes single entries there, and only write puts them on disk. hashFile computes
 * a hash in the same form the list stores, so its result can be passed to set or compared with
 * hashOf.
 */
#include "core/DeployManifest.h"

#include "platform/win/WinSafeFile.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const DeployManifest::kFileName = "BLMANIFEST";

namespace {

constexpr std::size_t kHashLength = 64;

// Upper-case digits are refused; hashFile produces lower case, so equal hashes are equal strings.
bool IsHash(const std::string& text) {
    if (text.size() != kHashLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A relative path one line can hold, with nothing that climbs out of the folder.
bool IsStorablePath(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative.find('\n') != std::string::npos ||
        relative.find('\r') != std::string::npos)
        return false;
    return relative != ".." && relative.compare(0, 3, "../") != 0 &&
           relative.find("/../") == std::string::npos;
}

} // namespace

void DeployManifest::read(const std::string& folder) {
    // Cleared before opening, so a file that is absent or a symbolic link leaves an empty list,
    // not the previous folder's entries.
    mHashes.clear();
    int fd = ::open((folder + "/" + kFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    std::string text;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // one line per file: "<hash> <relative path>"
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The hash fills positions 0 to 63, the blank is at 64 and the path starts at 65, so a
        // path may itself contain blanks. Lines that do not fit are dropped, and a repeated path
        // keeps its last hash.
        if (line.size() > kHashLength + 1 && line[kHashLength] == ' ') {
            std::string hash = line.substr(0, kHashLength), path = line.substr(kHashLength + 1);
            if (IsHash(hash) && IsStorablePath(path))
                mHashes[path] = hash;
        }
    }
}

bool DeployManifest::write(const std::string& folder) const {
    std::string text;
    for (const auto& [path, hash] : mHashes)
        text += hash + " " + path + "\n";
    std::string path = folder + "/" + kFileName;
    return dnwin::replaceFile(path, text, 0644, true) == 0;
}

std::string DeployManifest::hashOf(const std::string& relative) const {
    auto found = mHashes.find(relative);
    return found == mHashes.end() ? std::string() : found->second;
}

void DeployManifest::set(const std::string& relative, const std::string& hash) {
    // An unsuitable pair is ignored without notice; a line break in a path would split its entry
    // in two when read back.
    if (IsStorablePath(relative) && IsHash(hash))
        mHashes[relative] = hash;
}

std::string DeployManifest::hashFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    struct stat st;
    // Opening a directory for reading can succeed, so the type is checked, on the open descriptor
    // so that it concerns the very file being read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        hash.addData(QByteArrayView(buffer, got));
    ::close(fd);
    // A read error gives an empty string, not the hash of the part read so far. An empty file
    // still gets a full 64-digit hash.
    if (got < 0)
        return {};
    return hash.result().toHex().toStdString();
}
