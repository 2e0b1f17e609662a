// The sample commands and the command frame, run as typed in the real host with
// the plug-in loaded, on copies of the shipped sample drawing.
#include "command_host_fixture.h"

#include "commands/CommandFrame.h"
#include "commands/SampleCommands.h"
#include "core/Folders.h"
#include "core/OptionsReplaceStringSetting.h"
#include "core/OptionsSettingSet.h"
#include "rules/RuleTrees.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace {

// Types the plug-in's commands into the host and compares the transcript, the application context,
// the sample rules and the host's open documents with what is expected. The path through a test is
// to copy the shipped drawing into the test folder, register the copy as a sample, and hand run()
// a command with its scripted answers. Files written, damaged or blocked in that folder are what
// the commands then meet on disk. A library reload replaces the context, so the fixture's context
// pointer has to be fetched again after it.
const char* const kResultDialog = "Dialog \"HalvekTessarion - 成绩结果\"";

// Sample counts in the tests hold only because SetUp empties the list: after one addSample(),
// sampleCount() is 1 and not 2.
class SampleCommandsTest : public CommandHostTest {
protected:
    void SetUp() override {
        CommandHostTest::SetUp();
        context->rules()->clearSamples(); // the shipped library's sample
    }
    // Writes entry 0 of the replace-string options, the word that messages put where 样卷 would
    // stand. It stays until it is written again, so a test that loops sets it in each round.
    void setSampleTerm(const char* word) {
        context->options()->replaceStringSetting()->setTerm(0, word);
    }
    // Rule files named, the first current, all written beside the sample.
    void giveRuleFiles(VkScoreSampleRule* sample, std::vector<const char*> names) {
        // A failed ASSERT_TRUE returns from this helper and not from the calling test; the macro
        // compiles here because the helper returns void.
        for (const char* name : names)
            ASSERT_TRUE(sample->createRuleFile(name, "张三", Day())) << name;
    }
};

// No sample is added, so each command must refuse. EditScoreRule runs with two terms to show that
// the text is built when it is shown: 标准图 gives "打开标准图", an empty term gives just "打开". The
// ClearCurrentRuleFile row expects 样卷 although the term is 标准图, because that message does not
// follow the term.
TEST_F(SampleCommandsTest, NoSampleMessagesUseTheTermAsItIsNow) {
    const struct {
        const char* command;
        const char* term;
        const char* message;
    } kCases[] = {
        {"EditScoreRule", "标准图",
         "未设置当前标准图\n请利用\"文件 - 打开标准图\"设置当前标准图！"},
        {"RuleFileSetting", "标准图",
         "未设置当前标准图\n请利用\"设置为当前标准图\"设置当前标准图！"},
        {"HighlightAllScoreRule", "", "未设置当前\n请利用\"设置为当前\"设置当前！"},
        {"EditScoreRule", "", "未设置当前\n请利用\"文件 - 打开\"设置当前！"},
        {"EditScoreResult", "标准图",
         "未设置当前标准图\n请利用\"文件 - 打开标准图\"设置当前标准图！"},
        {"ClearCurrentRuleFile", "标准图",
         "未设置当前样卷\n请通过\"文件 - 打开样卷\"设置当前样卷！"},
    };
    for (const auto& c : kCases) {
        setSampleTerm(c.term);
        const std::string shown = run(c.command);
        EXPECT_NE(shown.find(Message(c.message)), std::string::npos) << c.command << shown;
        // A refused command must not leave the work state it would have entered, or later commands
        // would act as if a sample were there.
        EXPECT_EQ(context->workState(), WorkStateIdle);
    }
}

