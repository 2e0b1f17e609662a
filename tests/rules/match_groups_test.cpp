// Match entries, groups, the combination tree, the group lists and the bucket
// lookups of the matching engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rules/ExtentBuckets.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/MatchWorkBudget.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

SCalExtents Box(double x0, double y0, double x1, double y1) {
    return SCalExtents(DnDbExtents({x0, y0, 0}, {x1, y1, 0}));
}

// One score item with objects O1..On and entries named by their exam handle.
// Entries live in their objects' candidate arrays, so the item frees them.
class MatchGroups : public ::testing::Test {
protected:
    VkScoreObjectRule* Object(int index) {
        while (static_cast<int>(mItem.objectRules().size()) < index) {
            auto* object = new VkScoreObjectRule();
            object->setParent(&mItem.drawingRule());
            object->setHandle(DnDbHandle(0x100 + mItem.objectRules().size()));
            mItem.objectRules().push_back(object);
        }
        return mItem.objectRules()[static_cast<size_t>(index - 1)];
    }

    // An entry of object `index` for the exam entity `handle` with a 2 x 2 box at (x, y).
    MatchEntry* Entry(int index, uint64_t handle, double x = 0, double y = 0) {
        auto* entry = new MatchEntry();
        entry->setHandle(DnDbHandle(handle));
        entry->setBox(Box(x, y, x + 2, y + 2));
        entry->setObjectRule(Object(index));
        Object(index)->candidates().push_back(entry);
        return entry;
    }

    // The item's stored relation between two objects, as the sample had them.
    void Relate(int a, int b, DnGePoint3d first, DnGePoint3d second) {
        auto* relation = new ScoreTopoBase();
        relation->setFromPoints(first, second);
        ASSERT_TRUE(mItem.objectTopology()->addRelation(TopologyKeyOfHandle(Object(a)->handle()),
                                                        TopologyKeyOfHandle(Object(b)->handle()),
                                                        relation));
    }

    static MatchGroup* Group(MatchEntry* head, std::vector<MatchEntry*> members = {}) {
        auto* group = new MatchGroup(head);
        for (MatchEntry* member : members)
            group->addMember(member);
        return group;
    }

    static std::vector<uint64_t> Handles(const MatchGroup* group) {
        std::vector<uint64_t> handles{group->head() ? group->head()->handle().value() : 0};
        for (const MatchEntry* member : group->members())
            handles.push_back(member ? member->handle().value() : 0);
        return handles;
    }

    static std::vector<std::vector<uint64_t>> Groups(const MatchGroupList& list) {
        std::vector<std::vector<uint64_t>> all;
        for (const MatchGroupListNode* node = list.first(); node; node = node->mNext)
            all.push_back(Handles(node->mGroup));
        return all;
    }

    VkScoreRule mItem;
};

