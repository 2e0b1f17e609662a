#pragma once
// The guide's exam-paper step: the exam papers by file name; "设置为当前试卷" names the
// chosen paper in the exam-paper path slot.
#include "core/PathNameArray.h"
#include "dialogs/GuideListDialog.h"

class COrvelleGuideExamSetDlg : public GuideListDialog {
    Q_OBJECT
public:
    explicit COrvelleGuideExamSetDlg(const char* caption, QWidget* parent = nullptr);

protected:
    void fillMenu(QMenu& menu) override;

private:
    void fill();
    void setAsCurrent();

    PathNameArray mPapers;
};

// The list title of the paper dialogs: the exam-paper term and "名称".
QString PaperListTitle();
