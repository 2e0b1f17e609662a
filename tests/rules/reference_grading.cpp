// The reference grading: each step as the rules describe it, in plain loops.
#include "tests/rules/reference_grading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "core/RuleEnvironment.h"
#include "core/SCalExtents.h"
#include "platform/db/DnDb.h"
#include "rules/DbHelp.h"
#include "rules/DbHelpWalk.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace reftest {

namespace {

// An entity is referred to by its index in the entities vector of GradeByReference. That vector
// keeps drawing order and stops growing before any grouping starts, so the indices stay good
// through pruning and scoring.
struct Entity {
    DnDbHandle handle;
    DnDbExtents extents;
    SCalExtents box;
    std::string className;
    // Two entities with the same place are interchangeable in position, so the scoring step may
    // swap one for the other.
    int place = 0; // entities of one class and box to the bit share it
};

// One entity handed to one object of the item (its slot).
struct Entry {
    // Slot is the index of the object in the item's objectRules, entity the index into the
    // entities vector; -1 in either means not set.
    int slot = -1;
    int entity = -1;
    bool operator==(const Entry&) const = default;
};

// The handles list is derived from head and members and has to be rebuilt with sortHandles
// whenever these change, or compare works on stale data.
struct Group {
    Entry head;
    std::vector<Entry> members;
    std::vector<uint64_t> handles; // head and members, sorted
    // Filled in by place, after the splitting is done; chains still inside resolve have no
    // meaningful centre yet.
    DnGePoint3d centre;
    // The head is not counted: a group of three entities has size 2, and the group of a one-object
    // item has size 0.
    int size() const { return static_cast<int>(members.size()); }
};

// The sample's relation between two objects of one item. When present is false, the vector and
// code carry no meaning and callers must not test against them.
struct Relation {
    bool present = false;
    ToleranceVector vector;
    int32_t code = 0;
};

// Turns the candidates of one item into groups. It keeps references to the item's objects, the
// entities and the candidate lists, so these must outlive it and must not change while it is in
// use.
class ItemGrader {
public:
    ItemGrader(VkScoreRule& item, const std::vector<Entity>& entities,
               const std::vector<std::vector<int>>& candidates)
        : mItem(item), mObjects(item.objectRules()), mEntities(entities), mCandidates(candidates),
          mPrecision(CurrentMatchPrecision()) {
        // The relations form a flat n by n table, row a and column b. With three objects the
        // relation of 1 to 2 sits at 1 * 3 + 2 = 5.
        const size_t n = mObjects.size();
        mRelations.assign(n * n, Relation());
        for (size_t a = 0; a < n; ++a) {
            for (size_t b = 0; b < n; ++b) {
                // An item without a topology ends up with no relation present, so with two or more
                // objects it forms no group at all.
                if (a == b || !mObjects[a] || !mObjects[b] || !item.objectTopology())
                    continue;
                // Either stored order, used as stored.
                const ScoreTopoBase* r =
                    item.objectTopology()->findRelation(TopologyKeyOfHandle(mObjects[a]->handle()),
                                                        TopologyKeyOfHandle(mObjects[b]->handle()));
                if (r)
                    mRelations[a * n + b] = {true, r->vector(), r->directionCode()};
            }
        }
    }

    // Grouping: every candidate of every object heads a group of the candidates of later
    // objects in relation to it; the groups are split and the subsumed dropped.
    std::vector<Group> group() {
        // The order of this list matters beyond the grouping: the scoring step keeps the first of
        // several groups with equal sums.
        std::vector<Group> list;
        const size_t n = mObjects.size();
        for (size_t i = 0; i < n; ++i) {
            if (!mObjects[i] || mCandidates[i].empty())
                continue;
            std::vector<Group> groups;
            for (int e : mCandidates[i]) {
                Group g;
                g.head = {int(i), e};
                // Only later objects are tried, so a pair is tested from one side. A set of
                // entities whose first object has no candidate can still be found through a group
                // headed at a later object.
                for (size_t j = i + 1; j < n; ++j) {
                    const Relation& r = relation(i, j);
                    if (!r.present)
                        continue;
                    for (int f : mCandidates[j]) {
                        if (ItemRelationHoldsAt(mEntities[size_t(e)].box.mCentre,
                                                mEntities[size_t(f)].box.mCentre, r.vector, r.code,
                                                mPrecision))
                            g.members.push_back({int(j), f});
                    }
                }
                // A head without partners is dropped, except in a one-object item, where no
                // partner can exist and the head alone is the match.
                if (!g.members.empty() || n == 1)
                    groups.push_back(std::move(g));
            }
            // This runs per heading object, so heads of different objects are not yet compared
            // with each other here.
            resolve(groups);
            for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
                // The centre is computed now because resolve builds new groups; it then travels
                // along when the group is moved or copied.
                place(*it);
                list.push_back(std::move(*it));
            }
        }
        // Groups headed at different objects meet here for the first time. If object 0 gave
        // entities 7, 8, 9 and object 1 gave 8, 9, the second lies in the first and goes.
        removeSubsumed(list);
        return list;
    }

