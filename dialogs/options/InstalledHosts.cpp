/*
 * Walks the key store two levels deep, version and then locale, and lists the installations whose
 * program file exists on disk. An entry that cannot be opened or read is left out without an
 * error, so the caller sees a shorter or empty list.
 */
#include "dialogs/options/InstalledHosts.h"

#include <cstring>
#include <sys/stat.h>

#include "platform/win/windows.h"

namespace {

constexpr const char* kInstallRoot = "SOFTWARE\\HALVEK\\DRAFTEON";
constexpr const char* kVersions[] = {"2012", "2014", "2015"};
constexpr const char* kHostProgram = "drafteon";
constexpr std::size_t kMaxHosts = 10;
constexpr DWORD kMaxLocation = 512;

std::vector<std::string> subKeys(const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    DWORD count = 0;
    RegQueryInfoKey(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr);
    for (DWORD i = 0; i < count; ++i) {
        char name[256];
        // RegEnumKeyEx takes the buffer size in length and returns the name's length there, so it
        // must be set again for each key.
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

bool readLocation(const std::string& path, std::string& location) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The buffer is zeroed and one byte longer than the size offered, so even a value that fills
    // all 512 bytes without a terminator ends in a null. A longer value makes the query fail, and
    // the installation is passed over.
    char data[kMaxLocation + 1] = {};
    DWORD size = kMaxLocation, type = 0;
    const bool ok = RegQueryValueEx(key, "Location", nullptr, &type, reinterpret_cast<BYTE*>(data),
                                    &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
    RegCloseKey(key);
    if (ok)
        location.assign(data, strnlen(data, size));
    return ok;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string HostFolderName(const std::string& location) {
    // For "/opt/Host 2014/" the last slash is at 14 and the one before it at 4, which leaves "Host
    // 2014". Without the closing slash the parent would be returned: "/opt/Host" gives "opt".
    const std::size_t last = location.rfind('/');
    const std::string folder = last == std::string::npos ? location : location.substr(0, last);
    const std::size_t before = folder.rfind('/');
    return before == std::string::npos ? folder : folder.substr(before + 1);
}

std::vector<InstalledHost> ListInstalledHosts() {
    std::vector<InstalledHost> hosts;
    for (const std::string& version : subKeys(kInstallRoot)) {
        bool known = false;
        for (const char* v : kVersions)
            known = known || version == v;
        if (!known)
            continue;
        const std::string versionKey = std::string(kInstallRoot) + "\\" + version;
        for (const std::string& locale : subKeys(versionKey)) {
            std::string location;
            // The program name is appended with no separator, so a Location lacking its final
            // slash yields a path such as "/opt/Hostdrafteon" and normally fails the file test.
            if (locale.find("zh-CN") == std::string::npos ||
                !readLocation(versionKey + "\\" + locale, location) ||
                !isFile(location + kHostProgram))
                continue;
            hosts.push_back({location, HostFolderName(location), version, locale});
            // Tested after each addition, so the limit holds across all versions together and not
            // for each one.
            if (hosts.size() == kMaxHosts)
                return hosts;
        }
    }
    return hosts;
}
