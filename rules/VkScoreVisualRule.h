#pragma once
// The display part of a score item; its tag holds the item's name.
#include "rules/ScoreRuleBase.h"

class VkScoreVisualRule : public ScoreRuleBase {
public:
    VkScoreVisualRule();
    ~VkScoreVisualRule() override;

    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override;
    bool write(VkScoreRuleFiler* filer) override;
    bool read(VkScoreRuleFiler* filer) override;

    void setVisualValue(int32_t value) { mVisualValue = value; }

private:
    int32_t mVisualValue = 0;
};
