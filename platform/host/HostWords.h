#pragma once

// The host's own texts (its menus, the command line's prompts, its file dialogs and messages)
// in the interface's language: a Chinese interface ("zh-CN") shows the Chinese ones, any other
// locale, and a host that is not running, the English ones, by which they are asked for.

#include <string>

namespace DnHost {

std::string word(const char* english);
// The same with "%1" in the text replaced by value.
std::string word(const char* english, const std::string& value);

} // namespace DnHost
