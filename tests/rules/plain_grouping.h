#pragma once
// Matching as first written, the reference the engine is held to: every candidate of
// every later object tested against every head, every group split, and the pair loop
// between items started again after every prune.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/RuleEnvironment.h"
#include "rules/ItemGrouping.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace plaintest {

inline uint32_t KeyOf(const VkScoreObjectRule* object) {
    return TopologyKeyOfHandle(object->handle());
}

// Per object of an item whose objects may need an entity and its copy, whether another
// object has a box of its own size (each side within the level bound) and a centre within
// two precisions of its own (its relations are centre differences): such an object takes
// every copy. None in any other item.
inline std::vector<bool> CopiesTaken(const std::vector<VkScoreObjectRule*>& objects) {
    const double precision = CurrentMatchPrecision();
    std::vector<bool> copies(objects.size(), false);
    if (!ObjectsMayTakeCopies(objects, precision))
        return copies;
    const double reach = 2 * precision + 4e-7;
    for (size_t j = 0; j < objects.size(); ++j) {
        for (size_t i = 0; objects[j] && i < j; ++i) {
            if (!objects[i])
                continue;
            const DnDbExtents a = objects[i]->entityExtents(), b = objects[j]->entityExtents();
            const double wa = a.maxPoint().x - a.minPoint().x, ha = a.maxPoint().y - a.minPoint().y;
            const double wb = b.maxPoint().x - b.minPoint().x, hb = b.maxPoint().y - b.minPoint().y;
            const double dx =
                (a.minPoint().x + a.maxPoint().x - b.minPoint().x - b.maxPoint().x) / 2;
            const double dy =
                (a.minPoint().y + a.maxPoint().y - b.minPoint().y - b.maxPoint().y) / 2;
            if (wa >= 0 && wb >= 0 && std::fabs(wa - wb) < kTopologyLevelBound &&
                std::fabs(ha - hb) < kTopologyLevelBound && std::fabs(dx) <= reach &&
                std::fabs(dy) <= reach) {
                copies[i] = true;
                copies[j] = true;
            }
        }
    }
    return copies;
}

// With `everyCopy`, or in an item with few copies among its candidates (FewCopies), an
// entity drawn again over an earlier one is always a choice of its own; else only of an
// object that another object could hold it beside (CopiesTaken), and the earlier one
// stands for it elsewhere. A copy of a record of its own (another layer
// or colour) is always a choice of its own here: the engine's folding of such copies is
// held to this.
inline void PlainGrouping(VkScoreRule& item, bool everyCopy) {
    MatchRun run;
    if (!item.isGraphic())
        return;
    item.makeEntries();
    auto* list = new MatchCandidateList();
    item.setCandidates(list);
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    const std::vector<bool> sharers = CopiesTaken(objects);
    everyCopy = everyCopy || FewCopies(objects);
    auto takes = [&](const MatchEntry* entry, size_t object) {
        return entry && (everyCopy || sharers[object] || !entry->repeatsEarlier() ||
                         entry->record().ownRecord);
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        VkScoreObjectRule* object = objects[i];
        if (!object || object->candidates().empty())
            continue;
        // The first entity at a place stands for its copies it is not a choice of its own
        // beside, and heads where the walk from the back meets the last of them.
        const std::vector<MatchEntry*>& candidates = object->candidates();
        auto folded = [&](const MatchEntry* entry) {
            return entry && !everyCopy && !sharers[i] && entry->record().drawnHere &&
                   (!entry->repeatsEarlier() || !takes(entry, i));
        };
        std::map<uint64_t, size_t> lastAt;
        std::map<uint64_t, MatchEntry*> firstAt;
        for (size_t k = 0; k < candidates.size(); ++k) {
            if (!folded(candidates[k]))
                continue;
            const uint64_t first = candidates[k]->record().drawnHere->front().value();
            lastAt[first] = k;
            if (!candidates[k]->repeatsEarlier())
                firstAt[first] = candidates[k];
        }
        std::vector<MatchEntry*> heads;
        for (size_t k = 0; k < candidates.size(); ++k) {
            MatchEntry* entry = candidates[k];
            if (folded(entry)) {
                const uint64_t first = entry->record().drawnHere->front().value();
                if (lastAt[first] == k && firstAt.count(first))
                    heads.push_back(firstAt[first]);
            } else if (takes(entry, i)) {
                heads.push_back(entry);
            }
        }
        MatchGroupList groups;
        for (MatchEntry* head : heads) {
            auto* group = new MatchGroup(head);
            for (size_t j = i + 1; j < objects.size(); ++j) {
                const ScoreTopoBase* relation =
                    item.objectTopology()->findRelation(KeyOf(object), KeyOf(objects[j]));
                if (!relation)
                    continue;
                for (MatchEntry* candidate : objects[j]->candidates()) {
                    if (takes(candidate, j) &&
                        ItemRelationHoldsWith(head, candidate, relation->vector(),
                                              relation->directionCode()))
                        group->addMember(candidate);
                }
            }
            if (group->hasNoMembers() && objects.size() > 1)
                delete group;
            else
                groups.append(group);
        }
        groups.resolve(run);
        while (MatchGroup* group = groups.popBack()) {
            if (group->hasNoHead()) {
                delete group;
                continue;
            }
            group->computeCentre();
            list->append(group);
        }
    }
    list->removeSubsumed(run);
    item.distributeCandidates(run);
}

// The step between items as first written: every pair of graphic items in order, from
// the first pair again after every prune.
inline void PlainPairLoop(VkScoreSampleRule& sample) {
    std::vector<VkScoreRule*>& items = sample.scoreRules();
    for (bool again = true; again;) {
        again = false;
        for (size_t a = 0; a < items.size() && !again; ++a) {
            if (!items[a] || !items[a]->isGraphic())
                continue;
            for (size_t b = a + 1; b < items.size() && !again; ++b) {
                if (items[b] && items[b]->isGraphic())
                    again = !sample.checkItemPairTopology(items[a], items[b]);
            }
        }
    }
    MatchRun run;
    for (VkScoreRule* item : items) {
        if (item)
            item->distributeCandidates(run);
    }
}

// How a test groups a paper's candidates: the engine's steps, the plain loop, or the plain
// loop taking every copy as a choice of its own.
enum class Grouping { Engine, Plain, EveryCopy };

// Groups the candidates collected from `paper` and prunes between items as `grouping` says.
inline void GroupAndPrune(VkScoreSampleRule& sample, Grouping grouping, const std::string& paper) {
    if (grouping == Grouping::Engine) {
        EXPECT_TRUE(sample.matchItemTopology()) << paper;
        EXPECT_TRUE(sample.matchTopologyBetweenItems()) << paper;
        return;
    }
    for (VkScoreRule* item : sample.scoreRules())
        PlainGrouping(*item, grouping == Grouping::EveryCopy);
    PlainPairLoop(sample);
}

} // namespace plaintest
