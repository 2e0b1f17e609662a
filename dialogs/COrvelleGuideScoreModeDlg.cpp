/*
 * Shows the scoring mode held in the context and flips it at each press of the mode button. The
 * dialog keeps no copy of the mode, so the change is in force at once and closing the dialog does
 * not undo it.
 */
#include "dialogs/COrvelleGuideScoreModeDlg.h"

#include <QPushButton>

#include "core/ScoreAppContext.h"
#include "palette/VkUiPaletteSetLeft.h"
#include "palette/VkUiScoreMainDlgLeftBar.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "promptText", "请点击按钮设置评分模式！", 17, 17, 65, 22},
    {ControlKind::Button, "modeButton", "向导模式", 23, 41, 50, 14},
    {ControlKind::DefaultButton, kIdOk, "确定", 23, 60, 50, 14},
};

constexpr DialogTemplate kTemplate{1092, "", 98, 79, kControls};

} // namespace

COrvelleGuideScoreModeDlg::COrvelleGuideScoreModeDlg(const char* caption, QWidget* parent)
    : TemplateDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    connect(control<QPushButton>("modeButton"), &QPushButton::clicked, this,
            &COrvelleGuideScoreModeDlg::toggleMode);
    showMode();
}

void COrvelleGuideScoreModeDlg::showMode() {
    ScoreAppContext* context = ScoreAppContext::get();
    // The text names the mode in force, not the one a press would bring; without a context it
    // shows guided mode.
    control<QPushButton>("modeButton")
        ->setText(QString::fromUtf8(context && context->isAutoMode() ? "自动模式" : "向导模式"));
}

void COrvelleGuideScoreModeDlg::toggleMode() {
    ScoreAppContext* context = ScoreAppContext::get();
    if (!context)
        return;
    context->setAutoMode(!context->isAutoMode());
    // Reads the mode back from the context, so it has to follow setAutoMode().
    showMode();
    // The panel's mode button tells the same mode.
    if (CVkUiPaletteSetLeft* set = context->leftPaletteSet())
        if (CVkUiScoreMainDlgLeftBar* bar = set->panel())
            bar->updateModeButton();
}
