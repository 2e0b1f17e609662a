/*
 * Builds score trees from nested literals and gives tests a scratch folder to write them to.
 * AddPaper turns ItemSpec, ObjectSpec and DetailSpec lists into a paper under a root, and Name
 * gives that root its sample and rule. ReadFile and WriteFile move raw bytes, so tests can compare
 * whole files. These functions need no fixture; tests that touch the disk derive from ResultTest
 * and put its dir in front of their file names.
 */
#pragma once
// Result trees built by hand for the result tests, files read back, and a scratch folder
// in the test run's TMPDIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <linux/fs.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "tests/ImmutableFlag.h"
#include "tests/platform/ui/modal_fixture.h"

namespace resulttest {

// The full score comes before the achieved one in each spec; swapped numbers would compile
// unnoticed.
struct DetailSpec {
    const char* name;
    float full, achieved;
};
struct ObjectSpec {
    const char* name;
    float full, achieved;
    std::initializer_list<DetailSpec> details;
};
// The score is given apart from the objects and need not be their sum. The lists do not own their
// elements, so write specs inside the AddPaper call and do not keep them.
struct ItemSpec {
    const char* name;
    float full, score;
    std::initializer_list<ObjectSpec> objects;
};

// A paper as the rules would give it: sums and the item factor applied.
inline CScorePaperData* AddPaper(CScoreResultData& root, const char* path,
                                 std::initializer_list<ItemSpec> items) {
    auto* paper = new CScorePaperData(&root);
    root.addChild(paper);
    paper->setPath(HrString(path));
    std::string p(path);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    paper->setName(HrString(p.substr(p.rfind('/') + 1).c_str()));
    float score = 0, full = 0;
    for (const ItemSpec& is : items) {
        auto* item = new CScoreBigitemData(paper);
        paper->addChild(item);
        item->setName(HrString(is.name));
        item->setFullScore(is.full);
        item->setScore(is.score);
        for (const ObjectSpec& os : is.objects) {
            auto* object = new CScoreObjectData(item);
            item->addChild(object);
            object->setName(HrString(os.name));
            object->setFullScore(os.full);
            object->setAchievedScore(os.achieved);
            for (const DetailSpec& ds : os.details) {
                auto* detail = new CScoreDetailData(object);
                object->addChild(detail);
                detail->setName(HrString(ds.name));
                detail->setFullScore(ds.full);
                detail->setAchievedScore(ds.achieved);
            }
        }
        score += item->score();
        full += item->fullScore();
    }
    paper->setScore(score);
    paper->setFullScore(full);
    // Comes last because it works from the item scores set above.
    paper->scaleToItemScores();
    // Overwrites rather than adds: with several papers the root keeps the last one's full score.
    root.setFullScore(full);
    return paper;
}

inline void Name(CScoreResultData& root, const char* sample, const char* rule) {
    root.setSampleName(HrString(sample));
    std::string s(sample);
    root.setName(HrString(s.substr(s.rfind('/') + 1).c_str()));
    root.setRuleName(HrString(rule));
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A fresh folder in the test run's TMPDIR, removed afterwards; a QApplication for the
// modal service; answers queued as "@" lines.
class ResultTest : public ModalFixture {
public:
    void SetUp() override {
        ModalFixture::SetUp();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv_results_XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // pattern then holds the real name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
    }
    void TearDown() override {
        ModalFixture::TearDown();
        std::error_code error;
        // Gives the owner all rights back first, since a folder left read-only could not be
        // emptied. The error argument keeps a failure from throwing.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(dir, error);
    }
    // Counts transcript lines that contain the text; a line with it twice counts once.
    int questions(const char* text) const {
        int n = 0;
        for (const QString& line : transcript)
            n += line.contains(QString::fromUtf8(text)) ? 1 : 0;
        return n;
    }
    // Ends with a slash, so a file name can be appended directly.
    std::string dir;
};

} // namespace resulttest
