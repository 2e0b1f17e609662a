#pragma once
// The active topology relations between score items, and the candidate counts left for
// each item by the pre-processing of the current exam paper.
#include "palette/PanelMenus.h"
#include "palette/ScoreListCtrl.h"

class CRuleToposListCtrl : public CScoreListCtrl {
    Q_OBJECT
public:
    explicit CRuleToposListCtrl(QWidget* parent = nullptr);
    void initColumns() override;
    void refresh() override;
    PanelMenuItems prepareMenu(const QPoint& point) override;
    void runMenuItem(int id) override;
};

class CScoreTopoMatchListCtrl : public CScoreListCtrl {
    Q_OBJECT
public:
    explicit CScoreTopoMatchListCtrl(QWidget* parent = nullptr);
    void initColumns() override;
    void refresh() override;
    PanelMenuItems prepareMenu(const QPoint& point) override;
    void runMenuItem(int id) override;

protected:
    void leftClick(const QPoint& point) override;
};
