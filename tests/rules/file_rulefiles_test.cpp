// The rule files of a sample: creating, copying, switching, renaming,
// removing and saving them, with the unsaved marks.
#include "file_sample_fixture.h"

using namespace filetest;

namespace {

const SYSTEMTIME kDate = makeTime(2014, 3, 7);

// A rule file whose write must fail: its path is taken by a folder.
void blockPath(const fs::path& p) {
    fs::remove_all(p);
    fs::create_directories(p / "x");
}

} // namespace

class RuleFiles : public SampleFolder {
protected:
    // Rule files A (current, one item "甲") and B (one item "乙").
    void makeAB() {
        ASSERT_TRUE(sample->createRuleFile(HrString("B"), HrString("李"), kDate));
        ASSERT_TRUE(sample->appendSubjectiveRule(HrString("乙"), 10));
        ASSERT_TRUE(sample->createRuleFile(HrString("A"), HrString("李"), kDate));
        ASSERT_TRUE(sample->appendSubjectiveRule(HrString("甲"), 20));
        ASSERT_TRUE(sample->saveRuleFile(HrString("A"), false));
        ASSERT_TRUE(sample->currentRuleFileName() == "A");
    }
    std::vector<std::string> entriesOnDisk() const {
        auto s = reopened();
        s->loadSampleFile();
        return entryNames(*s);
    }
};

TEST_F(RuleFiles, ProposedNames) {
    EXPECT_TRUE(sample->makeUniqueRuleFileName() == "A1.dxf.000");
    sample->addRuleFileEntry(new RuleFileEntry(HrString("A1.dxf.000"), HrString(), kDate));
    sample->addRuleFileEntry(new RuleFileEntry(HrString("A1.dxf.002"), HrString(), kDate));
    EXPECT_TRUE(sample->makeUniqueRuleFileName() == "A1.dxf.003");
    sample->clearRuleFileEntries();
    for (int i = 0; i < 1000; ++i)
        sample->addRuleFileEntry(new RuleFileEntry(
            HrString(std::string("x").append(std::to_string(i)).c_str()), HrString(), kDate));
    EXPECT_TRUE(sample->makeUniqueRuleFileName() == "A1.dxf.1000");
}

TEST_F(RuleFiles, NamesThatAreRefused) {
    makeAB();
    const char* bad[] = {"", ".", "..", "a/b", "a\\b", "c:", "A", "B"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(sample->createRuleFile(HrString(name), HrString(), kDate));
        EXPECT_FALSE(sample->copyRuleFile(HrString("B"), HrString(name), HrString(), kDate));
        EXPECT_FALSE(sample->renameRuleFile(HrString("B"), HrString(name)));
    }
    auto* unnamed = new RuleFileEntry();
    EXPECT_FALSE(sample->addRuleFileEntry(unnamed));
    delete unnamed;
    EXPECT_EQ(entryNames(*sample), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(itemNames(*sample), std::vector<std::string>{"甲"}) << "nothing was loaded";
    EXPECT_TRUE(sample->currentRuleFileName() == "A");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 4);

    // An item may not take the name of another item.
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("丙"), 1));
    VkScoreRule* third = sample->findScoreRule(HrString("丙"));
    EXPECT_FALSE(sample->renameScoreRule(third, HrString("甲")));
    EXPECT_FALSE(sample->renameScoreRule(third, HrString()));
    EXPECT_TRUE(third->hasName(HrString("丙")));
}

TEST_F(RuleFiles, CreateAndSwitch) {
    makeAB();
    EXPECT_EQ(entriesOnDisk(), (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(sample->isRuleFileModified(HrString("A")));

    // Switching saves the marked current file first.
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("甲2"), 1));
    ASSERT_TRUE(sample->setCurrentRuleFile(HrString("B")));
    EXPECT_EQ(itemNames(*sample), std::vector<std::string>{"乙"});
    ASSERT_TRUE(sample->setCurrentRuleFile(HrString("A")));
    EXPECT_EQ(itemNames(*sample), (std::vector<std::string>{"甲", "甲2"}));

    // The current one again reads nothing; an unlisted one is refused.
    fs::remove(ruleFile("A"));
    EXPECT_TRUE(sample->setCurrentRuleFile(HrString("A")));
    EXPECT_FALSE(sample->setCurrentRuleFile(HrString("C")));
    EXPECT_EQ(itemNames(*sample), (std::vector<std::string>{"甲", "甲2"}));
}

