// The core services that read the running application context: log level,
// match precision, enabled detail kinds, library sub-folder, sample lookup.
#include "core/ArgumentPaths.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/OptionsSettingSet.h"
#include "core/SCalExtents.h"
#include "core/ScoreAppContext.h"
#include "core_test_dirs.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/RuleTrees.h"
#include "rules/ScoreShares.h"
#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Turns a null text into a visible marker, since a std::string cannot be built from a null
// pointer.
std::string str(const HrString& s) {
    return s.text() ? std::string(s.text(), s.length()) : "<null>";
}

// One context per suite (its first start writes the whole settings file), in
// temporary data, temporary and registry folders.
class ContextServicesTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The variables must point at the scratch folders before the
    // context is created, or its first start would write the settings file into the real data
    // folder.
    static void SetUpTestSuite() {
        sDir = new fs::path(FreshTestDir("orv_services"));
        for (const char* sub : {"data", "tmp", "registry"})
            fs::create_directories(*sDir / sub);
        for (const char* name : {"XDG_DATA_HOME", "TMPDIR", "DRAFTEON_REGISTRY_DIR"}) {
            const char* old = std::getenv(name);
            // The flag keeps an unset variable apart from an empty one, so that teardown can
            // restore either state exactly.
            sSaved.push_back({name, old ? old : "", old != nullptr});
        }
        setenv("XDG_DATA_HOME", (*sDir / "data").c_str(), 1);
        setenv("TMPDIR", (*sDir / "tmp").c_str(), 1);
        setenv("DRAFTEON_REGISTRY_DIR", (*sDir / "registry").c_str(), 1);
        ASSERT_TRUE(ScoreAppContext::create());
    }
    static void TearDownTestSuite() {
        // The context goes first, while the variables still point at the scratch folders and those
        // folders still exist.
        ScoreAppContext::destroy();
        for (const Saved& s : sSaved) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        sSaved.clear();
        fs::remove_all(*sDir);
        delete sDir;
    }
    ScoreAppContext* context() { return ScoreAppContext::get(); }
    OptionsSettingSet* options() { return context()->options(); }

    struct Saved {
        // Points at the string literals of the loop in SetUpTestSuite, which live as long as the
        // program, so no copy is needed.
        const char* name;
        std::string value;
        bool had;
    };
    static fs::path* sDir;
    static std::vector<Saved> sSaved;
};

fs::path* ContextServicesTest::sDir = nullptr;
std::vector<ContextServicesTest::Saved> ContextServicesTest::sSaved;

TEST_F(ContextServicesTest, LogFollowsTheContextLevel) {
    ASSERT_NE(context(), nullptr);
    EXPECT_EQ(context()->logLevel(), 0);
    fs::path dir = *sDir / "tmp";
    // Joins the content of every file in the temporary folder, because the log's name depends on
    // the machine's address and today's date, which the test does not work out.
    auto logText = [&dir] {
        std::string all;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path());
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
        return all;
    };
    WriteLog("silent", 1);
    EXPECT_EQ(logText().find("silent"), std::string::npos); // the first start wrote nothing
    // At level 2 the lines of level 1 and 2 pass and the one of level 3 is dropped. The level goes
    // back to 0 afterwards because all tests of the suite share this context.
    context()->setLogLevel(2);
    WriteLog("stage", 1);
    WriteLog("file step", 2);
    WriteLog("trace", 3);
    context()->setLogLevel(0);
    std::string text = logText();
    EXPECT_NE(text.find("->stage at "), std::string::npos);
    EXPECT_NE(text.find("->->file step at "), std::string::npos);
    EXPECT_EQ(text.find("trace"), std::string::npos);
}

TEST_F(ContextServicesTest, SizeTestsUseTheMatchPrecision) {
    auto box = [](double w) {
        return SCalExtents(DnDbExtents(DnGePoint3d(0, 0, 0), DnGePoint3d(w, w, 0)));
    };
    // The sides differ by 3. That is too much for the precision in force at the start but within
    // the 5.0 set next, so the same two boxes change from different to equal. The last line puts
    // 1.0 back for the other tests.
    EXPECT_FALSE(IsSameBoxSize(box(10), box(13)));
    options()->colorSetting()->setMatchPrecision(5.0);
    EXPECT_TRUE(IsSameBoxSize(box(10), box(13)));
    options()->colorSetting()->setMatchPrecision(1.0);
}

