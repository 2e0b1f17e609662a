#pragma once
// Items placed relative to a plain graphic item (their reference): an
// included-object item scores the entities inside a range, a centre-line item
// the centre lines around the reference's centre. Creating one runs its dialog
// again after each pick in the drawing; creating and re-creating share this.
#include "core/HrString.h"
#include "core/SCalExtents.h"
#include "core/ScoreStringArray.h"
#include "platform/host/dned.h"

#include <memory>

class CCreateCentreLineRuleDlg;
class CCreateScoreRuleDlg;
class VkScoreRule;
class VkScoreSampleRule;

enum class RelativeItemKind { Included, CentreLine };

// The names of the sample's plain graphic items, in item order: included-object
// and centre-line items never serve as references. Appended to names.
void ReferenceItemNames(const VkScoreSampleRule* sample, ScoreStringArray& names);

// What the picks in the drawing gave: the selected entities (the set is freed
// with the holder or by the next selection) and, for included items, the range.
class RelativeItemPicks {
public:
    RelativeItemPicks() = default;
    ~RelativeItemPicks();
    RelativeItemPicks(const RelativeItemPicks&) = delete;
    RelativeItemPicks& operator=(const RelativeItemPicks&) = delete;

    // Runs the pick a dialog ended for (kPickRange, kPickEntities or
    // kPickCentreLines): 5100 when it was made; otherwise it said
    // "用户取消命令！" or "用户选择出错！" and returns the host's code.
    int pick(int request);
    const dn_name& set() const { return mSet; }
    const SCalExtents& range() const { return mRange; }
    void release();

private:
    dn_name mSet = {0, 0};
    bool mHoldsSet = false;
    SCalExtents mRange;
};

// The dialog of either kind; one object for the whole command, so a run after
// a pick starts from what was entered before.
class RelativeItemDialog {
public:
    RelativeItemDialog(RelativeItemKind kind, const HrString& caption,
                       const ScoreStringArray* references, VkScoreRule* editedItem);
    ~RelativeItemDialog();

    // An edited item's values; its picks count as made.
    void presetFrom(const HrString& name, double score, const HrString& referenceName);
    // The dialog's result: OK, cancel, or one of the pick requests.
    int exec();
    bool isPickRequest(int result) const;
    void setPicked(int request, bool picked);
    HrString name();
    double score();
    HrString referenceName();

private:
    RelativeItemKind mKind;
    std::unique_ptr<CCreateScoreRuleDlg> mIncluded;
    std::unique_ptr<CCreateCentreLineRuleDlg> mLines;
};

// Appends the item of this kind (its score capped at 100) built from the picks,
// last in the sample; false when the sample refused it.
bool AppendRelativeItem(VkScoreSampleRule* sample, RelativeItemKind kind, const HrString& name,
                        double score, const HrString& referenceName,
                        const RelativeItemPicks& picks);
