#pragma once
// What one grouping run of a score item keeps from object to object: its candidates
// by place, the groups it has kept so far, and the lists of the paper's run it fills.
#include <utility>
#include <vector>

#include "rules/CandidateWindows.h"
#include "rules/MatchRun.h"
#include "rules/SettledGroups.h"

class VkScoreObjectRule;

// Two of the objects could take one exam entity and a copy of it drawn over it: their
// boxes may share a bucket and their centres lie within two precisions of each other, so
// one exam place can stand in the relation of both. Such an item needs every copy as a
// choice of its own (a group takes a handle once); in any other item no group can hold
// an entity and its copy, and the first copy stands for the rest (EntityRepeats.h).
bool ObjectsMayTakeCopies(const std::vector<VkScoreObjectRule*>& objects, double precision);

struct ItemGrouping {
    ItemGrouping(const std::vector<VkScoreObjectRule*>& objects, double precision,
                 MatchScratch& scratch)
        : takeCopies(ObjectsMayTakeCopies(objects, precision)),
          windows(objects, precision, scratch.windows, takeCopies), scratch(scratch) {
        // The run's tables, so that a paper's items do not grow them afresh one by one.
        std::swap(settled, scratch.settled);
        settled.clear();
    }
    ~ItemGrouping() { std::swap(settled, scratch.settled); }
    ItemGrouping(const ItemGrouping&) = delete;
    ItemGrouping& operator=(const ItemGrouping&) = delete;

    bool takeCopies;
    CandidateWindows windows;
    SettledGroups settled;
    MatchScratch& scratch;
};
