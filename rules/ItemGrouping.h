#pragma once
// What one grouping run of a score item keeps from object to object: its candidates
// by place, the copies each object takes, the groups it has kept so far, and the lists
// of the paper's run it fills.
#include <utility>
#include <vector>

#include "rules/CandidateWindows.h"
#include "rules/CopyChoices.h"
#include "rules/MatchRun.h"
#include "rules/SettledGroups.h"

class ObjectRelationIndex;
class VkScoreObjectRule;

struct ItemGrouping {
    ItemGrouping(const std::vector<VkScoreObjectRule*>& objects, ObjectRelationIndex& relations,
                 double precision, MatchScratch& scratch)
        : copies(Found(objects, relations)), windows(objects, precision, scratch.windows, &copies),
          scratch(scratch) {
        // The run's tables, so that a paper's items do not grow them afresh one by one.
        std::swap(settled, scratch.settled);
        settled.clear();
    }
    ~ItemGrouping() { std::swap(settled, scratch.settled); }
    ItemGrouping(const ItemGrouping&) = delete;
    ItemGrouping& operator=(const ItemGrouping&) = delete;

    CopyChoices copies;
    CandidateWindows windows;
    SettledGroups settled;
    MatchScratch& scratch;

private:
    static CopyChoices Found(const std::vector<VkScoreObjectRule*>& objects,
                             ObjectRelationIndex& relations) {
        CopyChoices copies;
        copies.find(objects, relations);
        return copies;
    }
};