    uint64_t handle(const Entry& entry) const {
        return mEntities[size_t(entry.entity)].handle.value();
    }

private:
    const Relation& relation(size_t a, size_t b) const {
        return mRelations[a * mObjects.size() + b];
    }

    // The binary search in holds needs this order, so it has to run after every change to the head
    // or the members.
    void sortHandles(Group& g) const {
        g.handles.clear();
        g.handles.push_back(handle(g.head));
        for (const Entry& m : g.members)
            g.handles.push_back(handle(m));
        std::sort(g.handles.begin(), g.handles.end());
    }

    // A handle of zero counts as not held, even if the list contains it.
    static bool holds(const Group& g, uint64_t h) {
        return h != 0 && std::binary_search(g.handles.begin(), g.handles.end(), h);
    }

    // The inner group's head is not looked at; compare tests it separately.
    bool holdsMembersOf(const Group& outer, const Group& inner) const {
        for (const Entry& m : inner.members) {
            if (!holds(outer, handle(m)))
                return false;
        }
        return true;
    }

    // -1 unrelated, 0 equal, 1 a contains b, 2 a lies in b.
    int compare(const Group& a, const Group& b) const {
        // Groups are compared by the entities they hold, not by which object holds which. The
        // smaller one can only lie in the larger, so the sizes decide the direction of the test.
        if (a.size() < b.size())
            return holds(b, handle(a.head)) && holdsMembersOf(b, a) ? 2 : -1;
        // At equal size both heads are tested, since the same entities may be headed by a
        // different one in each group.
        if (a.size() == b.size())
            return holds(a, handle(b.head)) && holds(b, handle(a.head)) && holdsMembersOf(b, a)
                       ? 0
                       : -1;
        // Example: a holds 7 as head with 8 and 9, b holds 8 as head with 9. The sizes are 2 and
        // 1, a holds both 8 and 9, so the result is 1.
        return holds(a, handle(b.head)) && holdsMembersOf(a, b) ? 1 : -1;
    }

    // Members of the head's entity go, and every later member of an object one of them had.
    void removeDuplicateMembers(Group& g) const {
        // Slots that had the head's entity. The order counts: with head 5, the members 5 and 6 of
        // slot 1 both go, but had 6 come before 5 it would stay.
        std::vector<int> gone;
        std::vector<Entry> kept;
        for (const Entry& m : g.members) {
            if (handle(m) == handle(g.head)) {
                gone.push_back(m.slot);
                continue;
            }
            if (std::find(gone.begin(), gone.end(), m.slot) != gone.end())
                continue;
            kept.push_back(m);
        }
        g.members = std::move(kept);
        // This also fills the handles of a freshly built group, so callers can compare it right
        // after.
        sortHandles(g);
    }

    // Within one chain an object and an entity may each be used once. The entry already in the
    // chain is passed first and the new one second, which fixes the lookup in the relation table.
    bool compatible(const Entry& a, const Entry& b) const {
        if (a.slot == b.slot || handle(a) == handle(b))
            return false;
        const Relation& r = relation(size_t(a.slot), size_t(b.slot));
        return r.present && ItemRelationHoldsAt(mEntities[size_t(a.entity)].box.mCentre,
                                                mEntities[size_t(b.entity)].box.mCentre, r.vector,
                                                r.code, mPrecision);
    }

    // Nodes refer to each other by index into the tree's vector, because adding a node can move
    // the others and would break pointers. The root is at 0 and has parent -1.
    struct Node {
        Entry entry;
        int parent = -1;
        std::vector<int> children;
    };

