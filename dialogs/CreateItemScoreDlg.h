#pragma once
// Name and default score of a new graphic (any-pick) or subjective item, with the category's
// limit and the score still free in it. A typed score over the free score is refused while
// it is typed; at OK a zero score (unless allowed) and a negative one are refused.
// Object names: "nameEdit" (25 units), "scoreEdit" (6 units), "limitLabel", "freeLabel",
// "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/ItemDialog.h"

struct ScoreLayout;

// One row per item category these dialogs create.
struct ItemScoreKind {
    const DialogTemplate* layout;
    int itemType; // the type whose items use the category's score
    double (ScoreLayout::*limit)() const;
};

class CreateItemScoreDlg : public ItemDialog {
    Q_OBJECT
public:
    CreateItemScoreDlg(const ItemScoreKind& kind, const HrString& name, float score,
                       const HrString& caption, bool allowZeroScore, QWidget* parent);

    // The entries after OK.
    HrString name() const { return mName; }
    float score() const { return mScore; }

    void accept() override;

protected:
    void initDialog() override;

private:
    bool updateFreeScore(double typed);
    void onScoreChanged();
    double limit() const;

    const ItemScoreKind& mKind;
    float mScore;
    HrString mName;
    HrString mCaption;
    bool mAllowZeroScore;
};

class CCreateGraphDlg : public CreateItemScoreDlg {
    Q_OBJECT
public:
    CCreateGraphDlg(const HrString& name, float score, const HrString& caption, bool allowZeroScore,
                    QWidget* parent = nullptr);
};

class CCreateSubjectDlg : public CreateItemScoreDlg {
    Q_OBJECT
public:
    CCreateSubjectDlg(const HrString& name, float score, const HrString& caption,
                      bool allowZeroScore, QWidget* parent = nullptr);
};
