/*
 * Gives each test a fresh folder holding a copy of the sample drawing, plus helpers that read,
 * write and compose files byte by byte. SetUp creates the application context before the sample
 * that works under it, and TearDown takes them down in the opposite order before deleting the
 * folder. The put helpers append tagged records by hand, so tests can state expected bytes without
 * going through the filer. The name helpers turn items and entries into plain strings for
 * comparison.
 */
#pragma once
// A sample drawing copied into a fresh folder, and byte helpers for the
// rule-file and sample-file tests.
#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "rules/RuleFileEntry.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace filetest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A file that cannot be opened yields an empty vector, not an error.
inline Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A four-byte tag 3, then the value with its low byte first: 7 becomes 03 00 00 00 07 00 00 00.
// The unsigned cast makes the shift fill with zeros for negative values too.
inline void putInt(Bytes& b, int32_t v) {
    b.insert(b.end(), {3, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(uint32_t(v) >> (8 * i)));
}

inline void putString(Bytes& b, const std::string& s) {
    b.insert(b.end(), {2, 0, 0, 0, 0});
    // The length counts the closing zero, so "A1.dxf" stores 7; an empty string stores 0 and no
    // characters at all.
    const uint32_t n = s.empty() ? 0 : uint32_t(s.size() + 1);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(n >> (8 * i)));
    if (n) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
}

inline void putBool(Bytes& b, bool v) {
    b.insert(b.end(), {8, 0, 0, 0, static_cast<unsigned char>(v)});
}

constexpr int32_t kRuleTag = 0x43465552;   // R U F C
constexpr int32_t kSampleTag = 0x43464142; // B A F C

inline SYSTEMTIME makeTime(int year, int month, int day) {
    SYSTEMTIME t;
    std::memset(&t, 0, sizeof t);
    t.wYear = WORD(year);
    t.wMonth = WORD(month);
    t.wDay = WORD(day);
    t.wHour = 9;
    return t;
}

inline std::vector<std::string> itemNames(const VkScoreSampleRule& s) {
    std::vector<std::string> names;
    for (const VkScoreRule* item : s.scoreRules())
        names.push_back(item ? std::string(item->name().text() ? item->name().text() : "")
                             : "<null>");
    return names;
}

inline std::vector<std::string> entryNames(VkScoreSampleRule& s) {
    std::vector<std::string> names;
    for (const RuleFileEntry* e : s.ruleFileEntries())
        names.push_back(e->name.text() ? e->name.text() : "");
    return names;
}

// The application context carries the signatures, the record version and
// the result codes.
class SampleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The context's settings and key store go to a scratch folder.
        static const ScratchFolder home("orv_file_tests");
        // Must be set before the context is created; the static folder stays in place for later
        // tests in the process.
        setenv("XDG_DATA_HOME", home.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        setenv("DRAFTEON_REGISTRY_DIR", home.path.c_str(), 1);
        ASSERT_TRUE(ScoreAppContext::create());
        // The counter separates tests within a process, the process id separates test processes
        // running at once.
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("orv_sample_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir / "样卷库");
        drawing = dir / "样卷库" / "A1.dxf";
        fs::copy_file(fs::path(ORV_TEST_DATA_DIR) / "file_sample_A1.dxf", drawing);
        sample = std::make_unique<VkScoreSampleRule>(HrString(drawing.string().c_str()));
        ctx()->setScoringResultCode(0);
    }
    void TearDown() override {
        sample.reset();
        ScoreAppContext::destroy();
        fs::remove_all(dir);
    }
    static ScoreAppContext* ctx() { return ScoreAppContext::get(); }
    fs::path folder() const { return dir / "样卷库"; }
    fs::path ruleFile(const std::string& name) const { return folder() / name; }
    // No items are loaded yet, so what the caller then reads comes from disk.
    std::unique_ptr<VkScoreSampleRule> reopened() const {
        return std::make_unique<VkScoreSampleRule>(HrString(drawing.string().c_str()));
    }

    fs::path dir;
    fs::path drawing;
    std::unique_ptr<VkScoreSampleRule> sample;
};

} // namespace filetest
