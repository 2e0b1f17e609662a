#pragma once
// The sample's coordinate frame; its tag holds the current rule file's name.
#include "platform/ge/DnGe.h"
#include "rules/ScoreRuleBase.h"

class VkScoreConfigRule : public ScoreRuleBase {
public:
    VkScoreConfigRule();
    ~VkScoreConfigRule() override;

    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override;
    bool write(VkScoreRuleFiler* filer) override;
    // Keeps the tag it had: the rule-file name stored in the record is ignored.
    bool read(VkScoreRuleFiler* filer) override;

    // Stores the point and makes the matrix the translation by minus the point.
    void setBasePoint(const DnGePoint3d& point);
    void setXAxis(const DnGeVector3d& axis);
    void setYAxis(const DnGeVector3d& axis);
    const DnGePoint3d& basePoint() const { return mBasePoint; }
    const DnGeVector3d& xAxis() const { return mXAxis; }
    const DnGeVector3d& yAxis() const { return mYAxis; }
    const DnGeMatrix3d& matrix() const { return mMatrix; }

private:
    DnGePoint3d mBasePoint;
    DnGeVector3d mYAxis;
    DnGeVector3d mXAxis;
    DnGeMatrix3d mMatrix;
};