TEST_F(MatchGroups, CompareByExamHandles) {
    MatchEntry* a = Entry(1, 0xA);
    MatchEntry* b = Entry(2, 0xB);
    MatchEntry* c = Entry(3, 0xC);
    MatchEntry* d = Entry(4, 0xD);
    MatchEntry* a2 = Entry(2, 0xA); // another object's entry of entity A
    const struct {
        const char* name;
        MatchGroup* left;
        MatchGroup* right;
        int result;
    } cases[] = {
        {"A+B against B+A", Group(a, {b}), Group(b, {a}), 0},
        {"A+B,C against C+B", Group(a, {b, c}), Group(c, {b}), 1},
        // The second holds the first's members and the first the second's head, yet A is not D.
        {"A+B,C against B+C,D", Group(a, {b, c}), Group(b, {c, d}), -1},
        {"C+B against A+B,C", Group(c, {b}), Group(a, {b, c}), 2},
        {"A+B against A+C", Group(a, {b}), Group(a, {c}), -1},
        {"lone heads of one entity", Group(a), Group(a2), 0},
        {"lone heads of two entities", Group(a), Group(b), -1},
        {"null members are skipped", Group(a, {nullptr, b}), Group(b, {a, c}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left->compare(c.right), c.result) << c.name;
        delete c.left;
        delete c.right;
    }
    MatchGroup lone(a);
    EXPECT_EQ(lone.compare(nullptr), -1);
    EXPECT_FALSE(lone.containsHandle(DnDbHandle()));
}

TEST_F(MatchGroups, LookupsAndDuplicateMembers) {
    MatchEntry* a = Entry(1, 0xA);
    MatchEntry* again = Entry(2, 0xA);
    MatchEntry* b = Entry(2, 0xB);
    MatchEntry* c = Entry(3, 0xC);

    MatchGroup group(a);
    group.addMember(c);
    EXPECT_EQ(group.entryForRule(Object(3)), c);
    EXPECT_EQ(group.handleForRule(Object(1)), DnDbHandle(0xA));
    EXPECT_TRUE(group.handleForRule(Object(2)).isNull());
    EXPECT_EQ(group.entryForRule(nullptr), nullptr);

    // A second entry of the head's entity takes its object's later entries along.
    MatchGroup* duplicated = Group(a, {nullptr, again, c, b});
    duplicated->removeDuplicateMembers();
    EXPECT_EQ(Handles(duplicated), (std::vector<uint64_t>{0xA, 0xC}));
    delete duplicated;

    MatchGroup headless;
    headless.addMember(nullptr);
    headless.removeDuplicateMembers();
    EXPECT_EQ(headless.size(), 1);
}

TEST_F(MatchGroups, TreeEmitsOneGroupPerConsistentChain) {
    // Sample: O1 at the origin, O2 10 to the right, O3 10 above.
    Relate(1, 2, {1, 1, 0}, {11, 1, 0});
    Relate(1, 3, {1, 1, 0}, {1, 11, 0});
    Relate(2, 3, {11, 1, 0}, {1, 11, 0});
    MatchEntry* x = Entry(1, 0xA, 100, 100);
    MatchEntry* y = Entry(2, 0xB, 110, 100);
    MatchEntry* z = Entry(3, 0xC, 100, 110);
    MatchEntry* far = Entry(3, 0xD, 300, 300);

    MatchCombinationTree tree;
    ASSERT_TRUE(tree.add(x));
    ASSERT_TRUE(tree.add(y));
    ASSERT_TRUE(tree.add(z));
    MatchGroupList list;
    tree.emitGroups(list);
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(Groups(list), (std::vector<std::vector<uint64_t>>{{0xC, 0xB, 0xA}}));

    // An entry that fits nothing hangs under the root and makes a group of its own.
    list.clear();
    tree.add(x);
    tree.add(y);
    tree.add(far);
    tree.emitGroups(list);
    EXPECT_EQ(Groups(list), (std::vector<std::vector<uint64_t>>{{0xB, 0xA}, {0xD, 0xA}}));

    // Entries that fit both branches join each of them: one entry then lies at two
    // nodes, and a later entry is tested against it on both paths.
    MatchEntry* both = Entry(4, 0xE, 200, 200);
    MatchEntry* last = Entry(5, 0xF, 250, 100);
    const DnGePoint3d at[] = {
        {101, 101, 0}, {111, 101, 0}, {301, 301, 0}, {201, 201, 0}, {251, 101, 0}};
    for (int a = 1; a <= 4; ++a)
        for (int b = std::max(a + 1, 4); b <= 5; ++b)
            Relate(a, b, at[a - 1], at[b - 1]);
    list.clear();
    for (MatchEntry* entry : {x, y, far, both, last})
        ASSERT_TRUE(tree.add(entry));
    tree.emitGroups(list);
    EXPECT_EQ(Groups(list),
              (std::vector<std::vector<uint64_t>>{{0xF, 0xE, 0xB, 0xA}, {0xF, 0xE, 0xD, 0xA}}));
}

// The tree as first written: every entry walks every node it can reach, breadth first,
// one budget unit a node, and hangs under each compatible leaf, or under the root.
struct WalkNode {
    const MatchEntry* entry;
    std::vector<std::unique_ptr<WalkNode>> children;
};

bool WalkAdd(std::unique_ptr<WalkNode>& root, VkScoreRule& item, MatchEntry* entry,
             MatchWorkBudget& budget) {
    if (!root) {
        root = std::make_unique<WalkNode>(WalkNode{entry, {}});
        return true;
    }
    auto compatible = [&](const MatchEntry* a) {
        return a->objectRule() != entry->objectRule() && a->handle() != entry->handle() &&
               ItemRelationHolds(&item, a, entry);
    };
    bool placed = false;
    std::vector<WalkNode*> queue{root.get()};
    for (size_t next = 0; next < queue.size(); ++next) {
        WalkNode* node = queue[next];
        if (!budget.spend(1))
            return false;
        if (!compatible(node->entry))
            continue;
        if (node->children.empty()) {
            node->children.push_back(std::make_unique<WalkNode>(WalkNode{entry, {}}));
            placed = true;
            continue;
        }
        for (auto& child : node->children)
            queue.push_back(child.get());
    }
    if (!placed)
        root->children.push_back(std::make_unique<WalkNode>(WalkNode{entry, {}}));
    return true;
}

// A tree written out depth first: a node's handle, then its children in brackets.
std::string SpellTree(const MatchCombinationNode* node) {
    if (!node)
        return "";
    std::string out = std::to_string(node->mEntry->handle().value()) + "(";
    for (const MatchCombinationNode* child : node->mChildren)
        out += SpellTree(child);
    return out + ")";
}

std::string SpellWalk(const WalkNode* node) {
    if (!node)
        return "";
    std::string out = std::to_string(node->entry->handle().value()) + "(";
    for (const auto& child : node->children)
        out += SpellWalk(child.get());
    return out + ")";
}

TEST_F(MatchGroups, TreeGrowsAsTheWalkOverEveryNodeAlsoWhenTheBudgetCutsIt) {
    // Six objects on a row 10 apart, every pair related; each has candidates at its
    // place, a little off it (level and plumb relations then break) and far off it.
    constexpr int kObjects = 6;
    for (int a = 1; a <= kObjects; ++a)
        for (int b = a + 1; b <= kObjects; ++b)
            Relate(a, b, {10.0 * a + 1, 1, 0}, {10.0 * b + 1, 1, 0});
    std::mt19937 rng(11);
    uint64_t handle = 0x10;
    for (int round = 0; round < 60; ++round) {
        std::vector<MatchEntry*> entries;
        for (int object = 1; object <= kObjects; ++object) {
            const int count = 1 + int(rng() % 3);
            for (int k = 0; k < count; ++k) {
                const int how = int(rng() % 4);
                const double dx = how == 1 ? 0.3 : how == 2 ? 40.0 : 0.0;
                const double dy = how == 3 ? -0.2 : 0.0;
                entries.push_back(Entry(object, handle++, 100 + 10.0 * object + dx, 50 + dy));
            }
        }
        // Units the whole walk takes, then budgets that cut it at several places.
        std::unique_ptr<WalkNode> whole;
        MatchWorkBudget wholeBudget;
        for (MatchEntry* entry : entries)
            ASSERT_TRUE(WalkAdd(whole, mItem, entry, wholeBudget));
        const int64_t units = wholeBudget.used();
        for (const int64_t left : {units + 5, units, units - 1, units / 2, units / 3, int64_t(2)}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", units " + std::to_string(left));
            MatchWorkBudget walkBudget, treeBudget;
            walkBudget.spend(MatchWorkBudget::kUnits - left);
            treeBudget.spend(MatchWorkBudget::kUnits - left);
            std::unique_ptr<WalkNode> walk;
            MatchCombinationTree tree(&treeBudget);
            bool walked = true, grown = true;
            for (MatchEntry* entry : entries) {
                if (walked)
                    walked = WalkAdd(walk, mItem, entry, walkBudget);
                if (grown)
                    grown = tree.add(entry);
            }
            EXPECT_EQ(grown, walked);
            EXPECT_EQ(SpellTree(tree.root()), SpellWalk(walk.get()));
            EXPECT_EQ(treeBudget.used(), walkBudget.used());
            EXPECT_EQ(treeBudget.exhausted(), walkBudget.exhausted());
        }
    }
}

