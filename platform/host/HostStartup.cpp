// Start-up contract with the launcher, through the key store:
//   HKLM "SOFTWARE\HALVEK\DRAFTEON\<version>\<locale key>" value "Location": an installation;
//   HKCU "Software\HALVEK\DRAFTEON\<version>\<locale>\Profiles", default value: the current
//        profile (the "/p NAME" option overrides it);
//   HKCU "Software\HALVEK\DRAFTEON\<version>\<locale>\Applications\<name>": auto-load entries;
//        "LOADCTRLS" (REG_DWORD) with bit 2 set loads the module "LOADER" (REG_SZ) at start-up.
// The host works in the profile current when it started for as long as it runs: a launcher
// makes its own profile current only while the host starts. The window's place as the user
// last left it is kept in that profile.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/host/HostInternal.h"
#include "platform/win/windows.h"

namespace {

// A bit mask, not a value to compare with: LOADCTRLS 0x0E has the bit and loads, 0x04 lacks it and
// is skipped.
constexpr DWORD kLoadOnStartup = 0x2;

std::string userKey(const DnHostOptions& o) {
    return "Software\\HALVEK\\DRAFTEON\\" + o.version + "\\" + o.locale;
}

// Gives the names of the direct subkeys, or an empty list when the key cannot be opened. The names
// are copied and the key closed before returning, so callers may run code that changes the store
// while they walk the list. The count is capped at 4096 so that the enumeration ends whatever the
// store answers.
std::vector<std::string> subKeys(HKEY root, const std::string& path) {
    std::vector<std::string> out;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0; i < 4096; ++i) {
        char name[256];
        DWORD len = sizeof name;
        if (RegEnumKeyEx(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // On return len is the name's length without its terminator. It is set back to the
        // buffer's size on each turn because the call overwrites it.
        out.emplace_back(name, len);
    }
    RegCloseKey(key);
    return out;
}

// Leaves out untouched on failure, so callers preset it and may ignore the result: profileAtStart
// and savedFrameGeometry rely on it staying empty. A null value name reads the key's default
// value.
bool readString(HKEY root, const std::string& path, const char* value, std::string& out) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char buf[4096];
    DWORD type = 0, size = sizeof buf;
    LSTATUS st = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // The stored bytes need not end in a terminator, so the length is bounded by the size read.
    // With "abc\0" size is 4 and the text is "abc"; with a bare "abc" size is 3 and the text is
    // the same.
    out.assign(buf, strnlen(buf, size));
    return true;
}

// Unlike readString, out may already have been written when this returns false, for instance by a
// value of another type. Use it only after a true result.
bool readDword(HKEY root, const std::string& path, const char* value, DWORD& out) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof out;
    LSTATUS st = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size);
    RegCloseKey(key);
    return st == ERROR_SUCCESS && type == REG_DWORD;
}

// Brings folder names to one form so they can be compared as text: "/opt/app/" and "/opt/app/./"
// both become "/opt/app". Links are not resolved, so two paths to one folder through a link stay
// different.
std::string cleanFolder(const std::string& p) {
    return QDir::cleanPath(QString::fromStdString(p)).toStdString();
}

} // namespace

namespace HostImpl {

// The option wins, then the stored current profile, then "Default". A missing key and an empty
// stored name end the same way.
std::string profileAtStart(const DnHostOptions& options) {
    if (!options.profile.empty())
        return options.profile;
    std::string name;
    readString(HKEY_CURRENT_USER, userKey(options) + "\\Profiles", nullptr, name);
    return name.empty() ? "Default" : name;
}

// A name with a slash or backslash is turned away because it is joined into a key path and would
// reach a deeper key than the dialog's own. An empty answer covers a stopped host, a bad name and
// a folder never stored.
std::string profileDialogFolder(const std::string& dialogName) {
    State* s = state();
    if (!s || dialogName.empty() || dialogName.find_first_of("\\/") != std::string::npos)
        return {};
    std::string folder;
    readString(HKEY_CURRENT_USER,
               userKey(s->options) + "\\Profiles\\" + DnHost::currentProfile() +
                   "\\UserInterfaceSettings\\" + dialogName,
               "InitialDirectory", folder);
    return folder;
}

} // namespace HostImpl

