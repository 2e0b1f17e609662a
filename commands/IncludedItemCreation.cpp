/*
 * Runs the dialogs and drawing picks for items placed relative to a graphic item, and hands the
 * results to the sample. RelativeItemDialog fronts one of two dialogs, and its exec returns either
 * a final result or a request for a pick. The caller passes such a request to
 * RelativeItemPicks::pick, reports the outcome through setPicked and runs exec again. What was
 * picked stays in the holder until AppendRelativeItem reads it, so the holder must not be released
 * before that call.
 */
#include "commands/IncludedItemCreation.h"

#include "commands/CommandFrame.h"
#include "commands/ItemCreation.h"
#include "commands/RangePicks.h"
#include "dialogs/CCreateCentreLineRuleDlg.h"
#include "dialogs/CCreateScoreRuleDlg.h"
#include "platform/ui/DqModal.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

void ReferenceItemNames(const VkScoreSampleRule* sample, ScoreStringArray& names) {
    if (!sample)
        return;
    for (const VkScoreRule* item : sample->scoreRules())
        if (item && !item->hasItemType() && item->isGraphic())
            names.add(item->name());
}

RelativeItemPicks::~RelativeItemPicks() {
    release();
}

// Clearing the flag lets the destructor call this again after an explicit release without freeing
// the set twice. mSet keeps its old value, so set() is not to be used afterwards.
void RelativeItemPicks::release() {
    if (mHoldsSet)
        dnedSSFree(mSet);
    mHoldsSet = false;
}

// Starting from kDnRtError makes an unknown request count as a failure. Entities and centre lines
// share mSet, so a holder carries one selection at a time.
int RelativeItemPicks::pick(int request) {
    int result = kDnRtError;
    if (request == kPickRange)
        result = PickWindowRect(mRange);
    else if (request == kPickEntities)
        result = SelectIncludedEntities(mSet, mHoldsSet);
    else if (request == kPickCentreLines)
        result = SelectCentreLines(mSet, mHoldsSet);
    if (result == kDnRtCancel)
        ShowInfoMessage("用户取消命令！");
    else if (result != kDnRtNorm)
        ShowInfoMessage("用户选择出错！");
    return result;
}

// Exactly one of the two pointers is set here, for good. The other methods test one of them and
// use the other unchecked.
RelativeItemDialog::RelativeItemDialog(RelativeItemKind kind, const HrString& caption,
                                       const ScoreStringArray* references, VkScoreRule* editedItem)
    : mKind(kind) {
    if (kind == RelativeItemKind::Included)
        mIncluded = std::make_unique<CCreateScoreRuleDlg>(caption, references, editedItem);
    else
        mLines = std::make_unique<CCreateCentreLineRuleDlg>(caption, references, editedItem);
}

// Defined here because the header only declares the dialog classes, and unique_ptr needs the
// complete types to delete them.
RelativeItemDialog::~RelativeItemDialog() = default;

void RelativeItemDialog::presetFrom(const HrString& name, double score,
                                    const HrString& referenceName) {
    if (mIncluded)
        mIncluded->itemData() = IncludedItemData{name, score, referenceName, true, true};
    else
        mLines->itemData() = CentreLineItemData{name, score, referenceName, true};
}

int RelativeItemDialog::exec() {
    if (mIncluded)
        return DqModal::exec(mIncluded.get());
    return DqModal::exec(mLines.get());
}

bool RelativeItemDialog::isPickRequest(int result) const {
    if (mIncluded)
        return result == kPickRange || result == kPickEntities;
    return result == kPickCentreLines;
}

// For the included dialog, any request but kPickRange counts as entities, so callers check
// isPickRequest first.
void RelativeItemDialog::setPicked(int request, bool picked) {
    if (mLines)
        mLines->setLinesPicked(picked);
    else if (request == kPickRange)
        mIncluded->setRangePicked(picked);
    else
        mIncluded->setEntitiesPicked(picked);
}

HrString RelativeItemDialog::name() {
    return mIncluded ? mIncluded->itemData().name : mLines->itemData().name;
}

double RelativeItemDialog::score() {
    return mIncluded ? mIncluded->itemData().score : mLines->itemData().score;
}

HrString RelativeItemDialog::referenceName() {
    return mIncluded ? mIncluded->itemData().referenceName : mLines->itemData().referenceName;
}

bool AppendRelativeItem(VkScoreSampleRule* sample, RelativeItemKind kind, const HrString& name,
                        double score, const HrString& referenceName,
                        const RelativeItemPicks& picks) {
    // Capping here covers both kinds, and re-created items as well as new ones.
    const double capped = CappedItemScore(score);
    if (kind == RelativeItemKind::Included)
        return sample->appendIncludedRule(name, capped, picks.set(), referenceName, picks.range());
    return sample->appendMiddleLineRule(name, capped, picks.set(), referenceName);
}
