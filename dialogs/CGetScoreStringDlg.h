#pragma once
// One name: a score item's or a rule file's new name. OK stays disabled until the first
// character is typed (Backspace counts; Delete and the arrows type none).
// Object names: "nameEdit", "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/ItemDialog.h"

class CGetScoreStringDlg : public ItemDialog {
    Q_OBJECT
public:
    CGetScoreStringDlg(const HrString& caption, const HrString& name, QWidget* parent = nullptr);

    // The entered name after OK.
    const HrString& name() const { return mName; }

    void accept() override;

protected:
    void initDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HrString mName;
    HrString mCaption;
    bool mKeyTypesNothing = false; // a key that types no character is being handled
};

// A name fits when the current sample's folder and the name together take at most 260
// units (ASCII 1, other characters 2), the longest path the rule files were made for.
bool NameFitsSampleFolder(const QString& name);
