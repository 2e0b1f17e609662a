// The command engine: identifiers in and out of range, texts, and dispatch through
// the real host main window, also from inside a command.
#include "app_host_fixture.h"

#include "core/CommandEngine.h"
#include "core/ScoreAppContext.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gRan;
// Identifier the next command body invokes in turn; a negative value means none.
CommandId gNestedId = -1;

// Stands in for a command body: records which command the host ran.
void RecordCommand() {
    gRan.push_back(DnHost::activeCommand());
    if (gNestedId >= 0) {
        CommandId nested = gNestedId;
        // Cleared before the call, or the nested body would find it still set and invoke itself
        // without end.
        gNestedId = -1;
        InvokeCommandById(nested);
    }
}

// One host and one context for the suite: the engine keeps no state between sends.
class AppCommandEngineTest : public ::testing::Test {
protected:
    // The host must run before the context and the commands can be made; the teardown undoes these
    // steps in reverse order.
    static void SetUpTestSuite() {
        ASSERT_TRUE(sSandbox.start());
        ASSERT_TRUE(ScoreAppContext::create());
        for (const char* name : {"SaveRuleFile", "AppendUnvisiableScoreRule", "OpenHelpChm",
                                 "SetCurrentRuleFile", "ShowScore"})
            ASSERT_TRUE(AppHostTest::Commands()->addCommand("AppTest", name, name, 0x400000,
                                                            &RecordCommand));
    }
    static void TearDownTestSuite() {
        AppHostTest::Commands()->removeGroup("AppTest");
        ScoreAppContext::destroy();
        sSandbox.stop();
    }
    void SetUp() override {
        ASSERT_NE(ScoreAppContext::get(), nullptr);
        gRan.clear();
        gNestedId = -1;
    }
    CommandFuncEngine* engine() { return ScoreAppContext::get()->commandEngine(); }
    static HostSandbox sSandbox;
};
HostSandbox AppCommandEngineTest::sSandbox;

TEST_F(AppCommandEngineTest, RunsTheCommandOfAnIdentifier) {
    const struct {
        CommandId id;
        const char* command;
    } cases[] = {{83, "SaveRuleFile"},
                 {10, "AppendUnvisiableScoreRule"},
                 {527, "OpenHelpChm"},
                 {210, "ShowScore"},
                 {79, "SetCurrentRuleFile"}};
    for (const auto& c : cases) {
        gRan.clear();
        InvokeCommandById(c.id);
        // Invoking only queues the command text; the body runs here.
        DnHost::runPending();
        EXPECT_EQ(gRan, std::vector<std::string>{c.command}) << c.id;
    }
}

TEST_F(AppCommandEngineTest, IdentifiersWithoutCommandSendNothing) {
    int failures = DnHost::failureCount();
    // 0, 9, 15 and 999 lie inside the table but have no command; 1000, -1 and 100000 lie outside
    // it.
    for (CommandId id : {0, 9, 15, 999, 1000, -1, 100000}) {
        InvokeCommandById(id);
        EXPECT_TRUE(DnHost::runPending()) << id;
    }
    EXPECT_TRUE(gRan.empty());
    EXPECT_EQ(DnHost::failureCount(), failures);
}

TEST_F(AppCommandEngineTest, CommandRunFromACommandDoesNotBlock) {
    gNestedId = 79;
    InvokeCommandById(83);
    DnHost::runPending();
    // One runPending() call runs both, the outer command first, so the nested one was queued and
    // not waited for.
    EXPECT_EQ(gRan, (std::vector<std::string>{"SaveRuleFile", "SetCurrentRuleFile"}));
}

TEST_F(AppCommandEngineTest, TextsAndEntries) {
    HrString* save = engine()->commandText(83);
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(save->text(), "SaveRuleFile ");
    // 12 letters and the closing space make a length of 13; the terminating zero makes 14.
    EXPECT_EQ(save->length() + 1, 14); // the byte count sent
    int id = -1;
    EXPECT_TRUE(GetCommandIdByName(save, id));
    EXPECT_EQ(id, 83);

    // 999 is the last slot and holds an empty text, while 1000 is past the end and gives null.
    ASSERT_NE(engine()->commandText(999), nullptr);
    EXPECT_TRUE(engine()->commandText(999)->isEmpty());
    EXPECT_EQ(engine()->commandText(1000), nullptr);
    EXPECT_EQ(engine()->commandText(-1), nullptr);

    // Only entries handed out by the engine are known, and a miss leaves id alone.
    HrString foreign("SaveRuleFile ");
    // 7 is a marker: it must survive all three misses, the last of which is the engine's own but
    // empty entry.
    id = 7;
    EXPECT_FALSE(GetCommandIdByName(&foreign, id));
    EXPECT_FALSE(GetCommandIdByName(nullptr, id));
    EXPECT_FALSE(GetCommandIdByName(engine()->commandText(999), id));
    EXPECT_EQ(id, 7);
}

TEST_F(AppCommandEngineTest, IdentifierTableMatchesTheCommandNames) {
    ASSERT_EQ(CommandIdCount(), 89);
    for (int i = 0; i < CommandIdCount(); ++i) {
        CommandId id = CommandIdAt(i);
        std::string name = CommandNameOfId(id);
        HrString* text = engine()->commandText(id);
        ASSERT_NE(text, nullptr);
        // The text of an empty entry may be null, from which no std::string can be made.
        EXPECT_EQ(std::string(text->text() ? text->text() : ""), name.empty() ? "" : name + " ")
            << id;
        EXPECT_NE(engine()->callbackOf(id), nullptr) << id;
    }
}

TEST_F(AppCommandEngineTest, RebuildingTheMapKeepsTheSameCallbacks) {
    std::vector<CommandFuncEngine::PostCallback> before;
    for (int i = 0; i < CommandIdCount(); ++i)
        before.push_back(engine()->callbackOf(CommandIdAt(i)));
    engine()->buildCommandMap();
    // Still 89, so rebuilding replaces the entries and does not add to them.
    EXPECT_EQ(engine()->callbackCount(), 89);
    for (int i = 0; i < CommandIdCount(); ++i)
        EXPECT_EQ(engine()->callbackOf(CommandIdAt(i)), before[i]);
}

TEST_F(AppCommandEngineTest, NothingHappensWithoutAContext) {
    ScoreAppContext::destroy();
    InvokeCommandById(83);
    DnHost::runPending();
    EXPECT_TRUE(gRan.empty());
    // SetUp of the following tests requires the shared context, so it is put back here.
    ASSERT_TRUE(ScoreAppContext::create());
}

} // namespace
