#pragma once
// The guide's rule-file step: the sample's rule files; "设置为当前" names the chosen file
// in the rule-file path slot, "修订" asks to revise the current one.
#include "dialogs/GuideListDialog.h"

class COrvelleGuideRuleFileSetDlg : public GuideListDialog {
    Q_OBJECT
public:
    COrvelleGuideRuleFileSetDlg(const char* caption, bool revisionOnly, QWidget* parent = nullptr);

protected:
    void fillMenu(QMenu& menu) override;

private:
    void fill();
    void setAsCurrent();

    bool mRevisionOnly = false;
};