TEST_F(MatchGroups, ListResolvesConflictsAndSubsumedGroups) {
    Relate(1, 2, {1, 1, 0}, {11, 1, 0});
    MatchEntry* a = Entry(1, 0xA, 0, 0);
    MatchEntry* a2 = Entry(1, 0xA, 0, 0);
    MatchEntry* b = Entry(2, 0xB, 10, 0);
    MatchEntry* c = Entry(2, 0xC, 10, 0);

    // Two groups whose heads are one entity: the one taken last is dropped.
    MatchGroupList list;
    list.append(Group(a, {b}));
    list.append(Group(a2, {c}));
    MatchRun run;
    list.splitConflicts(run);
    EXPECT_EQ(Groups(list), (std::vector<std::vector<uint64_t>>{{0xC, 0xA}}));

    // Offers: a listed group that contains the new one refuses it; one that lies
    // inside the new one is replaced.
    MatchGroupList offers;
    EXPECT_TRUE(offers.addUnlessSubsumed(nullptr));
    MatchGroup headless;
    EXPECT_FALSE(offers.addUnlessSubsumed(&headless));
    EXPECT_TRUE(offers.addUnlessSubsumed(Group(b)));
    EXPECT_TRUE(offers.addUnlessSubsumed(Group(a, {b})));
    MatchGroup* inside = Group(b, {a});
    EXPECT_FALSE(offers.addUnlessSubsumed(inside));
    delete inside;
    EXPECT_EQ(Groups(offers), (std::vector<std::vector<uint64_t>>{{0xA, 0xB}}));

    // Resolving sorts by size and keeps only groups no other one covers.
    MatchGroupList mixed;
    mixed.append(Group(c));
    mixed.append(Group(b, {nullptr}));
    mixed.append(Group(a, {b}));
    mixed.resolve(run);
    EXPECT_EQ(Groups(mixed), (std::vector<std::vector<uint64_t>>{{0xB, 0xA}, {0xC}}));
}

