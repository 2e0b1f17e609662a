// The application context: lifetime, its sample and exam-paper lists, the
// rule-type table and the path slots.
#include "app_host_fixture.h"

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "rules/DbHelp.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One host and one context for the suite; each test starts from emptied lists.
class AppContextTest : public ::testing::Test {
protected:
    // Starts the host before the context, and first makes sure that no earlier suite left a
    // context behind; create would then succeed without making a new one.
    static void SetUpTestSuite() {
        ASSERT_TRUE(sSandbox.start());
        ASSERT_EQ(ScoreAppContext::get(), nullptr);
        ASSERT_TRUE(ScoreAppContext::create());
    }
    // Reverse order of the start: the context goes while the host is still running.
    static void TearDownTestSuite() {
        ScoreAppContext::destroy();
        sSandbox.stop();
    }
    // Fetches the context again for every test, because two of the tests destroy it and create
    // another, which leaves an older pointer invalid.
    void SetUp() override {
        context = ScoreAppContext::get();
        ASSERT_NE(context, nullptr);
        context->reset();
        // Puts the flags of the rule types back by hand, since tests change them;
        // TermsAndRuleTypes, for one, switches the visibility of type 104.
        for (int i = 0; i < RuleTrees::kRuleTypeCount; ++i) {
            context->rules()->ruleTypeTable()[i].visible = true;
            context->rules()->ruleTypeTable()[i].present = false;
        }
    }
    static HostSandbox sSandbox;
    // A sample with one subjective item per name.
    VkScoreSampleRule* addSample(const char* path, std::initializer_list<const char*> items = {}) {
        auto* sample = new VkScoreSampleRule(HrString(path));
        for (const char* item : items)
            EXPECT_TRUE(sample->appendSubjectiveRule(item, 10));
        // A negative result means the list refused the sample, for example because its path is
        // already there, and did not take ownership.
        EXPECT_GE(context->rules()->addSample(sample), 0);
        return sample;
    }
    // Builds a node that holds just a file name. The caller owns it until it is put into a slot or
    // appended to a chain.
    static PathObjectBase* FileNode(const char* name) {
        auto* node = new FileNamePathObject;
        node->setFileName(name);
        return node;
    }
    // Builds the chain file name, rule item, plain step. The item may be null; such a chain refers
    // to no rule and stays in its slot when rules are removed.
    static PathObjectBase* ItemChain(const char* file, VkScoreRule* item) {
        PathObjectBase* head = FileNode(file);
        auto* node = new ScoreRulePathObject;
        node->setRule(item);
        head->append(node);
        head->appendPlainStep();
        return head;
    }
    ScoreAppContext* context = nullptr;
};
HostSandbox AppContextTest::sSandbox;

// Walks through the whole lifetime: a repeated create, destroy, a refused create and a fresh
// start. It has to end with a live context for the tests that follow.
TEST_F(AppContextTest, OneContextFromCreateToDestroy) {
    EXPECT_EQ(ScoreAppContext::instance(), context);
    EXPECT_TRUE(ScoreAppContext::create());
    EXPECT_EQ(ScoreAppContext::get(), context); // a second create changes nothing
    ScoreAppContext::destroy();
    EXPECT_EQ(ScoreAppContext::get(), nullptr);
    EXPECT_EQ(ScoreAppContext::instance(), nullptr); // and creates none
    // The refusal outlasts the failed call and holds until it is switched off, so it is cleared
    // before the next create.
    ScoreAppContext::setCreationRefused(true);
    EXPECT_FALSE(ScoreAppContext::create());
    EXPECT_EQ(ScoreAppContext::get(), nullptr);
    ScoreAppContext::setCreationRefused(false);
    ASSERT_TRUE(ScoreAppContext::create());
    // The pointer from SetUp went stale with destroy.
    context = ScoreAppContext::get();
    // As many callbacks as the identifiers that the command table test expects.
    EXPECT_EQ(context->commandEngine()->callbackCount(), 89);
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(context->rules()->currentSampleIndex(), -1);
    EXPECT_STREQ(context->version()->text(), "1.0.0.31");
    // Lowest byte first, the value reads 0x52 'R', 0x55 'U', 0x46 'F', 0x43 'C'.
    EXPECT_EQ(context->ruleFileTag(), 0x43465552u);   // "RUFC" in file order
    EXPECT_EQ(context->sampleFileTag(), 0x43464142u); // "BAFC"
}

