// Pruning by the relations between items visits only the pairs that can still
// change something; the groups it leaves must be exactly those of the plain loop
// that starts again from the first pair after every prune.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/HrString.h"
#include "core/RuleEnvironment.h"
#include "rules/ItemRelationTable.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// The loop as first written: every pair of graphic items in order, from the
// first pair again whenever a test pruned a group.
int PlainPairLoop(VkScoreSampleRule& sample) {
    std::vector<VkScoreRule*>& items = sample.scoreRules();
    int restarts = 0;
    for (bool restart = true; restart;) {
        restart = false;
        for (size_t i = 0; i < items.size() && !restart; ++i) {
            if (!items[i]->isGraphic())
                continue;
            for (size_t j = i + 1; j < items.size(); ++j) {
                if (!items[j]->isGraphic())
                    continue;
                if (!sample.checkItemPairTopology(items[i], items[j])) {
                    restart = true;
                    ++restarts;
                    break;
                }
            }
        }
    }
    MatchRun run;
    for (VkScoreRule* item : items)
        item->distributeCandidates(run);
    return restarts;
}

struct Shape {
    int items = 0;
    int maxObjects = 0;
    int maxGroups = 0;
    int grid = 0; // entry boxes lie at whole coordinates below this
};

// A sample of random items whose lists hold random groups of random entries, and
// random relations between the items (some missing, some inactive, some stored in
// the other order). The same seed makes the same sample.
void Generate(VkScoreSampleRule& sample, unsigned seed, const Shape& shape) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    uint64_t handle = 0x1000;
    for (int k = 0; k < shape.items; ++k) {
        auto* item = new VkScoreRule();
        item->setParent(&sample);
        item->setName(HrString(("项" + std::to_string(k)).c_str()));
        item->setGraphic(pick(8) != 0);
        sample.scoreRules().push_back(item);
        const int objects = 1 + pick(shape.maxObjects);
        std::vector<std::vector<MatchEntry*>> entries(static_cast<size_t>(objects));
        for (int o = 0; o < objects; ++o) {
            auto* object = new VkScoreObjectRule();
            object->setParent(&item->drawingRule());
            object->setHandle(DnDbHandle(++handle));
            item->objectRules().push_back(object);
            for (int e = 1 + pick(3); e > 0; --e) {
                auto* entry = new MatchEntry();
                const double x = pick(shape.grid), y = pick(shape.grid);
                entry->setHandle(DnDbHandle(++handle));
                entry->setBox(SCalExtents(DnDbExtents({x, y, 0}, {x + 2, y + 2, 0})));
                entry->setObjectRule(object);
                object->candidates().push_back(entry);
                entries[static_cast<size_t>(o)].push_back(entry);
            }
        }
        if (pick(10) == 0)
            continue; // an item without a list
        auto* list = new MatchCandidateList();
        for (int g = pick(shape.maxGroups + 1); g > 0; --g) {
            const std::vector<MatchEntry*>& heads = entries[0];
            auto* group = new MatchGroup(heads[static_cast<size_t>(pick(int(heads.size())))]);
            for (size_t o = 1; o < entries.size(); ++o) {
                if (pick(2))
                    group->addMember(entries[o][static_cast<size_t>(pick(int(entries[o].size())))]);
            }
            group->computeCentre();
            list->append(group);
        }
        list->sortBySize();
        item->setCandidates(list);
        MatchRun run;
        item->distributeCandidates(run);
    }
    ScoreKeyTopologyMap* relations = sample.keyTopologyMap();
    std::vector<VkScoreRule*>& items = sample.scoreRules();
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (pick(5) == 0)
                continue;
            auto* relation = new ScoreTopoBase();
            const double g = shape.grid;
            relation->setFromPoints({double(pick(int(g))), double(pick(int(g))), 0},
                                    {double(pick(int(g))), double(pick(int(g))), 0});
            relation->setRemoved(pick(2) != 0);
            const bool reversed = pick(4) == 0;
            if (!relations->addRelation(items[reversed ? j : i]->name(),
                                        items[reversed ? i : j]->name(), relation))
                delete relation;
        }
    }
}

