#pragma once
// Matching as first written, the reference the engine is held to: every candidate of
// every later object tested against every head, every group split, and the pair loop
// between items started again after every prune.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/RuleEnvironment.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace plaintest {

inline uint32_t KeyOf(const VkScoreObjectRule* object) {
    return TopologyKeyOfHandle(object->handle());
}

// Per object, the earlier objects whose boxes lie within two precisions of its own in size
// and whose relation to it holds between two entities at one centre: the copies drawn
// over an entity it may take beyond the first.
inline std::vector<int> CopiesTaken(VkScoreRule& item) {
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    const double precision = CurrentMatchPrecision();
    std::vector<int> copies(objects.size(), 0);
    for (size_t j = 0; j < objects.size(); ++j) {
        for (size_t i = 0; objects[j] && i < j; ++i) {
            if (!objects[i])
                continue;
            const DnDbExtents a = objects[i]->entityExtents(), b = objects[j]->entityExtents();
            const double wa = a.maxPoint().x - a.minPoint().x, ha = a.maxPoint().y - a.minPoint().y;
            const double wb = b.maxPoint().x - b.minPoint().x, hb = b.maxPoint().y - b.minPoint().y;
            if (wa < 0 || wb < 0 || !(std::fabs(wa - wb) < 2 * precision) ||
                !(std::fabs(ha - hb) < 2 * precision))
                continue;
            const ScoreTopoBase* relation =
                item.objectTopology()->findRelation(KeyOf(objects[i]), KeyOf(objects[j]));
            const DnGePoint3d at;
            if (relation && ItemRelationHoldsAt(at, at, relation->vector(),
                                                relation->directionCode(), precision))
                ++copies[j];
        }
    }
    return copies;
}

// Whether an object that takes `copies` copies beyond the first at a place takes this
// candidate: a first always; a copy up to that number, where the object's candidates hold
// fewer first entities at the copy's very centre than the most objects of the item that
// may take entities at one centre (`most`).
inline bool TakesCopy(const VkScoreObjectRule& object, const MatchEntry& entry, int copies,
                      int most) {
    const MatchEntity& record = entry.record();
    if (record.copyIndex == 0)
        return true;
    if (record.copyIndex > copies)
        return false;
    int firsts = 0;
    for (size_t k = 0; k < object.candidateCount(); ++k) {
        const MatchEntity* other = object.candidateRecord(k);
        firsts += other && other->copyIndex == 0 && other->box.mCentre.x == record.box.mCentre.x &&
                          other->box.mCentre.y == record.box.mCentre.y &&
                          other->box.mCentre.z == record.box.mCentre.z
                      ? 1
                      : 0;
    }
    return firsts < most + 1;
}

// With `everyCopy` an entity drawn again over an earlier one is always a choice of its
// own; else an object takes the copies at a place up to the number of earlier objects
// that could share a group with it there (CopiesTaken) where the place lacks entities of
// its own for them (TakesCopy), and the first stands for the rest. A copy of a record of
// its own (another layer or colour) is always a choice of its own here: the engine's
// folding of such copies is held to this.
inline void PlainGrouping(VkScoreRule& item, bool everyCopy) {
    if (!item.isGraphic())
        return;
    item.makeEntries();
    auto* list = new MatchCandidateList();
    item.setCandidates(list);
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    const std::vector<int> copies = CopiesTaken(item);
    const int most = copies.empty() ? 0 : *std::max_element(copies.begin(), copies.end());
    auto takes = [&](const MatchEntry* entry, size_t object) {
        return entry && (everyCopy || entry->record().ownRecord ||
                         TakesCopy(*objects[object], *entry, copies[object], most));
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        VkScoreObjectRule* object = objects[i];
        if (!object || object->candidates().empty())
            continue;
        MatchGroupList groups;
        for (MatchEntry* head : object->candidates()) {
            if (!takes(head, i))
                continue;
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
