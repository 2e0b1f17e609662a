// The marked copy as a file other programs read: the paper's texts byte for byte, also those
// its code page cannot decode, and a stamp that survives another program's save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HrString.h"
#include "rules/DbDiffExamHelp.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/CommandOutput.h"
#include "tests/ScratchFolder.h"
#include "tests/rules/tree_fixture.h"

namespace {

namespace fs = std::filesystem;

// Papers whose texts hold bytes their code page (GBK, cp1252) cannot decode: a double-byte
// character cut short, bytes the code page leaves undefined (tests/platform/db/fixtures).
const char* const kCutPapers[] = {"cut_gbk_r12.dxf", "cut_gbk_r2000.dxf", "cut_cp1252_r12.dxf",
                                  "cut_cp1252_r2000.dxf"};

fs::path Paper(const char* name) {
    return fs::path(ORV_TEST_DATA_DIR) / "../../platform/db/fixtures" / name;
}

using Texts = std::map<std::string, std::vector<std::pair<int, std::string>>>;

// The text tags (groups 1, 2, 3 and 7) of every record with a handle, read as the file's pairs
// of lines without the drawing database.
Texts TextsByHandle(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    Texts texts;
    std::string code, value, handle, name;
    std::vector<std::pair<int, std::string>> record;
    auto strip = [](std::string& s) {
        while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
            s.pop_back();
    };
    while (std::getline(in, code) && std::getline(in, value)) {
        strip(code);
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        const int c = std::stoi(code);
        if (c == 0) {
            if (!handle.empty())
                texts[handle] = record;
            handle.clear();
            record.clear();
            name = value;
        } else if (name == "SECTION") {
            continue; // the header's variables (the handle seed) are no record's
        } else if (c == 5 || c == 105) {
            handle = value;
        } else if (c == 1 || c == 2 || c == 3 || c == 7) {
            record.emplace_back(c, value);
        }
    }
    return texts;
}

int RunPython(const std::string& script, const std::string& args, std::string& report) {
    return RunCommand("/usr/bin/python3 -c \"" + script + "\" " + args + " 2>&1", report);
}

class MarkedCopyFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(treetest::Context(), nullptr); }

    // The marked copy of the paper (every entity unmatched), beside the other copies.
    fs::path mark(const char* paper) {
        const fs::path copy = fs::path(folder.path) / (std::string("匹配查询-") + paper);
        fs::copy_file(Paper(paper), copy, fs::copy_options::overwrite_existing);
        DbDiffExamHelp marks;
        EXPECT_TRUE(marks.writeMatchMarks(&sample, HrString(copy.c_str()))) << paper;
        return copy;
    }

    ScratchFolder folder{"orv_marked_copy"};
    VkScoreSampleRule sample;
};

TEST_F(MarkedCopyFile, TextsKeepTheirBytesThoughTheirCodePageLacksThem) {
    for (const char* paper : kCutPapers) {
        SCOPED_TRACE(paper);
        const fs::path copy = mark(paper);
        const Texts before = TextsByHandle(Paper(paper)), after = TextsByHandle(copy);
        ASSERT_GE(before.size(), 4u);
        for (const auto& [handle, texts] : before) {
            const auto it = after.find(handle);
            ASSERT_NE(it, after.end()) << handle;
            EXPECT_EQ(it->second, texts) << handle;
        }
    }
}

// Another program that reads and saves a marked copy keeps its stamp (a record it cannot read
// it drops), so the copy stays ours to replace.
TEST_F(MarkedCopyFile, TheStampSurvivesAnotherProgramsSave) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string script = "import sys, ezdxf\n"
                               "doc = ezdxf.readfile(sys.argv[1])\n"
                               "if not doc.appids.has_entry(sys.argv[3]):\n"
                               "    sys.exit('stamp dropped')\n"
                               "doc.saveas(sys.argv[2])\n";
    // A drawing of entities alone has no tables to hold the stamp or the mark layers until
    // the copy makes them.
    for (const char* paper :
         {"drawing_r12.dxf", "drawing_r2000.dxf", "cut_gbk_r2000.dxf", "entities_only.dxf"}) {
        SCOPED_TRACE(paper);
        const fs::path copy = mark(paper);
        const fs::path saved = fs::path(folder.path) / (std::string("saved-") + paper);
        std::string report;
        EXPECT_EQ(RunPython(script,
                            "'" + copy.native() + "' '" + saved.native() + "' " +
                                DbDiffExamHelp::kStampName,
                            report),
                  0)
            << report;
        EXPECT_TRUE(DbDiffExamHelp::isStampedCopy(HrString(saved.c_str())));
        EXPECT_FALSE(DbDiffExamHelp::isStampedCopy(HrString(Paper(paper).c_str())));
    }
}

} // namespace
