// The system-variable detail in the host: built from the active document, scored by
// the exam drawing's own header variable, also when that is a side database.
#include "tests/rules/tree_fixture.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "core/Log.h"
#include "platform/host/DnHost.h"
#include "platform/host/drafteon.h"
#include "rules/VkScoreObjectRule.h"
#include "subrules/SysVarSubRules.h"

using namespace treetest;

namespace {

// Runs a real host with one active document and keeps exam drawings beside it as separate
// databases, so a test can tell which of the two was asked.
class EnvSysVar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Context(), nullptr);
        std::string pattern = (std::filesystem::temp_directory_path() / "orv_sysvar_XXXXXX");
        // mkdtemp replaces the X characters in the string itself, so the path may be copied to
        // mRoot only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        for (const char* name : {"DRAFTEON_REGISTRY_DIR", "XDG_RUNTIME_DIR"}) {
            std::filesystem::create_directories(mRoot / name);
            // The XDG rules require the runtime directory to be accessible to its owner alone.
            std::filesystem::permissions(mRoot / name, std::filesystem::perms::owner_all);
            // The variables have to be set before the host starts, or it could start with the
            // directories of the user's own session.
            setenv(name, (mRoot / name).c_str(), 1);
        }
        ASSERT_TRUE(DnHost::init(DnHostOptions{}));
        // The sample is the active document: LUNITS 2.
        ASSERT_TRUE(dnDocManagerPtr()->appContextOpenDocument(DataFile("env_sample.dxf").c_str()));
        // Attaching takes whatever document is current, so the sample has to be opened first.
        ASSERT_TRUE(sample.attachCurrentDocument());
        EnableKinds({16});
    }

    void TearDown() override {
        // The sample lets go of its document while the host still runs; the member's destructor
        // would come only after the shutdown. The directory goes last, and the error code keeps a
        // failed removal from throwing.
        sample.close();
        DnHost::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    // Takes the value from the sample under the given name. With a full score of 3, a match gives
    // 3.0 and anything else 0.0.
    std::unique_ptr<SysVarSubRule> built(const char* name) {
        auto detail = std::make_unique<SysVarSubRule>();
        detail->initFromName(ObjectKind_SysVar, HrString(name), &sample);
        detail->setDefaultScore(3.0);
        return detail;
    }

    // The body starts with the value's type code. The head names DIMBLK, so a test about another
    // variable must change the tag before it compares.
    std::unique_ptr<SysVarSubRule> read(const Bytes& body) {
        std::vector<uint8_t> bytes = Bytes().detailHead("DIMBLK", 0, 16, 3.0).bytes();
        bytes.insert(bytes.end(), body.bytes().begin(), body.bytes().end());
        VkScoreRuleFiler reader(true);
        EXPECT_TRUE(LoadBytes(reader, bytes, 3));
        auto detail = std::make_unique<SysVarSubRule>();
        EXPECT_TRUE(detail->read(&reader));
        return detail;
    }

    // Reads the drawing into a database of its own and leaves the active document as it is. The
    // caller owns the result and must keep it alive during the comparison.
    static std::unique_ptr<DbExamHelp> sideExam(const char* name) {
        auto exam = std::make_unique<DbExamHelp>();
        EXPECT_TRUE(exam->readDrawingLocked(HrString(DataFile(name).c_str())));
        return exam;
    }

    std::filesystem::path mRoot;
    DbSampleHelp sample;
};

TEST_F(EnvSysVar, ExamSideDatabaseIsAskedNotTheActiveDocument) {
    auto lunits = built("LUNITS");
    ASSERT_EQ(lunits->value().restype, kDnRtShort);
    EXPECT_EQ(lunits->value().resval.rint, 2);
    EXPECT_EQ(lunits->getTag(), HrString("LUNITS"));
    ASSERT_EQ(lunits->compareFns().size(), 1u);
    // The active document still holds 2; the exam paper holds 4.
    EXPECT_EQ(lunits->compareSum(nullptr, sideExam("env_exam_lunits.dxf").get()), 0.0);
    // This exam agrees with the sample, so the 3.0 proves that a side database can answer and that
    // the 0.0 before came from its different value.
    EXPECT_EQ(lunits->compareSum(nullptr, sideExam("env_exam_same.dxf").get()), 3.0);
    EXPECT_EQ(lunits->compareSum(nullptr, &sample), 3.0);
    EXPECT_EQ(lunits->compareSum(nullptr, nullptr), 0.0);
}