TEST_F(MatchGroups, CandidateListOrderAndBounds) {
    MatchEntry* a = Entry(1, 0xA);
    MatchEntry* b = Entry(2, 0xB);
    MatchEntry* c = Entry(3, 0xC);
    MatchEntry* d = Entry(3, 0xD);

    MatchCandidateList list;
    list.append(Group(d, {a}));
    list.append(Group(a, {b, c}));
    list.append(Group(d));
    list.append(Group(b, {d, a}));
    list.append(nullptr);
    ASSERT_EQ(list.count(), 4);
    list.sortBySize();
    std::vector<std::vector<uint64_t>> order;
    for (int i = 0; i < list.count(); ++i)
        order.push_back(Handles(list.at(i)));
    EXPECT_EQ(order, (std::vector<std::vector<uint64_t>>{
                         {0xA, 0xB, 0xC}, {0xB, 0xD, 0xA}, {0xD, 0xA}, {0xD}}));

    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.at(list.count()), nullptr);
    list.removeAt(list.count());
    list.setAt(list.count(), nullptr);
    EXPECT_EQ(list.count(), 4);

    MatchCandidateList* copy = list.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->at(0), list.at(0));
    EXPECT_EQ(copy->at(0)->head(), list.at(0)->head());
    delete copy;

    // {B; D, A} covers {D; A} and {D}; {A; B, C} stands alone.
    MatchRun run;
    list.removeSubsumed(run);
    order.clear();
    for (int i = 0; i < list.count(); ++i)
        order.push_back(Handles(list.at(i)));
    EXPECT_EQ(order, (std::vector<std::vector<uint64_t>>{{0xA, 0xB, 0xC}, {0xB, 0xD, 0xA}}));
}

