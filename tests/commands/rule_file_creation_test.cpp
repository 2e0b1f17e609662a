// New rule files, copies of a template and renames, named in the naming dialogs
// and run as typed in the real host with the plug-in loaded.
#include "command_host_fixture.h"

#include "core/ScoreAppContext.h"

namespace {

// SetUp leaves a saved rule file R with one item, the drawing open and the work state at rule-file
// setting, from which the tests script the naming dialogs. Results are read from the entry list,
// the current name, the work state and a fresh read of the disk. The single item in R is the
// marker: a new empty file shows 0, while a copy or a renamed R shows 1. Copy and rename take
// their source from ruleFilePath, so putFileName has to come before the command.
class RuleFileCreationTest : public PlanSampleTest {
protected:
    void SetUp() override {
        PlanSampleTest::SetUp();
        ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
        // Saved after the item was added, so that R on disk holds it before any command runs.
        ASSERT_TRUE(sample->saveRuleFile("R", false));
        ASSERT_TRUE(openDrawing(path));
        context->setWorkState(WorkStateRuleFileSetting);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (RuleFileEntry* entry : sample->ruleFileEntries())
            names.push_back(entry->name.text());
        return names;
    }
    // The rule files and the sample file as a new host reads them.
    static size_t ItemsOnDisk(const std::string& drawing, const char* ruleFile) {
        VkScoreSampleRule reread(HrString(drawing.c_str()));
        reread.loadSampleFile();
        // An unlisted name gives size_t(-1) and a listed file that does not load gives size_t(-2),
        // so a failed comparison tells which of the two is wrong.
        if (!reread.hasRuleFile(ruleFile))
            return size_t(-1);
        return reread.loadRuleFile(ruleFile) ? reread.scoreRules().size() : size_t(-2);
    }
    std::string drawingBytes() const {
        // Binary mode keeps the bytes unchanged, so two reads can be compared exactly.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RuleFileCreationTest, NewEmptyRuleFileIsWrittenListedAndEdited) {
    // The default name is taken as offered.
    std::string shown = run("CreateNewrEmptyRuleFile", {"@set authorEdit 李四", "@ok"});
    EXPECT_EQ(shown.find("Message"), std::string::npos) << shown;
    // R is already listed, so the numbering starts at 001 and not at 000.
    EXPECT_EQ(entries(), (std::vector<std::string>{"R", "plan.dxf.001"}));
    EXPECT_EQ(Text(sample->currentRuleFileName()), "plan.dxf.001");
    EXPECT_EQ(context->workState(), WorkStateRuleEditing);
    EXPECT_TRUE(sample->scoreRules().empty());
    EXPECT_EQ(ItemsOnDisk(path, "plan.dxf.001"), 0u);
    EXPECT_EQ(ItemsOnDisk(path, "R"), 1u);
    EXPECT_STREQ(sample->ruleFileEntries()[1]->author.text(), "李四");

    // Cancel changes nothing.
    run("CreateNewrEmptyRuleFile", {"@cancel"});
    EXPECT_EQ(entries().size(), 2u);
    // Still rule editing from the first command; the cancel does not reset it.
    EXPECT_EQ(context->workState(), WorkStateRuleEditing);
}

// With the guide on, a new rule file ends with the hint for rule editing.
TEST_F(RuleFileCreationTest, WithTheGuideOnANewRuleFileEndsWithTheEditingHint) {
    for (bool guideOn : {false, true}) {
        SCOPED_TRACE(guideOn);
        // The round before ended in rule editing, so the starting state is set again.
        context->setWorkState(WorkStateRuleFileSetting);
        context->setGuideOff(!guideOn);
        // The first @ok takes the offered name, the second is for the hint. Each round gets a new
        // default name, as the list has grown by one.
        const std::string shown = run("CreateNewrEmptyRuleFile", {"@ok", "@ok"});
        EXPECT_EQ(context->workState(), WorkStateRuleEditing);
        const size_t hint = shown.find("Dialog \"Tessarion - 评分向导\"");
        EXPECT_EQ(hint != std::string::npos, guideOn) << shown;
    }
    // The last round turned the guide on, so it is turned off again.
    context->setGuideOff(true);
}

TEST_F(RuleFileCreationTest, CopyTakesTheTemplateRulesUnderTheNewName) {
    ASSERT_TRUE(sample->setCurrentRuleFile("R"));
    putFileName(context->ruleFilePath(), "R");
    run("CopyRuleFileToCreateCurrentRuleFile", {"@set nameEdit 期末", "@ok"});
    EXPECT_EQ(entries(), (std::vector<std::string>{"R", "期末"}));
    EXPECT_EQ(Text(sample->currentRuleFileName()), "期末");
    EXPECT_EQ(context->workState(), WorkStateRuleEditing);
    EXPECT_EQ(ItemsOnDisk(path, "期末"), 1u);
    // The chosen source is used up: the command leaves the path null.
    EXPECT_EQ(*context->ruleFilePath(), nullptr);
}

// A refused name is told, enters no rule editing and leaves files, entries, the
// current rule file and its rules as they were.
TEST_F(RuleFileCreationTest, RefusedNamesAreToldAndChangeNothing) {
    const std::string before = drawingBytes();
    // Refusals come from three places: a name already taken, including the drawing and its .ovr
    // file, a name the dialog for new files rejects, and a write or move that fails.
    // RenameRuleFile answers ../x with the save message, not with the dialog's own.
    const struct {
        const char* command;
        std::vector<std::string> answers;
        const char* message;
    } kCases[] = {
        {"CreateNewrEmptyRuleFile", {"@set nameEdit R", "@ok"}, "R已经存在！"},
        {"CreateNewrEmptyRuleFile", {"@set nameEdit plan.dxf", "@ok"}, "plan.dxf已经存在！"},
        {"CreateNewrEmptyRuleFile", {"@set nameEdit plan.ovr", "@ok"}, "plan.ovr已经存在！"},
        {"CreateNewrEmptyRuleFile", {"@set nameEdit blocked", "@ok"}, "blocked保存失败！"},
        // The naming dialog itself refuses what can be no file name.
        {"CreateNewrEmptyRuleFile",
         {"@set nameEdit ../x", "@ok", "@ok", "@cancel"},
         "输入名称不能作为规则文件名，请重新输入！"},
        {"CopyRuleFileToCreateCurrentRuleFile", {"@set nameEdit R", "@ok"}, "R已经存在！"},
        {"CopyRuleFileToCreateCurrentRuleFile",
         {"@set nameEdit blocked", "@ok"},
         "blocked保存失败！"},
        {"RenameRuleFile", {"@set nameEdit R", "@ok"}, "R已经存在！"},
        {"RenameRuleFile", {"@set nameEdit plan.dxf", "@ok"}, "plan.dxf已经存在！"},
        {"RenameRuleFile", {"@set nameEdit ../x", "@ok"}, "../x保存失败！"},
        {"RenameRuleFile", {"@set nameEdit a/b", "@ok"}, "a/b保存失败！"},
        {"RenameRuleFile", {"@set nameEdit blocked", "@ok"}, "blocked保存失败！"},
    };
    blockFile(folder / "blocked");
    // The folder a exists, so a/b would have a place to land if the name were accepted.
    fs::create_directories(folder / "a");
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.answers[0]);
        // Current file, modified flag, work state and source path are set for each row, so no row
        // builds on the one before.
        ASSERT_TRUE(sample->setCurrentRuleFile("R"));
        sample->markCurrentRuleFileModified(); // unsaved edits of R
        context->setWorkState(WorkStateRuleFileSetting);
        putFileName(context->ruleFilePath(), "R");
        const std::string shown = run(c.command, c.answers);
        EXPECT_NE(shown.find(Message(c.message)), std::string::npos) << shown;
        EXPECT_EQ(context->workState(), WorkStateRuleFileSetting);
        EXPECT_EQ(entries(), std::vector<std::string>{"R"});
        EXPECT_EQ(Text(sample->currentRuleFileName()), "R");
        EXPECT_EQ(sample->scoreRules().size(), 1u);
        EXPECT_EQ(ItemsOnDisk(path, "R"), 1u);
        // Catches a refused name such as plan.dxf that would still write over the drawing.
        EXPECT_EQ(drawingBytes(), before);
        EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
        EXPECT_FALSE(fs::exists(folder / "a" / "b"));
        // Renaming to blocked must not move R into something of that name either.
        EXPECT_FALSE(fs::exists(folder / "blocked" / "R"));
    }
    EXPECT_TRUE(fs::exists(folder / "R"));
}

