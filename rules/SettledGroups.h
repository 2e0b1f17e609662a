#pragma once
// The groups an item has kept from its earlier objects while one paper is matched.
// A later object's group all of whose exam entities lie in one of them can only end
// up subsumed by it (the item's list keeps no group that another equals or contains):
// splitting it would change nothing but the work spent. Its entities still count as
// taken when later groups of its object are split.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class MatchGroup;

class SettledGroups {
public:
    // The group stays in the item's list for the rest of the run.
    void add(const MatchGroup* group);
    // One settled group holds the group's head and every member.
    bool hold(const MatchGroup& group) const;
    int count() const { return static_cast<int>(mCount); }

private:
    // Handle -> the settled groups that hold it, in the order they were added.
    std::unordered_map<uint64_t, std::vector<uint32_t>> mGroupsOf;
    uint32_t mCount = 0;
};

// Exam handles, for the entities of groups that were not split.
class HandleSet {
public:
    void addGroup(const MatchGroup& group);
    bool contains(uint64_t handle) const { return mHandles.count(handle) != 0; }
    bool empty() const { return mHandles.empty(); }

private:
    std::unordered_set<uint64_t> mHandles;
};