TEST_F(MatchGroups, CleaningAndDroppingGroupsGiveWhatThePlainLoopsGive) {
    MatchRun run;
    // Groups over few entities of four objects, with null members, null handles and
    // entries of the head's entity, so that equal, containing and contained groups and
    // duplicates abound; the plain loops below use MatchGroup::compare pair by pair.
    std::vector<MatchEntry*> pool;
    for (int object = 1; object <= 4; ++object)
        for (uint64_t handle = 0; handle <= 6; ++handle)
            pool.push_back(Entry(object, handle));
    std::mt19937 rng(5);
    auto randomGroup = [&] {
        auto* group = new MatchGroup(pool[rng() % pool.size()]);
        for (int k = int(rng() % 6); k > 0; --k)
            group->addMember(rng() % 8 == 0 ? nullptr : pool[rng() % pool.size()]);
        return group;
    };
    auto plainClean = [](MatchGroup& group) {
        MemberList& members = group.members();
        for (size_t i = 0; i < members.size();) {
            if (!members[i]) {
                members.erase(members.begin() + long(i));
                continue;
            }
            if (members[i]->handle() != group.head()->handle()) {
                ++i;
                continue;
            }
            const VkScoreObjectRule* object = members[i]->objectRule();
            members.erase(members.begin() + long(i));
            for (size_t j = i; j < members.size();) {
                if (members[j] && members[j]->objectRule() == object)
                    members.erase(members.begin() + long(j));
                else
                    ++j;
            }
        }
    };
    auto larger = [](const MatchGroup* a, const MatchGroup* b) { return a->size() > b->size(); };
    // Spends as the group list does; false once the budget ran out.
    auto plainDrop = [](std::vector<MatchGroup*>& groups, MatchWorkBudget* budget) {
        for (size_t i = 0; i < groups.size(); ++i) {
            for (size_t j = i + 1; j < groups.size();) {
                MatchGroup* p = groups[i];
                MatchGroup* q = groups[j];
                const bool may =
                    MatchHandleBits::mayRelate(MatchHandleBits::of(p), MatchHandleBits::of(q));
                if (budget && !budget->spend(may ? 1 + std::max(p->size(), q->size()) : 1)) {
                    for (size_t k = i + 1; k < groups.size(); ++k)
                        delete groups[k];
                    groups.resize(i + 1);
                    return;
                }
                const int relation = may ? p->compare(q) : -1;
                if (relation == 2)
                    p->assign(*q);
                if (relation == -1) {
                    ++j;
                    continue;
                }
                delete q;
                groups.erase(groups.begin() + long(j));
            }
        }
    };
    auto handlesOf = [](const std::vector<MatchGroup*>& groups) {
        std::vector<std::vector<uint64_t>> all;
        for (const MatchGroup* group : groups)
            all.push_back(Handles(group));
        return all;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<MatchGroup*> made;
        for (int n = 1 + int(rng() % 14); n > 0; --n)
            made.push_back(randomGroup());
        for (const MatchGroup* group : made) {
            std::unique_ptr<MatchGroup> plain(group->clone());
            std::unique_ptr<MatchGroup> cleaned(group->clone());
            plainClean(*plain);
            cleaned->removeDuplicateMembers();
            EXPECT_EQ(Handles(cleaned.get()), Handles(plain.get())) << round;
        }
        // The item's list, then the list of splitting with budgets that cut it short.
        std::vector<MatchGroup*> plain;
        MatchCandidateList list;
        for (MatchGroup* group : made) {
            plain.push_back(group->clone());
            list.append(group->clone());
        }
        std::stable_sort(plain.begin(), plain.end(), larger);
        plainDrop(plain, nullptr);
        list.removeSubsumed(run);
        EXPECT_EQ(handlesOf(list.groups()), handlesOf(plain)) << round;
        for (MatchGroup* group : plain)
            delete group;
        for (const int64_t units : {int64_t(1) << 40, int64_t(rng() % 60)}) {
            MatchWorkBudget budget;
            MatchWorkBudget plainBudget;
            budget.spend(MatchWorkBudget::kUnits - std::min(units, MatchWorkBudget::kUnits));
            plainBudget = budget;
            MatchGroupList resolved;
            plain.clear();
            for (MatchGroup* group : made) {
                resolved.append(group->clone());
                plain.push_back(group->clone());
            }
            std::stable_sort(plain.begin(), plain.end(), larger);
            plainDrop(plain, &plainBudget);
            resolved.removeSubsumed(run, &budget);
            std::vector<std::vector<uint64_t>> got = Groups(resolved);
            EXPECT_EQ(got, handlesOf(plain)) << round << " " << units;
            EXPECT_EQ(budget.used(), plainBudget.used()) << round << " " << units;
            for (MatchGroup* group : plain)
                delete group;
        }
        // Offers, one by one.
        MatchGroupList offers;
        plain.clear();
        for (const MatchGroup* group : made) {
            MatchGroup* offer = group->clone();
            if (!offers.addUnlessSubsumed(offer))
                delete offer;
            std::unique_ptr<MatchGroup> mine(group->clone());
            size_t inside = plain.size();
            bool refused = false;
            for (size_t k = 0; k < plain.size() && !refused && inside == plain.size(); ++k) {
                const int relation = plain[k]->compare(mine.get());
                refused = relation == 0 || relation == 1;
                if (relation == 2)
                    inside = k;
            }
            if (refused)
                continue;
            if (inside < plain.size()) {
                delete plain[inside];
                plain.erase(plain.begin() + long(inside));
            }
            plain.push_back(mine.release());
        }
        EXPECT_EQ(Groups(offers), handlesOf(plain)) << round;
        for (MatchGroup* group : plain)
            delete group;
        for (MatchGroup* group : made)
            delete group;
    }
}

