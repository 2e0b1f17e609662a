/*
 * Converts paths between Qt text and raw bytes, and makes, lists, empties and copies folders and
 * files. Folder names lose their trailing slashes before the calls that create or delete, while
 * listing and copying add one to join a name. Creating and copying report failure as false,
 * listing leaves the list as it was, and the removing functions say nothing. The functions share
 * no state.
 */
#include "core/FileUtils.h"

#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"
#include "platform/win/Utf8.h"
#include "platform/win/windows.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// "/a/b//" becomes "/a/b"; the root "/" is kept, as an empty path would mean something else.
std::string WithoutTrailingSlash(const HrString& folder) {
    std::string path(folder.text() ? folder.text() : "", static_cast<std::size_t>(folder.length()));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The whole list is read before it is returned, so EmptyFolder can delete entries without
// disturbing an open directory. A folder that cannot be opened looks like an empty one.
std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!name.empty() && name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

HrString PathFromText(const QString& text) {
    if (text.isNull())
        return HrString();
    const std::string bytes = dnwin::utf16ToBytes(text.toStdU16String());
    HrString path;
    path.assign(bytes.data(), bytes.size());
    return path;
}

QString PathToText(const HrString& path) {
    if (!path.text())
        return QString();
    return PathToText(std::string_view(path.text(), std::size_t(path.length())));
}

QString PathToText(std::string_view path) {
    return QString::fromStdU16String(dnwin::bytesToUtf16(path));
}

// lstat looks at the name itself, so a link whose target is gone still counts as existing.
bool PathExists(const HrString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(path.text(), &st) == 0;
}

bool CreateFolder(const HrString& folder) {
    if (folder.isEmpty() || folder.text()[0] != '/')
        return false;
    return CreateDirectory(WithoutTrailingSlash(folder).c_str(), nullptr) != 0;
}

bool CreateFolders(const HrString& folder, HrString* failed) {
    const std::string path = WithoutTrailingSlash(folder);
    // Never a folder of the working folder: a name cut short by a refused copy would land there.
    if (path.empty() || path[0] != '/') {
        if (failed)
            *failed = HrString(path.c_str());
        return false;
    }
    // Each "/" and the end of the path close one level: "/a/b" gives "/a" at 2 and "/a/b" at 4.
    // Starting at 1 skips the root.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string level = path.substr(0, at);
        struct stat st {};
        // stat follows links, so a link to a folder is accepted as a level.
        if (::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        // Another process may make the same folder at the same moment.
        if (::mkdir(level.c_str(), 0777) != 0 &&
            !(errno == EEXIST && ::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
            if (failed)
                *failed = HrString(level.c_str());
            // Levels made before the failing one stay.
            return false;
        }
    }
    return true;
}

void RemoveFolder(const HrString& folder) {
    if (!folder.isEmpty())
        RemoveDirectory(WithoutTrailingSlash(folder).c_str());
}

void EmptyFolder(const HrString& folder) {
    if (folder.isEmpty())
        return;
    std::string base = WithoutTrailingSlash(folder);
    for (const std::string& name : EntryNames(base)) {
        std::string path = base + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // The type comes from lstat, so a link to a folder takes the unlink branch and its target
        // is not entered.
        if (S_ISDIR(st.st_mode)) {
            // rmdir takes only an empty folder, so the contents go first; if something inside
            // could not be deleted, the folder stays as well.
            EmptyFolder(HrString(path.c_str()));
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str()); // a link goes, never what it points at
        }
    }
}

bool IsListableEntry(const WIN32_FIND_DATA& data, bool wantFolders) {
    std::string name = data.cFileName;
    if (name.empty() || name == "." || name == "..")
        return false;
    bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // One comparison serves both modes: folders pass when folders are wanted, all other entries
    // when they are not.
    return folder == wantFolders;
}

void ListFolder(const HrString& folder, const HrString& pattern, bool wantFolders,
                ScoreStringArray& list, bool withFolder) {
    if (folder.isEmpty() || pattern.isEmpty())
        return;
    HrString base = folder;
    if (base.isEmpty())
        return; // a refused copy, counted: the caller's run fails
    if (base.text()[base.length() - 1] != '/')
        base += HrString("/");
    HrString search = base + pattern;
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(search.text(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // FindFirstFile has already filled data with the first match, so it is handled before
    // FindNextFile is asked for another.
    do {
        if (IsListableEntry(data, wantFolders))
            list.add(withFolder ? base + HrString(data.cFileName) : HrString(data.cFileName));
    } while (FindNextFile(find, &data));
    FindClose(find);
}

bool CopyFileReplacing(const HrString& source, const HrString& target) {
    if (source.isEmpty() || target.isEmpty())
        return false;
    // FALSE lets an existing target be replaced; KeepUsersCopy passes TRUE to get the opposite.
    return CopyFile(source.text(), target.text(), FALSE) != 0;
}

bool CopyFileToFolder(const HrString& folder, const HrString& filePath) {
    if (folder.isEmpty() || filePath.isEmpty())
        return false;
    HrString name = GetFileNameOfPath(filePath);
    // Without a name the target would be the folder itself.
    if (name.isEmpty())
        return false;
    HrString base = folder;
    if (base.isEmpty())
        return false; // a refused copy, counted
    if (base.text()[base.length() - 1] != '/')
        base += HrString("/");
    return CopyFileReplacing(filePath, base + name);
}

HrString GetDateString() {
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 give 1999 and 01. The padding keeps
    // the text at a fixed width, which makes names built from it sort by date.
    std::snprintf(text, sizeof text, "%d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    return HrString(text);
}

HrString GetTimeString() {
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return HrString(text);
}

HrString CanonicalFileName(const HrString& path) {
    if (path.isEmpty())
        return path;
    // With a null buffer realpath allocates the result, which has to be released with free once
    // the text is built.
    char* real = ::realpath(path.text(), nullptr);
    if (!real)
        return path;
    HrString canonical(real);
    std::free(real);
    return canonical;
}
