#pragma once
// A centre-line item: name, score, reference item, and the centre lines picked in the
// drawing. "选择中心线" ends the dialog with 5 so that the caller picks; the caller records
// the pick and runs the same dialog again, which starts from its data.
// Object names: "nameEdit" (25 units), "scoreEdit" (6 units), "referenceCombo",
// "linesButton", "limitLabel", "freeLabel", "picture", "IDOK", "IDCANCEL".
#include "dialogs/CCreateScoreRuleDlg.h"

struct CentreLineItemData {
    HrString name;
    double score = 0;
    HrString referenceName;
    bool linesPicked = false;
};

class CCreateCentreLineRuleDlg : public ItemDialog {
    Q_OBJECT
public:
    CCreateCentreLineRuleDlg(const HrString& caption, const ScoreStringArray* referenceNames,
                             VkScoreRule* editedItem, QWidget* parent = nullptr);

    CentreLineItemData& itemData() { return mData; }
    void setLinesPicked(bool picked) { mData.linesPicked = picked; }

    void accept() override;

protected:
    void initDialog() override;

private:
    double freeScore() const;
    void onScoreChanged(const QString& text);

    HrString mCaption;
    const ScoreStringArray* mReferenceNames;
    CentreLineItemData mData;
    VkScoreRule* mEditedItem;
};