TEST_F(SampleCommandsTest, AddAndOpenReplacesEverythingWithTheChosenDrawing) {
    addSample(copySample("one.dxf"));
    addSample(copySample("two.dxf"));
    context->addExamPaper("/x/paper1.dxf");
    context->addExamPaper("/x/paper2.dxf");
    const std::string chosen = copySample("plan.dxf");
    // Given in a roundabout form: the sample's name is the document's, byte for byte.
    const std::string roundabout = (folder / "sub/../plan.dxf").string();
    // Taken as typed, the path resolves only if sub exists, because the file system walks into sub
    // before it applies "..".
    fs::create_directories(folder / "sub");
    run("AddandOpenSamplePaper", {"@" + roundabout});
    // Two samples and two exam papers were listed before the command; the single one left must be
    // the chosen drawing, which is also current.
    ASSERT_EQ(context->rules()->sampleCount(), 1);
    VkScoreSampleRule* sample = context->rules()->currentSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_STREQ(sample->getTag().text(), chosen.c_str());
    EXPECT_FALSE(context->hasExamPapers());
    EXPECT_TRUE(sample->isDrawingOpen());
    EXPECT_STREQ(dnDocManagerPtr()->curDocument()->fileName(), chosen.c_str());
    EXPECT_EQ(context->workState(), WorkStateIdle);
}

// The message keeps the reader's reason, which names the file, in Chinese.
TEST_F(SampleCommandsTest, AddAndOpenRefusesAFileThatIsNoDrawingAndKeepsEverything) {
    VkScoreSampleRule* kept = addSample(copySample("one.dxf"));
    context->addExamPaper("/x/paper1.dxf");
    std::ofstream(folder / "notes.dxf") << "no drawing here\n";
    std::ofstream(folder / "plan.dwg") << "AC1032 a drawing of another program\n";
    // Opening a pipe for reading blocks until a writer comes, and none does here. The command has
    // to tell from the file type that this is no drawing, or the test would hang.
    ASSERT_EQ(mkfifo((folder / "pipe.dxf").c_str(), 0600), 0);
    const struct {
        const char* file;
        const char* reason;
    } kCases[] = {
        {"notes.dxf", "不是 DXF 图纸"},
        {"plan.dwg", "不能读取 DWG 图纸，请将图纸另存为 DXF"},
        {"pipe.dxf", "不是普通文件（是命名管道）"},
    };
    for (const auto& c : kCases) {
        const std::string bad = (folder / c.file).string();
        const std::string shown = run("AddandOpenSamplePaper", {"@" + bad});
        // The expected text is the fixed first line, then the full path, a colon and the reason,
        // so the first case ends in "notes.dxf: 不是 DXF 图纸".
        EXPECT_NE(
            shown.find(Message("当前图纸属于无效文件，请重新指定！\n" + bad + ": " + c.reason)),
            std::string::npos)
            << shown;
        // The command replaces the whole list when it succeeds, so the drawing must be checked
        // before anything is dropped. The same pointer in kept shows that the sample was not
        // merely rebuilt.
        EXPECT_EQ(context->rules()->sampleCount(), 1);
        EXPECT_EQ(context->rules()->currentSample(), kept);
        EXPECT_TRUE(context->hasExamPapers());
    }
}

