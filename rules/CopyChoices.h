#pragma once
// Which exam entities drawn over an earlier one (MatchEntity::copyIndex) each object of a
// score item takes as choices of their own, for one grouping run. An object takes copy k
// of an entity only when k of the objects before it could take that entity's other
// copies in one group (ObjectCopyChoices), and only at a place that does not hold enough
// entities of their own for those objects: there another entity at the very centre stands
// in for the copy, as every relation reads centres only. Every other copy is left to the
// first at its place (EntityRepeats.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/MatchCandidates.h"

class ObjectRelationIndex;
class VkScoreObjectRule;

// Per object of an item, how many copies drawn over one exam entity it may take beyond
// the first: the number of earlier objects it could share a group with over an entity and
// its copy. Two objects can when their boxes lie within two match precisions of each
// other in size, so that they may share a bucket, and their relation holds between two
// entities at one centre. A group that holds copies of one entity for objects o1 < ... < os
// holds them just as well as the first s copies in that order, since copies stand in
// every relation alike; object ot then has t - 1 such objects before it. When the
// relations are centre translations, only objects whose centres lie within the precision
// of each other are asked.
void ObjectCopyChoices(const std::vector<VkScoreObjectRule*>& objects,
                       ObjectRelationIndex& relations, std::vector<uint16_t>& choices);

class CopyChoices {
public:
    // For the objects' candidate lists as they are now.
    void find(const std::vector<VkScoreObjectRule*>& objects, ObjectRelationIndex& relations);
    // Whether the object at `position` takes its candidate at `index`, of this record, as a
    // choice of its own.
    bool takes(size_t position, size_t index, const MatchEntity& record) const {
        if (record.copyIndex == 0)
            return true;
        return position < mTaken.size() && index < mTaken[position].size() &&
               mTaken[position][index] != 0;
    }

private:
    std::vector<uint16_t> mCounts;
    std::vector<std::vector<char>> mTaken; // by position, by candidate; empty: first only
};