// Marks: set once, cleared only by a write that succeeded.
TEST_F(RuleFiles, ModifiedMarks) {
    sample->markCurrentRuleFileModified();
    EXPECT_EQ(sample->modifiedRuleFiles().count(), 0) << "no current rule file";
    makeAB();
    sample->markCurrentRuleFileModified();
    sample->markCurrentRuleFileModified();
    EXPECT_EQ(sample->modifiedRuleFiles().count(), 1);

    blockPath(ruleFile("A"));
    ctx()->setScoringResultCode(0);
    EXPECT_FALSE(sample->saveRuleFile(HrString("A"), false));
    EXPECT_EQ(ctx()->scoringResultCode(), 7);
    EXPECT_TRUE(sample->isRuleFileModified(HrString("A")));
    EXPECT_FALSE(sample->saveAll()) << "the failed rule-file save is reported";

    // Nothing changes when the marked current file cannot be saved first.
    EXPECT_FALSE(sample->createRuleFile(HrString("C"), HrString(), kDate));
    EXPECT_FALSE(sample->setCurrentRuleFile(HrString("B")));
    EXPECT_FALSE(sample->copyRuleFile(HrString("B"), HrString("C"), HrString(), kDate));
    EXPECT_EQ(entryNames(*sample), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(itemNames(*sample), std::vector<std::string>{"甲"});
    EXPECT_TRUE(sample->currentRuleFileName() == "A");
}

TEST_F(RuleFiles, CopyTakesTheSourceRulesUnderTheNewName) {
    makeAB();
    ASSERT_TRUE(sample->copyRuleFile(HrString("B"), HrString("C"), HrString("赵"), kDate));
    EXPECT_TRUE(sample->currentRuleFileName() == "C");
    EXPECT_EQ(itemNames(*sample), std::vector<std::string>{"乙"});
    EXPECT_EQ(readFile(ruleFile("C")), readFile(ruleFile("B")));
    EXPECT_EQ(entriesOnDisk(), (std::vector<std::string>{"B", "A", "C"}));

    // A source that cannot be read leaves everything as it was.
    ctx()->setScoringResultCode(0);
    EXPECT_FALSE(sample->copyRuleFile(HrString("missing"), HrString("D"), HrString(), kDate));
    EXPECT_EQ(ctx()->scoringResultCode(), 6);
    EXPECT_TRUE(sample->currentRuleFileName() == "C");
    EXPECT_FALSE(sample->hasRuleFile(HrString("D")));
}

TEST_F(RuleFiles, Rename) {
    makeAB();
    // The current file: written from memory under the new name.
    ASSERT_TRUE(sample->appendSubjectiveRule(HrString("甲2"), 1));
    ASSERT_TRUE(sample->renameRuleFile(HrString("A"), HrString("A2")));
    EXPECT_FALSE(fs::exists(ruleFile("A")));
    EXPECT_TRUE(sample->currentRuleFileName() == "A2");
    EXPECT_EQ(entriesOnDisk(), (std::vector<std::string>{"B", "A2"}));
    auto check = reopened();
    ASSERT_TRUE(check->loadRuleFile(HrString("A2")));
    EXPECT_EQ(itemNames(*check), (std::vector<std::string>{"甲", "甲2"}));

    // Another file: its rules move, the current rules come back.
    ASSERT_TRUE(sample->renameRuleFile(HrString("B"), HrString("B2")));
    EXPECT_FALSE(fs::exists(ruleFile("B")));
    EXPECT_TRUE(fs::exists(ruleFile("B2")));
    EXPECT_TRUE(sample->currentRuleFileName() == "A2");
    EXPECT_EQ(itemNames(*sample), (std::vector<std::string>{"甲", "甲2"}));

    // With no current file the rename succeeds and leaves no rules behind.
    sample->removeRuleFile(HrString("A2"));
    ASSERT_TRUE(sample->currentRuleFileName().isEmpty());
    EXPECT_TRUE(sample->renameRuleFile(HrString("B2"), HrString("B3")));
    EXPECT_TRUE(sample->currentRuleFileName().isEmpty());
    EXPECT_TRUE(sample->scoreRules().empty());
    EXPECT_EQ(entriesOnDisk(), std::vector<std::string>{"B3"});
}

TEST_F(RuleFiles, RemoveAndClose) {
    makeAB();
    EXPECT_TRUE(sample->removeRuleFile(HrString("B")));
    EXPECT_FALSE(fs::exists(ruleFile("B")));
    EXPECT_EQ(itemNames(*sample), std::vector<std::string>{"甲"});
    EXPECT_FALSE(sample->removeRuleFile(HrString("B"))) << "no longer listed";

    // A file that cannot be deleted is reported; the entry goes anyway.
    ASSERT_TRUE(sample->createRuleFile(HrString("C"), HrString(), kDate));
    ASSERT_TRUE(sample->setCurrentRuleFile(HrString("A")));
    blockPath(ruleFile("C"));
    EXPECT_FALSE(sample->removeRuleFile(HrString("C")));
    EXPECT_FALSE(sample->hasRuleFile(HrString("C")));

    EXPECT_TRUE(sample->removeRuleFile(HrString("A")));
    EXPECT_TRUE(sample->currentRuleFileName().isEmpty());
    EXPECT_TRUE(sample->scoreRules().empty());

    ASSERT_TRUE(sample->createRuleFile(HrString("D"), HrString(), kDate));
    sample->closeRuleFile();
    EXPECT_TRUE(sample->ruleFileEntries().empty());
    EXPECT_TRUE(entriesOnDisk().empty());
    EXPECT_TRUE(fs::exists(ruleFile("D"))) << "closing keeps the files";
}
