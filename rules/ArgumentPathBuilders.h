#pragma once
// Builders of argument paths that start at a listed sample: a new chain owned by the
// caller, or null (also when the sample is not listed).
#include "core/ArgumentPaths.h"

class ScoreRuleBase;

// file (sample) -> item -> object -> end; the item defaults to the sample's first
// item and the object to the item's first object; nodes without a value are left out.
PathObjectBase* MakeObjectPath(const HrString& fileName, VkScoreRule* item,
                               VkScoreObjectRule* object);
// file -> [item -> [object -> [detail]]] -> score -> end
PathObjectBase* MakeScorePath(const HrString& fileName, VkScoreRule* item,
                              VkScoreObjectRule* object, int detailIndex, float score);
// file (the rule's tag, sample) -> file (name, exam); no end node
PathObjectBase* MakeTwoFilePath(const ScoreRuleBase* rule, const HrString& fileName);
