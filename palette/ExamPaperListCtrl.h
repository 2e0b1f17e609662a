#pragma once
// The exam papers by file name, sorted; the tooltip shows a paper's full path.
#include "core/PathNameArray.h"
#include "palette/PanelMenus.h"
#include "palette/ScoreListCtrl.h"

class CExamPaperListCtrl : public CScoreListCtrl {
    Q_OBJECT
public:
    explicit CExamPaperListCtrl(QWidget* parent = nullptr);
    void initColumns() override;
    void refresh() override;
    PanelMenuItems prepareMenu(const QPoint& point) override;
    void runMenuItem(int id) override;
    // The full path of the row under a viewport point; empty for none.
    QString toolTipAt(const QPoint& point) const override;
    // The marked copy of the paper shown as a row text; empty when none is known.
    HrString markedCopyPathOf(const QString& rowText) const;

private:
    PathNamePair* pairOf(const QString& rowText) const;
    void setCurrent();
    void remove();
    void viewMatch();
    QString columnTitle() const;

    PathNameArray mPapers;
};
