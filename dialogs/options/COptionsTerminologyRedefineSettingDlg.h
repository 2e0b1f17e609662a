#pragma once
// Tab 0: the thirteen configurable terms, each renamed in place beside its default.
// Object names: "termList" (column 1 edited), "termReset".
#include "core/OptionsReplaceStringSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class CVkCanEditReportCtrl;

class COptionsTerminologyRedefineSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsTerminologyRedefineSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    void initPage() override;

private:
    void fill();

    OptionsReplaceStringSetting mSetting;
    CVkCanEditReportCtrl* mList = nullptr;
};
