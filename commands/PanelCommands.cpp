#include "commands/PanelCommands.h"

#include "commands/CommandFrame.h"
#include "core/Folders.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "dialogs/CScoreAboutDlg.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "platform/win/WinShell.h"

#include <sys/stat.h>

void ShowScore() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("显示主界面", 1);
    context->setUiReady(true);
    OnlyUpdateUI();
}

void HideScore() {
    ModuleResourceGuard guard;
    WriteLog("隐藏主界面", 1);
}

void ModifyUIStyle() {
    ModuleResourceGuard guard;
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    WriteLog("改变UI风格", 1);
    if (context->uiStyle() == 0 || context->uiStyle() == 1)
        context->setUiStyle(1 - context->uiStyle());
    OnlyUpdateUI();
}

void AutoSwitch() {
    SetStateAndRefresh(nullptr, kKeepWorkState);
}

void ReexamScoreRule() {
    SetStateAndRefresh(nullptr, kKeepWorkState);
}

void AjustExamSamplePaper() {}

namespace {

bool Exists(const HrString& path) {
    struct stat info;
    return !path.isEmpty() && ::stat(path.text(), &info) == 0;
}

} // namespace

// The library that is loaded, not the shipped copy beside the module: changes
// made there would never be loaded.
void OpenSampleDirectory() {
    HrString folder = GetCurrentLibraryFolder();
    if (Exists(folder))
        ShellExecute(nullptr, "open", folder.text(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The user guide ships beside the plug-in as a page the desktop's browser shows; when none
// shows it, the user is told where it is.
void OpenHelpChm() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    const HrString guide = context->moduleFolder() + "帮助/help.html";
    if (!Exists(guide)) {
        ShowInfoMessage(guide + "不存在！");
        return;
    }
    if (reinterpret_cast<intptr_t>(
            ShellExecute(nullptr, "open", guide.text(), nullptr, nullptr, SW_SHOWNORMAL)) <= 32)
        ShowInfoMessage(HrString("无法用浏览器打开帮助：\n") + guide);
}

void ScoreAbout() {
    ModuleResourceGuard guard;
    CScoreAboutDlg dialog(dnedGetDftnFrame());
    DqModal::exec(&dialog);
}
