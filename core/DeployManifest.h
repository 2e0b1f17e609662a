#pragma once
// What a deployment shipped into a folder: the content hash of every file it put
// there, so the next version tells a file the user changed from one left as shipped.
#include <map>
#include <string>

class DeployManifest {
public:
    // The record's file name in the deployed folder's root.
    static const char* const kFileName;

    // Reads <folder>/BLMANIFEST; a missing file or a damaged line gives no entry.
    void read(const std::string& folder);
    // Writes the whole record (temporary file + rename); false when it could not.
    bool write(const std::string& folder) const;

    // The hash shipped for a path relative to the folder; empty when none is known.
    std::string hashOf(const std::string& relative) const;
    void set(const std::string& relative, const std::string& hash);

    // Hex SHA-256 of a regular file's bytes (links not followed); empty when unreadable.
    static std::string hashFile(const std::string& path);

private:
    std::map<std::string, std::string> mHashes;
};
