#pragma once
// OK/Cancel confirmation with a check box that makes the answer the default for later
// occasions (checked at the start).
#include "core/HrString.h"
#include "dialogs/DialogTemplate.h"

class CScoreMsgboxDlg : public TemplateDialog {
    Q_OBJECT
public:
    // An empty text or caption keeps the template's.
    CScoreMsgboxDlg(const char* text, const char* caption, QWidget* parent = nullptr);
    // 1 checked, 0 unchecked; Cancel leaves it at what it was before the dialog ran.
    int dontAskAgain() const { return mDontAskAgain; }

    void accept() override;

protected:
    void showEvent(class QShowEvent* event) override;

private:
    HrString mCaption;
    HrString mText;
    int mDontAskAgain = 1;
};
