#pragma once
// The host's command line for an installation: one row per kind of locale key. The text is
// what the host's table gives (bounded to 511 units); the host itself is started from the
// program path and the argument list, never through a shell.
#include <QString>
#include <QStringList>
#include <string>

struct ExeInfo;

constexpr int kMaxCommandLine = 511;
// The host's program inside its installation folder.
constexpr const char* kHostProgramName = "drafteon";

struct HostCommandLine {
    std::string text; // empty: no row matches the installation
    QString program;
    QStringList arguments;
    bool empty() const { return text.empty(); }
};

// profile: the profile named after "/p" on rows that take one.
HostCommandLine BuildHostCommandLine(const ExeInfo& host, const std::string& profile);
