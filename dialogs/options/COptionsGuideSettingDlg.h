#pragma once
// Tab 5: whether the welcome dialog shows when the host starts.
// Object names: "guideYes", "guideNo" (radio buttons "是", "否"), "guideReset".
#include "core/OptionsGuideSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class COptionsGuideSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsGuideSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    void initPage() override;

private:
    void showChoice();

    OptionsGuideSetting mSetting;
    int mShowChoice = 0; // 0 "是", 1 "否"
};