// Removing the current paper sets the index to 0, removing an earlier one lowers it by one, and
// removing a later or unknown one leaves it. With C current at 2, removing A gives 1, but removing
// C itself gives 0 and not 1.
TEST_F(AppContextTest, RemovingAnExamPaperMovesTheCurrentIndex) {
    const struct {
        int current;
        const char* removed;
        int expected;
    } cases[] = {
        {2, "/e/C.dxf", 0}, {1, "/e/B.dxf", 0}, {0, "/e/A.dxf", 0},
        {2, "/e/A.dxf", 1}, {0, "/e/C.dxf", 0}, {1, "/e/D.dxf", 1},
    };
    for (const auto& c : cases) {
        // Each case needs the full list A, B, C again, as the previous one may have removed a
        // paper.
        context->clearExamPapers();
        for (const char* path : {"/e/A.dxf", "/e/B.dxf", "/e/C.dxf"})
            context->addExamPaper(path);
        context->setCurrentExamIndex(c.current);
        context->removeExamPaper(c.removed);
        EXPECT_EQ(context->currentExamIndex(), c.expected) << c.current << " " << c.removed;
    }
}

// Adding returns the new index, or -1 for an empty or repeated path.
TEST_F(AppContextTest, ExamPaperList) {
    EXPECT_EQ(context->addExamPaper(""), -1);
    EXPECT_EQ(context->addExamPaper("/x/a/p1.dxf"), 0);
    EXPECT_EQ(context->addExamPaper("/x/a/p1.dxf"), -1);
    EXPECT_EQ(context->addExamPaper("/y/p2.dxf"), 1);
    EXPECT_EQ(context->indexOfExamPaper("/y/p2.dxf"), 1);
    EXPECT_EQ(context->indexOfExamPaper(""), -1);
    // The folder comes from the first paper in the list, although the second lies in /y.
    EXPECT_STREQ(context->examPaperFolder().text(), "/x/a");
    // Adding papers selects none of them.
    EXPECT_TRUE(context->currentExamPaper().isEmpty());
    context->setCurrentExamIndex(1);
    EXPECT_STREQ(context->currentExamPaper().text(), "/y/p2.dxf");
    // An index beyond the list is accepted and simply yields an empty path.
    context->setCurrentExamIndex(5);
    EXPECT_TRUE(context->currentExamPaper().isEmpty());
    context->clearExamPapers();
    EXPECT_FALSE(context->hasExamPapers());
    EXPECT_TRUE(context->examPaperFolder().isEmpty());
}

// The path is the key of a sample: null and a repeated path are refused with -1, and the
// comparison respects letter case.
TEST_F(AppContextTest, SampleListKeepsNamesUnique) {
    VkScoreSampleRule* a = addSample("/s/a.dxf");
    EXPECT_EQ(context->rules()->addSample(nullptr), -1);
    auto* twin = new VkScoreSampleRule(HrString("/s/a.dxf"));
    EXPECT_EQ(context->rules()->addSample(twin), -1);
    // A refused sample still belongs to the caller.
    delete twin;
    addSample("/s/A.dxf"); // letter case counts
    EXPECT_EQ(context->rules()->sampleCount(), 2);
    EXPECT_EQ(context->rules()->findSample("/s/a.dxf"), a);
    EXPECT_EQ(context->rules()->findSample(""), nullptr);
    EXPECT_EQ(context->rules()->indexOfSample("/s/b.dxf"), -1);
    // The index is stored unchecked: with two samples, 7 reads back as 7 while currentSample gives
    // null.
    context->rules()->setCurrentSampleIndex(7);
    EXPECT_EQ(context->rules()->currentSample(), nullptr);
    EXPECT_EQ(context->rules()->currentSampleIndex(), 7);
}

