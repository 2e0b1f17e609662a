// Bodies of the commands that only change the application context. They are
// weak so that the command code can take them over with fuller versions.
#include "core/ArgumentPaths.h"
#include "core/CommandBodies.h"
#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "rules/VkScoreSampleRule.h"

#include <new>

#define ORV_WEAK __attribute__((weak))

namespace {

// Sets the work state (when given) and refreshes the main window.
void SetStateAndRefresh(const char* logText, int state) {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    if (logText)
        WriteLog(logText, 1);
    if (state >= 0)
        context->setWorkState(state);
    OnlyUpdateUI();
}

// Every drawing (DXF) of the folder becomes a sample with its sample file; its rule
// file is read only when it becomes the current sample.
void LoadSamplesFromFolder(ScoreAppContext* context, const HrString& folder) {
    ScoreStringArray names;
    ListFolder(folder, "*.dxf", false, names, false);
    for (int i = 0; i < names.count(); ++i) {
        HrString name = names.getAt(i);
        if (name.isEmpty())
            continue;
        auto* sample = new (std::nothrow) VkScoreSampleRule(folder + name);
        if (!sample)
            break;
        sample->setInLibrary(true);
        sample->loadSampleFile();
        if (context->addSample(sample) < 0)
            delete sample;
    }
}

} // namespace

ORV_WEAK void LoadSampleLibrary() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("加载样卷库中所有样卷", 1);
    LoadSamplesFromFolder(context, GetCurrentLibraryFolder());
}

ORV_WEAK void AppendUnvisiableScoreRule() {}
ORV_WEAK void AjustExamSamplePaper() {}

ORV_WEAK void ShowScore() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("显示主界面", 1);
    context->setUiReady(true);
    OnlyUpdateUI();
}

ORV_WEAK void HideScore() {
    ModuleResourceGuard guard;
    WriteLog("隐藏主界面", 1);
}

ORV_WEAK void AutoSwitch() {
    SetStateAndRefresh(nullptr, -1);
}
ORV_WEAK void ReexamScoreRule() {
    SetStateAndRefresh(nullptr, -1);
}
ORV_WEAK void SubmitRunExam() {
    SetStateAndRefresh("提交评判试卷", WorkStateIdle);
}
ORV_WEAK void SubmitAnsExam() {
    SetStateAndRefresh("提交答卷", WorkStateIdle);
}
ORV_WEAK void ExitExamSet() {
    SetStateAndRefresh("退出试卷设置", WorkStateIdle);
}
// Leaves editing without saving: unsaved edits stay in memory.
ORV_WEAK void ExitEditScoreRule() {
    SetStateAndRefresh(nullptr, WorkStateIdle);
}

ORV_WEAK void ModifyUIStyle() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("改变UI风格", 1);
    if (context->uiStyle() == 0 || context->uiStyle() == 1)
        context->setUiStyle(1 - context->uiStyle());
    OnlyUpdateUI();
}

ORV_WEAK void RemoveAllExamPaper() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("移除所有试卷", 1);
    FreePathChain(context->examPaperPath());
    context->clearExamPapers();
    OnlyUpdateUI();
}
