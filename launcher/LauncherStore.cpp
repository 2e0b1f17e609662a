// The controller's key-store and folder functions.
#include "core/Folders.h"
#include "core/HrString.h"
#include "launcher/VkOrvelleRunDlg.h"
#include "platform/win/windows.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// Upper limit for the data of a text value. RegQueryValueEx reports an error for anything larger
// instead of cutting it, so readRegString returns false for it.
constexpr DWORD kReadBufferSize = 8192;
constexpr DWORD kMaxSubKeyName = 256; // 255 characters and the terminator

HKEY rootOf(bool currentUser) {
    return currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Opens a key of HKEY_CURRENT_USER for writing, creating it when it is missing.
HKEY openForWrite(const std::string& key) {
    // Opening is tried first, and the key is created only when the error says it is missing; any
    // other error ends in null. The caller owns the returned handle and has to close it.
    HKEY handle = nullptr;
    LSTATUS opened = RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle);
    if (opened == ERROR_FILE_NOT_FOUND) {
        HKEY created = nullptr;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, &created, nullptr) != ERROR_SUCCESS)
            return nullptr;
        // The handle from creation carries only read and write rights. It is closed and the key
        // opened again, so both paths return a handle with the same access.
        RegCloseKey(created);
        opened = RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle);
    }
    return opened == ERROR_SUCCESS ? handle : nullptr;
}

bool isFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool CVkOrvelleRunDlg::readRegString(bool currentUser, const std::string& key,
                                     const char* valueName, std::string& out, int maxBytes) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(rootOf(currentUser), key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    // out is assigned only after every check has passed, so a caller's preset default survives a
    // failed read.
    std::vector<char> buffer(kReadBufferSize, '\0');
    DWORD type = 0, size = kReadBufferSize;
    LSTATUS st = RegQueryValueEx(handle, valueName, nullptr, &type,
                                 reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(handle);
    if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // The text ends at its first zero byte or at the end of the data, whichever comes first.
    std::size_t length = strnlen(buffer.data(), size);
    // maxBytes counts the terminator: with 10, a text of 9 bytes is accepted and one of 10 is
    // refused, not shortened.
    if (maxBytes <= 0 || length >= static_cast<std::size_t>(maxBytes))
        return false;
    out.assign(buffer.data(), length);
    return true;
}

bool CVkOrvelleRunDlg::readRegDword(bool currentUser, const std::string& key, const char* valueName,
                                    uint32_t& out) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(rootOf(currentUser), key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, value = 0, size = sizeof value;
    LSTATUS st =
        RegQueryValueEx(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(handle);
    // The size is checked as well as the type, because shorter data would fill only part of value.
    if (st != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return false;
    out = value;
    return true;
}

bool CVkOrvelleRunDlg::writeRegString(const std::string& key, const char* valueName,
                                      const std::string& text, int byteCount) {
    // The size check comes before openForWrite, so a refused text leaves no newly created key
    // behind. With byteCount 8, "abc" takes 4 bytes with its terminator and is padded to 8, while
    // an 8-letter text needs 9 and is refused.
    std::vector<char> data(text.begin(), text.end());
    data.push_back('\0');
    if (byteCount >= 0) {
        // A fixed-size value holds the text and zero bytes; a text that does not fit is refused.
        if (static_cast<std::size_t>(byteCount) < data.size())
            return false;
        data.resize(static_cast<std::size_t>(byteCount), '\0');
    }
    HKEY handle = openForWrite(key);
    if (!handle)
        return false;
    LSTATUS st =
        RegSetValueEx(handle, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                      static_cast<DWORD>(data.size()));
    RegCloseKey(handle);
    return st == ERROR_SUCCESS;
}

bool CVkOrvelleRunDlg::writeRegDword(const std::string& key, const char* valueName,
                                     uint32_t value) {
    HKEY handle = openForWrite(key);
    if (!handle)
        return false;
    DWORD data = value;
    LSTATUS st = RegSetValueEx(handle, valueName, 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(handle);
    return st == ERROR_SUCCESS;
}

bool CVkOrvelleRunDlg::enumRegSubKeys(bool currentUser, const std::string& key,
                                      std::vector<std::string>& names) {
    // Cleared before the key is opened, so a failure never leaves names from an earlier call.
    names.clear();
    HKEY handle = nullptr;
    if (RegOpenKeyEx(rootOf(currentUser), key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD count = 0;
    if (RegQueryInfoKey(handle, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(handle);
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        char name[kMaxSubKeyName] = {};
        DWORD length = kMaxSubKeyName;
        // On input length is the buffer size, on return the name's length without its terminator,
        // which is why it is reset in each round. A subkey that cannot be read is skipped, so true
        // does not promise that names holds count entries.
        if (RegEnumKeyEx(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS ||
            length >= kMaxSubKeyName)
            continue;
        names.emplace_back(name, length);
    }
    RegCloseKey(handle);
    return true;
}

bool CVkOrvelleRunDlg::deleteRegKey(const std::string& key) {
    // Works on the per-user root alone, like the write functions; there is no switch for the
    // machine-wide root.
    return RegDeleteKey(HKEY_CURRENT_USER, key.c_str()) == ERROR_SUCCESS;
}

bool CVkOrvelleRunDlg::getLauncherFolder(std::string& folder) {
    folder.clear();
    char path[1025] = {};
    DWORD n = GetModuleFileName(nullptr, path, 1024);
    // A path that fills the 1024 bytes may have been cut, so it counts as a failure.
    if (n == 0 || n >= 1024)
        return false;
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return false;
    // The + 1 keeps the slash: in "/opt/x/run" the last one is at index 6, giving the 7 characters
    // "/opt/x/". hostBesideLauncher appends the program name directly to this.
    std::string result(path, static_cast<std::size_t>(slash - path) + 1);
    if (result.size() >= 1000) // callers' buffers hold 1000 bytes
        return false;
    folder = result;
    return true;
}

bool CVkOrvelleRunDlg::getDataFolder(std::string& folder) {
    HrString lookedUp = GetAppDataFolder();
    std::string found = lookedUp.text() ? lookedUp.text() : "";
    // An empty result must stay empty here: given a slash it would become "/", which passes
    // isFolder as the root folder.
    if (!found.empty() && found.back() != '/')
        found += '/';
    if (found.empty() || !isFolder(found)) {
        folder.clear();
        return false;
    }
    folder = found;
    return true;
}

bool CVkOrvelleRunDlg::createFolderLongPath(const std::string& folder) {
    // The path goes on unchanged, without a long-path prefix or a loop over missing parents.
    return CreateDirectory(folder.c_str(), nullptr) != FALSE;
}
