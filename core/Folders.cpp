#include "core/Folders.h"

#include "core/FileUtils.h"
#include "platform/win/windows.h"

#include <cstring>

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
    if (!base.isEmpty()) {
        HrString folder = WithSlash(base) + HrString("Orvelle");
        CreateFolder(folder);
        return folder + HrString("/");
    }
    HrString temp = TempFolder();
    if (!temp.isEmpty()) {
        HrString folder = temp + HrString("Orvelle");
        CreateFolder(folder);
        return folder + HrString("/");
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