// A sample file or rule file that is there but cannot be read is said to be damaged when the
// sample becomes current, not later as a rule file that was never set.
TEST_F(SampleCommandsTest, DamagedSampleAndRuleFilesAreReportedWhenRead) {
    const struct {
        const char* name;
        bool ruleFile; // else the sample file
        bool pipe;
    } kCases[] = {
        {"a.dxf", false, false},
        {"b.dxf", true, false},
        {"c.dxf", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = copySample(c.name);
        const std::string rules = std::string(c.name) + ".000";
        VkScoreSampleRule* maker = addSample(path);
        ASSERT_TRUE(maker->createRuleFile(rules.c_str(), "张三", Day()));
        // Picks the file to spoil: for b.dxf the rule file b.dxf.000, otherwise the sample file,
        // which has the drawing's name with .ovr as extension, such as a.ovr.
        const fs::path file =
            c.ruleFile ? folder / rules : fs::path(path).replace_extension(".ovr");
        // mkfifo fails on a name that exists, so the good file goes first. The bytes for the other
        // cases are given with their length of 5, since a string made from the literal alone would
        // end at its first zero byte.
        fs::remove(file);
        if (c.pipe)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else
            std::ofstream(file, std::ios::binary) << std::string("\x03\0\0\0\x07", 5);
        const std::string shown = run("AddandOpenSamplePaper", {"@" + path});
        EXPECT_NE(shown.find(Message("文件 " + file.string() + " 损坏！")), std::string::npos)
            << shown;
    }
}

TEST_F(SampleCommandsTest, UnsavedRuleEditsAreOfferedBeforeTheSampleGoes) {
    const struct {
        const char* command;
        std::vector<std::string> before; // answers before the save question
    } kCases[] = {
        {"AddandOpenSamplePaper", {}},
        {"ReloadSampleLib", {"@yes"}},
    };
    for (const auto& c : kCases) {
        context->rules()->clearSamples();
        VkScoreSampleRule* sample = addSample(copySample("one.dxf"));
        giveRuleFiles(sample, {"R"});
        ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
        // Guards the precondition: the save question comes only for a modified rule file, so
        // without this flag the test would prove nothing.
        ASSERT_TRUE(sample->isRuleFileModified("R"));
        // Answers are used up in the order the questions come. AddandOpenSamplePaper gets the
        // drawing and then yes to saving; ReloadSampleLib gets yes to the reload and then yes to
        // saving.
        std::vector<std::string> answers = c.before;
        if (std::string(c.command) == "AddandOpenSamplePaper") {
            const std::string plan = copySample("plan.dxf");
            answers.push_back("@" + plan);
        }
        answers.push_back("@yes");
        const std::string shown = run(c.command, answers);
        EXPECT_NE(shown.find("是否保存当前评分规则？"), std::string::npos) << c.command << shown;
        // A fresh object reads the files back, so the one item counted must have reached the disk.
        // The old sample pointer is not used after the command, which replaced the list it
        // belonged to.
        VkScoreSampleRule reread(HrString((folder / "one.dxf").c_str()));
        reread.loadSampleFile();
        ASSERT_TRUE(reread.loadRuleFile("R")) << c.command;
        EXPECT_EQ(reread.scoreRules().size(), 1u) << c.command;
        // ReloadSampleLib has put a new context in place of the old one, so the pointer is renewed
        // before anything else uses it.
        context = ScoreAppContext::get();
    }
}

// The results are shown from any state; rule editing ends first with its rules written,
// and a write that fails is told.
TEST_F(SampleCommandsTest, EditScoreResultLeavesRuleEditingThenShowsTheResults) {
    // Each round starts with the same unsaved item, and written tells whether it reached the disk.
    // From idle nothing saves it and R reads back with 0 items; leaving rule editing writes it,
    // which gives 1.
    const struct {
        int state;
        bool blocked;
        const char* told; // null: nothing
        size_t written;   // items of the rule file as read back
    } kCases[] = {
        {WorkStateIdle, false, nullptr, 0},
        {WorkStateRuleEditing, false, nullptr, 1},
        {WorkStateRuleEditing, true, "R保存失败！", 0},
    };
    for (const auto& c : kCases) {
        // The trace number packs both inputs: the last digit is 1 for a blocked file, and the
        // digits before it are the state.
        SCOPED_TRACE(c.state * 10 + c.blocked);
        context->rules()->clearSamples();
        // The rounds reuse the names one.dxf and R, so the folder is emptied to keep a written or
        // blocked R from reaching the next round.
        fs::remove_all(folder);
        fs::create_directories(folder);
        VkScoreSampleRule* sample = addSample(copySample("one.dxf"));
        giveRuleFiles(sample, {"R"});
        ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
        if (c.blocked)
            blockFile(folder / "R");
        context->setWorkState(c.state);
        const std::string shown = run("EditScoreResult");
        EXPECT_EQ(context->workState(), WorkStateIdle);
        EXPECT_NE(shown.find(kResultDialog), std::string::npos) << shown;
        if (c.told) {
            // The failure must be told before the results appear. A text that is missing is found
            // at npos, the largest value, so this check also fails when the message never came.
            EXPECT_LT(shown.find(Message(c.told)), shown.find(kResultDialog)) << shown;
        } else {
            EXPECT_EQ(shown.find("保存失败"), std::string::npos) << shown;
        }
        // The blocked round skips the read-back, so the 0 in its row is never compared.
        if (!c.blocked) {
            VkScoreSampleRule reread(HrString((folder / "one.dxf").c_str()));
            reread.loadSampleFile();
            ASSERT_TRUE(reread.loadRuleFile("R"));
            EXPECT_EQ(reread.scoreRules().size(), c.written);
        }
    }
}

TEST_F(SampleCommandsTest, AddSampleRefusesAListedDrawingAndKeepsAFailedSave) {
    const std::string one = copySample("one.dxf");
    VkScoreSampleRule* sample = addSample(one);
    // The drawing is already listed, so the command must name it in its refusal and leave the
    // count at 1 instead of adding a duplicate.
    std::string shown = run("AddSamplePaper", {"@" + one});
    EXPECT_NE(shown.find(Message(one + "已经添加，请重新选择样卷！")), std::string::npos) << shown;
    EXPECT_EQ(context->rules()->sampleCount(), 1);

    giveRuleFiles(sample, {"R"});
    ASSERT_TRUE(sample->appendSubjectiveRule("主观", 10));
    // From here on R cannot be written, so both commands below meet a save that fails before they
    // could switch samples.
    blockFile(folder / "R");
    for (const char* command : {"AddSamplePaper", "SetCurSample"}) {
        const std::string two = copySample("two.dxf");
        shown = run(command, {"@" + two});
        EXPECT_NE(shown.find(Message("保存评分规则失败！")), std::string::npos) << command;
        // A failed save stops the command: the old sample stays current and keeps its item and its
        // modified flag, so the edit is not lost and can be saved later.
        EXPECT_EQ(context->rules()->currentSample(), sample) << command;
        EXPECT_EQ(sample->scoreRules().size(), 1u) << command;
        EXPECT_TRUE(sample->isRuleFileModified("R")) << command;
    }
    // Two commands were given two.dxf and neither may have listed it, so the count is still that
    // of one.dxf alone.
    EXPECT_EQ(context->rules()->sampleCount(), 1);
}

TEST_F(SampleCommandsTest, SetCurSamplePicksTheOnlyRuleFileQuietly) {
    // Only a single rule file can be taken without a choice: {"A"} makes A current, while no file
    // or two files leave the current name empty.
    const struct {
        std::vector<const char*> files;
        const char* picked;
    } kCases[] = {{{}, ""}, {{"A"}, "A"}, {{"A", "B"}, ""}};
    int n = 0;
    for (const auto& c : kCases) {
        // Samples of earlier rounds stay listed, so each round uses its own drawing, s0.dxf to
        // s2.dxf.
        const std::string number = std::to_string(n++);
        const std::string path = copySample("s" + number + ".dxf");
        VkScoreSampleRule* sample = addSample(path, false);
        giveRuleFiles(sample, c.files);
        sample->loadSampleFile(); // as a library sample: no current rule file yet
        // SetCurSample takes the drawing's name from this slot; with the slot empty it would
        // change nothing.
        putFileName(context->currentSamplePath(), path);
        run("SetCurSample");
        ASSERT_EQ(context->rules()->currentSample(), sample);
        EXPECT_EQ(Text(sample->currentRuleFileName()), c.picked);
    }
}

// The outcome follows from the rule files. None, or two without a choice, lead to rule file
// setting with a message; a single one leads straight to rule editing, whether or not it was made
// current before; a damaged one is reported and ends in idle.
TEST_F(SampleCommandsTest, CreateCurDocSampleChoosesTheRuleFileOrSaysWhy) {
    const struct {
        std::vector<const char*> files;
        bool setCurrent;
        bool damage;
        const char* message; // "" none
        int state;
    } kCases[] = {
        {{}, false, false, "请先创建评分规则文件！", WorkStateRuleFileSetting},
        {{"A", "B"}, false, false, "请设置当前评分规则！", WorkStateRuleFileSetting},
        {{"A"}, false, false, "", WorkStateRuleEditing},
        {{"A"}, true, false, "", WorkStateRuleEditing},
        {{"A"}, true, true, "文件 A 损坏！", WorkStateIdle},
    };
    int n = 0;
    for (const auto& c : kCases) {
        // n is raised here already, so the failure texts count rounds from 1 while the drawings
        // start at c0.dxf.
        const std::string number = std::to_string(n++);
        const std::string path = copySample("c" + number + ".dxf");
        VkScoreSampleRule* sample = addSample(path, false);
        giveRuleFiles(sample, c.files);
        // Read back as a library sample is: no current rule file until one is chosen.
        sample->loadSampleFile();
        if (c.setCurrent) {
            ASSERT_TRUE(sample->setCurrentRuleFile("A"));
        }
        // The file is spoiled after it was made current, so the command notices the damage only if
        // it reads the file again.
        if (c.damage)
            std::ofstream(folder / "A") << "damaged";
        ASSERT_TRUE(openDrawing(path));
        // This state is not the expected result of any row, so a match below shows that the
        // command itself set the state.
        context->setWorkState(WorkStateExamPaperSetting);
        const std::string shown = run("CreateCurDocSample");
        if (*c.message) {
            EXPECT_NE(shown.find(Message(c.message)), std::string::npos) << n << shown;
        } else {
            EXPECT_EQ(shown.find("Message"), std::string::npos) << n << shown;
        }
        EXPECT_EQ(context->rules()->currentSample(), sample) << n;
        EXPECT_EQ(context->workState(), c.state) << n;
        // Rule files lie beside the drawings in one folder, so A and B would still be there for
        // the next round. Removing a name that does not exist is no error.
        fs::remove(folder / "A");
        fs::remove(folder / "B");
    }
    // A document that is no listed sample, even one differing only in letter case.
    ASSERT_TRUE(openDrawing(copySample("C0.dxf")));
    // The last round ended in idle; another state is set so that the refusal can be seen to leave
    // it alone.
    context->setWorkState(WorkStateExamPaperSetting);
    EXPECT_NE(run("CreateCurDocSample").find(Message("错误的评分样卷")), std::string::npos);
    EXPECT_EQ(context->workState(), WorkStateExamPaperSetting);
}

TEST_F(SampleCommandsTest, SlotCommandsWithEmptySlotsOnlyLog) {
    VkScoreSampleRule* sample = addSample(copySample("one.dxf"));
    // Empties the slot by hand, so that no name left in it gives the commands something to work
    // on.
    FreePathChain(context->currentSamplePath());
    for (const char* command : {"OpenSamplePaper", "CloseSamplePaper", "SetCurSample"}) {
        // Set before each command: still being in rule editing afterwards shows that the command
        // gave up before it ended the editing.
        context->setWorkState(WorkStateRuleEditing);
        EXPECT_EQ(run(command).find("Message"), std::string::npos) << command;
        EXPECT_EQ(context->workState(), WorkStateRuleEditing) << command;
        EXPECT_EQ(context->rules()->currentSample(), sample) << command;
    }
}

TEST_F(SampleCommandsTest, CloseLeavesTheOpenFlagToTheDocumentThatCloses) {
    const std::string path = copySample("one.dxf");
    VkScoreSampleRule* sample = addSample(path);
    ASSERT_TRUE(openDrawing(path));
    ASSERT_TRUE(sample->isDrawingOpen());
    putFileName(context->closeSamplePath(), path);
    run("CloseSamplePaper");
    // Opening the drawing set the flag without any sample command, and the end of the document
    // clears it again.
    EXPECT_FALSE(sample->isDrawingOpen());
    EXPECT_EQ(dnDocManagerPtr()->documentCount(), 0);

    // A name that no document has: nothing closes, the flag stays as it is.
    ASSERT_TRUE(openDrawing(path));
    // Differs from the open one.dxf in letter case only, and names are compared exactly, so no
    // document matches.
    putFileName(context->closeSamplePath(), (folder / "ONE.dxf").string());
    run("CloseSamplePaper");
    EXPECT_TRUE(sample->isDrawingOpen());
    // The slot is emptied even when nothing was closed, so a stale name cannot reach the next
    // close.
    EXPECT_EQ(*context->closeSamplePath(), nullptr);
}

TEST_F(SampleCommandsTest, ReloadAsksThenStartsAfreshKeepingTheStyle) {
    context->rules()->clearSamples();
    const HrString library = GetCurrentLibraryFolder();
    // All three are copies of the same valid drawing, so only the extension decides: .dxf and .DXF
    // are taken into the library list, .txt is not.
    for (const char* name : {"lower.dxf", "UPPER.DXF", "other.txt"})
        fs::copy_file(fs::path(ORV_SHIPPED_DATA) / "样卷库/示例样卷.dxf",
                      fs::path(library.text()) / name, fs::copy_options::overwrite_existing);
    addSample(copySample("one.dxf"));
    context->setUiStyle(0);
    run("ReloadSampleLib", {"@no"});
    // Answering no must leave the very same context object in place, with its list untouched.
    EXPECT_EQ(ScoreAppContext::get(), context);
    EXPECT_EQ(context->rules()->sampleCount(), 1);

    run("ReloadSampleLib", {"@yes"});
    // The old context is gone after a yes. The new one must carry over style 0, be ready for use
    // and have no current sample.
    context = ScoreAppContext::get();
    EXPECT_EQ(context->uiStyle(), 0);
    EXPECT_TRUE(context->isUiReady());
    EXPECT_EQ(context->rules()->currentSample(), nullptr);
    std::vector<std::string> names;
    for (VkScoreSampleRule* s : context->rules()->samples())
        names.push_back(fs::path(s->getTag().text()).filename().string());
    for (const char* name : {"lower.dxf", "UPPER.DXF"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "other.txt"), names.end());
}

// The drawings open when the library is reloaded stay open for the new context: item
// commands work on them at once, and one close still ends them.
TEST_F(SampleCommandsTest, ReloadCountsTheSampleDrawingsAlreadyOpen) {
    const fs::path plan = fs::path(GetCurrentLibraryFolder().text()) / "plan.dxf";
    fs::copy_file(fs::path(ORV_SHIPPED_DATA) / "样卷库/示例样卷.dxf", plan,
                  fs::copy_options::overwrite_existing);
    // Opened before the reload, so the new context sees no opening of it and has to count the
    // documents the host already holds.
    ASSERT_TRUE(openDrawing(plan.string()));
    run("ReloadSampleLib", {"@yes"});
    context = ScoreAppContext::get();
    VkScoreSampleRule* sample = context->rules()->findSample(HrString(plan.c_str()));
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->isDrawingOpen());
    // Exactly 1 matters: a drawing counted twice would still pass for open after the single close
    // below.
    EXPECT_EQ(sample->openCount(), 1);

    putFileName(context->currentSamplePath(), plan.string());
    run("SetCurSample");
    ASSERT_EQ(context->rules()->currentSample(), sample);
    const std::string shown = run("HighlightAllScoreRule");
    EXPECT_EQ(shown.find("未打开"), std::string::npos) << shown;

    dnDocManagerPtr()->closeDocument(dnDocManagerPtr()->curDocument());
    EXPECT_FALSE(sample->isDrawingOpen());
}

