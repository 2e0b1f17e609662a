#pragma once

// The host's own texts (its menus, the command line's prompts and lines, its file dialogs and
// messages, the lines that say which modal was shown) in the interface's language: a Chinese
// interface ("zh-CN") shows the Chinese ones, any other locale, and a host that is not running,
// the English ones, by which they are asked for.

#include <initializer_list>
#include <string>
#include <string_view>

namespace DnHost {

std::string word(const char* english);
// The same with "%1", "%2".. in the text replaced by the values.
std::string word(const char* english, const std::string& value);
std::string word(const char* english, std::initializer_list<std::string> values);
// The text with "%1".."%9" replaced by the values in one pass (a value's own "%2" stays).
std::string fill(std::string_view text, std::initializer_list<std::string> values);

} // namespace DnHost
