#pragma once
// The object list of a score item. Owns its objects; null slots are skipped.
#include <vector>

#include "platform/ge/DnGe.h"
#include "rules/ScoreRuleBase.h"

class DbHelp;
class MatchGroup;
class VkScoreObjectRule;

class VkScoreDrawingRule : public ScoreRuleBase {
public:
    VkScoreDrawingRule();
    ~VkScoreDrawingRule() override; // deletes every object it holds

    // Base fields, then a new copy of each of the other's objects, parented here.
    void copyFrom(const ScoreRuleBase* other) override;
    int32_t ruleKind() const override;
    bool write(VkScoreRuleFiler* filer) override;
    // A failing object record fails the read; the half-read object is not kept.
    bool read(VkScoreRuleFiler* filer) override;

    std::vector<VkScoreObjectRule*>& objectRules() { return mObjects; }
    const std::vector<VkScoreObjectRule*>& objectRules() const { return mObjects; }

    // Union of the entity boxes of the valid objects; default extents when none.
    DnDbExtents objectsExtents() const;
    void scoreObjects(DbHelp* examDrawing, MatchGroup* group, bool objectived);
    double fullScore() const;
    double achievedScore() const;
    void clearCandidates();
    void resetAchievedScores();

private:
    std::vector<VkScoreObjectRule*> mObjects;
};
