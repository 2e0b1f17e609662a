#pragma once
// Tab 1: the three highlight colours, the match precision and the marker line width.
// Object names: "matchColour1", "matchColour2", "matchColour3" (open the host's colour
// dialog), "matchPrecision", "matchLineWidth" ("细", "中", "粗"), "matchReset".
#include "core/OptionsColorSetting.h"
#include "dialogs/options/CConfigTabDlg.h"

class QComboBox;
class QLineEdit;

class COptionsMatchSettingDlg : public CConfigTabDlg {
    Q_OBJECT
public:
    COptionsMatchSettingDlg();
    bool transferSetting(bool toLive) override;

    // The precision a text stands for: a number above 0 written with digits and at most
    // one point; false for anything else.
    static bool readPrecision(const QString& text, double& precision);

protected:
    void initPage() override;

private:
    void showSetting();
    void chooseColour(int index);

    OptionsColorSetting mSetting;
    QLineEdit* mPrecision = nullptr;
    QComboBox* mLineWidth = nullptr;
    QString mShownPrecision; // the text the page put there itself
};
