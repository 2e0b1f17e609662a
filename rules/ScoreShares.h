#pragma once
// Moving scores between a score item and its objects and detail items: the item's
// score is spread over its objects in proportion to their full scores. All
// arithmetic is single precision; -1 for a null argument.
class ScoreRuleBase;
class VkScoreCmpSubRule;
class VkScoreObjectRule;
class VkScoreRule;

// The item's score over the sum of its objects' full scores; 0 when that is 0.
float ItemShareRatio(const VkScoreRule* item);
float WeightToScore(const VkScoreObjectRule* object, const VkScoreRule* item);
float WeightToScoreOfObject(const VkScoreCmpSubRule* detail, const VkScoreRule* item);
float WeightToScoreOfRule(const ScoreRuleBase* rule, const VkScoreRule* item);
// -1 when the ratio is within 0.00001 of 0.
float ScoreToWeight(float score, const VkScoreRule* item);
