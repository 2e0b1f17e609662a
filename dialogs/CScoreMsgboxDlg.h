#pragma once
// OK/Cancel confirmation with a check box that makes the answer the default for later
// occasions (checked at the start).
#include <QSize>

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
    // Lays the box out for its text on a screen of that size (done again each time it is
    // shown, for the screen it is on): a line holding a path widens the text as far as the
    // screen leaves, and past that is wrapped after its separators; the check box and the
    // buttons stay below the text.
    void fitToScreen(const QSize& screen);

protected:
    void showEvent(class QShowEvent* event) override;

private:
    HrString mCaption;
    HrString mText;
    int mDontAskAgain = 1;
};
