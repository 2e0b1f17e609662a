/*
 * Picks the first table row that takes the installation's locale key and version, and builds the
 * command line from it in two forms: one text, and a program with separate arguments. Both forms
 * must be kept in step when a switch is added.
 */
#include "launcher/HostCommandLine.h"

#include "core/HrString.h"
#include "launcher/ExeInfo.h"

#include <strings.h>

namespace {

// One row per kind of installation: which locale keys and versions it takes (letter case
// ignored), and what follows the program.
struct CommandLineRow {
    // Slots a row does not fill are null pointers, which listed() skips.
    const char* localeKeys[2];
    const char* versions[3];
    bool productAndLanguage;
    bool profile;
};

constexpr CommandLineRow kRows[] = {
    {{"zh-CN"}, {"2012"}, false, false},
    {{"zh-CN"}, {"2014", "2015"}, true, false},
    {{"DRAFTEONA:zh-CN", "drafteonm:zh-CN"}, {"2012", "2014", "2015"}, true, true},
};

// Compares whole names, so "DRAFTEONA:zh-CN" does not match the plain "zh-CN" rows.
template <std::size_t N> bool listed(const char* const (&names)[N], const std::string& text) {
    for (const char* name : names)
        if (name && strcasecmp(name, text.c_str()) == 0)
            return true;
    return false;
}

} // namespace

HostCommandLine BuildHostCommandLine(const ExeInfo& host, const std::string& profile) {
    HostCommandLine line;
    for (const CommandLineRow& row : kRows) {
        if (!listed(row.localeKeys, host.localeKey) || !listed(row.versions, host.version))
            continue;
        std::string program = host.installPath + kHostProgramName;
        line.text = program;
        line.program = QString::fromStdString(program);
        if (row.productAndLanguage) {
            line.text += "  /product DRAFTEON /language \"zh-CN\"";
            // The language is quoted only in the text; a separate argument would carry the quotes
            // along as part of its value.
            line.arguments << "/product"
                           << "DRAFTEON"
                           << "/language"
                           << "zh-CN";
        }
        if (row.profile) {
            line.text += " /p " + profile;
            line.arguments << "/p" << QString::fromStdString(profile);
        }
        return line;
    }
    // Reached when no row matches, for instance a locale key that merely contains "zh-CN"; the
    // empty text tells the caller so.
    return line;
}