namespace {

// Empty when the host is not running; both users of the key test for that before touching the
// store.
std::string frameKey() {
    HostImpl::State* s = HostImpl::state();
    return s ? userKey(s->options) + "\\Profiles\\" + DnHost::currentProfile() +
                   "\\UserInterfaceSettings\\MainFrame"
             : std::string();
}

} // namespace

namespace DnHost {

// Walks version, then locale, and returns the first version whose Location is this folder. Callers
// choose the fallback: registerInstallation passes an empty one to learn whether the folder is
// registered at all.
std::string installedVersion(const std::string& programFolder, const std::string& fallback) {
    std::string mine = cleanFolder(programFolder);
    for (const std::string& version : subKeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALVEK\\DRAFTEON")) {
        std::string vkey = "SOFTWARE\\HALVEK\\DRAFTEON\\" + version;
        for (const std::string& locale : subKeys(HKEY_LOCAL_MACHINE, vkey)) {
            std::string location;
            if (readString(HKEY_LOCAL_MACHINE, vkey + "\\" + locale, "Location", location) &&
                cleanFolder(location) == mine)
                return version;
        }
    }
    return fallback;
}

// True only when a new entry was written. A folder already registered under some version gives
// false, even with takeOver, which only allows replacing another folder's entry.
bool registerInstallation(const std::string& programFolder, bool takeOver) {
    std::string folder = cleanFolder(programFolder);
    if (folder.empty() || installedVersion(folder, "") != "")
        return false;
    const std::string key = "SOFTWARE\\HALVEK\\DRAFTEON\\2014\\zh-CN";
    std::string location;
    // Another installation registered under this key keeps its entry.
    if (!takeOver && readString(HKEY_LOCAL_MACHINE, key, "Location", location) &&
        QFileInfo(QString::fromStdString(location + "drafteon")).isFile())
        return false;
    HKEY handle = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    // The slash at the end belongs to the stored form: the check above appends the program's name
    // straight to Location. cleanFolder removes it again when installedVersion compares.
    std::string value = folder + "/";
    LSTATUS st =
        RegSetValueEx(handle, "Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      DWORD(value.size() + 1));
    RegCloseKey(handle);
    return st == ERROR_SUCCESS;
}

std::string currentProfile() {
    HostImpl::State* s = HostImpl::state();
    return s ? s->profile : std::string();
}

// Takes the entries one after another in the store's order. An entry without the flag or without a
// module path is passed over, and a load that fails does not keep the later ones from loading.
void loadStartupPlugins() {
    HostImpl::State* s = HostImpl::state();
    if (!s)
        return;
    std::string apps = userKey(s->options) + "\\Applications";
    for (const std::string& app : subKeys(HKEY_CURRENT_USER, apps)) {
        DWORD ctrls = 0;
        std::string loader;
        std::string key = apps + "\\" + app;
        if (!readDword(HKEY_CURRENT_USER, key, "LOADCTRLS", ctrls) || !(ctrls & kLoadOnStartup))
            continue;
        if (!readString(HKEY_CURRENT_USER, key, "LOADER", loader) || loader.empty())
            continue;
        // No error text is asked for: for this source loadPlugin itself shows the failure in a box
        // and answers the waiting launcher.
        HostImpl::loadPlugin(loader, HostImpl::PluginSource::kAutoLoadEntry, nullptr);
        // Loading runs the plug-in's own code, which may end the host, so the state is looked up
        // again before the next entry.
        if (!HostImpl::state())
            return;
    }
}

std::string savedFrameGeometry() {
    std::string geometry;
    const std::string key = frameKey();
    if (!key.empty())
        readString(HKEY_CURRENT_USER, key, "Geometry", geometry);
    return geometry;
}

// A zero byte inside the text is refused because readString stops at the first one, and the
// geometry would come back cut short. The key is created last in the test, so a refused call
// leaves nothing in the store.
bool saveFrameGeometry(const std::string& geometry) {
    const std::string key = frameKey();
    HKEY handle = nullptr;
    if (key.empty() || geometry.find('\0') != std::string::npos ||
        RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    LSTATUS st =
        RegSetValueEx(handle, "Geometry", 0, REG_SZ,
                      reinterpret_cast<const BYTE*>(geometry.c_str()), DWORD(geometry.size() + 1));
    RegCloseKey(handle);
    return st == ERROR_SUCCESS;
}

} // namespace DnHost
