// Host discovery in the key store, the stored default host and the choice of the host.
#include "core/HrString.h"
#include "launcher/VkOrvelleRunDlg.h"

#include <sys/stat.h>

namespace {

constexpr const char* kInstallRoot = "SOFTWARE\\HALVEK\\DRAFTEON";
constexpr const char* kVersions[] = {"2012", "2014", "2015"};
constexpr const char* kLocaleMark = "zh-CN";

bool isKnownVersion(const std::string& name) {
    for (const char* v : kVersions)
        if (name == v)
            return true;
    return false;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// The strict comparison keeps one unit for the terminator: a width of 20 takes at most 19 units.
bool FitsField(const std::string& text, int width) {
    return HrString::codePageLength(text.data(), text.size()) < width;
}

std::string DisplayNameOfLocation(const std::string& location) {
    std::size_t last = location.rfind('/');
    std::string folder = last == std::string::npos ? location : location.substr(0, last);
    std::size_t before = folder.rfind('/');
    return before == std::string::npos ? folder : folder.substr(before + 1);
}

// Rebuilds mHosts from nothing, so an unreadable root key leaves it empty. The order in which keys
// are enumerated becomes the table order, which decides between hosts of equal name or version
// later.
void CVkOrvelleRunDlg::enumHostInstalls() {
    mHosts.clear();
    std::vector<std::string> versions;
    if (!enumRegSubKeys(false, kInstallRoot, versions))
        return;
    for (const std::string& version : versions) {
        if (!isKnownVersion(version))
            continue;
        std::string versionKey = std::string(kInstallRoot) + "\\" + version;
        std::vector<std::string> locales;
        if (!enumRegSubKeys(false, versionKey, locales))
            continue;
        for (const std::string& locale : locales) {
            if (locale.find(kLocaleMark) == std::string::npos)
                continue;
            std::string location;
            // The limit passed here is 2 * 512 = 1024, wider than the field; the field's own width
            // is applied by FitsField below, which drops the installation instead of shortening
            // its path.
            if (!readRegString(false, versionKey + "\\" + locale, "Location", location,
                               2 * kInstallPathWidth))
                continue;
            // Only a Location ending in "/" names the program.
            if (!isFile(location + kHostProgramName))
                continue;
            ExeInfo info{location, DisplayNameOfLocation(location), version, locale};
            // The version needs no width check, as only the four-character names in kVersions get
            // this far.
            if (!FitsField(info.installPath, kInstallPathWidth) ||
                !FitsField(info.displayName, kDisplayNameWidth) ||
                !FitsField(info.localeKey, kLocaleKeyWidth))
                continue;
            mHosts.push_back(info);
            if (hostCount() == kMaxHostInstalls)
                return;
        }
    }
}

// A single installation wins over whatever is stored. Otherwise the result is the stored
// cadVersion, which launchChosenHost compares with display names and not with version numbers; it
// is empty when nothing is stored.
std::string CVkOrvelleRunDlg::getDefaultHostName() {
    mSettings.load();
    if (hostCount() == 1)
        return mHosts.front().displayName;
    HrString stored = mSettings.cadVersion();
    // text() is tested first because building a std::string from a null pointer is undefined.
    return stored.text() ? std::string(stored.text()) : std::string();
}

// The pointer refers into mHosts, so it must not be kept past the next enumHostInstalls, which
// clears the table.
const ExeInfo* CVkOrvelleRunDlg::findDefaultHostEntry(const std::string& version) const {
    // Several of that version: the first in table order.
    for (const ExeInfo& host : mHosts)
        if (!host.version.empty() && host.version == version)
            return &host;
    return nullptr;
}

// Tries the default name first, then the first 2014 installation, and shows the message only if
// neither is found. A stored name that is no longer in the table therefore falls through to 2014.
void CVkOrvelleRunDlg::launchChosenHost() {
    std::string name = getDefaultHostName();
    if (!name.empty())
        for (const ExeInfo& host : mHosts)
            if (host.displayName == name) {
                // Once a host is picked the search ends, whatever the launch returns, so a failed
                // start does not lead to a second host being started.
                buildCommandLineAndLaunch(host);
                return;
            }
    if (const ExeInfo* host = findDefaultHostEntry("2014")) {
        buildCommandLineAndLaunch(*host);
        return;
    }
    ShowLauncherMessage(QString::fromUtf8("请先安装DRAFTEON+2014, 然后再运行评分软件！"),
                        kProgramCaption);
}
