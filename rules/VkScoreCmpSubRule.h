#pragma once
// Base of every detail item (细项): one property comparison of a score object.
#include <cstdint>
#include <vector>

#include "core/RuleHeap.h"
#include "platform/ge/DnGe.h"
#include "rules/ScoreRuleBase.h"

class DbHelp;
class DbSampleHelp;
class DnDbObject;
class TableSubRule;
class VkScoreCmpSubRule;

// Returns the detail's full score when the exam object (may be null) matches the
// stored value, else 0. The drawing is the exam drawing's access object.
using SubRuleCompareFn = double (*)(VkScoreCmpSubRule* detail, DnDbObject* examObject,
                                    DbHelp* examDrawing);
// With no object: a new default detail of the class. With an object: a new detail
// only when the object is of the class's kind, else null. The caller owns it.
using SubRuleCreatorFn = VkScoreCmpSubRule* (*)(DnDbObject* object);

class VkScoreCmpSubRule : public ScoreRuleBase {
public:
    VkScoreCmpSubRule();
    // Details are compared on every paper graded: they keep to a heap of their own.
    ORV_ON_RULE_HEAP(RuleHeap::details())
    ~VkScoreCmpSubRule() override;

    // Base fields, code, achieved score, box; appends the other's compare functions.
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override;
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;
    virtual void initFromName(int32_t kind, const HrString& name, DbSampleHelp* drawing);
    virtual void initFromEntity(DnDbObject* object, DnDbExtents& detailBox);

    double achievedScore() const { return mAchievedScore; }
    void setAchievedScore(double value) { mAchievedScore = value; }
    int32_t dxfCode() const { return mDxfCode; }
    const DnGePoint3d& minPoint() const { return mMinPoint; }
    const DnGePoint3d& maxPoint() const { return mMaxPoint; }
    const std::vector<SubRuleCompareFn>& compareFns() const { return mCompareFns; }
    void appendCompareFn(SubRuleCompareFn fn);
    // Sum of the compare functions in list order.
    double compareSum(DnDbObject* examObject, DbHelp* examDrawing);
    // The detail as a member row, or null: compare functions ask it on every paper, where a
    // dynamic cast down the detail classes cost more than the comparison itself.
    virtual TableSubRule* asTable() { return nullptr; }

protected:
    // A concrete detail's record starts with this: the detail-base record, then
    // its own type code as a rule kind. The reader requires that code.
    bool writeMemberHead(VkScoreRuleFiler* filer);
    bool readMemberHead(VkScoreRuleFiler* filer);

    int32_t mDxfCode = 0;
    double mAchievedScore = 0.0;
    DnGePoint3d mMinPoint;
    DnGePoint3d mMaxPoint;
    std::vector<SubRuleCompareFn> mCompareFns;
};