TEST_F(ContextServicesTest, DetailKindsFollowTheGraphicsSwitches) {
    SubRuleCreatorRegistry* enabled = context()->enabledSubRuleCreators();
    OptionsGrahpicsSetting* graphics = options()->graphicsSetting();
    SubRuleCreatorFn creator = nullptr;
    int32_t code = 0;
    // The lookup can succeed and still yield a null creator when the class behind the name is not
    // linked in, hence the separate check that skips the test.
    ASSERT_TRUE(FindSubRuleCreatorByItemName("直线点", creator, code));
    if (!creator)
        GTEST_SKIP() << "the line detail class is not part of this build";
    // the start-up apply enabled every kind whose class exists
    EXPECT_NE(enabled->findCreator(code), nullptr);
    // Taken while the kind is registered. Removing it and registering it twice must lead back to
    // this count, which shows that a repeated registration succeeds without adding a second entry.
    std::size_t before = enabled->entries().size();
    EXPECT_TRUE(graphics->unregisterCompareKind("直线点"));
    EXPECT_EQ(enabled->findCreator(code), nullptr);
    EXPECT_TRUE(graphics->registerCompareKind("直线点"));
    EXPECT_TRUE(graphics->registerCompareKind("直线点"));
    EXPECT_EQ(enabled->entries().size(), before);
    EXPECT_FALSE(graphics->registerCompareKind("层名")); // a display name, not an item name
    EXPECT_FALSE(graphics->registerCompareKind(""));

    // a switch turned off leaves the registry on the next apply
    graphics->setEnabled("直线点", false);
    // setEnabled changes the switch, and apply carries the switches over to the registry, so the
    // registry is looked at after apply. The kind is switched on again below because the registry
    // belongs to the shared context.
    graphics->apply();
    EXPECT_EQ(enabled->findCreator(code), nullptr);
    graphics->setEnabled("直线点", true);
    graphics->apply();
    EXPECT_NE(enabled->findCreator(code), nullptr);
}

TEST_F(ContextServicesTest, CurrentLibraryFollowsTheSampleFolderSetting) {
    std::string library = str(GetSampleLibraryFolder());
    EXPECT_EQ(library, (*sDir / "data" / "Orvelle" / "样卷库").string() + "/");
    // With an empty sample path the current library is the library folder itself. A sub-folder is
    // appended with a closing slash of its own, so callers can add a file name directly.
    EXPECT_EQ(str(GetCurrentLibraryFolder()), library);
    options()->pathSetting()->setSamplePath("班级1");
    EXPECT_EQ(str(GetCurrentLibraryFolder()), library + "班级1/");
    options()->pathSetting()->setSamplePath("");
}

