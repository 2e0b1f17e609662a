// Plug-in load and unload, the key-store handshake and the reactors, driven
// through the real host library in this process.
#include "app_host_fixture.h"

#include "app/HostCommandTable.h"
#include "app/OrvelleApp.h"
#include "app/ScoreReactors.h"
#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/ScoreAppContext.h"
#include "platform/host/dnMainWnd.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

#include <string>

namespace {

// Sends the plug-in's entry point the messages a host would send, and checks what loading and
// unloading leave behind: registered commands, the context, the SAVETIME variable and the
// handshake values in the key store. The helpers read this state from the host and not from the
// plug-in. A test starts with the init message, and one that does not unload leaves that to
// TearDown. While the plug-in is loaded SAVETIME reads 0, and the unload brings back the earlier
// value.
int gModule; // stands for the module handle the host passes

// Asks the host each time, so a change made by a reactor is seen at once.
int SaveTime() {
    DnResBuf value;
    EXPECT_EQ(dnedGetVar("SAVETIME", &value), kDnRtNorm);
    return value.resval.rint;
}

// The value travels as a 16-bit short, so seconds must not exceed 32767.
void SetSaveTime(int seconds) {
    DnResBuf value;
    value.restype = kDnRtShort;
    value.resval.rint = static_cast<int16_t>(seconds);
    ASSERT_EQ(dnedSetVar("SAVETIME", &value), kDnRtNorm);
}

// Adds up one per command the host knows, so a partial registration shows as a number between 0
// and kHostCommandCount.
int RegisteredCount() {
    int count = 0;
    for (int i = 0; i < kHostCommandCount; ++i)
        count += AppHostTest::Commands()->hasCommand(HostCommandTable()[i].globalName);
    return count;
}

std::string DataFile(const char* name) {
    return std::string(ORV_TEST_DATA_DIR) + "/app/" + name;
}

class AppEntryTest : public AppHostTest {
protected:
    // Unloads the plug-in before the base class cleans up, also after a test that stopped early.
    // The refusal flag is static and would make later loads fail if it stayed set.
    void TearDown() override {
        if (OrvelleApp().isLoaded())
            OrvelleApp().entryPoint(DnRx::kUnloadAppMsg, &gModule);
        ScoreAppContext::setCreationRefused(false);
        AppHostTest::TearDown();
    }
    void expectHandshake(const char* name, const std::string& expected) {
        std::string text;
        DWORD size = 0;
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(ReadHandshake(name, text, size)) << name;
        EXPECT_EQ(text, expected) << name;
        EXPECT_EQ(size, 50u) << name;
    }
};

TEST_F(AppEntryTest, LoadAndUnload) {
    // A value other than 0, so that both switching it off and restoring it can be seen.
    SetSaveTime(10);
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 0);
    EXPECT_EQ(RegisteredCount(), kHostCommandCount);
    EXPECT_NE(ScoreAppContext::get(), nullptr);
    EXPECT_EQ(SaveTime(), 0);

    // Every drawing load publishes the main window.
    const std::string window = std::to_string(reinterpret_cast<intptr_t>(dqsw_dftnMainWnd()));
    // Twice, because the value has to be published on each drawing load and not just the first.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(OrvelleApp().entryPoint(DnRx::kLoadDwgMsg, nullptr), 0);
        expectHandshake("CADMAINWND", window);
    }
    EXPECT_EQ(OrvelleApp().entryPoint(DnRx::kUnloadDwgMsg, nullptr), 0);
    EXPECT_EQ(OrvelleApp().entryPoint(DnRx::kInvkSubrMsg, nullptr), 0);
    // A message code the plug-in does not know is answered with 0 as well, like those it has
    // nothing to do for.
    EXPECT_EQ(OrvelleApp().entryPoint(99, nullptr), 0);

    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kUnloadAppMsg, &gModule), 0);
    EXPECT_EQ(RegisteredCount(), 0);
    EXPECT_EQ(ScoreAppContext::get(), nullptr);
    EXPECT_EQ(SaveTime(), 10);
    expectHandshake("COMMAND", "False");
    expectHandshake("CADMAINWND", "0");
}

// Loads a second application object while the first is active. Its refused load, and its unload
// afterwards, must not touch the context, the commands or SAVETIME of the first.
TEST_F(AppEntryTest, SecondCopyIsRefusedAndLeavesTheFirstAlone) {
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 0);
    ScoreAppContext* first = ScoreAppContext::get();
    {
        COrvelleApp second;
        int other = 0;
        // Emptied first, so the message found below can come only from the refused load.
        DnHost::clearTranscript();
        EXPECT_EQ(second.entryPoint(DnRx::kInitAppMsg, &other), 3);
        EXPECT_NE(DnHost::transcript().find("HalvekTessarion已经加载，请先卸载！"),
                  std::string::npos)
            << DnHost::transcript();
        EXPECT_TRUE(second.isAlreadyLoaded());
        // The host may still send the unload message to a refused copy; it has to return 0 without
        // undoing the first copy's work.
        EXPECT_EQ(second.entryPoint(DnRx::kUnloadAppMsg, &other), 0);
    }
    EXPECT_EQ(ScoreAppContext::get(), first);
    EXPECT_EQ(RegisteredCount(), kHostCommandCount);
    std::string text;
    DWORD size = 0;
    EXPECT_FALSE(ReadHandshake("COMMAND", text, size)); // nothing written by the refused copy
    EXPECT_EQ(SaveTime(), 0);
}