    // The entry goes below every leaf whose chain from the root it fits, found breadth
    // first; where it fits none, it starts a chain of its own under the root.
    void add(std::vector<Node>& tree, const Entry& x) const {
        // The first entry becomes the root untested, so resolve has to add the head before any
        // member.
        if (tree.empty()) {
            tree.push_back({x, -1, {}});
            return;
        }
        bool placed = false;
        std::vector<int> queue{0};
        // The queue grows while it is read, hence the loop by index. New nodes are never queued,
        // so an entry cannot end up below itself.
        for (size_t q = 0; q < queue.size(); ++q) {
            const int n = queue[q];
            // One misfit cuts off the whole branch below it, since every chain there runs through
            // this node.
            if (!compatible(tree[size_t(n)].entry, x))
                continue;
            if (!tree[size_t(n)].children.empty()) {
                for (int child : tree[size_t(n)].children)
                    queue.push_back(child);
            } else {
                // Several leaves can fit, and the entry then gets one node under each of them. The
                // parent is looked up again after the push, as the vector may have moved.
                tree.push_back({x, n, {}});
                tree[size_t(n)].children.push_back(int(tree.size() - 1));
                placed = true;
            }
        }
        // Example: root A has the leaf B, and C fits A but not B. C becomes a second child of A,
        // which gives the chains A, B and A, C.
        if (!placed) {
            tree.push_back({x, 0, {}});
            tree[0].children.push_back(int(tree.size() - 1));
        }
    }

    // Whether the relation places the member where the sample has its object, as seen from
    // the head: every axis off by less than the level bound.
    bool placed(const Entry& head, const Entry& m) const {
        // The vector is read as head centre minus member centre: a head at x = 10 and a member at
        // x = 4 with dx = 6 leave an offset of 0.
        const Relation& r = relation(size_t(head.slot), size_t(m.slot));
        const DnGePoint3d& a = mEntities[size_t(head.entity)].box.mCentre;
        const DnGePoint3d& b = mEntities[size_t(m.entity)].box.mCentre;
        const double off[3] = {a.x - b.x - r.vector.dx, a.y - b.y - r.vector.dy,
                               a.z - b.z - r.vector.dz};
        for (double d : off) {
            // Written as a negated less-than, so an offset that is not a number also counts as not
            // placed.
            if (!(std::fabs(d) < kTopologyLevelBound))
                return false;
        }
        return true;
    }

    // Whether the member's box has its object's size: each side closer than the bound by
    // which an entity and its copy have one box.
    bool ownSize(const Entry& m) const {
        // Width and height are compared with the object's own extents in the sample; depth takes
        // no part.
        const DnDbExtents own = mObjects[size_t(m.slot)]->entityExtents();
        const SCalExtents& box = mEntities[size_t(m.entity)].box;
        return std::fabs(box.mWidth - (own.maxPoint().x - own.minPoint().x)) < 0.0001 &&
               std::fabs(box.mHeight - (own.maxPoint().y - own.minPoint().y)) < 0.0001;
    }

    // The members in the order the tree takes them: per object, those placed where the
    // sample has it and of its size first, then the others placed there, then the rest,
    // each part in the group's order.
    std::vector<Entry> placedFirst(const Group& g) const {
        std::vector<Entry> order;
        // This relies on the members of one object lying next to each other, which group ensures
        // by collecting them object by object and removeDuplicateMembers preserves.
        for (size_t k = 0; k < g.members.size();) {
            size_t end = k;
            while (end < g.members.size() && g.members[end].slot == g.members[k].slot)
                ++end;
            // One pass per rank keeps the group's order inside a rank. Members ranked 2, 0, 1 come
            // out as the second, the third, then the first.
            for (int rank = 0; rank < 3; ++rank) {
                for (size_t n = k; n < end; ++n) {
                    const Entry& m = g.members[n];
                    const int its = !placed(g.head, m) ? 2 : ownSize(m) ? 0 : 1;
                    if (its == rank)
                        order.push_back(m);
                }
            }
            k = end;
        }
        return order;
    }

    // Depth first, with children in the order they were added, so chains through earlier, better
    // placed members come out first.
    void leaves(const std::vector<Node>& tree, int n, std::vector<int>& out) const {
        if (tree[size_t(n)].children.empty()) {
            out.push_back(n);
            return;
        }
        for (int child : tree[size_t(n)].children)
            leaves(tree, child, out);
    }