TEST_F(EnvSysVar, ValuesCompareExactly) {
    auto same = sideExam("env_exam_same.dxf");
    // The exam's LTSCALE is the real 1.0. A difference of 1e-12 already loses the points, so there
    // is no tolerance, and an integer 1 fails because the type must match before the value counts.
    const struct {
        const char* what;
        Bytes body;
        double score;
    } cases[] = {
        {"real equal", Bytes().integer(5001).dbl(1.0), 3.0},
        {"real off by 1e-12", Bytes().integer(5001).dbl(1.0 + 1e-12), 0.0},
        {"another type", Bytes().integer(5010).integer(1), 0.0},
        {"none", Bytes().integer(5000), 0.0},
    };
    for (const auto& c : cases) {
        auto detail = read(c.body);
        // The tag decides which variable the exam is asked for; under the DIMBLK of the head, a
        // real would be compared with a text.
        detail->setTag(HrString("LTSCALE"));
        EXPECT_EQ(detail->compareSum(nullptr, same.get()), c.score) << c.what;
    }
    // A text read back without bytes is absent: it matches an exam's empty text.
    const struct {
        const char* what;
        Bytes body;
        double score;
    } texts[] = {
        {"absent against empty", Bytes().integer(5005).str(""), 3.0},
        {"text against empty", Bytes().integer(5005).str("x"), 0.0},
    };
    for (const auto& c : texts)
        EXPECT_EQ(read(c.body)->compareSum(nullptr, same.get()), c.score) << c.what;
    auto built5005 = built("DIMBLK");
    ASSERT_EQ(built5005->value().restype, kDnRtText);
    EXPECT_EQ(built5005->compareSum(nullptr, same.get()), 3.0);
}

// A variable the sample cannot answer stays an item of type 5000 that never scores,
// and a level-2 log line names it.
TEST_F(EnvSysVar, UnansweredVariableIsKeptAndLogged) {
    std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / LogFileName(LogAddressText(), now).text();
    // Remembered before anything is logged, so that the cleanup deletes the log only if this test
    // brought it into being.
    const bool logExisted = std::filesystem::exists(log);
    // The level is raised only while the detail is built, because that is when the unanswered name
    // is reported.
    Context()->setLogLevel(2);
    auto detail = built("NOSUCHVARIABLE");
    Context()->setLogLevel(0);
    EXPECT_EQ(detail->value().restype, kDnRtNone);
    // The compare function is there even without a value, so the zero below comes from the
    // comparison itself.
    EXPECT_EQ(detail->compareFns().size(), 1u);
    EXPECT_EQ(detail->compareSum(nullptr, &sample), 0.0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("NOSUCHVARIABLE"), std::string::npos);
    if (!logExisted) {
        std::error_code ignored;
        std::filesystem::remove(log, ignored);
    }
}

// The object of a system-variable item gets its detail only while member 16 is on.
TEST_F(EnvSysVar, ObjectGetsTheDetailOnlyWhenSwitchedOn) {
    // Kind 17 stays on in both passes, so 16 is the only difference. The second call must replace
    // the first set and not add to it, or 16 would still be on.
    for (bool on : {true, false}) {
        if (on)
            EnableKinds({17, 16});
        else
            EnableKinds({17});
        VkScoreObjectRule object;
        object.setObjectived(true);
        object.setName(HrString("LUNITS"));
        object.setKind(ObjectKind_SysVar);
        // Takes no arguments, so name and kind have to be set on the object beforehand.
        object.createSubRuleByName();
        ASSERT_EQ(object.subRules().size(), on ? 1u : 0u);
        auto exam = sideExam("env_exam_same.dxf");
        object.computeScore(exam.get(), nullptr, true);
        EXPECT_EQ(object.achievedScore(), on ? 1.0 : 0.0);
        exam = sideExam("env_exam_lunits.dxf");
        // The same object is scored again. Its 1.0 from the first exam must give way to 0.0 and
        // not be kept or added to.
        object.computeScore(exam.get(), nullptr, true);
        EXPECT_EQ(object.achievedScore(), 0.0);
    }
}

} // namespace
