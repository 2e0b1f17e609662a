// Names made from other names are cut to what a folder takes, by whole characters.
#include "core/FileNameFit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNameFit, CutsTheStemByWholeCharactersToFit) {
    // 90 characters make 270 bytes, more than the limit of 255.
    std::string chinese; // 3 bytes a character
    for (int i = 0; i < 90; ++i)
        chinese += "卷";
    // The limit is 255 bytes, suffix included. With .csv 251 remain, which hold 83 whole
    // characters, or 249 bytes. "(12).csv" takes 8, leaving 247 for 82 characters, or 246 bytes.
    // The number 1 is not written. A suffix of 255 bytes pushes the stem out; one of 256 cannot
    // fit and gives an empty name.
    const struct {
        const char* what;
        std::string prefix, stem;
        int n;
        std::string suffix, expected;
    } cases[] = {
        {"short: as it is", "匹配查询-", "a", 1, ".dxf", "匹配查询-a.dxf"},
        {"a number after the stem", "", "a", 3, "_得分明细.csv", "a(3)_得分明细.csv"},
        {"exactly the limit", "", std::string(251, 'a'), 1, ".csv", std::string(251, 'a') + ".csv"},
        {"one byte over", "", std::string(252, 'a'), 1, ".csv", std::string(251, 'a') + ".csv"},
        {"never inside a character", "", chinese, 1, ".csv", chinese.substr(0, 249) + ".csv"},
        {"the number keeps its room", "", chinese, 12, ".csv", chinese.substr(0, 246) + "(12).csv"},
        {"no room for a stem", "", "abc", 1, std::string(255, 's'), std::string(255, 's')},
        {"too long without a stem", "", "abc", 1, std::string(256, 's'), ""},
    };
    for (const auto& c : cases) {
        const std::string name = FitFileName(c.prefix, c.stem, c.n, c.suffix);
        EXPECT_EQ(name, c.expected) << c.what;
        EXPECT_LE(name.size(), kMaxFileNameBytes) << c.what;
    }
}

} // namespace