    // The walk ends at the first listed group that lies in the new one.
    void addUnlessSubsumed(std::vector<Group>& list, Group g) const {
        // A listed group that equals or contains the new one makes it superfluous, so the first of
        // two equal groups stays.
        for (size_t k = 0; k < list.size(); ++k) {
            const int c = compare(list[k], g);
            if (c == 0 || c == 1)
                return;
            if (c == 2) {
                // Other listed groups that also lie in the new one are left in place here; the
                // final removeSubsumed in resolve drops them.
                list.erase(list.begin() + long(k));
                break;
            }
        }
        list.push_back(std::move(g));
    }

    void resolve(std::vector<Group>& groups) const {
        for (Group& g : groups)
            removeDuplicateMembers(g);
        std::vector<Group> split;
        while (!groups.empty()) {
            // Heads are taken from the back, so the last candidate's group is split first and can
            // make earlier ones unnecessary.
            Group g = std::move(groups.back());
            groups.pop_back();
            bool taken = false;
            // A head whose entity is already part of a finished chain is skipped with its whole
            // group. The result therefore depends on the order in which the heads are taken.
            for (const Group& s : split)
                taken = taken || holds(s, handle(g.head));
            if (taken)
                continue;
            std::vector<Node> tree;
            add(tree, g.head);
            for (const Entry& m : placedFirst(g))
                add(tree, m);
            std::vector<int> ends;
            leaves(tree, 0, ends);
            for (int leaf : ends) {
                Group chain;
                // The chain is read from the leaf upwards: the leaf becomes the head and the
                // original head the last member. A tree with only a root gives a group of size 0.
                chain.head = tree[size_t(leaf)].entry;
                for (int up = tree[size_t(leaf)].parent; up >= 0; up = tree[size_t(up)].parent)
                    chain.members.push_back(tree[size_t(up)].entry);
                removeDuplicateMembers(chain);
                addUnlessSubsumed(split, std::move(chain));
            }
        }
        // The heads were taken last to first; reversing brings those of earlier candidates to the
        // front again, while the chains of a single head come out reversed.
        groups.assign(std::make_move_iterator(split.rbegin()),
                      std::make_move_iterator(split.rend()));
        removeSubsumed(groups);
    }

    // Largest first, equal sizes in their order; then each group drops those it equals
    // or contains, and takes the place of one it lies in.
    void removeSubsumed(std::vector<Group>& groups) const {
        // The sort has to be stable: among equal groups the earliest survives, and the order of
        // equal sizes carries on into the scoring.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Group& a, const Group& b) { return a.size() > b.size(); });
        for (size_t p = 0; p < groups.size(); ++p) {
            // After an erase the next group slides into position r, so r advances only when
            // nothing was removed.
            for (size_t r = p + 1; r < groups.size();) {
                const int c = compare(groups[p], groups[r]);
                if (c == -1) {
                    ++r;
                    continue;
                }
                if (c == 2)
                    groups[p] = groups[r];
                groups.erase(groups.begin() + long(r));
            }
        }
    }