// Every item's groups (head and member handles, in list order) and every
// object's candidates.
std::vector<std::vector<uint64_t>> State(VkScoreSampleRule& sample) {
    std::vector<std::vector<uint64_t>> state;
    for (VkScoreRule* item : sample.scoreRules()) {
        if (MatchCandidateList* list = item->candidates()) {
            for (const MatchGroup* group : list->groups()) {
                std::vector<uint64_t> handles{group->head()->handle().value()};
                for (const MatchEntry* member : group->members())
                    handles.push_back(member->handle().value());
                state.push_back(handles);
            }
        }
        state.push_back({});
        for (VkScoreObjectRule* object : item->objectRules()) {
            std::vector<uint64_t> handles;
            for (const MatchEntry* entry : object->candidates())
                handles.push_back(entry->handle().value());
            state.push_back(handles);
        }
    }
    return state;
}

TEST(MatchItemPairs, SameGroupsAsThePlainLoop) {
    const struct {
        const char* what;
        Shape shape;
        unsigned seeds;
    } cases[] = {
        {"few items, many groups", {4, 3, 6, 4}, 600},
        {"a dozen items", {12, 3, 4, 5}, 300},
        {"many items, few groups", {40, 2, 3, 6}, 60},
        {"more items than a word of bits", {100, 2, 3, 10}, 6},
    };
    for (const auto& c : cases) {
        int restarts = 0;
        for (unsigned seed = 1; seed <= c.seeds; ++seed) {
            VkScoreSampleRule plain, scheduled;
            Generate(plain, seed, c.shape);
            Generate(scheduled, seed, c.shape);
            ASSERT_EQ(State(plain), State(scheduled)) << c.what << " seed " << seed;
            restarts += PlainPairLoop(plain);
            ASSERT_TRUE(scheduled.matchTopologyBetweenItems());
            for (VkScoreRule* item : plain.scoreRules())
                ASSERT_FALSE(item->matchBudget().exhausted()) << c.what << " seed " << seed;
            ASSERT_EQ(State(plain), State(scheduled)) << c.what << " seed " << seed;
        }
        // The cases must really prune and start over.
        EXPECT_GT(restarts, int(c.seeds) / 2) << c.what;
    }
}

// Two items of many groups of one entity each, placed where a test wants them, and the
// relation between them: enough pairs that the step between items finds them by cell.
struct PairRow {
    const char* what;
    // The relation, as from a sample centre of the first item to one of the second, and
    // whether it is active.
    DnGePoint3d from, to;
    bool active;
    // Where the first item's g-th group lies, and the second's, in precisions.
    std::function<DnGePoint3d(int, double)> first, second;
};

// The groups the step keeps, by head, worked out from every pair: the groups of a pair
// whose centres keep the relation, each list in the order of its first pair and taken
// back to front as the step keeps them; nothing kept where no pair does.
std::vector<uint64_t> PlainlyKept(VkScoreSampleRule& sample, VkScoreRule& a, VkScoreRule& b,
                                  const ScoreTopoBase& relation, bool ofFirst) {
    std::vector<int> order;
    for (int p = 0; p < a.groupCount(); ++p) {
        for (int q = 0; q < b.groupCount(); ++q) {
            if (sample.groupPairHolds(a.candidates()->at(p), b.candidates()->at(q),
                                      relation.directionCode(), relation.vector())) {
                const int index = ofFirst ? p : q;
                if (std::find(order.begin(), order.end(), index) == order.end())
                    order.push_back(index);
            }
        }
    }
    VkScoreRule& item = ofFirst ? a : b;
    std::vector<uint64_t> heads;
    for (int g = 0; g < item.groupCount(); ++g)
        heads.push_back(item.candidates()->at(g)->head()->handle().value());
    if (order.empty() || int(order.size()) == item.groupCount())
        return heads;
    std::vector<uint64_t> kept;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        kept.push_back(heads[size_t(*it)]);
    return kept;
}

std::vector<uint64_t> Heads(VkScoreRule& item) {
    std::vector<uint64_t> heads;
    for (int g = 0; g < item.groupCount(); ++g)
        heads.push_back(item.candidates()->at(g)->head()->handle().value());
    return heads;
}

