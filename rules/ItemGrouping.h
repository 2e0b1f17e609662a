#pragma once
// What one grouping run of a score item keeps from object to object: its candidates
// by place, the objects that take copies, the groups it has kept so far, and the lists of
// the paper's run it fills.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rules/CandidateWindows.h"
#include "rules/MatchRun.h"
#include "rules/SettledGroups.h"

class ObjectRelationIndex;
class VkScoreObjectRule;

// Two of the objects could take one exam entity and a copy of it drawn over it: their
// boxes may share a bucket and their centres lie within two precisions of each other, so
// one exam place can stand in the relation of both. In any other item no group can hold
// an entity and its copy, and the first copy stands for the rest (EntityRepeats.h).
bool ObjectsMayTakeCopies(const std::vector<VkScoreObjectRule*>& objects, double precision);

// The entities drawn over earlier ones among the objects' candidates, counted until there
// are more than `most`.
size_t CopiesAmongCandidates(const std::vector<VkScoreObjectRule*>& objects, size_t most);

// Whether every object of the item takes every copy as a choice of its own, as the plain
// algorithm does: what that costs the combination tree, a chain per copy in the group of
// every head whose members hold it, about objects × copies × (objects² + copies²) units
// of work, is at most kFewCopiesWork. Folding them can give other groups.
constexpr double kFewCopiesWork = 1 << 20;
bool FewCopies(const std::vector<VkScoreObjectRule*>& objects);

// Per object, how it takes copies (CopyTaking): every object of an item with few copies
// (FewCopies) takes them. Else, in an item for which ObjectsMayTakeCopies holds, an object
// that has a *sharer*, another object that could hold a copy of an entity it holds in one
// group on a paper drawn as the sample (a box of its size, SameSize, and, where every
// relation is a centre translation, a centre within two precisions; else any box of its
// size), takes them, and so does an object of near size at a sharer's place. Any other
// object of near size at its place (a hole's chamfer circle) takes them only at a place
// whose candidates have one size (the chamfer left out, the hole drawn twice), as the plain
// algorithm gives it the copy and the details it earns; elsewhere the first of its size
// there stands in every relation as its copies do. Every object of any other item lets the
// first stand for the rest.
void ObjectsTakingCopies(const std::vector<VkScoreObjectRule*>& objects,
                         ObjectRelationIndex& relations, std::vector<uint8_t>& takes);

struct ItemGrouping {
    ItemGrouping(const std::vector<VkScoreObjectRule*>& objects, ObjectRelationIndex& relations,
                 double precision, MatchRun& run)
        : windows(objects, precision, run.scratch.windows, TakingCopies(objects, relations)),
          run(run) {
        // The run's tables, so that a paper's items do not grow them afresh one by one.
        std::swap(settled, run.scratch.settled);
        settled.clear();
    }
    ~ItemGrouping() { std::swap(settled, run.scratch.settled); }
    ItemGrouping(const ItemGrouping&) = delete;
    ItemGrouping& operator=(const ItemGrouping&) = delete;

    CandidateWindows windows;
    SettledGroups settled;
    // The paper's run, whose lists it fills.
    MatchRun& run;
    // The tree that splits held groups when a walk of the split list needs their chains,
    // made at the first.
    std::optional<MatchCombinationTree> heldTree;

    // The first entity at each place of copies among the object's candidates, by handle,
    // and its position: found once for the objects that share one handed list from its
    // start (those of one bucket), as they hold it at the same positions.
    const std::unordered_map<uint64_t, size_t>& firstsOf(const VkScoreObjectRule& object);

private:
    std::unordered_map<const void*, std::unordered_map<uint64_t, size_t>> mFirsts;

    static std::vector<uint8_t> TakingCopies(const std::vector<VkScoreObjectRule*>& objects,
                                             ObjectRelationIndex& relations) {
        std::vector<uint8_t> takes;
        ObjectsTakingCopies(objects, relations, takes);
        return takes;
    }
};
