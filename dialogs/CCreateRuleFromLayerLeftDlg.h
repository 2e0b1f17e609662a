#pragma once
// A graphic item made of every entity on chosen layers: layers of the sample drawing move
// between the unchosen and the chosen list (buttons or double click); the name follows the
// first chosen layer. OK needs a name, a score and at least one chosen layer.
// Object names: "nameEdit" (25 units), "scoreEdit" (6 units), "unchosenList", "chosenList",
// "chooseButton" ("->"), "unchooseButton" ("<-"), "limitLabel", "freeLabel", "IDOK",
// "IDCANCEL".
#include "core/HrString.h"
#include "core/ScoreStringArray.h"
#include "dialogs/ItemDialog.h"

class DbSampleHelp;
class QTableWidget;

class CCreateRuleFromLayerLeftDlg : public ItemDialog {
    Q_OBJECT
public:
    explicit CCreateRuleFromLayerLeftDlg(DbSampleHelp* sampleDrawing, QWidget* parent = nullptr);

    // The entries after OK.
    const ScoreStringArray& selectedLayers() const { return mChosenLayers; }
    HrString name() const { return mName; }
    double score() const { return mScore; }

    void accept() override;

protected:
    void initDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveSelected(QTableWidget* from, QTableWidget* to);
    void moveRow(QTableWidget* from, int row, QTableWidget* to);
    void proposeName();
    bool updateFreeScore(double typed);
    void onScoreChanged(const QString& text);

    DbSampleHelp* mSampleDrawing;
    ScoreStringArray mChosenLayers;
    HrString mName;
    double mScore = 0;
    ScoreStringArray mAllLayers;
    QTableWidget* mUnchosen = nullptr;
    QTableWidget* mChosen = nullptr;
};
