#pragma once
// File names made from other names (a paper's detail table, its marked copy) are cut to
// what a folder takes, by whole characters, so a long paper name never makes a file that
// cannot be written.
#include <cstddef>
#include <string>
#include <string_view>

// The longest file name (bytes of one path component) a folder takes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// prefix + stem + "(n)" (only for n > 1) + suffix, the stem cut at the end by whole UTF-8
// characters so that the name fits kMaxFileNameBytes; empty when it cannot fit.
std::string FitFileName(std::string_view prefix, std::string_view stem, int n,
                        std::string_view suffix);
