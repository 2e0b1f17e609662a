// Grouping takes the relations between an item's objects from a table by object
// position instead of looking each pair up by handle keys, and tests a relation
// without making one. The groups, the candidates left and the work spent must be
// exactly those of the look-up on every pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/MatchWorkBudget.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

uint32_t KeyOf(const VkScoreObjectRule* object) {
    return TopologyKeyOfHandle(object->handle());
}

// The relation test as first written: a relation made from the two centres.
bool HoldsAsMade(const MatchEntry* a, const MatchEntry* b, const ScoreTopoBase& stored) {
    ScoreTopoBase made;
    made.setFromPoints(a->box().mCentre, b->box().mCentre);
    return made.vector().equals(stored.vector()) && made.directionCode() == stored.directionCode();
}

// Grouping as first written: every pair looked up by its objects' keys.
void GroupByLookUp(VkScoreRule& item, MatchWorkBudget& budget) {
    MatchRun run;
    item.makeEntries();
    auto* list = new MatchCandidateList();
    item.setCandidates(list);
    std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    for (size_t i = 0; i < objects.size(); ++i) {
        VkScoreObjectRule* object = objects[i];
        if (!object || object->candidates().empty())
            continue;
        MatchGroupList groups;
        for (MatchEntry* head : object->candidates()) {
            auto* group = new MatchGroup(head);
            for (size_t j = i + 1; j < objects.size(); ++j) {
                const ScoreTopoBase* relation =
                    item.objectTopology()->findRelation(KeyOf(object), KeyOf(objects[j]));
                if (!relation)
                    continue;
                for (MatchEntry* candidate : objects[j]->candidates()) {
                    if (HoldsAsMade(head, candidate, *relation))
                        group->addMember(candidate);
                }
            }
            if (group->hasNoMembers() && objects.size() > 1)
                delete group;
            else
                groups.append(group);
        }
        groups.resolve(run, &budget);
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

struct Shape {
    int minObjects = 1;
    int maxObjects = 0;
    int maxEntries = 0; // per object
    int grid = 0;       // entry centres lie at whole coordinates below this
    int handles = 0;    // exam handles are drawn from this many, so entities repeat
    // Coordinates are (whole number - shift) * scale: a scale off the match precision
    // puts centres and placements across the borders of the windows' cells.
    double scale = 1;
    int shift = 0;
    // Relations join points below this (0: the grid); the objects' centres are all the
    // origin here, so short relations give narrow windows.
    int relationGrid = 0;
    double spread = 0; // entries move by 0 to 3 times this on each axis: clusters far apart
};

// An item of random objects, relations between them (missing, inactive, stored
// the other way round, stored both ways with different vectors) and random
// candidates. Every entry gets its number in `ids`, in the order made, so two
// items made from one seed can be compared entry by entry.
void Generate(VkScoreRule& item, unsigned seed, const Shape& shape,
              std::map<const MatchEntry*, int>& ids) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto coordinate = [&](int n) { return (pick(n) - shape.shift) * shape.scale; };
    const int n = shape.minObjects + pick(shape.maxObjects - shape.minObjects + 1);
    for (int o = 0; o < n; ++o) {
        auto* object = new VkScoreObjectRule();
        object->setParent(&item.drawingRule());
        object->setHandle(DnDbHandle(0x100 + uint64_t(o)));
        item.objectRules().push_back(object);
    }
    std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    auto relate = [&](size_t a, size_t b) {
        auto* relation = new ScoreTopoBase();
        const int g = shape.relationGrid > 0 ? shape.relationGrid : shape.grid;
        relation->setFromPoints({coordinate(g), coordinate(g), 0},
                                {coordinate(g), coordinate(g), 0});
        relation->setRemoved(pick(6) == 0);
        if (!item.objectTopology()->addRelation(KeyOf(objects[a]), KeyOf(objects[b]), relation))
            delete relation;
    };
    const bool sparse = n > 64;
    for (size_t a = 0; a < objects.size(); ++a) {
        for (size_t b = a + 1; b < objects.size(); ++b) {
            if (sparse ? b != a + 1 : pick(4) == 0)
                continue;
            const int how = pick(6);
            relate(how == 0 ? b : a, how == 0 ? a : b);
            if (how == 1)
                relate(b, a);
        }
    }
    int made = 0;
    for (VkScoreObjectRule* object : objects) {
        for (int e = pick(shape.maxEntries + 1); e > 0; --e) {
            auto* entry = new MatchEntry();
            const double x = coordinate(shape.grid) + pick(4) * shape.spread;
            const double y = coordinate(shape.grid) + pick(4) * shape.spread;
            entry->setHandle(DnDbHandle(0x1000 + uint64_t(pick(shape.handles))));
            entry->setBox(SCalExtents(DnDbExtents({x - 1, y - 1, 0}, {x + 1, y + 1, 0})));
            entry->setClassName("LINE");
            entry->setObjectRule(object);
            object->candidates().push_back(entry);
            ids[entry] = made++;
        }
    }
}

// Every group as the numbers of its head and members, then every object's candidates.
std::vector<std::vector<int>> State(VkScoreRule& item,
                                    const std::map<const MatchEntry*, int>& ids) {
    auto id = [&ids](const MatchEntry* entry) {
        auto found = ids.find(entry);
        return found == ids.end() ? -1 : found->second;
    };
    std::vector<std::vector<int>> state;
    if (MatchCandidateList* list = item.candidates()) {
        for (const MatchGroup* group : list->groups()) {
            std::vector<int> entries{id(group->head())};
            for (const MatchEntry* member : group->members())
                entries.push_back(id(member));
            state.push_back(entries);
        }
    }
    for (VkScoreObjectRule* object : item.objectRules()) {
        std::vector<int> entries{-2};
        for (const MatchEntry* entry : object->candidates())
            entries.push_back(id(entry));
        state.push_back(entries);
    }
    return state;
}

TEST(MatchObjectRelations, SameGroupsAsLookingUpEveryPair) {
    const struct {
        const char* what;
        Shape shape;
        unsigned seeds;
    } cases[] = {
        {"small items, crowded", {1, 4, 4, 4, 6}, 800},
        {"a dozen objects", {6, 12, 3, 6, 20}, 300},
        {"sparse, repeated entities", {2, 8, 5, 10, 8}, 300},
        {"placements across cell borders", {4, 10, 6, 40, 30, 0.37, 20, 4}, 300},
        {"clusters far apart, many cells", {3, 9, 24, 30, 80, 0.37, 15, 4, 150}, 200},
        {"more objects than the table takes",
         {ObjectRelationIndex::kMaxObjects + 1, ObjectRelationIndex::kMaxObjects + 3, 1, 3, 40},
         3},
    };
    for (const auto& c : cases) {
        int grouped = 0;
        for (unsigned seed = 1; seed <= c.seeds; ++seed) {
            VkScoreRule plain, indexed;
            plain.setGraphic(true);
            indexed.setGraphic(true);
            std::map<const MatchEntry*, int> plainIds, indexedIds;
            Generate(plain, seed, c.shape, plainIds);
            Generate(indexed, seed, c.shape, indexedIds);
            ASSERT_EQ(State(plain, plainIds), State(indexed, indexedIds)) << c.what << seed;
            MatchWorkBudget budget;
            GroupByLookUp(plain, budget);
            indexed.matchBudget().reset();
            MatchRun run;
            ASSERT_TRUE(indexed.matchTopology(run)) << c.what << " seed " << seed;
            ASSERT_EQ(State(plain, plainIds), State(indexed, indexedIds))
                << c.what << " seed " << seed;
            // Groups a kept group holds are not split again: never more work.
            EXPECT_LE(indexed.matchBudget().used(), budget.used()) << c.what << " seed " << seed;
            ASSERT_FALSE(budget.exhausted());
            for (const MatchGroup* group : plain.candidates()->groups())
                grouped += group->size() > 0 ? 1 : 0;
        }
        // The cases must really make groups.
        EXPECT_GT(grouped, int(c.seeds) / 4) << c.what;
    }
}

TEST(MatchObjectRelations, TheRelationTestGivesWhatAMadeRelationGives) {
    // Centres and stored vectors on and around the precision (1.0) and the level
    // tolerance of the direction code, inactive relations, and NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double steps[] = {0, 1e-5, 0.0001, 0.00009, 0.5, 1.0, 1.0000001, 2, -1, -0.0001, nan};
    std::mt19937 rng(11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto value = [&] { return double(pick(5) - 2) + steps[pick(int(std::size(steps)))]; };
    VkScoreObjectRule object;
    MatchEntry a, b;
    a.setObjectRule(&object);
    b.setObjectRule(&object);
    int held = 0;
    for (int k = 0; k < 20000; ++k) {
        const double ax = value(), ay = value(), bx = value(), by = value();
        a.setBox(SCalExtents(DnDbExtents({ax, ay, 0}, {ax, ay, 0})));
        b.setBox(SCalExtents(DnDbExtents({bx, by, 0}, {bx, by, 0})));
        ScoreTopoBase stored;
        stored.setFromPoints({value(), value(), 0}, {value(), value(), 0});
        stored.setRemoved(pick(5) == 0);
        const bool made = HoldsAsMade(&a, &b, stored);
        held += made ? 1 : 0;
        ASSERT_EQ(ItemRelationHoldsWith(&a, &b, stored.vector(), stored.directionCode(), 1.0), made)
            << ax << " " << ay << " " << bx << " " << by;
        ASSERT_EQ(ItemRelationHoldsWith(&a, &b, stored.vector(), stored.directionCode()), made);
    }
    EXPECT_GT(held, 200);
}

// Moves the candidates of `from`'s objects to `to`'s objects at the same positions.
void MoveCandidates(VkScoreRule& from, VkScoreRule& to) {
    for (size_t o = 0; o < from.objectRules().size(); ++o) {
        VkScoreObjectRule* object = to.objectRules()[o];
        for (MatchEntry* entry : from.objectRules()[o]->candidates()) {
            entry->setObjectRule(object);
            object->candidates().push_back(entry);
        }
        from.objectRules()[o]->candidates().clear();
    }
}

// The item's map or its objects' keys changed between two papers, as an editor
// could change them: the `round`th change, drawn from the seed.
void Change(VkScoreRule& item, unsigned seed, int round) {
    std::mt19937 rng(seed * 7919u + unsigned(round));
    std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    const auto n = static_cast<unsigned>(objects.size());
    ScoreTopologyMap* map = item.objectTopology();
    auto relate = [&](ScoreTopologyMap* into) {
        for (int k = 0; k < 6; ++k) {
            auto* relation = new ScoreTopoBase();
            relation->setFromPoints({double(rng() % 6), double(rng() % 6), 0},
                                    {double(rng() % 6), double(rng() % 6), 0});
            if (!into->addRelation(KeyOf(objects[rng() % n]), KeyOf(objects[rng() % n]), relation))
                delete relation;
        }
    };
    switch (round % 4) {
    case 1: // relations added
        relate(map);
        break;
    case 2: // all dropped, others made
        map->clear();
        relate(map);
        break;
    case 3: // an object takes another entity of the sample
        objects[rng() % n]->setHandle(DnDbHandle(0x800 + rng() % 4));
        break;
    default: { // copied from another map
        ScoreTopologyMap other;
        relate(&other);
        map->copyFrom(other);
    }
    }
}

// An item graded paper after paper keeps its relations from run to run; after
// every change of its map or of its objects' keys the groups are those of the
// look-up on every pair.
TEST(MatchObjectRelations, KeptRelationsFollowEveryChangeBetweenPapers) {
    const Shape shape{2, 6, 4, 6, 8};
    for (unsigned seed = 1; seed <= 150; ++seed) {
        VkScoreRule kept;
        kept.setGraphic(true);
        std::map<const MatchEntry*, int> unused;
        Generate(kept, seed, shape, unused);
        for (VkScoreObjectRule* object : kept.objectRules())
            object->clearCandidates();
        for (int round = 0; round <= 8; ++round) {
            if (round > 0)
                Change(kept, seed, round);
            VkScoreRule plain, fresh;
            plain.setGraphic(true);
            std::map<const MatchEntry*, int> plainIds, ids;
            Generate(plain, seed, shape, plainIds);
            Generate(fresh, seed, shape, ids);
            for (int r = 1; r <= round; ++r)
                Change(plain, seed, r);
            MoveCandidates(fresh, kept);
            MatchWorkBudget budget;
            GroupByLookUp(plain, budget);
            kept.matchBudget().reset();
            MatchRun run;
            ASSERT_TRUE(kept.matchTopology(run)) << "seed " << seed << " round " << round;
            ASSERT_EQ(State(plain, plainIds), State(kept, ids))
                << "seed " << seed << " round " << round;
            kept.clearObjectCandidates();
        }
    }
}

} // namespace
