#pragma once
// Picker of a system variable to score, under its readable label, with the item's
// score. Run it with DqModal::exec; the caller sets the title.
//
// Object names of its widgets (for '@set' / '@click' script lines and tests):
//   "comboLabels"  drop-down of the settings' labels, byte order, empty labels left out
//   "editVarName"  read-only: the variable of the chosen label
//   "editScore"    the score, a whole number above 0
//   "IDOK", "IDCANCEL"  the buttons "确定" and "取消"
#include <QDialog>

#include "core/HrString.h"

class OptionsEnvVarSetting;
class QComboBox;
class QLineEdit;

class CSysVariableDlg : public QDialog {
    Q_OBJECT
public:
    // The settings are read when the dialog is built; null offers nothing.
    CSysVariableDlg(const HrString& title, const OptionsEnvVarSetting* variables,
                    QWidget* parent = nullptr);

    // The answers after OK.
    HrString getItemName() const { return mItemName; }
    HrString getSysVarName() const { return mSysVarName; }
    int getScore() const { return mScore; }

    void accept() override;

private:
    void showVariableOf(int index);
    void refuseScore(const char* message);

    const OptionsEnvVarSetting* mVariables;
    QComboBox* mLabels = nullptr;
    QLineEdit* mVarName = nullptr;
    QLineEdit* mScoreEdit = nullptr;
    HrString mItemName;
    HrString mSysVarName;
    int mScore = 0;
};