// The index follows the sample and not the position: with c current at 2, removing a moves c to 1
// and it stays current. Removing the current sample leaves none, unlike the exam papers, which
// fall back to the first.
TEST_F(AppContextTest, RemovingASampleKeepsTheSameSampleCurrent) {
    const struct {
        int current;
        const char* removed;
        const char* expected; // null: no current sample
    } cases[] = {
        {2, "/s/a.dxf", "/s/c.dxf"},
        {0, "/s/c.dxf", "/s/a.dxf"},
        {1, "/s/b.dxf", nullptr},
        {2, "/s/x.dxf", "/s/c.dxf"},
    };
    for (const auto& c : cases) {
        context->rules()->clearSamples();
        for (const char* path : {"/s/a.dxf", "/s/b.dxf", "/s/c.dxf"})
            addSample(path);
        context->rules()->setCurrentSampleIndex(c.current);
        context->rules()->removeSample(c.removed);
        VkScoreSampleRule* current = context->rules()->currentSample();
        if (c.expected) {
            ASSERT_NE(current, nullptr) << c.removed;
            EXPECT_STREQ(current->getTag().text(), c.expected);
        } else {
            EXPECT_EQ(current, nullptr) << c.removed;
        }
    }
}

// A slot is emptied when the rule its chain points to is deleted, whether by removing the sample,
// clearing its rules or clearing the list. Chains that hold only names, or a null item, are kept.
TEST_F(AppContextTest, SlotsNeverKeepARemovedRuleNode) {
    VkScoreSampleRule* a = addSample("/s/a.dxf", {"主观一"});
    VkScoreSampleRule* b = addSample("/s/b.dxf", {"主观二", "主观三"});
    *context->removePath() = ItemChain("/s/a.dxf", a->scoreRules()[0]);
    *context->scorePath() = ItemChain("/s/b.dxf", b->scoreRules()[0]);
    *context->ruleFilePath() = FileNode("/s/a.dxf");

    // Only the slot pointing into sample a is emptied. The one for b stays, and so does the file
    // name node, although it names the removed sample.
    context->rules()->removeSample("/s/a.dxf");
    EXPECT_EQ(*context->removePath(), nullptr);
    EXPECT_NE(*context->scorePath(), nullptr);
    EXPECT_NE(*context->ruleFilePath(), nullptr); // names cannot dangle

    // Items deleted by the rule tree itself: their slots go with them, and the
    // check before a command finds nothing left to drop.
    *context->highlightPath() = ItemChain("/s/b.dxf", b->scoreRules()[1]);
    b->clearScoreRules();
    EXPECT_EQ(*context->scorePath(), nullptr);
    EXPECT_EQ(*context->highlightPath(), nullptr);
    // Has to change nothing here, as the slots were already emptied by the deletion itself.
    context->recheckPathSlots();
    EXPECT_EQ(*context->scorePath(), nullptr);
    EXPECT_EQ(*context->highlightPath(), nullptr);
    EXPECT_NE(*context->ruleFilePath(), nullptr);

    *context->matchShowPath() = ItemChain("/s/b.dxf", nullptr); // no item: nothing stale
    // The earlier clearing left b without items, so this one is at index 0.
    b->appendSubjectiveRule("主观四", 5);
    *context->removePath() = ItemChain("/s/b.dxf", b->scoreRules()[0]);
    context->rules()->clearSamples();
    EXPECT_EQ(*context->removePath(), nullptr);
    EXPECT_NE(*context->matchShowPath(), nullptr);
}

TEST_F(AppContextTest, DestroyFreesEverySlot) {
    for (int i = 0; i < ScoreAppContext::kPathSlotCount; ++i) {
        PathObjectBase* chain = FileNode("/s/a.dxf");
        // Two nodes per chain, so that freeing just the head would show up as a leak.
        chain->append(FileNode("/s/b.dxf"));
        *context->pathSlot(i) = chain;
    }
    // One past the last slot gives null, not a stray address.
    EXPECT_EQ(context->pathSlot(ScoreAppContext::kPathSlotCount), nullptr);
    addSample("/s/a.dxf", {"主观一"});
    context->addExamPaper("/e/a.dxf");
    ScoreAppContext::destroy(); // leak detection checks that all of it went
    // Later tests expect a context in SetUp. The member still holds the old pointer here and is
    // not used again.
    ASSERT_TRUE(ScoreAppContext::create());
}