TEST(MatchItemPairs, ManyGroupsKeepThePairsEveryPairTestedKeeps) {
    constexpr int kGroups = 130; // 130 x 130 pairs are found by cell
    // A cell is twice the precision wide: its edges lie at its even multiples.
    const std::vector<PairRow> rows = {
        {"a vector of many cells",
         {37.5, -12.25, 0},
         {0, 0, 0},
         true,
         [](int g, double) { return DnGePoint3d(10.0 * (g % 13), 10.0 * (g / 13), 0); },
         [](int g, double p) {
             // Every other one where the relation puts it, a little off; the rest not.
             const double off = g % 2 ? 0.4 * p : 3 * p;
             return DnGePoint3d(10.0 * (g % 13) - 37.5 + off, 10.0 * (g / 13) + 12.25, 0);
         }},
        {"centres across a cell edge",
         {6, 0, 0},
         {0, 0, 0},
         true,
         [](int g, double p) {
             return DnGePoint3d(2 * p * (g % 13) + 6 - 0.05 * p, 2 * p * (g / 13), 0);
         },
         [](int g, double p) {
             // Just past the edge the first's place less the vector lies before, by up to
             // the precision and by a hair more.
             const double past[] = {0.1 * p, p, 1.0001 * p, -0.9 * p};
             return DnGePoint3d(2 * p * (g % 13) - 0.05 * p + past[g % 4], 2 * p * (g / 13), 0);
         }},
        {"far out and below zero",
         {-250, 40, 0},
         {0, 0, 0},
         true,
         [](int g, double) { return DnGePoint3d(-1e6 - 7.5 * g, -3e5 + 2.5 * (g % 5), 0); },
         [](int g, double p) {
             return DnGePoint3d(-1e6 - 7.5 * g + 250 + (g % 3 ? 0.5 * p : -1.5 * p),
                                -3e5 + 2.5 * (g % 5) - 40, 0);
         }},
        {"an inactive relation level on one axis",
         {0, 5, 0},
         {0, 0, 0},
         false,
         [](int g, double) { return DnGePoint3d(3.0 * g, 0, 0); },
         [](int g, double) {
             return DnGePoint3d(3.0 * (g + 60) + (g % 2 ? 0 : 0.5), -4.0 * g, 0);
         }},
    };
    const double precision = CurrentMatchPrecision();
    ASSERT_GT(precision, 0);
    for (const PairRow& row : rows) {
        VkScoreSampleRule sample;
        uint64_t handle = 0x1000;
        for (int k = 0; k < 2; ++k) {
            auto* item = new VkScoreRule();
            item->setParent(&sample);
            item->setName(HrString(k ? "乙" : "甲"));
            item->setGraphic(true);
            sample.scoreRules().push_back(item);
            auto* object = new VkScoreObjectRule();
            object->setParent(&item->drawingRule());
            object->setHandle(DnDbHandle(++handle));
            item->objectRules().push_back(object);
            auto* list = new MatchCandidateList();
            for (int g = 0; g < kGroups; ++g) {
                const DnGePoint3d c = (k ? row.second : row.first)(g, precision);
                auto* entry = new MatchEntry();
                entry->setHandle(DnDbHandle(++handle));
                const SCalExtents box(DnDbExtents({c.x - 1, c.y - 1, 0}, {c.x + 1, c.y + 1, 0}));
                entry->setBox(box);
                entry->setObjectRule(object);
                object->candidates().push_back(entry);
                auto* group = new MatchGroup(entry);
                group->setPlace(box, c);
                list->append(group);
            }
            item->setCandidates(list);
        }
        VkScoreRule& a = *sample.scoreRules()[0];
        VkScoreRule& b = *sample.scoreRules()[1];
        auto* relation = new ScoreTopoBase();
        relation->setFromPoints(row.from, row.to);
        relation->setRemoved(!row.active);
        ASSERT_TRUE(sample.keyTopologyMap()->addRelation(a.name(), b.name(), relation));
        const std::vector<uint64_t> keptA = PlainlyKept(sample, a, b, *relation, true);
        const std::vector<uint64_t> keptB = PlainlyKept(sample, a, b, *relation, false);
        // A row drops groups: found no pair, the step would keep every one.
        EXPECT_LT(keptA.size() + keptB.size(), size_t(2 * kGroups)) << row.what;
        ASSERT_TRUE(sample.matchTopologyBetweenItems());
        EXPECT_EQ(Heads(a), keptA) << row.what;
        EXPECT_EQ(Heads(b), keptB) << row.what;
    }
}

