#pragma once
// The rule files of the current sample; the panel paints the current one.
#include "palette/PanelMenus.h"
#include "palette/ScoreListCtrl.h"
#include "platform/win/windows.h"

class RuleFileEntry;

class CRuleFileListCtrl : public CScoreListCtrl {
    Q_OBJECT
public:
    explicit CRuleFileListCtrl(QWidget* parent = nullptr);
    void initColumns() override;
    void refresh() override;
    PanelMenuItems prepareMenu(const QPoint& point) override;
    void runMenuItem(int id) override;
    // The tooltip of the row under a viewport point; empty for none.
    QString toolTipAt(const QPoint& point) const override;

private:
    void editAuthorDate();
};

class VkScoreSampleRule;

// Gives the record the new author and date and writes the sample file. When the write
// fails the record keeps its old values and the failure is shown; false then.
bool ApplyRuleFileAuthorDate(QWidget* owner, VkScoreSampleRule* sample, RuleFileEntry* entry,
                             const HrString& author, const SYSTEMTIME& created);

// "名称：…\n作者：…\n生成日期：Y/M/D" (no leading zeros).
QString RuleFileToolTip(const RuleFileEntry& entry);