TEST_F(RuleFileCreationTest, RenameMovesTheFileAndKeepsTheCurrentOne) {
    // B is created without items, so after the renames 乙 must read 0 and 甲 1.
    ASSERT_TRUE(sample->createRuleFile("B", "张三", Day()));
    ASSERT_TRUE(sample->setCurrentRuleFile("R"));
    const struct {
        const char* from;
        const char* to;
        const char* current; // afterwards
    } kCases[] = {
        {"B", "乙", "R"},  // another file: the current one stays with its rules
        {"R", "甲", "甲"}, // the current file: renamed with it
    };
    for (const auto& c : kCases) {
        putFileName(context->ruleFilePath(), c.from);
        const std::string shown =
            run("RenameRuleFile", {std::string("@set nameEdit ") + c.to, "@ok"});
        EXPECT_EQ(shown.find("Message"), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(folder / c.from)) << c.from;
        EXPECT_TRUE(fs::exists(folder / c.to)) << c.to;
        EXPECT_EQ(Text(sample->currentRuleFileName()), c.current);
        // One item in both rows: the rules of the current file stay loaded, whichever file is
        // renamed.
        EXPECT_EQ(sample->scoreRules().size(), 1u);
        EXPECT_EQ(*context->ruleFilePath(), nullptr);
    }
    // A renamed entry keeps its place: B was renamed first, yet 甲 stands first because R did.
    EXPECT_EQ(entries(), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(ItemsOnDisk(path, "甲"), 1u);
    EXPECT_EQ(ItemsOnDisk(path, "乙"), 0u);
    EXPECT_EQ(context->workState(), WorkStateRuleFileSetting);
}

TEST_F(RuleFileCreationTest, WithoutAnOpenSampleNothingIsAsked) {
    // SetUp opened the drawing, so every document is closed to get a sample that is listed but not
    // open.
    while (dnDocManagerPtr()->documentCount() > 0)
        dnDocManagerPtr()->closeDocument(dnDocManagerPtr()->curDocument());
    // The @ok would accept a naming dialog; the unchanged entry list below shows that no file was
    // created.
    const std::string shown = run("CreateNewrEmptyRuleFile", {"@ok"});
    EXPECT_NE(shown.find(Message("指定样卷\n" + path + "\n未打开！")), std::string::npos) << shown;
    // The failed check also leaves rule-file setting, the state SetUp had chosen.
    EXPECT_EQ(context->workState(), WorkStateIdle);
    EXPECT_EQ(entries(), std::vector<std::string>{"R"});
}

} // namespace
