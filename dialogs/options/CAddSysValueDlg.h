#pragma once
// Entry of one more system variable with its label for the drawing-unit page.
// Object names: "varNameEdit", "varLabelEdit" (30 characters each), "IDOK", "IDCANCEL".
#include <QStringList>

#include "core/HrString.h"
#include "dialogs/DialogTemplate.h"

class CAddSysValueDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CAddSysValueDlg(const HrString& caption, QWidget* parent = nullptr);

    // Names and labels already listed: OK refuses them (names without regard to case, as
    // the settings file keys them).
    void setListed(const QStringList& names, const QStringList& labels);

    HrString variableName() const { return mVariableName; }
    HrString variableLabel() const { return mVariableLabel; }

    void accept() override;

    // Letters, digits, "_" and "$" only, not empty.
    static bool isVariableName(const QString& name);

private:
    bool refuse(const char* message, const char* edit);

    HrString mCaption;
    HrString mVariableName;
    HrString mVariableLabel;
    QStringList mNames;
    QStringList mLabels;
};
