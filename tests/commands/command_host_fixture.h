#pragma once
// The plug-in loaded into the real host library in this process: commands run as
// typed, prompts and modals answered from queued script lines, and what they show
// read back from the host's transcript.
#include "rules/ArgumentPathBuilders.h"
#include "rules/RuleTrees.h"
#include "tests/core/app_host_fixture.h"
#include "tests/palette/qt_app.h"

#include "app/OrvelleApp.h"
#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "platform/host/dnrxEntry.h"
#include "rules/DbHelp.h"
#include "rules/RuleFileEntry.h"
#include "rules/VkScoreSampleRule.h"

#include <QMainWindow>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class CommandHostTest : public AppHostTest {
protected:
    void SetUp() override {
        EnsureQtApp();
        AppHostTest::SetUp();
        // The host's main frame: questions are asked over it and the panel docks in it.
        mFrame = std::make_unique<QMainWindow>();
        mFrame->setCentralWidget(new QWidget);
        DnHost::setMainFrame(mFrame.get());
        ASSERT_EQ(OrvelleApp().entryPoint(DnRx::kInitAppMsg, &mModule), 0);
        context = ScoreAppContext::get();
        ASSERT_NE(context, nullptr);
        folder = fs::path(getenv("TMPDIR")) / "samples";
        fs::create_directories(folder);
    }
    void TearDown() override {
        DnHost::clearAnswers();
        if (OrvelleApp().isLoaded())
            OrvelleApp().entryPoint(DnRx::kUnloadAppMsg, &mModule);
        DnHost::setMainFrame(nullptr);
        mFrame.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        AppHostTest::TearDown();
    }

    // Runs a typed command with its answers; what the command line and the modals showed.
    std::string run(const std::string& command, const std::vector<std::string>& answers = {}) {
        DnHost::clearTranscript();
        DnHost::queueAnswers(answers);
        DnHost::runCommandLine(command);
        DnHost::runPending();
        DnHost::clearAnswers();
        return DnHost::transcript();
    }
    // A copy of the sample drawing shipped beside the plug-in.
    std::string copySample(const std::string& name) {
        fs::path to = folder / name;
        fs::copy_file(fs::path(ORV_SHIPPED_DATA) / "样卷库/示例样卷.dxf", to,
                      fs::copy_options::overwrite_existing);
        return to.string();
    }
    VkScoreSampleRule* addSample(const std::string& path, bool current = true) {
        auto* sample = new VkScoreSampleRule(HrString(path.c_str()));
        int index = context->rules()->addSample(sample);
        EXPECT_GE(index, 0);
        if (current) {
            context->rules()->setCurrentSampleIndex(index);
            FreePathChain(context->currentSamplePath());
            *context->currentSamplePath() = MakeObjectPath(sample->getTag(), nullptr, nullptr);
        }
        return sample;
    }
    static SYSTEMTIME Day() {
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 12;
        t.wDay = 14;
        return t;
    }
    bool openDrawing(const std::string& path) {
        return dnDocManagerPtr()->appContextOpenDocument(path.c_str());
    }
    void putFileName(PathObjectBase** slot, const std::string& name) {
        FreePathChain(slot);
        auto* node = new FileNamePathObject;
        node->setFileName(HrString(name.c_str()));
        node->appendPlainStep();
        *slot = node;
    }
    static std::string Text(const HrString& text) { return text.isEmpty() ? "" : text.text(); }
    static std::string Message(const std::string& text) { return ": " + text + " -> OK"; }
    // A rule file written into the way a failed save finds it: a folder of that name.
    void blockFile(const fs::path& path) {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::create_directories(path / "keep");
    }

    // Manual scoring up to the pre-processed state on that paper.
    void preprocess(const std::string& path) {
        putFileName(context->examPaperPath(), path);
        static_cast<FileNamePathObject*>(*context->examPaperPath())->setSamplePaper(false);
        run("OpenExamPaper");
        for (int i = 0; i < 3; ++i)
            run("ScoreExamToWork");
        ASSERT_EQ(context->workState(), WorkStatePreprocessed);
    }
    // The log written since the last call.
    std::string newLog() {
        std::string all;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
            if (entry.path().filename().string().rfind("VkOrvelle_", 0) == 0) {
                std::ifstream in(entry.path());
                all.append(std::istreambuf_iterator<char>(in), {});
            }
        }
        const std::string fresh = all.size() > mLogSeen ? all.substr(mLogSeen) : "";
        mLogSeen = all.size();
        return fresh;
    }

    ScoreAppContext* context = nullptr;
    fs::path folder;

private:
    int mModule = 0;
    size_t mLogSeen = 0;
    std::unique_ptr<QMainWindow> mFrame;
};

// The shipped sample copied as "plan.dxf", the only sample and current, its sample file
// read; with an empty rule file "R" made current unless the test asks for none.
class PlanSampleTest : public CommandHostTest {
protected:
    explicit PlanSampleTest(bool withRuleFile = true) : mWithRuleFile(withRuleFile) {}
    void SetUp() override {
        CommandHostTest::SetUp();
        context->rules()->clearSamples();
        path = copySample("plan.dxf");
        sample = addSample(path);
        sample->loadSampleFile();
        if (mWithRuleFile) {
            ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
        }
    }
    // Item 甲 of the two lines and item 乙 of the circle on layer "轮廓" of the open drawing.
    void addOutlineItems() {
        DbSampleHelp drawing;
        ASSERT_TRUE(drawing.attachCurrentDocument());
        ids.clear();
        ASSERT_TRUE(drawing.collectByLayer("轮廓", ids));
        ASSERT_EQ(ids.size(), 3u);
        ASSERT_TRUE(sample->appendEntityRuleFromIds({ids[0], ids[1]}, "甲", 10));
        ASSERT_TRUE(sample->appendEntityRuleFromIds({ids[2]}, "乙", 10));
    }

    std::string path;
    VkScoreSampleRule* sample = nullptr;
    std::vector<DnDbObjectId> ids;

private:
    bool mWithRuleFile;
};
