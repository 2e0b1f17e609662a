#pragma once
// The guide's score-item step: the items of the current rule file, and a menu that
// picks the kind of the next item; "退出编辑" leaves rule editing.
#include "dialogs/GuideListDialog.h"

class COrvelleGuideRuleDlg : public GuideListDialog {
    Q_OBJECT
public:
    static constexpr int kNothingChosen = 106;
    static constexpr int kExitEditing = 18;

    explicit COrvelleGuideRuleDlg(const char* caption, QWidget* parent = nullptr);
    int chosenKind() const { return mChosenKind; }

protected:
    void fillMenu(QMenu& menu) override;

private:
    void fill();
    void exitEditing();

    int mChosenKind = kNothingChosen;
};