    // The centre of the whole item's box as the group's entities place it.
    void place(Group& g) const {
        // An incomplete group would have a shifted centre, so its box is widened by what the
        // missing objects add in the sample. On x, with the whole item 0 to 10, the group's
        // objects 0 to 4 and their entities 100 to 104, the result runs from 100 to 110 and the
        // centre is 105.
        DnDbExtents whole;
        for (VkScoreObjectRule* object : mObjects) {
            if (object)
                whole.addExt(object->entityExtents());
        }
        DnDbExtents sample = mObjects[size_t(g.head.slot)]->entityExtents();
        DnDbExtents exam = mEntities[size_t(g.head.entity)].box.toExtents();
        for (const Entry& m : g.members) {
            sample.addExt(mObjects[size_t(m.slot)]->entityExtents());
            const SCalExtents& box = mEntities[size_t(m.entity)].box;
            if (box.isValid())
                exam.addExt(DnDbExtents(box.mMin, box.mMax));
        }
        const DnGeVector3d dmin = whole.minPoint() - sample.minPoint();
        const DnGeVector3d dmax = whole.maxPoint() - sample.maxPoint();
        const DnGePoint3d lo = exam.minPoint() + dmin;
        const DnGePoint3d hi = exam.maxPoint() + dmax;
        g.centre.set((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    }

    VkScoreRule& mItem;
    const std::vector<VkScoreObjectRule*>& mObjects;
    const std::vector<Entity>& mEntities;
    // One list per object of the item, holding indices into mEntities.
    const std::vector<std::vector<int>>& mCandidates;
    double mPrecision;
    std::vector<Relation> mRelations;
};

// The step between items: for two items the sample relates, the groups whose centres keep
// the relation stay, then each list keeps its largest; after a prune, from the first pair.
bool GroupsKeepRelation(const Group& a, const Group& b, const ScoreTopoBase& relation) {
    // The relation of the two centres is built the way the sample's is expressed, then the
    // direction codes must match exactly. The vectors are compared too unless the sample's vector
    // is marked as removed.
    ScoreTopoBase between;
    between.setFromPoints(a.centre, b.centre);
    if (between.directionCode() != relation.directionCode())
        return false;
    return relation.vector().isRemoved() || between.vector().equals(relation.vector());
}

// The indices come from pairs and can repeat. For a list of three, 0, 0, 2 reduces to 0, 2 and
// leaves group 2 followed by group 0.
void KeepGroupsAt(std::vector<Group>& list, std::vector<int> at) {
    std::vector<int> once;
    for (int i : at) {
        if (std::find(once.begin(), once.end(), i) == once.end())
            once.push_back(i);
    }
    // When every group is kept the list retains its order; only an actual reduction reverses it.
    if (once.size() == list.size())
        return;
    std::vector<Group> kept;
    for (auto it = once.rbegin(); it != once.rend(); ++it) {
        if (*it >= 0 && size_t(*it) < list.size())
            kept.push_back(list[size_t(*it)]);
    }
    list = std::move(kept);
}

// Returns whether a group was dropped. Where no group has a member besides its head, or the list
// is empty, nothing is pruned.
bool PruneSmaller(std::vector<Group>& list) {
    int largest = 0;
    for (const Group& g : list)
        largest = std::max(largest, g.size());
    if (largest < 1)
        return false;
    const size_t before = list.size();
    std::erase_if(list, [largest](const Group& g) { return g.size() < largest; });
    return list.size() != before;
}

// Returns false when a prune changed a list, which tells the caller to start over with the first
// pair. Items the sample does not relate pass without being pruned.
bool CheckPair(VkScoreSampleRule& sample, VkScoreRule& a, std::vector<Group>& la, VkScoreRule& b,
               std::vector<Group>& lb) {
    ScoreKeyTopologyMap* map = sample.keyTopologyMap();
    const ScoreTopoBase* relation = map ? map->findRelation(a.name(), b.name()) : nullptr;
    if (!relation)
        return true;
    std::vector<int> ia, ib;
    for (size_t p = 0; p < la.size(); ++p) {
        for (size_t q = 0; q < lb.size(); ++q) {
            if (GroupsKeepRelation(la[p], lb[q], *relation)) {
                ia.push_back(int(p));
                ib.push_back(int(q));
            }
        }
    }
    // If no pair of groups keeps the relation, both lists stay as they are instead of being
    // emptied.
    if (!ia.empty()) {
        KeepGroupsAt(la, ia);
        KeepGroupsAt(lb, ib);
    }
    // The second list is left alone for now; after the restart this pair comes up again and its
    // turn follows.
    if (PruneSmaller(la))
        return false;
    return !PruneSmaller(lb);
}

// Entities are in drawing order, so this is the one drawn first at the place, or 0 if there is
// none.
uint64_t FirstHandle(const std::vector<Entity>& entities, int place) {
    for (const Entity& e : entities) {
        if (e.place == place)
            return e.handle.value();
    }
    return 0;
}

// Coordinates are compared byte by byte, without tolerance: 0.0 and -0.0 make different places.
// The resulting order is not numeric and merely serves the map.
struct PlaceKey {
    std::string cls;
    double v[6];
    bool operator<(const PlaceKey& o) const {
        if (cls != o.cls)
            return cls < o.cls;
        return std::memcmp(v, o.v, sizeof v) < 0;
    }
};

std::string PlaceName(const PlaceKey& key) {
    std::string name = key.cls;
    for (double v : key.v) {
        char bits[24];
        // Hexadecimal output avoids decimal rounding, which could give two nearly equal places the
        // same name.
        std::snprintf(bits, sizeof bits, " %a", v);
        name += bits;
    }
    return name;
}

} // namespace

// Works in stages that depend on each other: buckets from the sample, one walk over the drawing
// for the candidates, grouping per item, pruning between items, then scoring of the groups left.
ReferenceGrading GradeByReference(VkScoreSampleRule& sample, DbExamHelp& exam) {
    ReferenceGrading out;
    std::vector<VkScoreRule*>& items = sample.scoreRules();
    out.items.resize(items.size());
    const double precision = CurrentMatchPrecision();

    // Buckets: every object of a graphic item by the size of its box, in the first bucket
    // whose first box has its size.
    struct Bucket {
        SCalExtents box;
        std::vector<std::pair<size_t, size_t>> objects; // item, slot
    };
    // The buckets are shared by all items, so a single walk over the drawing serves them all.
    std::vector<Bucket> buckets;
    // Indexed by item, then slot. Items that are not graphic keep an empty inner list.
    std::vector<std::vector<std::vector<int>>> candidates(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i] || !items[i]->isGraphic())
            continue;
        std::vector<VkScoreObjectRule*>& objects = items[i]->objectRules();
        candidates[i].resize(objects.size());
        for (size_t k = 0; k < objects.size(); ++k) {
            if (!objects[k])
                continue;
            const SCalExtents box(objects[k]->entityExtents());
            if (!box.isValid())
                continue;
            // The first matching bucket wins, here and in the walk below, so both searches must go
            // through the buckets in the same order.
            auto it = std::find_if(buckets.begin(), buckets.end(),
                                   [&](const Bucket& b) { return IsSameBoxSize(b.box, box); });
            if (it == buckets.end())
                buckets.push_back({box, {{i, k}}});
            else
                it->objects.push_back({i, k});
        }
    }

    // Candidates: every entity of model space whose box finds a bucket, for every object
    // of the bucket, in drawing order.
    std::vector<Entity> entities;
    std::map<PlaceKey, int> places;
    WalkModelSpace(exam, [&](DnDbEntity* entity) {
        DnDbExtents extents;
        if (entity->getGeomExtents(extents) != Dn::eOk)
            return true;
        const SCalExtents box(extents);
        if (!box.isValid())
            return true;
        auto bucket = std::find_if(buckets.begin(), buckets.end(),
                                   [&](const Bucket& b) { return IsSameBoxSize(b.box, box); });
        // An entity whose size matches no object is not recorded anywhere, so the places and
        // copies reported cover candidates only.
        if (bucket == buckets.end() || !entity->objectId().isValid() || entity->handle().isNull())
            return true;
        Entity e;
        e.handle = entity->handle();
        e.extents = extents;
        e.box = box;
        e.className = entity->isA()->dxfName();
        const PlaceKey key{e.className,
                           {extents.minPoint().x, extents.minPoint().y, extents.minPoint().z,
                            extents.maxPoint().x, extents.maxPoint().y, extents.maxPoint().z}};
        // The next free number is offered with the key: the first entity gets 0, a bitwise copy of
        // it is refused and takes over 0, and the next new place gets 1.
        const auto [at, fresh] = places.emplace(key, int(places.size()));
        e.place = at->second;
        out.copies = out.copies || !fresh;
        // The entity is not in the list yet, so for a copy the search finds the one drawn first,
        // whose own entry points to itself.
        out.firstAtPlace[e.handle.value()] =
            fresh ? e.handle.value() : out.firstAtPlace[FirstHandle(entities, e.place)];
        out.placeName[e.handle.value()] = PlaceName(key);
        entities.push_back(std::move(e));
        for (const auto& [i, k] : bucket->objects)
            candidates[i][k].push_back(int(entities.size() - 1));
        return true;
    });
    for (const auto& item : candidates) {
        for (const std::vector<int>& list : item) {
            for (size_t a = 0; a < list.size(); ++a) {
                for (size_t b = a + 1; b < list.size(); ++b) {
                    const Entity& ea = entities[size_t(list[a])];
                    const Entity& eb = entities[size_t(list[b])];
                    const DnGePoint3d& ca = ea.box.mCentre;
                    const DnGePoint3d& cb = eb.box.mCentre;
                    // Exact copies share a place and do not count here. The flag is for candidates
                    // of one object that differ in class or bits although their centres agree
                    // within the precision on each axis.
                    if (ea.place != eb.place && std::fabs(ca.x - cb.x) <= precision &&
                        std::fabs(ca.y - cb.y) <= precision && std::fabs(ca.z - cb.z) <= precision)
                        out.twoAtOnePlace = true;
                }
            }
        }
    }

    // Grouping, item by item.
    std::vector<std::vector<Group>> lists(items.size());
    // An empty pointer marks an item that takes no part; the later stages test for it.
    std::vector<std::unique_ptr<ItemGrader>> graders(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i] || !items[i]->isGraphic() || items[i]->itemType() != ItemType_Entity)
            continue;
        graders[i] = std::make_unique<ItemGrader>(*items[i], entities, candidates[i]);
        lists[i] = graders[i]->group();
        // Recorded before the step between items, so it shows the grouping alone, while the groups
        // written later show what the pruning left.
        for (const Group& g : lists[i]) {
            std::vector<std::pair<size_t, uint64_t>> entries{
                {size_t(g.head.slot), graders[i]->handle(g.head)}};
            for (const Entry& m : g.members)
                entries.emplace_back(size_t(m.slot), graders[i]->handle(m));
            out.items[i].grouped.push_back(std::move(entries));
        }
        out.items[i].graded = true;
    }

    // The step between items.
    for (bool again = true; again;) {
        // The loop ends because a restart happens only after a list has become shorter.
        again = false;
        for (size_t a = 0; a < items.size() && !again; ++a) {
            if (!graders[a])
                continue;
            for (size_t b = a + 1; b < items.size() && !again; ++b) {
                if (graders[b])
                    again = !CheckPair(sample, *items[a], lists[a], *items[b], lists[b]);
            }
        }
    }

    // Scoring: each object against its group's entity or the best entity at its place.
    exam.prepareOriginMatrices();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!graders[i])
            continue;
        ReferenceItem& result = out.items[i];
        const ItemGrader& grader = *graders[i];
        // Groups and slots are filled in the order of the list, head first, so an index into one
        // fits the others.
        for (const Group& g : lists[i]) {
            std::vector<uint64_t> handles{grader.handle(g.head)};
            std::vector<size_t> slots{size_t(g.head.slot)};
            for (const Entry& m : g.members) {
                handles.push_back(grader.handle(m));
                slots.push_back(size_t(m.slot));
            }
            result.groups.push_back(std::move(handles));
            result.slots.push_back(std::move(slots));
        }
        std::vector<VkScoreObjectRule*>& objects = items[i]->objectRules();
        // Sized for all objects up front: one without an entity keeps handle 0 and zero details.
        result.matched.assign(objects.size(), 0);
        result.details.assign(objects.size(), {});
        for (size_t k = 0; k < objects.size(); ++k) {
            if (objects[k])
                result.details[k].assign(objects[k]->subRules().size(), 0.0);
        }
        if (lists[i].empty())
            continue;
        // Results per object and entity. The search below asks for the same pair many times, and
        // this way the entity is opened and compared once. References into a map survive later
        // insertions, so they can be handed out.
        std::map<std::pair<size_t, uint64_t>, std::vector<double>> scored;
        auto detailsOf = [&](size_t k, uint64_t handle) -> const std::vector<double>& {
            auto [at, fresh] = scored.try_emplace({k, handle});
            if (!fresh)
                return at->second;
            VkScoreObjectRule* object = objects[k];
            // The zeros are stored before the entity is opened, so a failed open counts as nothing
            // scored and is not tried again.
            at->second.assign(object->subRules().size(), 0.0);
            DnDbObject* opened = nullptr;
            if (dnOpenObject(opened, exam.objectIdOfHandle(DnDbHandle(handle)), DnDb::kForRead) !=
                Dn::eOk)
                return at->second;
            for (size_t d = 0; d < object->subRules().size(); ++d) {
                VkScoreCmpSubRule* detail = object->subRules()[d];
                // All or nothing: a comparison sum above zero earns the full score of the detail,
                // however small the sum.
                if (detail && VkScoreObjectRule::compareSum(detail, opened, &exam) > 0.0)
                    at->second[d] = detail->score();
            }
            opened->close();
            return at->second;
        };
        // Items that were never pruned can still hold smaller groups; these are listed in the
        // result but not scored.
        int largest = 0;
        for (const Group& g : lists[i])
            largest = std::max(largest, g.size());
        // Starting below zero lets a group with a sum of 0 be chosen, so the result names a scored
        // group whenever the list is not empty.
        double best = -1.0;
        for (size_t gi = 0; gi < lists[i].size(); ++gi) {
            const Group& g = lists[i][gi];
            if (g.size() != largest)
                continue;
            std::vector<uint64_t> matched(objects.size(), 0);
            std::vector<std::vector<double>> details = result.details;
            auto total = [&](size_t k, uint64_t handle) {
                double got = 0.0;
                for (double d : detailsOf(k, handle))
                    got += d;
                return got;
            };
            // Each object's own entity, then the objects at each place take the entities
            // drawn there that the group does not hold, one each, where the sum is higher.
            std::map<int, std::vector<size_t>> byPlace;
            std::vector<int> ownOf(objects.size(), -1);
            for (size_t k = 0; k < objects.size(); ++k) {
                if (!objects[k])
                    continue;
                const Entry* entry = g.head.slot == int(k) ? &g.head : nullptr;
                for (size_t m = 0; !entry && m < g.members.size(); ++m) {
                    if (g.members[m].slot == int(k))
                        entry = &g.members[m];
                }
                if (!entry)
                    continue;
                ownOf[k] = entry->entity;
                // Objects are gathered by place because they compete for the same entities there;
                // different places can be solved independently.
                byPlace[entities[size_t(entry->entity)].place].push_back(k);
            }
            double sum = 0.0;
            for (const auto& [place, slots] : byPlace) {
                // The group's own entities come first, in the order of the slots, so option s is
                // the entity that slot s already has. Free entities of the place follow.
                std::vector<int> options;
                for (size_t k : slots)
                    options.push_back(ownOf[k]);
                for (size_t e = 0; e < entities.size(); ++e) {
                    const uint64_t h = entities[e].handle.value();
                    if (entities[e].place == place &&
                        std::find(result.groups[gi].begin(), result.groups[gi].end(), h) ==
                            result.groups[gi].end())
                        options.push_back(int(e));
                }
                // Every way of giving the objects distinct entities there, the group's own
                // first: a tie keeps it.
                std::vector<int> pick(slots.size()), bestPick;
                std::vector<char> used(options.size(), 0);
                double bestHere = -1.0;
                // Tries every assignment by backtracking. Two objects and one free copy make three
                // options and 3 * 2 = 6 assignments, so the effort grows quickly with the number
                // of copies.
                std::function<void(size_t, double)> walk = [&](size_t s, double so) {
                    if (s == slots.size()) {
                        if (so > bestHere) {
                            bestHere = so;
                            bestPick = pick;
                        }
                        return;
                    }
                    for (size_t o = 0; o < options.size(); ++o) {
                        if (used[o])
                            continue;
                        used[o] = 1;
                        pick[s] = int(o);
                        walk(s + 1,
                             so + total(slots[s], entities[size_t(options[o])].handle.value()));
                        // Released again so that the next choice for this slot leaves the option
                        // to the following slots.
                        used[o] = 0;
                    }
                };
                double own = 0.0;
                for (size_t s = 0; s < slots.size(); ++s) {
                    pick[s] = int(s);
                    own += total(slots[s], entities[size_t(ownOf[slots[s]])].handle.value());
                }
                // Seeding the search with the group's own sum makes the strict comparison in the
                // walk keep it on a tie: own 3 against copy 3 stays, own 3 against copy 5
                // switches.
                bestHere = own;
                bestPick = pick;
                walk(0, 0.0);
                for (size_t s = 0; s < slots.size(); ++s) {
                    const uint64_t h =
                        entities[size_t(options[size_t(bestPick[s])])].handle.value();
                    matched[slots[s]] = h;
                    details[slots[s]] = detailsOf(slots[s], h);
                }
                sum += bestHere;
            }
            // Strictly greater, so among groups with equal sums the one listed first is reported.
            if (sum > best) {
                best = sum;
                result.scored = int(gi);
                result.matched = std::move(matched);
                result.details = std::move(details);
            }
        }
        // All objects of the item count here, including those the group does not cover, so a
        // missing object lowers the score. With a default score of 10, 20 possible and 15 reached,
        // the result is 10 / 20 * 15 = 7.5.
        double possible = 0.0;
        for (VkScoreObjectRule* object : objects) {
            if (object)
                possible += object->fullScore();
        }
        // The test also keeps the division away from zero; otherwise the score keeps its initial
        // value.
        if (possible > 0.0 && best > 0.0)
            result.score = static_cast<float>(items[i]->defaultScore() / possible * best);
    }
    return out;
}

} // namespace reftest
