#include "core/FileUtils.h"

#include "core/ScoreStringArray.h"
#include "core/ScoreUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string WithoutTrailingSlash(const HrString& folder)
{
    std::string path(folder.text() ? folder.text() : "", static_cast<std::size_t>(folder.length()));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::vector<std::string> EntryNames(const std::string& folder)
{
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

bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

bool CreateFolder(const HrString& folder)
{
    if (folder.isEmpty())
        return false;
    return ::mkdir(WithoutTrailingSlash(folder).c_str(), 0755) == 0;
}

void RemoveFolder(const HrString& folder)
{
    if (!folder.isEmpty())
        ::rmdir(WithoutTrailingSlash(folder).c_str());
}

void EmptyFolder(const HrString& folder)
{
    if (folder.isEmpty())
        return;
    std::string base = WithoutTrailingSlash(folder);
    for (const std::string& name : EntryNames(base)) {
        std::string path = base + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            EmptyFolder(HrString(path.c_str()));
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());   // a link goes, never what it points at
        }
    }
}

void ListFolder(const HrString& folder, const HrString& pattern, bool wantFolders, ScoreStringArray& list,
                bool withFolder)
{
    if (folder.isEmpty() || pattern.isEmpty())
        return;
    std::string base = WithoutTrailingSlash(folder);
    std::string glob = pattern.text();
    if (glob == "*.*")
        glob = "*";
    for (const std::string& name : EntryNames(base)) {
        if (fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        struct stat st;
        if (::stat((base + "/" + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode) != wantFolders)
            continue;
        list.add(withFolder ? folder + HrString(name.c_str()) : HrString(name.c_str()));
    }
}

bool CopyFileReplacing(const HrString& source, const HrString& target)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    int in = ::open(source.text(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::string temp = std::string(target.text()) + ".XXXXXX";
    int out = ::mkstemp(temp.data());
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = ok && ::fchmod(out, st.st_mode & 0777) == 0 && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    if (ok && ::rename(temp.c_str(), target.text()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

bool CopyFileToFolder(const HrString& folder, const HrString& filePath)
{
    if (folder.isEmpty() || filePath.isEmpty())
        return false;
    HrString name = GetFileNameOfPath(filePath);
    if (name.isEmpty())
        return false;
    HrString base = folder;
    if (base.text()[base.length() - 1] != '/')
        base += HrString("/");
    return CopyFileReplacing(filePath, base + name);
}

HrString GetDateString()
{
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    return HrString(text);
}

HrString GetTimeString()
{
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return HrString(text);
}
