/*
 * Converts between rule scores and their share of an item's score, all through ItemShareRatio().
 * Objects with full scores 30 and 20 under an item scoring 10 give 10 / 50 = 0.2, so an achieved
 * 30 counts as 6, and ScoreToWeight() turns 6 back into 30.
 */
#include "rules/ScoreShares.h"

#include "core/ScoreUtils.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

float ItemShareRatio(const VkScoreRule* item) {
    if (!item)
        return 0;
    float weight = 0;
    for (const VkScoreObjectRule* object : const_cast<VkScoreRule*>(item)->objectRules())
        if (object)
            weight += static_cast<float>(object->fullScore());
    // No objects, or only objects with a full score of 0, would otherwise divide by zero.
    if (weight == 0)
        return 0;
    return static_cast<float>(item->score()) / weight;
}

float WeightToScore(const VkScoreObjectRule* object, const VkScoreRule* item) {
    if (!object || !item)
        return -1;
    return static_cast<float>(object->achievedScore()) * ItemShareRatio(item);
}

float WeightToScoreOfObject(const VkScoreCmpSubRule* detail, const VkScoreRule* item) {
    if (!detail || !item)
        return -1;
    return static_cast<float>(detail->achievedScore()) * ItemShareRatio(item);
}

float WeightToScoreOfRule(const ScoreRuleBase* rule, const VkScoreRule* item) {
    if (!rule || !item)
        return -1;
    return static_cast<float>(rule->score()) * ItemShareRatio(item);
}

float ScoreToWeight(float score, const VkScoreRule* item) {
    if (!item)
        return -1;
    float ratio = ItemShareRatio(item);
    // A ratio this small would blow the quotient up.
    if (IsNearlyEqual(ratio, 0))
        return -1;
    return score / ratio;
}
