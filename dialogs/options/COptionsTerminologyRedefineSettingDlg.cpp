/*
 * Lets the user rename the configurable terms and carries the names between this page's working
 * copy and the live settings. initPage builds the list and fills it from the working copy. The
 * reset button changes only that copy and the rows, so the live settings stay as they are until
 * transferSetting(true) reads column 1 back and passes the copy on.
 */
#include "dialogs/options/COptionsTerminologyRedefineSettingDlg.h"

#include <QPushButton>

#include "core/ScoreUtils.h"
#include "dialogs/options/RenameList.h"
#include "palette/VkCanEditReportCtrl.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Button, "termReset", "重置", 17, 122, 50, 14},
};

constexpr DialogTemplate kTemplate{1045, "", 294, 143, kControls};

} // namespace

COptionsTerminologyRedefineSettingDlg::COptionsTerminologyRedefineSettingDlg()
    : CConfigTabDlg(kTemplate) {
    mTitle = HrString("术语设置");
}

void COptionsTerminologyRedefineSettingDlg::initPage() {
    mList = MakeRenameList(this, "termList");
    fill();
    connect(control<QPushButton>("termReset"), &QPushButton::clicked, this, [this] {
        mSetting.resetDefaults();
        fill();
    });
}

void COptionsTerminologyRedefineSettingDlg::fill() {
    mList->deleteItemsByState(kStateAll);
    const OptionsReplaceStringSetting defaults;
    for (int i = 0; i < OptionsReplaceStringSetting::kTermCount; ++i) {
        mList->insertItem(i, defaults.term(i).toQString());
        mList->setItemText(i, 1, mSetting.term(i).toQString());
    }
}

bool COptionsTerminologyRedefineSettingDlg::transferSetting(bool toLive) {
    // mList stays null until initPage has run; a transfer before that passes the working copy on
    // as it stands.
    if (toLive && mList) {
        mList->endEdit(true);
        // Rows are matched to terms by index, so a wrong row count stops the transfer before a
        // term is changed.
        if (mList->getItemCountByState(kStateAll) != OptionsReplaceStringSetting::kTermCount) {
            NoteUnexpected();
            return false;
        }
        for (int i = 0; i < OptionsReplaceStringSetting::kTermCount; ++i)
            mSetting.setTerm(i, HrString(mList->getItemText(i, 1)));
    }
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::replaceStringSetting, toLive);
}
