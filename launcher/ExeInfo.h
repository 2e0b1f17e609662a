#pragma once
// One installation of the host found in the key store, and the widths of its fields in
// code-page units (the terminator included): a value that does not fit is never cut, the
// installation is passed over instead.
#include <string>

struct ExeInfo {
    std::string installPath; // "Location": a folder ending in "/"
    std::string displayName; // the installation folder's own name
    std::string version;     // "2012", "2014" or "2015"
    std::string localeKey;   // a key name containing "zh-CN"
};

constexpr int kInstallPathWidth = 512;
constexpr int kDisplayNameWidth = 128;
constexpr int kVersionWidth = 20;
constexpr int kLocaleKeyWidth = 50;
// The host table has room for this many installations; further ones are ignored.
constexpr int kMaxHostInstalls = 10;

// True when text fits a field of that width with its terminator.
bool FitsField(const std::string& text, int width);
// "/opt/Host 2014/" -> "Host 2014": the part before the last "/", after the one before it.
std::string DisplayNameOfLocation(const std::string& location);
