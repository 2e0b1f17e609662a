/*
 * Lets the user choose with two radio buttons whether the guide shows at start. initPage sets the
 * buttons from the page's working copy, and each click writes straight back to that copy.
 * transferSetting therefore reads no widget and only passes the copy on in the direction asked
 * for.
 */
#include "dialogs/options/COptionsGuideSettingDlg.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "guideLabel", "启动时是否显示：", 27, 20, 69, 8},
    {ControlKind::Radio, "guideYes", "是", 105, 20, 24, 10},
    {ControlKind::Radio, "guideNo", "否", 138, 20, 24, 10},
    {ControlKind::Button, "guideReset", "重置", 17, 122, 50, 14},
};

constexpr DialogTemplate kTemplate{2327, "", 294, 144, kControls};

} // namespace

COptionsGuideSettingDlg::COptionsGuideSettingDlg() : CConfigTabDlg(kTemplate) {
    mTitle = HrString("向导设置");
    mBrush = DialogBrushColour(0xE0BEAD);
}

void COptionsGuideSettingDlg::initPage() {
    mShowChoice = mSetting.showAtStart() ? 0 : 1;
    showChoice();
    // Both buttons share one handler that looks only at "guideYes". clicked comes from the user
    // and not from setChecked, so showChoice never writes the setting.
    for (const char* name : {"guideYes", "guideNo"})
        connect(control<QRadioButton>(name), &QRadioButton::clicked, this, [this] {
            mShowChoice = control<QRadioButton>("guideYes")->isChecked() ? 0 : 1;
            mSetting.setShowAtStart(mShowChoice == 0);
        });
    connect(control<QPushButton>("guideReset"), &QPushButton::clicked, this, [this] {
        mSetting.resetDefaults();
        // Set explicitly so that the copy agrees with the "是" shown below, whatever the defaults
        // hold.
        mSetting.setShowAtStart(true);
        mShowChoice = 0;
        showChoice();
    });
}

void COptionsGuideSettingDlg::showChoice() {
    control<QRadioButton>(mShowChoice == 0 ? "guideYes" : "guideNo")->setChecked(true);
}

bool COptionsGuideSettingDlg::transferSetting(bool toLive) {
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::guideSetting, toLive);
}
