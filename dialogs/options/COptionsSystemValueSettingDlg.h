#pragma once
// Tab 4: the system variables offered as drawing units, with their labels edited in place.
// Object names: "varList" (column 1 edited; context menu "添加"), "varReset".
#include <QStringList>

#include "core/OptionsEnvVarSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class CVkCanEditReportCtrl;

class COptionsSystemValueSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsSystemValueSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    void initPage() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    void addVariable();
    void labelEdited(int row);
    QStringList columnTexts(int column) const;

    OptionsEnvVarSetting mSetting;
    CVkCanEditReportCtrl* mList = nullptr;
    QStringList mShownLabels; // the labels as last accepted, per row
};