TEST(MatchItemGroups, ObjectsKeepTheCandidatesTheirGroupsNameAsWhenEachSearchesTheGroups) {
    // Two items built alike from one seed: one hands its groups' entries out in one pass,
    // the other's objects each search every group. Handles repeat within an object, an
    // object's entry may come twice in a group, tags may be wrong or missing, and an
    // entry may belong to no candidate list; each object keeps the same candidates.
    struct Built {
        VkScoreRule item;
        std::vector<MatchEntry*> strays; // entries of no candidate list
        ~Built() {
            for (MatchEntry* entry : strays)
                delete entry;
        }
    };
    auto build = [](Built& built, unsigned seed) {
        std::mt19937 rng(seed);
        VkScoreRule& item = built.item;
        const int objects = 2 + int(rng() % 5);
        std::vector<MatchEntry*> entries;
        for (int i = 0; i < objects; ++i) {
            auto* object = new VkScoreObjectRule();
            object->setParent(&item.drawingRule());
            object->setHandle(DnDbHandle(0x100 + uint64_t(i)));
            item.objectRules().push_back(object);
            for (int k = int(rng() % 6); k > 0; --k) {
                auto* entry = new MatchEntry();
                entry->setHandle(DnDbHandle(1 + rng() % 8));
                entry->setObjectRule(object);
                const unsigned tag = rng() % 4;
                entry->setObjectPosition(tag == 0 ? -1 : tag == 1 ? int(rng() % 9) : i);
                object->candidates().push_back(entry);
                entries.push_back(entry);
            }
            if (rng() % 3 == 0) {
                auto* stray = new MatchEntry();
                stray->setHandle(DnDbHandle(1 + rng() % 8));
                stray->setObjectRule(object);
                built.strays.push_back(stray);
                entries.push_back(stray);
            }
        }
        auto* list = new MatchCandidateList();
        for (int g = int(rng() % 7); g > 0 && !entries.empty(); --g) {
            // As grouping makes them: one entry per object at most.
            auto* group = new MatchGroup(entries[rng() % entries.size()]);
            std::vector<const VkScoreObjectRule*> taken{group->head()->objectRule()};
            for (int k = int(rng() % 5); k > 0; --k) {
                MatchEntry* member = rng() % 6 == 0 ? nullptr : entries[rng() % entries.size()];
                if (!member) {
                    group->addMember(nullptr);
                } else if (std::find(taken.begin(), taken.end(), member->objectRule()) ==
                           taken.end()) {
                    taken.push_back(member->objectRule());
                    group->addMember(member);
                }
            }
            list->append(group);
        }
        item.setCandidates(list);
    };
    auto kept = [](VkScoreRule& item) {
        std::vector<std::vector<uint64_t>> all;
        for (VkScoreObjectRule* object : item.objectRules()) {
            all.emplace_back();
            for (const MatchEntry* entry : object->candidates())
                all.back().push_back(entry ? entry->handle().value() : 0);
        }
        return all;
    };
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Built once;
        Built each;
        build(once, seed);
        build(each, seed);
        MatchRun run;
        once.item.distributeCandidates(run);
        for (VkScoreObjectRule* object : each.item.objectRules())
            object->keepCandidatesOfGroups(each.item.candidates()->groups(), run);
        EXPECT_EQ(kept(once.item), kept(each.item)) << seed;
    }
}

TEST(MatchBuckets, SizeLookups) {
    ExtentBucketArray buckets;
    auto* bucket = new ExtentBucket();
    bucket->box = Box(0, 0, 10, 10);
    buckets.append(nullptr);
    buckets.append(bucket);
    const struct {
        const char* name;
        double width, height;
        bool same, near;
    } cases[] = {
        {"equal", 10, 10, true, true},
        {"wider by 0.999", 10.999, 10, true, true},
        {"wider by 1.0", 11, 10, false, true},
        {"narrower by 1.0", 9, 10, false, true},
        {"both larger by 10", 20, 20, false, true},
        {"wider by 10.001", 20.001, 10, false, false},
        {"taller by 10.001", 10, 20.001, false, false},
    };
    for (const auto& c : cases) {
        const DnDbExtents extents({50, 50, 0}, {50 + c.width, 50 + c.height, 0});
        EXPECT_EQ(buckets.findSameSize(extents) == bucket, c.same) << c.name;
        EXPECT_EQ(buckets.findNearSize(extents) == bucket, c.near) << c.name;
    }
    EXPECT_EQ(buckets.findSameSize(DnDbExtents()), nullptr);
    EXPECT_EQ(buckets.findNearSize(DnDbExtents()), nullptr);
}

