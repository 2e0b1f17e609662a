#pragma once
// What one grouping run of a score item keeps from object to object: its candidates
// by place, the groups it has kept so far, and the lists of the paper's run it fills.
#include <vector>

#include "rules/CandidateWindows.h"
#include "rules/MatchRun.h"
#include "rules/SettledGroups.h"

class VkScoreObjectRule;

struct ItemGrouping {
    ItemGrouping(const std::vector<VkScoreObjectRule*>& objects, double precision,
                 MatchScratch& scratch)
        : windows(objects, precision), scratch(scratch) {}

    CandidateWindows windows;
    SettledGroups settled;
    MatchScratch& scratch;
};
