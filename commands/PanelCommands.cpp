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

// Holds the watches of openers still running; they go with the module, never after it.
QObject& OpenerWatches() {
    static QObject watches;
    return watches;
}

// Asks the desktop to open the file or folder; when no program shows it (none installed: an
// opener may take seconds to give up, and the window keeps working meanwhile) the user is told
// where it is, in the words given.
void OpenOrTellWhere(const HrString& path, const char* notShown) {
    const HrString told = HrString(notShown) + path;
    int ended = -1;
    if (reinterpret_cast<intptr_t>(ShellExecuteWatched(nullptr, "open", path.text(), nullptr,
                                                       nullptr, SW_SHOWNORMAL, &ended)) <= 32) {
        ShowInfoMessage(told);
        return;
    }
    auto* watch = new QSocketNotifier(ended, QSocketNotifier::Read, &OpenerWatches());
    QObject::connect(watch, &QSocketNotifier::activated, watch, [watch, ended, told] {
        watch->setEnabled(false);
        watch->deleteLater();
        if (!ShellOpenerShowedIt(ended))
            ShowInfoMessage(told);
    });
}

} // namespace

// The library that is loaded, not the shipped copy beside the module: changes
// made there would never be loaded.
void OpenSampleDirectory() {
    HrString folder = GetCurrentLibraryFolder();
    if (Exists(folder))
        OpenOrTellWhere(folder, "无法用文件管理器打开样卷文件夹：\n");
}

// The user guide ships beside the plug-in as a page the desktop's browser shows.
void OpenHelpChm() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    const HrString guide = context->moduleFolder() + "帮助/help.html";
    if (!Exists(guide)) {
        ShowInfoMessage(guide + "不存在！");
        return;
    }
    OpenOrTellWhere(guide, "无法用浏览器打开帮助：\n");
}

void ScoreAbout() {
    ModuleResourceGuard guard;
    CScoreAboutDlg dialog(dnedGetDftnFrame());
    DqModal::exec(&dialog);
}
