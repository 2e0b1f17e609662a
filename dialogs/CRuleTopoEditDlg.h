#pragma once
// Two graphic items of a sample to relate: the first list offers every graphic item whose
// first object is a drawing entity; once one is chosen, the second offers the others that are
// not related to it yet. A new first choice clears the second.
// Object names: "firstCombo", "secondCombo", "firstLabel", "secondLabel", "IDOK", "IDCANCEL".
#include "core/HrString.h"
#include "dialogs/ItemDialog.h"

class VkScoreRule;
class VkScoreSampleRule;

class CRuleTopoEditDlg : public ItemDialog {
    Q_OBJECT
public:
    CRuleTopoEditDlg(VkScoreSampleRule* sample, const HrString& caption, QWidget* parent = nullptr);

    // The two chosen names; empty when not chosen.
    void selectedItems(HrString& first, HrString& second) const;

protected:
    void initDialog() override;

private:
    void firstChosen(int index);
    void secondChosen(int index);

    VkScoreSampleRule* mSample;
    HrString mFirstName;
    HrString mSecondName;
    HrString mCaption;
};

// An item that can take part in a relation between items.
bool IsRelatableItem(const VkScoreRule* item);