TEST(MatchBuckets, AxisLookups) {
    XOrYBucketArray buckets;
    auto* across = new XOrYBucket{true, 20.0, {}};
    auto* upright = new XOrYBucket{false, 20.0, {}};
    buckets.append(across);
    buckets.append(upright);
    const DnGePoint3d reference(4, 7, 0);
    // A horizontal line whose y is offset + reference.y, a vertical one at offset + reference.x.
    EXPECT_EQ(buckets.findForBox(DnDbExtents({0, 27, 0}, {40, 27, 0}), reference), across);
    EXPECT_EQ(buckets.findForBox(DnDbExtents({0, 27.000005, 0}, {40, 27.000005, 0}), reference),
              across);
    EXPECT_EQ(buckets.findForBox(DnDbExtents({24, 0, 0}, {24, 50, 0}), reference), upright);
    EXPECT_EQ(buckets.findForBox(DnDbExtents({0, 27.0001, 0}, {40, 27.0001, 0}), reference),
              nullptr);
    EXPECT_EQ(buckets.findForBox(DnDbExtents(), reference), nullptr);
    EXPECT_EQ(buckets.find(20.0, false), upright);
    EXPECT_EQ(buckets.find(20.000005, true), across);
    EXPECT_EQ(buckets.find(21.0, true), nullptr);
}

TEST(MatchBuckets, SameSizeFindsTheFirstBucketThatFits) {
    // Sizes on a quarter grid, some a hair off, so that many lie on or next to the
    // borders of the precision; the first bucket in filing order must be found,
    // as a look at every bucket finds it, also for buckets filed after a look-up.
    std::mt19937 rng(11);
    auto size = [&rng]() {
        const double offsets[] = {0.0, 1e-9, -1e-9, 0.5};
        const double s = double(rng() % 40) * 0.25 + offsets[rng() % 4];
        return rng() % 8 == 0 ? -s : s; // a negative height: maximum below minimum
    };
    auto extents = [](double w, double h) {
        return DnDbExtents({100, 100, 0}, {100 + std::fabs(w), 100 + h, 0});
    };
    ExtentBucketArray buckets;
    std::vector<ExtentBucket*> filed;
    auto firstByLook = [&filed](const DnDbExtents& e) -> ExtentBucket* {
        for (ExtentBucket* b : filed) {
            if (b && IsSameBoxSize(b->box, SCalExtents(e)))
                return b;
        }
        return nullptr;
    };
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 10; ++k) {
            auto* bucket = new ExtentBucket();
            bucket->box = SCalExtents(extents(size(), size()));
            buckets.append(bucket);
            filed.push_back(bucket);
        }
        for (int k = 0; k < 50; ++k) {
            const DnDbExtents e = extents(size(), size());
            ASSERT_EQ(buckets.findSameSize(e), firstByLook(e)) << "round " << round;
        }
    }
    // Sizes beyond the reach of the precision's cells, and sizes that are no number.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e17;
    for (double h : {huge, huge + 16, inf, nan}) {
        auto* bucket = new ExtentBucket();
        bucket->box = SCalExtents(DnDbExtents({0, 0, 0}, {1, h, 0}));
        buckets.append(bucket);
        filed.push_back(bucket);
    }
    for (double h : {huge, huge + 16, huge + 1e3, inf, nan, 1.0})
        EXPECT_EQ(buckets.findSameSize(DnDbExtents({0, 0, 0}, {1, h, 0})),
                  firstByLook(DnDbExtents({0, 0, 0}, {1, h, 0})))
            << h;
    buckets.clear();
    EXPECT_EQ(buckets.findSameSize(extents(1, 1)), nullptr);
}

} // namespace
