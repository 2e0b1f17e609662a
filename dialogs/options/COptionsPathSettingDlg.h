#pragma once
// Tab 6: the sub-folder of the sample library whose drawings are loaded as samples.
// Object names: "pathList" (drop-down of the library's sub-folders), "pathReset".
#include "core/OptionsPathSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class COptionsPathSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsPathSettingDlg();
    bool transferSetting(bool toLive) override;

protected:
    void initPage() override;

private:
    OptionsPathSetting mSetting;
};
