#pragma once
// The score allocation of rule editing: the full score and the limits of the five item
// categories, checked as each edit is left, and the choice of what to do next.
// Object names: "fullScoreEdit", "environmentEdit", "graphicEdit", "subjectiveEdit",
// "includedEdit", "centreLineEdit"; "environmentAdd", "graphicAdd", "subjectiveAdd",
// "includedAdd", "centreLineAdd" (the "添加 [n]" buttons); "anyPickRadio", "byLayerRadio";
// "advancedButton", "saveExitButton", "continueButton" (default), "examPapersButton";
// "totalLabel", "allocationGroup", "includedLabel", "centreLineLabel".
#include <QRect>

#include "dialogs/ItemDialog.h"

class QLineEdit;
class QRadioButton;
class VkScoreSampleRule;
struct ScoreLayout;

// What rule editing does after the dialog.
enum ScoreLayoutChoice : int {
    kLayoutSaveExit = 0,
    kLayoutContinue = 1,
    kLayoutSelectExamPapers = 2,
    kLayoutAddEnvironment = 3,
    kLayoutAddGraphicAnyPick = 4,
    kLayoutAddGraphicByLayer = 5,
    kLayoutAddSubjective = 6,
    kLayoutAddIncluded = 7,
    kLayoutAddCentreLine = 8,
};

class CScoreLayoutDlg : public ItemDialog {
    Q_OBJECT
public:
    explicit CScoreLayoutDlg(VkScoreSampleRule* sample, QWidget* parent = nullptr);

    void setPickMode(int mode) { mPickMode = mode; }
    void setAdvanced(bool advanced) { mAdvanced = advanced; }
    int exitChoice() const { return mExitChoice; }
    int pickMode() const { return mPickMode; }
    bool advanced() const { return mAdvanced; }

protected:
    void initDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Categories by their index in the category table.
    double usedScore(int category) const;
    void applyAdvancedLayout();
    void fullScoreLeft();
    void limitLeft(int category);
    void addPressed(int category);
    void saveAndExit();
    void choose(int choice);
    // Writes an edit's text or moves the focus without starting the focus-loss checks.
    void showValue(QLineEdit* edit, double value, bool refocus);
    void message(const char* text);

    VkScoreSampleRule* mSample;
    int mExitChoice = kLayoutSaveExit;
    int mPickMode = 0;
    bool mAdvanced = false;
    bool mUpdating = false;
    bool mReady = false;
    QRect mDialogRect;
    QRect mGroupRect;
    QRadioButton* mAnyPick = nullptr;
    QRadioButton* mByLayer = nullptr;
};
