/*
 * Drives the main panel through the left palette set held by the application context. Both
 * functions return silently until the context reports the UI as ready. A ready UI without a
 * palette set is logged and shown to the user.
 */
#include "palette/PanelRefresh.h"

#include "core/Log.h"
#include "core/ScoreAppContext.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"

namespace {

void ReportNoPaletteSet() {
    // The box is owned by the host's frame, since the panel's own window is what is missing.
    WriteLog("HalvekTessarion主窗口生成失败", 1);
    DqModal::messageBox(dnedGetDftnFrame(), QString::fromUtf8("HalvekTessarion主窗口生成失败！"),
                        QString::fromUtf8("HalvekTessarion - 信息提示"), DqModal::kOkOnly,
                        DqModal::kInformation);
}

} // namespace

void SetMainPaletteBusy(bool busy) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !context->isUiReady())
        return;
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    if (!set) {
        ReportNoPaletteSet();
        return;
    }
    set->enablePanel(busy);
}

void OnlyUpdateUI() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !context->isUiReady())
        return;
    WriteLog("刷新主界面", 1);
    CVkUiPaletteSetLeft* set = context->leftPaletteSet();
    if (!set) {
        ReportNoPaletteSet();
        return;
    }
    set->focusPanel();
    set->dockLeft();
    set->refreshPanel();
}