// Checks the fixed texts and type order, then how the presence and visibility of a rule type
// depend on the current sample.
TEST_F(AppContextTest, TermsAndRuleTypes) {
    EXPECT_TRUE(context->term(13).isEmpty());
    EXPECT_TRUE(context->term(-1).isEmpty());
    EXPECT_STREQ(context->term(0).text(), "样卷");

    // Types in table order. Row and type number differ: row 10 holds type 104, the type of
    // subjective items.
    const int types[] = {0, 10, 11, 12, 13, 16, 100, 101, 102, 103, 104};
    for (int i = 0; i < RuleTrees::kRuleTypeCount; ++i)
        EXPECT_EQ(context->rules()->ruleTypeTable()[i].type, types[i]);
    EXPECT_STREQ(context->rules()->ruleTypeTable()[1].name.text(), "层表评分项");
    EXPECT_EQ(context->rules()->ruleTypeTable()[0].name, context->term(7));
    EXPECT_FALSE(context->rules()->isRuleTypeVisible(999));

    VkScoreSampleRule* sample = addSample("/s/a.dxf", {"主观一"});
    context->rules()->setCurrentSampleIndex(0);
    // Hidden on purpose: the update below finds a subjective item in the current sample, marks the
    // type present and makes it visible again.
    context->setRuleTypeVisible(104, false);
    context->rules()->updateRuleTypePresence();
    // A reference into the table, so the checks after the second update see the new flags.
    const RuleTypeEntry& subjective = context->rules()->ruleTypeTable()[10];
    EXPECT_TRUE(subjective.present);
    EXPECT_TRUE(subjective.visible);
    EXPECT_FALSE(context->rules()->ruleTypeTable()[1].present);

    sample->clearScoreRules();
    context->rules()->updateRuleTypePresence();
    EXPECT_FALSE(subjective.present);
    // Losing its last item makes a type absent but does not hide it.
    EXPECT_TRUE(subjective.visible);
}

// The exam drawing of manual scoring opens in a side database through the context.
TEST_F(AppContextTest, ExamDrawingOpensThroughTheContext) {
    EXPECT_TRUE(context->openExamHelp(ORV_TEST_DATA_DIR "/app/other.dxf"));
    // Stops the test here, since the next line goes through the pointer.
    ASSERT_NE(*context->examHelp(), nullptr);
    EXPECT_TRUE((*context->examHelp())->hasDatabase());
    EXPECT_FALSE(context->openExamHelp(ORV_TEST_DATA_DIR "/app/missing.dxf"));
    // A failed open also drops the drawing that was open before.
    EXPECT_EQ(*context->examHelp(), nullptr);
    EXPECT_FALSE(context->openExamHelp(""));
    EXPECT_TRUE(context->openExamHelp(ORV_TEST_DATA_DIR "/app/sample.dxf"));
    context->closeExamHelp();
    EXPECT_EQ(*context->examHelp(), nullptr);
}

// A document named through a link or with "/./" is the sample of its canonical name.
TEST_F(AppContextTest, SamplesAreFoundByTheirCanonicalName) {
    namespace fs = std::filesystem;
    // The temporary folder may itself be a link, so it is resolved first; the process id keeps
    // parallel runs apart.
    const fs::path dir =
        fs::canonical(fs::temp_directory_path()) / ("orv_canon_" + std::to_string(getpid()));
    fs::create_directories(dir / "lib");
    // The file has to exist, because links can be resolved only along a real path.
    std::ofstream(dir / "lib" / "a.dxf") << "0\nEOF\n";
    fs::create_directory_symlink(dir / "lib", dir / "link");
    VkScoreSampleRule* sample = addSample((dir / "lib" / "a.dxf").c_str());
    // In the last name, link leads to lib, the ".." after it goes up to dir, and lib/a.dxf then
    // gives the same file.
    for (const fs::path& name : {dir / "lib" / "a.dxf", dir / "link" / "a.dxf",
                                 dir / "lib" / "." / "a.dxf", dir / "link" / ".." / "lib/a.dxf"})
        EXPECT_EQ(context->rules()->findSample(name.c_str()), sample) << name;
    EXPECT_EQ(context->rules()->findSample((dir / "lib" / "b.dxf").c_str()), nullptr);
    fs::remove_all(dir);
}

} // namespace