// Forces context creation to fail and checks that the load returns 3 and leaves nothing half done,
// so that a second attempt can succeed.
TEST_F(AppEntryTest, LoadWithoutContextIsRefusedCleanly) {
    SetSaveTime(10);
    ScoreAppContext::setCreationRefused(true);
    EXPECT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 3);
    EXPECT_EQ(RegisteredCount(), 0);
    EXPECT_FALSE(OrvelleApp().isLoaded());
    EXPECT_EQ(SaveTime(), 10);
    // The mutex went with the refusal: the next load works.
    ScoreAppContext::setCreationRefused(false);
    EXPECT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 0);
    EXPECT_EQ(RegisteredCount(), kHostCommandCount);
}

// A value is handed back only if it was really read. 0 counts as read and is restored, whereas an
// unread 10 is ignored and the stored value is 15.
TEST(AppSavedSaveTime, OnlyAReadIntervalIsWrittenBack) {
    const struct {
        bool read;
        int value;
        bool restored;
        int expected;
    } cases[] = {{true, 10, true, 10}, {true, 0, true, 0}, {false, 10, false, 15}};
    for (const auto& c : cases) {
        SavedSaveTime saved;
        saved.remember(c.read, c.value);
        // Starts at -1, which no case expects, so a call that claims success without writing is
        // noticed.
        int out = -1;
        EXPECT_EQ(saved.valueToRestore(out), c.restored);
        EXPECT_EQ(saved.value(), c.expected);
        if (c.restored) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

// Tries to switch the interval on by typed command and by direct call; both times it reads 0 again
// at once.
TEST_F(AppEntryTest, SaveTimeStaysOffWhileLoaded) {
    SetSaveTime(10);
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 0);
    // Queued beforehand, because SETVAR asks for the variable name and then for its value.
    DnHost::queueAnswers({"SAVETIME", "10"});
    EXPECT_TRUE(DnHost::runCommandLine("SETVAR"));
    EXPECT_EQ(SaveTime(), 0);
    SetSaveTime(25);
    EXPECT_EQ(SaveTime(), 0);
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kUnloadAppMsg, &gModule), 0);
    // The value from before the load comes back, not the 25 tried in between.
    EXPECT_EQ(SaveTime(), 10);
    // Without the reactor the host keeps what it is given.
    SetSaveTime(25);
    EXPECT_EQ(SaveTime(), 25);
}

// Opens the same sample drawing twice and an unrelated one once. The sample counts its open
// documents, while the chain of opened files holds one node per sample until the last document is
// closed.
TEST_F(AppEntryTest, ReactorsFollowTheOpenSampleDrawings) {
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 0);
    ScoreAppContext* context = ScoreAppContext::get();
    const std::string samplePath = DataFile("sample.dxf");
    // Named exactly like the drawing opened below, which is how the document is matched to the
    // sample.
    auto* sample = new VkScoreSampleRule(HrString(samplePath.c_str()));
    int index = context->rules()->addSample(sample);
    ASSERT_GE(index, 0);
    context->rules()->setCurrentSampleIndex(index);
    SetRuleHintPending(true);
    // The address of the slot and not its content, as the head of the chain changes while drawings
    // open and close.
    PathObjectBase** opened = context->openedSampleFiles();
    auto chainLength = [&] {
        int n = 0;
        for (PathObjectBase* node = *opened; node; node = node->next())
            ++n;
        return n;
    };

    DnApDocManager* documents = dnDocManagerPtr();
    ASSERT_TRUE(documents->appContextOpenDocument(samplePath.c_str()));
    DnApDocument* first = documents->curDocument();
    ASSERT_TRUE(documents->appContextOpenDocument(samplePath.c_str()));
    DnApDocument* second = documents->curDocument();
    // Two separate documents on one file, so the open count has to reach 2 while the chain stays
    // at 1.
    ASSERT_NE(first, second);
    EXPECT_TRUE(sample->isOpen());
    EXPECT_EQ(sample->openCount(), 2);
    EXPECT_EQ(chainLength(), 1);

    ASSERT_TRUE(documents->appContextOpenDocument(DataFile("other.dxf").c_str()));
    DnApDocument* other = documents->curDocument();
    EXPECT_EQ(chainLength(), 1);
    // The hint came once, the sample drawing being open.
    EXPECT_FALSE(RuleHintPending());

    ASSERT_TRUE(documents->closeDocument(other));
    // Closing a drawing that is no sample must not lower the count.
    EXPECT_EQ(sample->openCount(), 2);
    ASSERT_TRUE(documents->closeDocument(first));
    // One of two documents is closed, so 2 becomes 1 and the sample still counts as open.
    EXPECT_EQ(sample->openCount(), 1);
    EXPECT_TRUE(sample->isOpen());
    EXPECT_EQ(chainLength(), 1);
    ASSERT_TRUE(documents->closeDocument(second));
    EXPECT_FALSE(sample->isOpen());
    EXPECT_EQ(chainLength(), 0);
}

// Runs commands by name and by identifier while loaded, and checks that the host no longer knows
// them after the unload.
TEST_F(AppEntryTest, CommandsRunAfterLoadAndAreUnknownAfterUnload) {
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &gModule), 0);
    EXPECT_TRUE(DnHost::runCommandLine("HideScore"));
    InvokeCommandById(commandId("ShowScore"));
    // Invoking by identifier only queues the command; it runs here, so the checks have to come
    // after this call.
    EXPECT_TRUE(DnHost::runPending());
    EXPECT_TRUE(ScoreAppContext::get()->isUiReady());
    expectHandshake("COMMAND", "True");
    ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kUnloadAppMsg, &gModule), 0);
    EXPECT_FALSE(DnHost::runCommandLine("HideScore"));
    expectHandshake("COMMAND", "False");
}

} // namespace
