// The groups an item has kept answer whether one of them holds a later group by table
// look-ups; the answer must be the one of searching every kept group's handles, for
// groups asked about by their entries and by their handles alike. The settled chains of
// one object's splitting, kept as handles, compare as groups do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "rules/MatchCandidates.h"
#include "rules/SettledChains.h"
#include "rules/SettledGroups.h"

namespace {

// A group of exam handles, the first the head; 0 is the null handle.
using Handles = std::vector<uint64_t>;

// Every kept group's handles searched: the head's and every member's handle must lie in
// one group, and an entity without a handle lies in none.
bool PlainHold(const std::vector<Handles>& settled, const Handles& group) {
    if (group.empty() || group.front() == 0)
        return false;
    if (std::count(group.begin(), group.end(), uint64_t(0)) != 0)
        return false;
    for (const Handles& kept : settled) {
        const std::set<uint64_t> in(kept.begin(), kept.end());
        bool all = true;
        for (const uint64_t handle : group)
            all = all && handle != 0 && in.count(handle) != 0;
        if (all)
            return true;
    }
    return false;
}

class SettledGroupsTest : public ::testing::Test {
protected:
    MatchEntry* Entry(uint64_t handle) {
        mEntries.push_back(std::make_unique<MatchEntry>());
        mEntries.back()->setHandle(DnDbHandle(handle));
        return mEntries.back().get();
    }

    std::unique_ptr<MatchGroup> Group(const Handles& handles) {
        auto group = std::make_unique<MatchGroup>(Entry(handles.front()));
        for (size_t i = 1; i < handles.size(); ++i)
            group->addMember(Entry(handles[i]));
        return group;
    }

    bool Holds(const SettledGroups& settled, const Handles& group) {
        return settled.hold(*Group(group));
    }

    std::vector<std::unique_ptr<MatchEntry>> mEntries;
};

TEST_F(SettledGroupsTest, HoldsAsSearchingEveryKeptGroup) {
    SettledGroups settled;
    // A handle twice in a kept group, a null member, a kept group of the head alone.
    const std::vector<Handles> kept = {{5, 6, 7, 6}, {7, 8, 0, 9}, {20}, {6, 10, 11, 12, 13}};
    for (const Handles& handles : kept)
        settled.add(Group(handles).get());
    EXPECT_EQ(settled.count(), 4);
    const struct {
        Handles group;
        bool held;
    } cases[] = {
        {{5, 6, 7}, true},     // the first kept group itself
        {{7, 5}, true},        // another head, members out of order
        {{6, 6, 6}, true},     // a handle many times over
        {{8, 9}, true},        // the null member was not kept
        {{7, 8, 9, 5}, false}, // spans two kept groups
        {{20}, true},          // a head alone
        {{21}, false},         // a head no group holds
        {{0, 6}, false},       // a head without a handle
        {{6, 0}, false},       // a member without a handle
        {{13, 10, 12}, true},  // the latest kept group
        {{13, 10, 14}, false}, // one member outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.group));
        EXPECT_EQ(Holds(settled, c.group), c.held);
        EXPECT_EQ(PlainHold(kept, c.group), c.held);
        const Handles members(c.group.begin() + 1, c.group.end());
        if (std::count(members.begin(), members.end(), uint64_t(0)) == 0) {
            EXPECT_EQ(settled.holds(c.group.front(), members), c.held);
        }
    }
}

TEST_F(SettledGroupsTest, ManyGroupsOfFewHandlesAnswerAsThePlainSearch) {
    // Few handles among many groups: long lists per handle and tables that grow. One
    // table set cleared between rounds, as a paper's items share it: the last round
    // reuses the largest tables.
    std::mt19937 random(7);
    SettledGroups settled;
    for (const uint64_t spread : {12u, 60u, 4000u, 12u}) {
        SCOPED_TRACE(spread);
        settled.clear();
        std::vector<Handles> kept;
        auto draw = [&](size_t size) {
            Handles handles;
            for (size_t i = 0; i < size; ++i)
                handles.push_back(random() % spread);
            return handles;
        };
        int held = 0;
        for (int round = 0; round < 600; ++round) {
            Handles handles = draw(1 + random() % 24);
            if (round % 2 == 0) {
                Handles add = handles;
                settled.add(Group(add).get());
                std::erase(add, uint64_t(0));
                kept.push_back(add);
            }
            // Often part of a kept group, so that holding is not rare.
            if (!kept.empty() && random() % 2 == 0) {
                const Handles& from = kept[random() % kept.size()];
                handles.clear();
                for (const uint64_t handle : from) {
                    if (random() % 3 != 0)
                        handles.push_back(handle);
                }
                if (random() % 4 == 0)
                    handles.push_back(random() % spread);
                if (handles.empty())
                    continue;
            }
            const bool expected = PlainHold(kept, handles);
            held += expected ? 1 : 0;
            ASSERT_EQ(Holds(settled, handles), expected) << ::testing::PrintToString(handles);
        }
        EXPECT_GT(held, 50);
    }
}

TEST_F(SettledGroupsTest, SettledChainsCompareAsGroups) {
    // Few handles, so that groups often lie in, equal or contain one another; heads
    // without members, and handles met twice, among them.
    std::mt19937 random(11);
    auto draw = [&] {
        Handles handles;
        const size_t size = 1 + random() % 5;
        for (size_t i = 0; i < size; ++i)
            handles.push_back(1 + random() % 7);
        return handles;
    };
    int related = 0;
    for (int round = 0; round < 3000; ++round) {
        const Handles a = draw();
        const Handles b = draw();
        const auto groupA = Group(a);
        const auto groupB = Group(b);
        // A chain holds each handle once, as removeDuplicateMembers leaves it.
        groupA->removeDuplicateMembers();
        groupB->removeDuplicateMembers();
        HandleView viewA, viewB;
        viewA.assign(*groupA);
        viewB.assign(*groupB);
        const int expected = groupA->compare(groupB.get());
        ASSERT_EQ(CompareHandles(viewA, viewB), expected)
            << ::testing::PrintToString(a) << " " << ::testing::PrintToString(b);
        ASSERT_EQ(CompareWith(*groupA, viewB), expected)
            << ::testing::PrintToString(a) << " " << ::testing::PrintToString(b);
        related += expected != -1;
    }
    EXPECT_GT(related, 300);
}

} // namespace
