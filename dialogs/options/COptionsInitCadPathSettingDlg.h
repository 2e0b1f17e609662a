#pragma once
// Tab 7: the installed host version the launcher starts.
// Object names: "hostList" (drop-down of the installed hosts, sorted), "hostReset".
#include <vector>

#include "core/OptionsInitCadPathSetting.h"
#include "dialogs/options/CConfigTabDlg.h"
#include "dialogs/options/InstalledHosts.h"

class QComboBox;

class COptionsInitCadPathSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsInitCadPathSettingDlg();
    bool transferSetting(bool toLive) override;

    // The text last announced as taking effect at the next start, for the whole run.
    static HrString& lastAnnounced();

protected:
    void initPage() override;

private:
    void fill();
    void selectionChanged();
    void reset();
    void announce();

    QComboBox* mList = nullptr;
    OptionsInitCadPathSetting mSetting;
    HrString mStored; // the host version as loaded when the sheet opened
    std::vector<InstalledHost> mHosts;
};
