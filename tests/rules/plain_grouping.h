#pragma once
// Matching as first written, the reference the engine is held to: every candidate of
// every later object tested against every head, every group split, and the pair loop
// between items started again after every prune.
#include <map>
#include <vector>

#include "core/RuleEnvironment.h"
#include "rules/ItemGrouping.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace plaintest {

inline uint32_t KeyOf(const VkScoreObjectRule* object) {
    return TopologyKeyOfHandle(object->handle());
}

// With `everyCopy` an entity drawn again over an earlier one is always a choice of its
// own; else only in an item whose objects may need both, and the earlier one stands for
// it elsewhere. A copy of a record of its own (another layer or colour) is always a
// choice of its own here: the engine's folding of such copies is held to this.
inline void PlainGrouping(VkScoreRule& item, bool everyCopy) {
    if (!item.isGraphic())
        return;
    item.makeEntries();
    auto* list = new MatchCandidateList();
    item.setCandidates(list);
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    const bool copies = everyCopy || ObjectsMayTakeCopies(objects, CurrentMatchPrecision());
    auto takes = [copies](const MatchEntry* entry) {
        return entry && (copies || !entry->repeatsEarlier() || entry->record().ownRecord);
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        VkScoreObjectRule* object = objects[i];
        if (!object || object->candidates().empty())
            continue;
        // The first entity at a place stands for its copies it is not a choice of its own
        // beside, and heads where the walk from the back meets the last of them.
        const std::vector<MatchEntry*>& candidates = object->candidates();
        auto folded = [&](const MatchEntry* entry) {
            return entry && !copies && entry->record().drawnHere &&
                   (!entry->repeatsEarlier() || !takes(entry));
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
            } else if (takes(entry)) {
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
                    if (takes(candidate) &&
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
        groups.resolve();
        while (MatchGroup* group = groups.popBack()) {
            if (group->hasNoHead()) {
                delete group;
                continue;
            }
            group->computeCentre();
            list->append(group);
        }
    }
    list->removeSubsumed();
    item.distributeCandidates();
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
    for (VkScoreRule* item : items) {
        if (item)
            item->distributeCandidates();
    }
}

} // namespace plaintest
