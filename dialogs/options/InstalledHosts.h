#pragma once
// The host installations the key store lists: HKEY_LOCAL_MACHINE
// "SOFTWARE\HALVEK\DRAFTEON\<2012|2014|2015>\<key containing "zh-CN">", value "Location"
// (a folder ending in "/" that holds the program "drafteon").
#include <string>
#include <vector>

struct InstalledHost {
    std::string installPath; // Location
    std::string displayName; // the installation folder's own name
    std::string version;
    std::string localeKey;
};

// At most ten, in key order.
std::vector<InstalledHost> ListInstalledHosts();
// "/opt/Host 2014/" -> "Host 2014".
std::string HostFolderName(const std::string& location);
