#include "core/FileNameFit.h"

#include "platform/win/Utf8.h"

std::string FitFileName(std::string_view prefix, std::string_view stem, int n,
                        std::string_view suffix) {
    const std::string number = n > 1 ? "(" + std::to_string(n) + ")" : std::string();
    const std::size_t fixed = prefix.size() + number.size() + suffix.size();
    if (fixed > kMaxFileNameBytes)
        return std::string();
    const std::size_t keep = dnwin::utf8CutLength(stem, kMaxFileNameBytes - fixed);
    std::string name;
    name.reserve(fixed + keep);
    name.append(prefix).append(stem.substr(0, keep)).append(number).append(suffix);
    return name;
}
