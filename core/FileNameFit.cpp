/*
 * Builds a file name around a stem, giving up only the stem's tail when the whole exceeds the byte
 * limit.
 */
#include "core/FileNameFit.h"

#include "platform/win/Utf8.h"

std::string FitFileName(std::string_view prefix, std::string_view stem, int n,
                        std::string_view suffix) {
    // Built by appending: "(" + std::to_string(n) trips a false overlap warning of GCC 12.
    std::string number;
    if (n > 1)
        number.append("(").append(std::to_string(n)).append(")");
    const std::size_t fixed = prefix.size() + number.size() + suffix.size();
    if (fixed > kMaxFileNameBytes)
        return std::string();
    // The check above keeps this subtraction from wrapping; with fixed at 14 the stem may keep 241
    // bytes.
    const std::size_t keep = dnwin::utf8CutLength(stem, kMaxFileNameBytes - fixed);
    std::string name;
    name.reserve(fixed + keep);
    name.append(prefix).append(stem.substr(0, keep)).append(number).append(suffix);
    return name;
}
