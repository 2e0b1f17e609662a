#pragma once
// The score items of the sample named by the current-sample path, with their kind's
// icon and score; a left click makes a row's item the current item.
#include "palette/PanelMenus.h"
#include "palette/ScoreListCtrl.h"

#include <QList>
#include <QPixmap>

class VkScoreRule;
class VkScoreSampleRule;

class CScoreRuleListCtrl : public CScoreListCtrl {
    Q_OBJECT
public:
    explicit CScoreRuleListCtrl(QWidget* parent = nullptr);
    void initColumns() override;
    void refresh() override;
    PanelMenuItems prepareMenu(const QPoint& point) override;
    void runMenuItem(int id) override;
    int iconCount() const { return mIcons.size(); }

protected:
    void leftClick(const QPoint& point) override;

private:
    VkScoreSampleRule* shownSample() const;
    VkScoreRule* rowItem(int row) const;
    void editItem();
    void deleteItem();
    void highlightItem();

    QList<QPixmap> mIcons;
};

// The item-kind icons: 16 x 16 images cut from "RuleType.bmp" in the resource folder,
// else the built-in strip of 14.
QList<QPixmap> LoadRuleTypeIcons();
QPixmap BuiltInRuleTypeStrip();
