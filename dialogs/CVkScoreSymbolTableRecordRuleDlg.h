#pragma once
// Scores for drawing-environment settings of the sample drawing in one go: five tabs list the
// layers (without "Defpoints"), text styles, dimension styles, linetypes and drawing-unit
// variables that have no item yet; a whole score is typed into the second column of a row.
// The environment category's free score covers all tabs and is checked at every committed cell.
// Object names: "tabBar" (a tab bar), "recordList" (the editable list; "@cell recordList 墙 1
// 10"), "limitLabel", "freeLabel", "IDOK", "IDCANCEL".
#include <array>
#include <vector>

#include "core/HrString.h"
#include "core/ScoreStringArray.h"
#include "dialogs/ItemDialog.h"

class CVkCanEditReportCtrl;
class DbSampleHelp;
class QTabBar;

struct EnvironmentRow {
    HrString name; // record name, or the variable's label
    int score = 0;
};

class CVkScoreSymbolTableRecordRuleDlg : public ItemDialog {
    Q_OBJECT
public:
    static constexpr int kTabCount = 5;
    using TabRows = std::array<std::vector<EnvironmentRow*>, kTabCount>;

    explicit CVkScoreSymbolTableRecordRuleDlg(DbSampleHelp* sampleDrawing,
                                              QWidget* parent = nullptr);
    ~CVkScoreSymbolTableRecordRuleDlg() override;

    // The rows of the five tabs after OK, in tab order.
    const TabRows& records() const { return mTabRows; }
    // Item type of a tab: 10, 11, 12, 13, 105 (drawing units); 0 for any other index.
    static int itemTypeOfTab(int tab);

    void accept() override;

protected:
    void initDialog() override;

private:
    void fillTabs();
    void freeRows();
    void showTab(int tab);
    void storeTab(int tab);
    void switchTab(int tab);
    void focusFirstRow();
    double freeScore() const;
    void showFreeScore();
    void cellEdited(int row, int column);

    CVkCanEditReportCtrl* mList = nullptr;
    DbSampleHelp* mSampleDrawing;
    ScoreStringArray mRecordNames;
    QTabBar* mTabs = nullptr;
    TabRows mTabRows;
    int mShownTab = 0;
};