// The test creates none of these paths, so cleaning must work without them on disk. A relative
// path is completed from the current directory, and a closing slash is dropped.
TEST(CommandFrameHelpers, PathsAreMadeAbsoluteAndClean) {
    const std::string here = fs::current_path().string();
    const struct {
        std::string given;
        std::string clean;
    } kCases[] = {
        {"/a/b/../c.dxf", "/a/c.dxf"},
        {"/a//b/./c.dxf", "/a/b/c.dxf"},
        {"rel/x.dxf", here + "/rel/x.dxf"},
        {"/a/b/", "/a/b"},
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(CleanAbsolutePath(HrString(c.given.c_str())).text(), c.clean.c_str());
}

} // namespace

namespace {

TEST_F(SampleCommandsTest, PanelCommandsShowTheAboutBox) {
    // Only the start of a dialog entry is looked for, so the box may change its title or text.
    EXPECT_NE(run("ScoreAbout", {"@ok"}).find("Dialog \""), std::string::npos);
}

// The guide beside the module and the sample library's folder go to the desktop's opener;
// when nothing shows them the user is told where they are, not left in silence, even when the
// opener takes seconds to give up. The window is not held meanwhile: the command has ended
// before the opener has.
TEST_F(SampleCommandsTest, HelpAndTheSampleFolderAreOpenedOrTheUserToldWhereTheyAre) {
    const std::string guide = Text(context->moduleFolder()) + "帮助/help.html";
    ASSERT_TRUE(fs::is_regular_file(guide)); // the data folders are built beside the program
    const std::string library = Text(GetCurrentLibraryFolder());
    ASSERT_TRUE(fs::is_directory(library));
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    // With bin as the whole PATH the desktop's own xdg-open cannot be found. The scripts therefore
    // use shell built-ins and call sleep by its full path.
    setenv("PATH", bin.c_str(), 1);
    const struct {
        const char* command;
        std::string path;
        std::string told;
    } kOpened[] = {
        {"OpenHelpChm", guide, Message("无法用浏览器打开帮助：\n" + guide)},
        {"OpenSampleDirectory", library, Message("无法用文件管理器打开样卷文件夹：\n" + library)},
    };
    const struct {
        const char* name;
        const char* opener; // the body of xdg-open; it leaves "$0.ended" when it ends
        bool told;
    } kCases[] = {
        {"nothing to show it", "echo 'no method available' >&2\n: > \"$0.ended\"\nexit 3\n", true},
        {"nothing, found after 4 s",
         "/bin/sleep 4\necho 'no method available' >&2\n: > \"$0.ended\"\nexit 3\n", true},
        {"shown", "printf '%s' \"$1\" > \"$0.opened\"\n: > \"$0.ended\"\n", false},
    };
    for (const auto& opened : kOpened) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(opened.command) + ", " + c.name);
            const fs::path opener = bin / "xdg-open";
            // A marker left by the previous opener would make the loop below believe that the new
            // one had already ended.
            fs::remove(bin / "xdg-open.ended");
            // The temporary stream closes at the end of this statement, so the script is complete
            // on disk before a command starts it.
            std::ofstream(opener) << "#!/bin/sh\n" << c.opener;
            fs::permissions(opener, fs::perms::owner_all);
            // Nothing may be told yet when run() returns. In the 4-second case this shows that the
            // command did not wait for the opener.
            EXPECT_EQ(run(opened.command).find(opened.told), std::string::npos);
            // The opener's end reaches the window through its event loop.
            QElapsedTimer waited;
            waited.start();
            bool told = false;
            qint64 endedAt = -1;
            // Ends once the user is told, 1 s after the opener ended, or after 20 s at the latest.
            // An opener that ends at about 4000 ms is thus watched until about 5000 ms, and one
            // that succeeds gets the same second in which no message may come.
            while (!told && waited.elapsed() < 20000 &&
                   (endedAt < 0 || waited.elapsed() < endedAt + 1000)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                told = DnHost::transcript().find(opened.told) != std::string::npos;
                if (endedAt < 0 && fs::exists(bin / "xdg-open.ended"))
                    endedAt = waited.elapsed();
            }
            EXPECT_EQ(told, c.told) << DnHost::transcript();
        }
        // The opener was given the page or folder itself, one argument, no doubled separator.
        std::ifstream shown(bin / "xdg-open.opened");
        // Only the third script writes this file, and it overwrites it, so after the inner loop it
        // holds the argument of the command just tested.
        std::string given;
        std::getline(shown, given);
        EXPECT_EQ(given, opened.path);
        EXPECT_EQ(given.find("//"), std::string::npos);
    }
    // Later tests in this process need the real PATH. Only EXPECT checks stand between the change
    // and this line, since a failed ASSERT would return without restoring it.
    setenv("PATH", savedPath.c_str(), 1);
}

} // namespace
