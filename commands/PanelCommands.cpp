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

#include <QObject>
#include <QSocketNotifier>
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

void TellWhereTheGuideIs(const HrString& guide) {
    ShowInfoMessage(HrString("无法用浏览器打开帮助：\n") + guide);
}

// Holds the watches of openers still running; they go with the module, never after it.
QObject& OpenerWatches() {
    static QObject watches;
    return watches;
}

// An opener with no browser to start may take seconds to give up; the window keeps working
// meanwhile and the user is told when it does.
void WatchGuideOpener(int ended, const HrString& guide) {
    auto* watch = new QSocketNotifier(ended, QSocketNotifier::Read, &OpenerWatches());
    QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, ended, guide] {
        watch->setEnabled(false);
        watch->deleteLater();
        if (!ShellOpenerShowedIt(ended))
            TellWhereTheGuideIs(guide);
    });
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
    int ended = -1;
    if (reinterpret_cast<intptr_t>(ShellExecuteWatched(nullptr, "open", guide.text(), nullptr,
                                                       nullptr, SW_SHOWNORMAL, &ended)) <= 32)
        TellWhereTheGuideIs(guide);
    else
        WatchGuideOpener(ended, guide);
}

void ScoreAbout() {
    ModuleResourceGuard guard;
    CScoreAboutDlg dialog(dnedGetDftnFrame());
    DqModal::exec(&dialog);
}