TEST(MatchItemPairs, TheIndexTableFollowsTheRelationsAndTheNames) {
    VkScoreSampleRule sample;
    for (const char* name : {"甲", "乙", "丙"}) {
        auto* item = new VkScoreRule();
        item->setParent(&sample);
        item->setName(HrString(name));
        sample.scoreRules().push_back(item);
    }
    std::vector<VkScoreRule*>& items = sample.scoreRules();
    ScoreKeyTopologyMap* map = sample.keyTopologyMap();
    auto* forward = new ScoreTopoBase();
    auto* backward = new ScoreTopoBase();
    ASSERT_TRUE(map->addRelation(HrString("甲"), HrString("乙"), forward));
    ASSERT_TRUE(map->addRelation(HrString("丙"), HrString("甲"), backward));
    ItemRelationTable table;
    auto expect = [&](const ScoreTopoBase* ab, const ScoreTopoBase* ac, const ScoreTopoBase* bc,
                      const char* what) {
        table.refresh(items, map);
        EXPECT_EQ(table.at(0, 1), ab) << what;
        EXPECT_EQ(table.at(0, 2), ac) << what;
        EXPECT_EQ(table.at(1, 2), bc) << what;
        // As the look-up by name finds them.
        EXPECT_EQ(table.at(0, 1), map->findRelation(items[0]->name(), items[1]->name())) << what;
        EXPECT_EQ(table.at(0, 2), map->findRelation(items[0]->name(), items[2]->name())) << what;
    };
    expect(forward, backward, nullptr, "as stored, either order");
    auto* third = new ScoreTopoBase();
    ASSERT_TRUE(map->addRelation(HrString("乙"), HrString("丙"), third));
    expect(forward, backward, third, "a relation added");
    map->removeItemAsFirst(HrString("甲"));
    expect(nullptr, backward, third, "an item's relations dropped");
    ASSERT_TRUE(sample.renameScoreRule(items[2], HrString("丁")));
    expect(nullptr, backward, third, "an item renamed with its relations");
    items[1]->setName(HrString("戊")); // renamed behind the map's back
    expect(nullptr, backward, nullptr, "a name the map does not know");
    map->clear();
    expect(nullptr, nullptr, nullptr, "cleared");
}

// Random names (repeated, empty, unknown to the map) and relations stored in
// either order or both: every pair of the table is what a look-up by the two
// names finds.
TEST(MatchItemPairs, TheIndexTableIsWhatTheLookUpByNameFinds) {
    const char* const names[] = {"", "甲", "乙", "丙", "丁", "a", "b", "ab"};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&] { return HrString(names[rng() % 8]); };
        VkScoreSampleRule sample;
        const size_t count = 1 + rng() % 12;
        for (size_t i = 0; i < count; ++i) {
            auto* item = new VkScoreRule();
            item->setParent(&sample);
            item->setName(pick());
            sample.scoreRules().push_back(item);
        }
        ScoreKeyTopologyMap* map = sample.keyTopologyMap();
        const int relations = int(rng() % 30);
        for (int r = 0; r < relations; ++r) {
            auto* relation = new ScoreTopoBase();
            if (!map->addRelation(pick(), pick(), relation))
                delete relation;
        }
        ItemRelationTable table;
        table.refresh(sample.scoreRules(), map);
        const std::vector<VkScoreRule*>& items = sample.scoreRules();
        for (size_t a = 0; a < count; ++a) {
            for (size_t b = a + 1; b < count; ++b)
                ASSERT_EQ(table.at(a, b), map->findRelation(items[a]->name(), items[b]->name()))
                    << "seed " << seed << " pair " << a << "," << b;
        }
    }
}

} // namespace
