/*
 * Offers the installed hosts in a drop-down and stores the display name picked as the host
 * version. initPage reads the stored name and the host list first, since fill needs both, and
 * connects the signals last. A pick stays in the widget until transferSetting writes it to the
 * working copy; before that it causes at most a notice that the change takes effect at the next
 * start.
 */
#include "dialogs/options/COptionsInitCadPathSettingDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/ui/DqModal.h"

namespace {

constexpr ControlRow kControls[] = {
    // The label's box holds its text in the dialog font; the list starts after it.
    {ControlKind::Static, "hostLabel", "默认DRAFTEON+平台：", 23, 19, 80, 8},
    {ControlKind::Combo, "hostList", "", 106, 17, 165, 14},
    {ControlKind::Button, "hostReset", "重置", 17, 109, 50, 14},
};

constexpr DialogTemplate kTemplate{1078, "", 294, 135, kControls};

} // namespace

COptionsInitCadPathSettingDlg::COptionsInitCadPathSettingDlg() : CConfigTabDlg(kTemplate) {
    mTitle = HrString("DRAFTEON+平台设置");
}

// The static outlives the page, so the text is still known when the sheet is opened again in the
// same run.
HrString& COptionsInitCadPathSettingDlg::lastAnnounced() {
    static HrString text("");
    return text;
}

void COptionsInitCadPathSettingDlg::initPage() {
    mList = control<QComboBox>("hostList");
    mStored = mSetting.cadVersion();
    mHosts = ListInstalledHosts();
    fill();
    connect(mList, &QComboBox::currentIndexChanged, this,
            &COptionsInitCadPathSettingDlg::selectionChanged);
    connect(control<QPushButton>("hostReset"), &QPushButton::clicked, this,
            &COptionsInitCadPathSettingDlg::reset);
}

void COptionsInitCadPathSettingDlg::fill() {
    const QSignalBlocker quiet(mList);
    mList->clear();
    // No host: an empty list. Several: an empty entry first, to start none by choice.
    QStringList names;
    if (mHosts.size() > 1)
        names << QString();
    for (const InstalledHost& host : mHosts)
        names << QString::fromStdString(host.displayName);
    // Compares UTF-8 bytes, so the order does not depend on the locale. The empty entry sorts
    // before every name and so stays at index 0.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    mList->addItems(names);
    if (mHosts.empty()) {
        mList->setCurrentIndex(-1);
        return;
    }
    // findText gives -1 for a stored host that is not in the list, and max turns that into 0, the
    // empty entry. A single host is selected whatever was stored.
    const int stored = mList->findText(mStored.toQString());
    mList->setCurrentIndex(mHosts.size() == 1 ? 0 : std::max(stored, 0));
    mList->setFocus();
}

void COptionsInitCadPathSettingDlg::announce() {
    DqModal::messageBox(this, QString::fromUtf8("本次设置将在系统下次启动时生效！"),
                        QString::fromUtf8("HalvekTessarion - DRAFTEON+平台设置"), DqModal::kOkOnly);
}

void COptionsInitCadPathSettingDlg::selectionChanged() {
    const HrString chosen(mList->currentIndex() >= 0 ? mList->currentText() : QString());
    if (!(chosen == mStored) && !(chosen == lastAnnounced()))
        announce();
    // Recorded even when no notice was shown. With A stored, picking B announces, going back to A
    // records A, and picking B again announces once more.
    lastAnnounced() = chosen;
}

void COptionsInitCadPathSettingDlg::reset() {
    if (mHosts.size() == 1)
        return;
    // Taken before the selection moves, because the notice below depends on what was selected
    // until now.
    const QString before = mList->currentIndex() >= 0 ? mList->currentText() : QString();
    {
        // Keeps selectionChanged out, as reset decides about the notice itself.
        const QSignalBlocker quiet(mList);
        mList->setCurrentIndex(mList->count() > 0 ? 0 : -1);
    }
    if (!before.isEmpty() && !mStored.isEmpty())
        announce();
}

bool COptionsInitCadPathSettingDlg::transferSetting(bool toLive) {
    // mList is null until initPage has run, so a page without widgets leaves the stored version
    // alone.
    if (toLive && mList)
        mSetting.setCadVersion(HrString(mList->currentIndex() >= 0 ? mList->currentText() : ""));
    return TransferWorkingCopy(mSetting, &OptionsSettingSet::initCadPathSetting, toLive);
}
