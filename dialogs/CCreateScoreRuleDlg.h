#pragma once
// An included-object item: name, score, reference item, and the range and entities picked in
// the drawing. "选取范围" ends the dialog with 3 and "选取图形" with 4 so that the caller picks;
// the caller records the pick and runs the same dialog again, which starts from its data.
// Object names: "nameEdit" (25 units), "scoreEdit" (6 units), "referenceCombo",
// "rangeButton", "entitiesButton", "limitLabel", "freeLabel", "picture", "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/ItemDialog.h"

class ScoreStringArray;
class VkScoreRule;

struct IncludedItemData {
    HrString name;
    double score = 0;
    HrString referenceName;
    bool rangePicked = false;
    bool entitiesPicked = false;
};

// Dialog results that ask the caller to pick in the drawing.
enum : int { kPickRange = 3, kPickEntities = 4, kPickCentreLines = 5 };

class CCreateScoreRuleDlg : public ItemDialog {
    Q_OBJECT
public:
    CCreateScoreRuleDlg(const HrString& caption, const ScoreStringArray* referenceNames,
                        VkScoreRule* editedItem, QWidget* parent = nullptr);

    IncludedItemData& itemData() { return mData; }
    void setRangePicked(bool picked) { mData.rangePicked = picked; }
    void setEntitiesPicked(bool picked) { mData.entitiesPicked = picked; }

    void accept() override;

protected:
    void initDialog() override;

private:
    bool updateFreeScore(double typed);
    void onScoreChanged();
    void leaveToPick(int code);

    HrString mCaption;
    const ScoreStringArray* mReferenceNames;
    IncludedItemData mData;
    VkScoreRule* mEditedItem;
};
