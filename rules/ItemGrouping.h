#pragma once
// What one grouping run of a score item keeps from object to object: its candidates
// by place, and the groups it has kept so far.
#include <vector>

#include "rules/CandidateWindows.h"
#include "rules/SettledGroups.h"

class VkScoreObjectRule;

struct ItemGrouping {
    ItemGrouping(const std::vector<VkScoreObjectRule*>& objects, double precision)
        : windows(objects, precision) {}

    CandidateWindows windows;
    SettledGroups settled;
};