TEST_F(ContextServicesTest, PathBuildersLookUpListedSamples) {
    std::string path = (*sDir / "data" / "s.dxf").string();
    auto* sample = new VkScoreSampleRule(path.c_str());
    // The path builders find a sample by its file path among the context's rules, so it has to be
    // listed before any chain can be built. A negative result counts as a refusal here.
    ASSERT_GE(context()->rules()->addSample(sample), 0);

    // A path that is empty or not listed gives a null chain, not a partial one, so callers must
    // check the result before using it.
    EXPECT_EQ(MakeObjectPath("", nullptr, nullptr), nullptr);
    EXPECT_EQ(MakeObjectPath("/not/listed.dxf", nullptr, nullptr), nullptr);
    EXPECT_EQ(MakeScorePath("/not/listed.dxf", nullptr, nullptr, -1, 1), nullptr);

    PathObjectBase* chain = MakeObjectPath(path.c_str(), nullptr, nullptr);
    ASSERT_NE(chain, nullptr); // a sample without items: file -> end
    EXPECT_EQ(chain->kind(), PathKind_FileName);
    ASSERT_NE(chain->next(), nullptr);
    EXPECT_EQ(chain->next()->kind(), PathKind_Step);
    EXPECT_EQ(chain->next()->next(), nullptr);
    FreePathChain(&chain);
    // The object given is kept also when the sample has no item to put before it.
    auto* given = reinterpret_cast<VkScoreObjectRule*>(sample); // never dereferenced
    chain = MakeObjectPath(path.c_str(), nullptr, given);
    ASSERT_NE(chain, nullptr);
    // FindPathNode searches by kind, which is what makes the static_cast to the matching node type
    // valid. The result is checked for null before it is used.
    auto* objectNode =
        static_cast<ScoreObjectRulePathObject*>(FindPathNode(chain, PathKind_ObjectRule));
    ASSERT_NE(objectNode, nullptr);
    EXPECT_EQ(objectNode->rule(), given);
    FreePathChain(&chain);

    // One address stands in for both an item and an object, because the builder only stores these
    // pointers in the chain.
    auto* item = reinterpret_cast<VkScoreRule*>(sample); // never dereferenced by the builder
    auto* object = reinterpret_cast<VkScoreObjectRule*>(sample);
    struct Case {
        VkScoreRule* item;
        VkScoreObjectRule* object;
        int index;
        int level;
    };
    // The level grows with how much of the path is given: 1 for the file alone, 2 with an item, 3
    // with an object as well, and 4 when there is also an index. An index of -1 means that none is
    // given.
    const Case cases[] = {{nullptr, nullptr, -1, 1},
                          {item, nullptr, -1, 2},
                          {item, object, -1, 3},
                          {item, object, 2, 4}};
    for (const Case& c : cases) {
        PathObjectBase* scored = MakeScorePath(path.c_str(), c.item, c.object, c.index, 2.5f);
        ASSERT_NE(scored, nullptr);
        EXPECT_EQ(ScorePathLevel(scored), c.level);
        auto* value = static_cast<ScoreNumPathObject*>(FindPathNode(scored, PathKind_ScoreNum));
        EXPECT_FLOAT_EQ(value->score(), 2.5f);
        FreePathChain(&scored);
    }

    PathObjectBase* two = MakeTwoFilePath(sample, "/exam/p1.dxf");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(str(GetPathFirstFileName(two)), path);
    EXPECT_EQ(str(GetPathSecondFileName(two)), "/exam/p1.dxf");
    // The chain holds exactly two nodes, one for each file.
    EXPECT_EQ(two->next()->next(), nullptr);
    FreePathChain(&two);
    EXPECT_EQ(MakeTwoFilePath(nullptr, "/exam/p1.dxf"), nullptr);
    EXPECT_EQ(MakeTwoFilePath(sample, ""), nullptr);

    // Takes the sample off the list again, since the rules belong to the context that the whole
    // suite shares.
    context()->rules()->removeSample(path.c_str());
}

TEST(ScoreSharesTest, ItemScoreSpreadsOverObjects) {
    // Builds an object with a single detail, so the object's full and achieved weights are simply
    // those of that detail.
    auto object = [](double full, double achieved) {
        auto* o = new VkScoreObjectRule();
        auto* d = new VkScoreCmpSubRule();
        d->setDefaultScore(full);
        d->setAchievedScore(achieved);
        o->subRules().push_back(d);
        return o;
    };
    struct Case {
        double full1, full2;
        float share;
    };
    // The item is worth 40 and the first object achieved a weight of 5. With full weights 10 and
    // 30 its share is 40 * 5 / 40 = 5; with 10 and 10 it is 40 * 5 / 20 = 10. ScoreToWeight
    // reverses this: 10 * 20 / 40 gives back 5.
    const Case cases[] = {{10, 30, 5.0f}, {10, 10, 10.0f}};
    for (const Case& c : cases) {
        VkScoreRule item;
        item.setDefaultScore(40);
        VkScoreObjectRule* first = object(c.full1, 5);
        item.objectRules().push_back(first);
        item.objectRules().push_back(object(c.full2, 0));
        EXPECT_FLOAT_EQ(WeightToScore(first, &item), c.share);
        EXPECT_FLOAT_EQ(WeightToScoreOfObject(first->subRules()[0], &item), c.share);
        EXPECT_FLOAT_EQ(ScoreToWeight(c.share, &item), 5.0f);
    }
    VkScoreRule empty;
    empty.setDefaultScore(40);
    VkScoreObjectRule bare;
    // An item without objects has a total weight of zero. Turning a weight into a score then gives
    // 0, while the reverse direction reports -1, as do the calls with a null argument. Callers
    // therefore have to keep -1 apart from a real score of 0.
    EXPECT_FLOAT_EQ(WeightToScore(&bare, &empty), 0.0f);
    EXPECT_FLOAT_EQ(WeightToScoreOfRule(&bare, &empty), 0.0f);
    EXPECT_FLOAT_EQ(ScoreToWeight(10, &empty), -1.0f);
    EXPECT_FLOAT_EQ(WeightToScore(nullptr, &empty), -1.0f);
    EXPECT_FLOAT_EQ(WeightToScoreOfRule(&bare, nullptr), -1.0f);
}

} // namespace
