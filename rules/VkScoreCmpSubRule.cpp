/*
 * Keeps the data every detail shares, stores it in the rule file and scores an exam object with
 * the compare functions in the list. Concrete details open their own record through the two
 * member-head methods. Each write has a read that takes the same fields in the same order, so the
 * two must change together.
 */
#include "rules/VkScoreCmpSubRule.h"

#include "rules/VkScoreRuleFiler.h"

VkScoreCmpSubRule::VkScoreCmpSubRule() {
    mDefaultScore = 1.0;
    mCompareFns.reserve(8);
}

VkScoreCmpSubRule::~VkScoreCmpSubRule() = default;

void VkScoreCmpSubRule::copyFrom(const ScoreRuleBase* other) {
    ScoreRuleBase::copyFrom(other);
    auto* detail = dynamic_cast<const VkScoreCmpSubRule*>(other);
    // Copying from itself must end here: the loop below would grow the list it is walking.
    if (!detail || detail == this)
        return;
    mDxfCode = detail->mDxfCode;
    mAchievedScore = detail->mAchievedScore;
    mMinPoint = detail->mMinPoint;
    mMaxPoint = detail->mMaxPoint;
    // Functions already held stay: one here and one there make two, and compareSum adds both
    // results.
    for (SubRuleCompareFn fn : detail->mCompareFns)
        mCompareFns.push_back(fn);
}

int32_t VkScoreCmpSubRule::ruleKind() const {
    return Rule_ScoreCmpSub;
}

bool VkScoreCmpSubRule::write(VkScoreRuleFiler* filer) {
    return ScoreRuleBase::write(filer) && filer->writeRuleType(Rule_ScoreCmpSub) &&
           filer->WriteInt(mDxfCode) && filer->WriteDouble(mAchievedScore) &&
           filer->WriteDnGePoint3d(mMinPoint) && filer->WriteDnGePoint3d(mMaxPoint);
}

bool VkScoreCmpSubRule::read(VkScoreRuleFiler* filer) {
    if (!ScoreRuleBase::read(filer))
        return false;
    int32_t kind = 0;
    return filer->ReadRuleType(kind) && kind == Rule_ScoreCmpSub && filer->ReadInt(mDxfCode) &&
           filer->ReadDouble(mAchievedScore) && filer->ReadDnGePoint3d(mMinPoint) &&
           filer->ReadDnGePoint3d(mMaxPoint);
}

void VkScoreCmpSubRule::initFromName(int32_t, const HrString&, DbSampleHelp*) {}
void VkScoreCmpSubRule::initFromEntity(DnDbObject*, DnDbExtents&) {}

void VkScoreCmpSubRule::appendCompareFn(SubRuleCompareFn fn) {
    if (fn)
        mCompareFns.push_back(fn);
}

double VkScoreCmpSubRule::compareSum(DnDbObject* examObject, DbHelp* examDrawing) {
    double sum = 0.0;
    for (SubRuleCompareFn fn : mCompareFns)
        sum += fn(this, examObject, examDrawing);
    return sum;
}

bool VkScoreCmpSubRule::writeMemberHead(VkScoreRuleFiler* filer) {
    // The qualified call writes just the base record, where a virtual one would re-enter the
    // concrete class's write; ruleKind() stays virtual to give the concrete code.
    return VkScoreCmpSubRule::write(filer) && filer->writeRuleType(ruleKind());
}

bool VkScoreCmpSubRule::readMemberHead(VkScoreRuleFiler* filer) {
    if (!VkScoreCmpSubRule::read(filer))
        return false;
    int32_t kind = 0;
    return filer->ReadRuleType(kind) && kind == ruleKind();
}
