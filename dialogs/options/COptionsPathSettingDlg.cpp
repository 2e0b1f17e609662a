/*
 * Lets the user pick one sub-folder of the sample library and keeps its name in a working copy.
 * initPage lists the folders, selects the stored one and then connects the handlers. A pick is
 * stored at once, so transferSetting has no widget to read.
 */
#include "dialogs/options/COptionsPathSettingDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/ScoreStringArray.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "pathLabel", "样卷路径：", 27, 20, 49, 8},
    {ControlKind::Combo, "pathList", "", 73, 18, 103, 14},
    {ControlKind::Button, "pathReset", "重置", 17, 122, 50, 14},
};

constexpr DialogTemplate kTemplate{1055, "", 294, 144, kControls};

} // namespace

COptionsPathSettingDlg::COptionsPathSettingDlg() : CConfigTabDlg(kTemplate) {
    mTitle = HrString("路径设置");
}

void COptionsPathSettingDlg::initPage() {
    auto* list = control<QComboBox>("pathList");
    {
        const QSignalBlocker quiet(list);
        ScoreStringArray folders;
        ListFolder(GetSampleLibraryFolder(), HrString("*.*"), true, folders, false);
        list->clear();
        for (int i = 0; i < folders.count(); ++i)
            if (!folders.getAt(i).isEmpty())
                list->addItem(folders.getAt(i).toQString());
        // A stored folder that is gone shows no selection and stays stored.
        const HrString stored = mSetting.samplePath();
        // An empty stored path selects nothing and is not searched for.
        list->setCurrentIndex(stored.isEmpty() ? -1 : list->findText(stored.toQString()));
    }
    connect(list, &QComboBox::currentIndexChanged, this, [this, list](int index) {
        // Index -1 means no selection and must not overwrite the stored folder with an empty name.
        if (index >= 0 && !list->itemText(index).isEmpty())
            mSetting.setSamplePath(HrString(list->itemText(index)));
    });
    connect(control<QPushButton>("pathReset"), &QPushButton::clicked, this, [this, list] {
        mSetting.resetDefaults();
        // The selection is cleared without running the handler above, so the copy stays as
        // resetDefaults left it.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(-1);
    });
}

bool COptionsPathSettingDlg::transferSetting(bool toLive) {
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::pathSetting, toLive);
}
