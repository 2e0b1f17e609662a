#include "core/Folders.h"

#include "core/FileUtils.h"
#include "platform/win/windows.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

HrString WithSlash(HrString folder) {
    if (!folder.isEmpty() && folder.text()[folder.length() - 1] != '/')
        folder += HrString("/");
    return folder;
}

// %APPDATA% expanded; empty when the expansion fails or leaves the name as written.
HrString DataHome() {
    char buffer[32767] = {};
    DWORD n = ExpandEnvironmentStrings("%APPDATA%", buffer, sizeof buffer);
    if (n == 0 || n > sizeof buffer || std::strchr(buffer, '%'))
        return HrString();
    return HrString(buffer);
}

HrString TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetTempPath(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH)
        return HrString();
    return WithSlash(HrString(buffer));
}

std::string Text(const HrString& s) {
    return std::string(s.text() ? s.text() : "", static_cast<std::size_t>(s.length()));
}

// The folder with every missing parent; folders made here are the user's alone.
bool MakeFolderPath(const std::string& path) {
    // A name cut short by a refused copy would land in the working folder.
    if (path.empty() || path[0] != '/')
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolderPath(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 ||
           (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// The folder's canonical name with a trailing "/"; empty when it is not a folder.
HrString CanonicalFolder(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return HrString();
    HrString folder(real);
    std::free(real);
    return WithSlash(folder);
}

// A folder in the shared temporary folder is used only when it is ours alone: made
// by us (or earlier by us), not a link, owned by this user, closed to others.
bool IsPrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

HrString GetModuleFolder() {
    HMODULE module = nullptr;
    if (!GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&GetModuleFolder), &module))
        return HrString("");
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileName(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return HrString("");
    HrString full(path);
    int slash = full.reverseFind('/');
    if (slash < 0)
        return HrString("");
    return full.mid(0, slash);
}

HrString GetAppDataFolder() {
    HrString base = DataHome();
    if (!base.isEmpty() && base.text()[0] == '/') {
        std::string folder = Text(WithSlash(base)) + "Orvelle";
        if (MakeFolderPath(folder)) {
            HrString canonical = CanonicalFolder(folder);
            if (!canonical.isEmpty())
                return canonical;
        }
    }
    HrString temp = TempFolder();
    if (!temp.isEmpty()) {
        std::string folder = Text(temp) + "Orvelle-" + std::to_string(::getuid());
        if (IsPrivateFolder(folder)) {
            HrString canonical = CanonicalFolder(folder);
            if (!canonical.isEmpty())
                return canonical;
        }
    }
    return GetModuleFolder();
}

HrString GetIniFilePath() {
    HrString folder = GetAppDataFolder() + HrString("配置");
#ifndef ORV_SETTINGS_FOLDER_MADE_ELSEWHERE
    // The launcher leaves this folder to the installation of its menu file.
    CreateFolder(folder);
#endif
    return folder + HrString("/Orvelle.ini");
}

HrString GetResourceFolder() {
    return GetModuleFolder() + HrString("资源文件/");
}
