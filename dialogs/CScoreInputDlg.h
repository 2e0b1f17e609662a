#pragma once
// Asks for the name and the score of a new entry of the score result tree.
#include "core/HrString.h"
#include "dialogs/DialogTemplate.h"

class CScoreInputDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CScoreInputDlg(QWidget* parent = nullptr);
    // The entered name and value text; read after the dialog ended with OK.
    void values(HrString& name, HrString& value) const;

    void accept() override;

protected:
    void showEvent(class QShowEvent* event) override;

private:
    HrString mName;
    HrString mValue = HrString("0");
};

// A score text the result tree can take: a finite decimal number of 0 or more.
bool IsValidScoreText(const QString& text);
