// Scoring's choice among an item's largest groups.
#include "rules/GroupChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/RuleEnvironment.h"
#include "core/SCalExtents.h"
#include "rules/DbHelp.h"
#include "rules/ExtentBuckets.h"
#include "rules/LeastCostAssignment.h"
#include "rules/MatchCandidates.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// Sums of detail scores, compared with room for the order they were added in.
bool Better(double a, double b) {
    return a > b + 1e-9 * (1.0 + std::fabs(b));
}

// The centre of an entity's box, where it stands in every relation.
struct Place {
    double x, y, z;
    bool operator==(const Place& other) const {
        return x == other.x && y == other.y && z == other.z;
    }
    bool operator<(const Place& other) const {
        return x != other.x ? x < other.x : y != other.y ? y < other.y : z < other.z;
    }
};
struct PairHash {
    size_t operator()(const std::pair<const void*, uint64_t>& key) const {
        const uint64_t a = reinterpret_cast<uintptr_t>(key.first), b = key.second;
        return static_cast<size_t>((a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2))) *
                                   0xBF58476D1CE4E5B9ull);
    }
};

bool Finite(const DnGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
Place PlaceOf(const MatchEntity& record) {
    const DnGePoint3d& centre = record.box.mCentre;
    return {centre.x + 0.0, centre.y + 0.0, centre.z + 0.0};
}

// Whether the relation between two objects of one centre (no difference, level on every
// axis) takes the two places for one: a near copy, a chamfer circle a hair off its hole.
// Only places closer than the level bound on every axis can be.
constexpr double kJoinedPlaceReach = kTopologyLevelBound;
bool Joinable(const Place& a, const Place& b) {
    static const ToleranceVector none = [] {
        ToleranceVector v;
        v.dx = v.dy = v.dz = 0.0;
        return v;
    }();
    return std::fabs(a.x - b.x) < kJoinedPlaceReach && std::fabs(a.y - b.y) < kJoinedPlaceReach &&
           std::fabs(a.z - b.z) < kJoinedPlaceReach &&
           ItemRelationHoldsAt({a.x, a.y, a.z}, {b.x, b.y, b.z}, none,
                               TopologyDirectionCode(0.0, 0.0, 0.0), CurrentMatchPrecision());
}

// An entity at a place: its handle, and a group's entry of it or of the entity it copies,
// or the record a scan found there.
struct Option {
    uint64_t handle;
    const MatchEntry* entry;
    MatchEntity* found; // where `entry` is null
    bool copy;
    const MatchEntity& record() const { return entry ? entry->record() : *found; }
};
struct PlacedOption {
    Place place;
    Option option;
};
// By place, then (at a joined place) by each entity's own centre, then in drawing order:
// the entities of a joined place come in an order their drawing order does not decide, but
// where they share a centre, and so stand in every relation alike.
bool ByPlaceAndHandle(const PlacedOption& a, const PlacedOption& b) {
    if (!(a.place == b.place))
        return a.place < b.place;
    const Place ownA = PlaceOf(a.option.record()), ownB = PlaceOf(b.option.record());
    if (!(ownA == ownB))
        return ownA < ownB;
    return a.option.handle < b.option.handle;
}
// The entities at one place, in that order.
using Options = std::span<const PlacedOption>;
Options OptionsOf(const std::vector<PlacedOption>& list, const Place& place) {
    const auto [from, to] = std::equal_range(
        list.begin(), list.end(), PlacedOption{place, {}},
        [](const PlacedOption& a, const PlacedOption& b) { return a.place < b.place; });
    return Options(from, to);
}

// The entities a scan found in one bucket, by place (ExtentBucket::scannedByPlace).
using Found = std::vector<MatchEntity*>;
// Calls `take` for each entity of `found` at a place joinable with `place`.
template <typename Take> void FoundNear(const Found& found, const Place& place, Take take) {
    auto at =
        std::lower_bound(found.begin(), found.end(), place.x - kJoinedPlaceReach,
                         [](const MatchEntity* f, double x) { return f->box.mCentre.x <= x; });
    for (; at != found.end() && (*at)->box.mCentre.x - place.x < kJoinedPlaceReach; ++at) {
        if (Joinable(place, PlaceOf(**at)))
            take(**at);
    }
}

class Chooser {
public:
    Chooser(MatchCandidateList& list, VkScoreRule& item, DbHelp* exam,
            const ExtentBucketArray* buckets)
        : mList(list), mItem(item), mExam(exam), mBuckets(buckets) {}

    int choose();

private:
    // An object's entry in a group: the head (-1) or the member at `index`.
    struct Slot {
        int index;
        VkScoreObjectRule* object;
        const MatchEntry* own;
        Place place;
    };
    struct Change {
        int index;
        VkScoreObjectRule* object;
        Option option;
    };
    // An object that may take an entity at a place: one of the group's there (`slot`), or
    // one the group leaves out that stands in for those of its class.
    struct Row {
        VkScoreObjectRule* object;
        int slot; // in the place's slots, or -1
        int kind; // its class of twins, or -1
    };

    void gather();
    // Nothing is drawn over any entity of the list's groups, no two of their places lie
    // near enough to be joined, no class of twins lies in `chosen` in part, and no entity
    // at a place of `chosen` is a candidate of an object there besides the object's own:
    // every object keeps its entity, and none is left to another.
    bool nothingToChoose(const MatchGroup& chosen);
    // Joins the places of the list's groups that the relation between two objects of one
    // centre would take for one, and each entity found near one of them to it.
    void joinNearPlaces();
    Place placeOf(const MatchEntry* entry) const;
    Options optionsAt(const Place& place) const;
    // The entities the scan handed to the object's bucket, by place; null without.
    const Found* foundFor(VkScoreObjectRule* object);
    // Whether the group with the changes answers every relation test between its
    // entries as it did: a choice at a joined place, or a twin standing in, must leave it
    // a group.
    bool keepsRelations(const MatchGroup& group, const std::vector<Change>& changes);
    void findTwins();
    // Every relation of the object at `position` is a centre translation (asked once per
    // object, and only of objects that could stand in).
    bool translationRelations(size_t position);
    bool slotsOf(MatchGroup& group, std::vector<Slot>& slots) const;
    // The group's best sum, and the entries that give it where they are not its own;
    // Without `summed` only the places with a choice are scored and the sum is left
    // short: a group compared with none needs only its changes.
    double evaluate(MatchGroup& group, std::vector<Change>* changes, bool summed);
    // The steps of evaluate at the place of slots [from, to): the objects that may take an
    // entity there, the entities offered them (false: nothing to choose), and the best
    // assignment's sum with its changes.
    Options rowsAt(size_t from, size_t to);
    bool offer(const Options& here, size_t from, size_t to);
    double assign(size_t from, size_t to, std::vector<Change>* changes);
    // As evaluate, at joined places and with twins standing in where that leaves the
    // group a group, else at exact places with each object in its slot.
    double evaluateKeepingRelations(MatchGroup& group, std::vector<Change>& changes, bool summed);
    double score(VkScoreObjectRule* object, uint64_t handle);
    bool candidate(VkScoreObjectRule* object, const Option& option);
    const ExtentBucket* bucketOfObject(VkScoreObjectRule* object);
    // ExtentBucketArray::findSameSize, asked once per size: it reads only a box's width and
    // height, and an item's objects come in few sizes.
    const ExtentBucket* sameSize(const DnDbExtents& extents);
    // The class and position of an object of a class; null for any other.
    struct Twin {
        const void* object;
        int kind;
        size_t position;
    };
    const Twin* twinOf(const void* object) const {
        const auto at =
            std::lower_bound(mTwins.begin(), mTwins.end(), object,
                             [](const Twin& twin, const void* o) { return twin.object < o; });
        return at != mTwins.end() && at->object == object ? &*at : nullptr;
    }
    int kindOf(const void* object) const {
        const Twin* twin = twinOf(object);
        return twin && !mStrict ? twin->kind : -1;
    }
    size_t positionOf(const VkScoreObjectRule* object) const { return twinOf(object)->position; }
    void apply(MatchGroup& group, const std::vector<Change>& changes);

    MatchCandidateList& mList;
    VkScoreRule& mItem;
    DbHelp* mExam;
    const ExtentBucketArray* mBuckets;
    // The places of the list's groups' entries, in order, and the entities there and near
    // them by place and handle.
    std::vector<Place> mPlaces;
    std::vector<PlacedOption> mOptions;
    // A place joined with others: the first of them (by place), and their entities
    // together, by that first place and handle.
    std::vector<std::pair<Place, Place>> mJoined;
    std::vector<PlacedOption> mJoinedOptions;
    // Exact places and no twins standing in, for a group that a choice otherwise would
    // leave no group.
    bool mStrict = false;
    std::unordered_map<const void*, size_t> mPositions; // of every object
    // The entities some group gives an object (and their copies).
    std::unordered_set<std::pair<const void*, uint64_t>, PairHash> mGiven;
    std::unordered_map<std::pair<const void*, uint64_t>, double, PairHash> mScores;
    std::unordered_map<const void*, const ExtentBucket*> mObjectBuckets;
    struct SizeBucket {
        double width, height;
        const ExtentBucket* bucket;
    };
    std::vector<SizeBucket> mSizeBuckets;
    std::unordered_map<const void*, const ExtentBucket*> mEntryBuckets;
    bool mTwinsFound = false;
    // Objects of one centre in the sample make a class; an object stands in for another of
    // its class once both have translation relations.
    std::vector<Twin> mTwins;                // by object
    std::vector<std::vector<size_t>> mKinds; // positions
    std::vector<DnGePoint3d> mCentres;
    std::vector<int8_t> mTranslation; // per position: -1 not asked yet
    // evaluate's lists, kept from group to group and place to place.
    std::vector<Slot> mSlots;
    std::vector<const VkScoreObjectRule*> mInGroup;
    std::vector<int> mHeldOfKind;
    std::vector<Option> mOffered;
    std::vector<Row> mRows;
    std::vector<int> mDummyKinds; // per column after the entities, the class it frees
    std::vector<std::vector<double>> mGain;
    std::vector<int> mOwn, mFeasible, mChosen;
    std::vector<char> mUsed;
};

void Chooser::gather() {
    // Every entity once, at the place where it is met first.
    struct Met {
        PlacedOption at;
        size_t order;
    };
    std::vector<Met> met;
    auto note = [&](const MatchEntry* entry) {
        if (!entry || entry->handle().isNull() || !Finite(entry->box().mCentre))
            return;
        const uint64_t handle = entry->handle().value();
        if (!mBuckets)
            mGiven.insert({entry->objectRule(), handle});
        const Place place = PlaceOf(entry->record());
        mPlaces.push_back(place);
        met.push_back({{place, {handle, entry, nullptr, false}}, met.size()});
        // Every entity drawn at its place (the same class and box) stands in its relations
        // alike; a copy of the same record scores alike, but may be the one left free.
        auto offer = [&](const DnDbHandle& copy) {
            if (copy.isNull() || copy.value() == handle)
                return;
            if (!mBuckets)
                mGiven.insert({entry->objectRule(), copy.value()});
            met.push_back({{place, {copy.value(), entry, nullptr, true}}, met.size()});
        };
        if (const auto& drawn = entry->record().drawnHere) {
            for (const DnDbHandle& copy : *drawn)
                offer(copy);
        }
        for (const DnDbHandle& copy : entry->record().copies)
            offer(copy);
    };
    for (const MatchGroup* group : mList.groups()) {
        if (!group)
            continue;
        note(group->head());
        for (const MatchEntry* member : group->members())
            note(member);
    }
    std::sort(mPlaces.begin(), mPlaces.end());
    mPlaces.erase(std::unique(mPlaces.begin(), mPlaces.end()), mPlaces.end());
    // Every candidate of an object drawn at or near a place of the groups, which splitting
    // may have left to smaller groups that the step between items dropped.
    if (mBuckets) {
        std::vector<const Found*> lists;
        for (VkScoreObjectRule* object : mItem.objectRules()) {
            // An object whose size's bucket is listed already adds nothing, in that bucket
            // or not: its own is not looked up.
            const ExtentBucket* same = object ? sameSize(object->entityExtents()) : nullptr;
            if (!same || !same->scanned ||
                std::find(lists.begin(), lists.end(), &same->scannedByPlace) != lists.end())
                continue;
            if (const Found* found = foundFor(object))
                lists.push_back(found);
        }
        for (const Found* found : lists) {
            for (const Place& place : mPlaces) {
                FoundNear(*found, place, [&](MatchEntity& f) {
                    met.push_back(
                        {{PlaceOf(f), {f.handle.value(), nullptr, &f, false}}, met.size()});
                });
            }
        }
    }
    std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) {
        return a.at.option.handle != b.at.option.handle ? a.at.option.handle < b.at.option.handle
                                                        : a.order < b.order;
    });
    mOptions.reserve(met.size());
    for (size_t i = 0; i < met.size(); ++i) {
        if (i == 0 || met[i].at.option.handle != met[i - 1].at.option.handle)
            mOptions.push_back(met[i].at);
    }
    // Drawing order, so that of entities that score alike the earlier is taken.
    std::sort(mOptions.begin(), mOptions.end(), ByPlaceAndHandle);
}

const Found* Chooser::foundFor(VkScoreObjectRule* object) {
    const ExtentBucket* bucket = bucketOfObject(object);
    return bucket && bucket->scanned ? &bucket->scannedByPlace : nullptr;
}

bool Chooser::nothingToChoose(const MatchGroup& chosen) {
    // The entities the list's groups offer at their places, as gather notes them.
    struct Held {
        Place place;
        const MatchEntry* entry;
        bool operator<(const Held& other) const { return place < other.place; }
    };
    std::vector<Held> held;
    for (const MatchGroup* group : mList.groups()) {
        if (group)
            held.reserve(held.size() + 1 + group->members().size());
    }
    auto hold = [&](const MatchEntry* entry) {
        if (!entry)
            return true;
        const MatchEntity& record = entry->record();
        if (record.drawnHere || !record.copies.empty())
            return false;
        if (!entry->handle().isNull() && Finite(entry->box().mCentre))
            held.push_back({PlaceOf(record), entry});
        return true;
    };
    for (const MatchGroup* group : mList.groups()) {
        if (!group)
            continue;
        if (!hold(group->head()))
            return false;
        for (const MatchEntry* member : group->members()) {
            if (!hold(member))
                return false;
        }
    }
    std::sort(held.begin(), held.end());
    // Places joinNearPlaces could join.
    for (size_t i = 0; i < held.size(); ++i) {
        const Place& a = held[i].place;
        for (size_t j = i + 1; j < held.size() && held[j].place.x - a.x < kJoinedPlaceReach; ++j) {
            if (!(held[j].place == a) && Joinable(a, held[j].place))
                return false;
        }
    }
    std::vector<const MatchEntry*> slots{chosen.head()};
    slots.insert(slots.end(), chosen.members().begin(), chosen.members().end());
    // A class of twins the group holds in part leaves a twin to stand in.
    if (!mKinds.empty()) {
        std::vector<size_t> ofKind(mKinds.size(), 0);
        for (const MatchEntry* slot : slots) {
            if (!slot || !slot->objectRule())
                continue;
            if (const int kind = kindOf(slot->objectRule()); kind >= 0)
                ++ofKind[static_cast<size_t>(kind)];
        }
        for (size_t kind = 0; kind < mKinds.size(); ++kind) {
            if (ofKind[kind] != 0 && ofKind[kind] != mKinds[kind].size())
                return false;
        }
    }
    // Each object keeps its entity unless another of its candidates lies at its place or
    // near it: of those the scan handed its bucket, else of those the groups hold there.
    for (const MatchEntry* slot : slots) {
        if (!slot || !slot->objectRule() || !Finite(slot->box().mCentre))
            continue;
        const Place place = PlaceOf(slot->record());
        const uint64_t handle = slot->handle().value();
        bool other = false;
        if (const Found* found = mBuckets ? foundFor(slot->objectRule()) : nullptr) {
            FoundNear(*found, place,
                      [&](const MatchEntity& f) { other = other || f.handle.value() != handle; });
        } else {
            const auto [from, to] = std::equal_range(held.begin(), held.end(), Held{place, slot});
            for (auto at = from; at != to && !other; ++at) {
                const Option option{at->entry->handle().value(), at->entry, nullptr, false};
                other =
                    option.handle != handle && (!mBuckets || candidate(slot->objectRule(), option));
            }
        }
        if (other)
            return false;
    }
    return true;
}

void Chooser::joinNearPlaces() {
    const std::vector<Place>& places = mPlaces;
    std::vector<size_t> first(places.size());
    for (size_t i = 0; i < places.size(); ++i)
        first[i] = i;
    auto root = [&](size_t i) {
        while (first[i] != i)
            i = first[i] = first[first[i]];
        return i;
    };
    for (size_t i = 0; i < places.size(); ++i) {
        for (size_t j = i + 1; j < places.size() && places[j].x - places[i].x < kJoinedPlaceReach;
             ++j) {
            if (!Joinable(places[i], places[j]))
                continue;
            const size_t ra = root(i), rb = root(j);
            first[std::max(ra, rb)] = std::min(ra, rb);
        }
    }
    // An entity found off every place of the groups joins the first place it is near
    // (through no other such entity), so that an object there is offered it.
    std::vector<size_t> count(places.size(), 0);
    for (size_t i = 0; i < places.size(); ++i)
        ++count[root(i)];
    for (const PlacedOption& option : mOptions) {
        const auto at = std::lower_bound(places.begin(), places.end(), option.place);
        if (at != places.end() && *at == option.place)
            continue;
        auto near = std::lower_bound(places.begin(), places.end(),
                                     Place{option.place.x - kJoinedPlaceReach, 0.0, 0.0});
        for (; near != places.end() && near->x - option.place.x < kJoinedPlaceReach; ++near) {
            if (Joinable(*near, option.place)) {
                const size_t r = root(static_cast<size_t>(near - places.begin()));
                ++count[r];
                mJoinedOptions.push_back({places[r], option.option});
                break;
            }
        }
    }
    // Places in order, so the joined ones are in order too; an entity lies at one place.
    for (size_t i = 0; i < places.size(); ++i) {
        const size_t r = root(i);
        if (count[r] < 2)
            continue;
        mJoined.emplace_back(places[i], places[r]);
        const Options own = OptionsOf(mOptions, places[i]);
        for (size_t k = 0; k < own.size(); ++k)
            mJoinedOptions.push_back({places[r], own[k].option});
    }
    std::sort(mJoinedOptions.begin(), mJoinedOptions.end(), ByPlaceAndHandle);
}

Place Chooser::placeOf(const MatchEntry* entry) const {
    const Place place = PlaceOf(entry->record());
    if (mStrict)
        return place;
    const auto at = std::lower_bound(
        mJoined.begin(), mJoined.end(), place,
        [](const std::pair<Place, Place>& a, const Place& p) { return a.first < p; });
    return at != mJoined.end() && at->first == place ? at->second : place;
}

Options Chooser::optionsAt(const Place& place) const {
    if (!mStrict) {
        const Options joined = OptionsOf(mJoinedOptions, place);
        if (!joined.empty())
            return joined;
    }
    return OptionsOf(mOptions, place);
}

bool Chooser::keepsRelations(const MatchGroup& group, const std::vector<Change>& changes) {
    struct Held {
        const VkScoreObjectRule* object;
        DnGePoint3d centre;
    };
    const std::vector<VkScoreObjectRule*>& objects = mItem.objectRules();
    if (mPositions.empty()) {
        for (size_t i = 0; i < objects.size(); ++i)
            mPositions.emplace(objects[i], i);
    }
    const ScoreTopologyMap* map = mItem.objectTopology();
    std::vector<Held> before, after;
    auto add = [&](const MatchEntry* entry) {
        const Held held{entry ? entry->objectRule() : nullptr,
                        entry ? entry->box().mCentre : DnGePoint3d()};
        before.push_back(held);
        after.push_back(held);
    };
    add(group.head());
    for (const MatchEntry* member : group.members())
        add(member);
    std::vector<char> moved(before.size(), 0);
    for (const Change& change : changes) {
        // Only another object, or an entity of another centre, can answer otherwise.
        const size_t at = static_cast<size_t>(change.index + 1);
        after[at] = {change.object, change.option.record().box.mCentre};
        const DnGePoint3d &a = before[at].centre, &b = after[at].centre;
        moved[at] = after[at].object != before[at].object || a.x != b.x || a.y != b.y || a.z != b.z;
    }
    const double precision = CurrentMatchPrecision();
    // As splitting tests a pair: from the earlier object to the later.
    auto holds = [&](const Held& a, const Held& b) {
        if (!a.object || !b.object || !map)
            return false;
        auto pa = mPositions.find(a.object), pb = mPositions.find(b.object);
        if (pa == mPositions.end() || pb == mPositions.end())
            return false;
        const Held& from = pa->second < pb->second ? a : b;
        const Held& to = pa->second < pb->second ? b : a;
        const ScoreTopoBase* relation = map->findRelation(
            TopologyKeyOfHandle(from.object->handle()), TopologyKeyOfHandle(to.object->handle()));
        return relation && ItemRelationHoldsAt(from.centre, to.centre, relation->vector(),
                                               relation->directionCode(), precision);
    };
    for (size_t i = 0; i < before.size(); ++i) {
        for (size_t j = i + 1; j < before.size(); ++j) {
            if ((moved[i] || moved[j]) && holds(before[i], before[j]) != holds(after[i], after[j]))
                return false;
        }
    }
    return true;
}

bool Chooser::translationRelations(size_t position) {
    int8_t& known = mTranslation[position];
    if (known >= 0)
        return known == 1;
    known = 0;
    const std::vector<VkScoreObjectRule*>& objects = mItem.objectRules();
    const ScoreTopologyMap* map = mItem.objectTopology();
    if (!map)
        return false;
    for (size_t other = 0; other < objects.size(); ++other) {
        if (other == position || !objects[other])
            continue;
        // As the sample's relations are made: from the earlier object to the later.
        const size_t i = std::min(position, other);
        const size_t j = std::max(position, other);
        const ScoreTopoBase* relation = map->findRelation(
            TopologyKeyOfHandle(objects[i]->handle()), TopologyKeyOfHandle(objects[j]->handle()));
        if (!relation ||
            !ObjectRelationIndex::centreTranslation(relation->vector(), mCentres[i], mCentres[j]))
            return false;
    }
    known = 1;
    return true;
}

void Chooser::findTwins() {
    if (mTwinsFound)
        return;
    mTwinsFound = true;
    const std::vector<VkScoreObjectRule*>& objects = mItem.objectRules();
    mCentres.assign(objects.size(), DnGePoint3d());
    mTranslation.assign(objects.size(), -1);
    std::vector<std::pair<Place, size_t>> byCentre;
    byCentre.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        const DnGePoint3d& c = mCentres[i] = extentsCentre(objects[i]->entityExtents());
        if (Finite(c))
            byCentre.emplace_back(Place{c.x + 0.0, c.y + 0.0, c.z + 0.0}, i);
    }
    // In place order, and in position order at one place.
    std::sort(byCentre.begin(), byCentre.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    });
    for (size_t from = 0; from < byCentre.size();) {
        size_t to = from + 1;
        while (to < byCentre.size() && byCentre[to].first == byCentre[from].first)
            ++to;
        if (to - from > 1) {
            std::vector<size_t> kind;
            for (size_t k = from; k < to; ++k) {
                mTwins.push_back({objects[byCentre[k].second], static_cast<int>(mKinds.size()),
                                  byCentre[k].second});
                kind.push_back(byCentre[k].second);
            }
            mKinds.push_back(std::move(kind));
        }
        from = to;
    }
    // An object listed twice is of the class it was found in last.
    std::stable_sort(mTwins.begin(), mTwins.end(),
                     [](const Twin& a, const Twin& b) { return a.object < b.object; });
    size_t kept = 0;
    for (size_t i = 0; i < mTwins.size(); ++i) {
        if (kept > 0 && mTwins[kept - 1].object == mTwins[i].object)
            mTwins[kept - 1] = mTwins[i];
        else
            mTwins[kept++] = mTwins[i];
    }
    mTwins.resize(kept);
}

bool Chooser::slotsOf(MatchGroup& group, std::vector<Slot>& slots) const {
    slots.clear();
    auto add = [&](int index, const MatchEntry* entry) {
        if (entry && entry->objectRule())
            slots.push_back({index, entry->objectRule(), entry, placeOf(entry)});
    };
    add(-1, group.head());
    for (size_t i = 0; i < group.members().size(); ++i)
        add(static_cast<int>(i), group.members()[i]);
    // An object holds one entry of a group; a group that gives one two is scored as it is.
    std::vector<const VkScoreObjectRule*> objects;
    for (const Slot& slot : slots)
        objects.push_back(slot.object);
    std::sort(objects.begin(), objects.end());
    return std::adjacent_find(objects.begin(), objects.end()) == objects.end();
}

const ExtentBucket* Chooser::bucketOfObject(VkScoreObjectRule* object) {
    auto [at, added] = mObjectBuckets.try_emplace(object, nullptr);
    if (added) {
        const ExtentBucket* bucket = sameSize(object->entityExtents());
        if (bucket &&
            std::find(bucket->rules.begin(), bucket->rules.end(), object) != bucket->rules.end())
            at->second = bucket;
    }
    return at->second;
}

const ExtentBucket* Chooser::sameSize(const DnDbExtents& extents) {
    const SCalExtents box(extents);
    if (!box.isValid())
        return nullptr;
    for (const SizeBucket& known : mSizeBuckets) {
        if (known.width == box.mWidth && known.height == box.mHeight)
            return known.bucket;
    }
    const ExtentBucket* bucket = mBuckets->findSameSize(extents);
    mSizeBuckets.push_back({box.mWidth, box.mHeight, bucket});
    return bucket;
}

bool Chooser::candidate(VkScoreObjectRule* object, const Option& option) {
    if (option.entry && option.entry->objectRule() == object)
        return true;
    if (!mBuckets)
        return mGiven.count({object, option.handle}) != 0;
    // Boxes in one bucket lie within the precision of its box each, so within twice it of
    // each other (a rounded difference keeps its side of a bound): a box farther from the
    // object's is looked up no further, as the crossing lines of a centre mark.
    const SCalExtents box(option.record().box.toExtents());
    const SCalExtents objectBox(object->entityExtents());
    const double reach = 2.0 * CurrentMatchPrecision();
    if (std::fabs(box.mWidth - objectBox.mWidth) > reach ||
        std::fabs(box.mHeight - objectBox.mHeight) > reach)
        return false;
    const ExtentBucket* own = bucketOfObject(object);
    if (!own)
        return false;
    // The bucket found holds the box within the precision.
    if (!IsSameBoxSize(own->box, box))
        return false;
    auto [at, added] = mEntryBuckets.try_emplace(&option.record(), nullptr);
    if (added)
        at->second = mBuckets->findSameSize(option.record().box.toExtents());
    return at->second == own;
}

double Chooser::score(VkScoreObjectRule* object, uint64_t handle) {
    auto [at, added] = mScores.try_emplace({object, handle}, 0.0);
    if (added) {
        double sum = 0.0;
        // An entity that cannot be opened earns nothing, as when it is scored.
        if (object->entityScore(DnDbHandle(handle), mExam, sum))
            at->second = sum;
    }
    return at->second;
}

double Chooser::evaluate(MatchGroup& group, std::vector<Change>* changes, bool summed) {
    if (changes)
        changes->clear();
    std::vector<Slot>& slots = mSlots;
    double total = 0.0;
    if (!slotsOf(group, slots)) {
        // An object twice in the group is scored as it stands, once.
        std::vector<const VkScoreObjectRule*> scored;
        for (const Slot& slot : slots) {
            if (!summed || std::find(scored.begin(), scored.end(), slot.object) != scored.end())
                continue;
            scored.push_back(slot.object);
            total += score(slot.object, slot.own->handle().value());
        }
        return total;
    }
    std::stable_sort(slots.begin(), slots.end(),
                     [](const Slot& a, const Slot& b) { return a.place < b.place; });
    // The group's objects, and per class of twins how many of them it holds.
    mInGroup.clear();
    mHeldOfKind.assign(mKinds.size(), 0);
    for (const Slot& slot : slots) {
        mInGroup.push_back(slot.object);
        if (const int kind = kindOf(slot.object); kind >= 0)
            ++mHeldOfKind[static_cast<size_t>(kind)];
    }
    for (size_t from = 0; from < slots.size();) {
        size_t to = from + 1;
        while (to < slots.size() && slots[to].place == slots[from].place)
            ++to;
        if (offer(rowsAt(from, to), from, to)) {
            total += assign(from, to, changes);
        } else {
            // Nothing to choose at this place: each object keeps its entity.
            for (size_t i = from; i < to && summed; ++i)
                total += score(slots[i].object, slots[i].own->handle().value());
        }
        from = to;
    }
    return total;
}

Options Chooser::rowsAt(size_t from, size_t to) {
    const std::vector<Slot>& slots = mSlots;
    std::vector<Row>& rows = mRows;
    rows.clear();
    mDummyKinds.clear();
    std::vector<std::pair<int, int>> atPlace; // classes here, and how many of each
    for (size_t i = from; i < to; ++i) {
        const int kind = kindOf(slots[i].object);
        rows.push_back({slots[i].object, static_cast<int>(i - from), kind});
        if (kind < 0)
            continue;
        auto at = std::find_if(atPlace.begin(), atPlace.end(),
                               [kind](const auto& k) { return k.first == kind; });
        if (at == atPlace.end())
            atPlace.emplace_back(kind, 1);
        else
            ++at->second;
    }
    const Options here =
        Finite(slots[from].own->box().mCentre) ? optionsAt(slots[from].place) : Options();
    // Twins the group leaves out may stand in for those it holds where all it holds of
    // their class lie here, when some entity here is a candidate of theirs.
    for (const auto& [kind, count] : atPlace) {
        bool standIn = mHeldOfKind[static_cast<size_t>(kind)] == count && !here.empty();
        const size_t before = rows.size();
        for (const size_t position : mKinds[static_cast<size_t>(kind)]) {
            VkScoreObjectRule* twin = mItem.objectRules()[position];
            if (!standIn || std::find(mInGroup.begin(), mInGroup.end(), twin) != mInGroup.end())
                continue;
            bool wanted = false;
            for (size_t j = 0; j < here.size() && !wanted; ++j)
                wanted = candidate(twin, here[j].option);
            if (wanted && translationRelations(position)) {
                rows.push_back({twin, -1, kind});
                mDummyKinds.push_back(kind);
            }
        }
        // The relations are asked only where a twin could stand in.
        for (size_t r = 0; standIn && rows.size() > before && r < before; ++r) {
            if (rows[r].kind == kind && !translationRelations(positionOf(rows[r].object)))
                standIn = false;
        }
        if (!standIn && rows.size() > before) {
            rows.resize(before);
            std::erase(mDummyKinds, kind);
        }
        // A class none of whose objects may stand in keeps its objects where they are.
        for (Row& row : rows) {
            if (row.kind == kind && rows.size() == before)
                row.kind = -1;
        }
    }
    return here;
}

bool Chooser::offer(const Options& here, size_t from, size_t to) {
    const std::vector<Row>& rows = mRows;
    mOffered.clear();
    mOwn.assign(to - from, -1);
    mFeasible.assign(rows.size(), 0);
    for (size_t j = 0; j < here.size(); ++j) {
        const Option& option = here[j].option;
        bool any = false;
        for (size_t r = 0; r < rows.size(); ++r) {
            const bool mine =
                rows[r].slot >= 0 &&
                option.handle == mSlots[from + size_t(rows[r].slot)].own->handle().value();
            if (mine)
                mOwn[size_t(rows[r].slot)] = static_cast<int>(mOffered.size());
            if (mine || candidate(rows[r].object, option)) {
                ++mFeasible[r];
                any = true;
            }
        }
        if (any)
            mOffered.push_back(option);
    }
    // The group's own entities lie among those offered, and some object has another.
    if (std::find(mOwn.begin(), mOwn.end(), -1) != mOwn.end())
        return false;
    return !mDummyKinds.empty() ||
           std::any_of(mFeasible.begin(), mFeasible.end(), [](int n) { return n > 1; });
}

double Chooser::assign(size_t from, size_t to, std::vector<Change>* changes) {
    const std::vector<Row>& rows = mRows;
    const std::vector<Option>& offered = mOffered;
    const std::vector<int>& own = mOwn;
    const size_t k = to - from;
    const double none = -std::numeric_limits<double>::infinity();
    // The gain of each object with each entity there, none where the entity is no
    // candidate of it; a class's spare columns leave as many of its objects out.
    const size_t columns = offered.size() + mDummyKinds.size();
    std::vector<std::vector<double>>& gain = mGain;
    gain.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        gain[r].assign(columns, none);
        for (size_t j = 0; j < offered.size(); ++j) {
            const bool mine = row.slot >= 0 && own[size_t(row.slot)] == static_cast<int>(j);
            if (mine || candidate(row.object, offered[j]))
                gain[r][j] = score(row.object, offered[j].handle);
        }
        for (size_t d = 0; d < mDummyKinds.size(); ++d) {
            if (row.kind == mDummyKinds[d])
                gain[r][offered.size() + d] = 0.0;
        }
    }
    double kept = 0.0;
    for (size_t i = 0; i < k; ++i)
        kept += gain[i][static_cast<size_t>(own[i])];
    std::vector<int>& chosen = mChosen;
    chosen.assign(rows.size(), -1);
    for (size_t i = 0; i < k; ++i)
        chosen[i] = own[i];
    // Of entities that score alike an object takes one at the centre of its own entity (a
    // twin: of one of its class's here), which answers every relation test as that did,
    // before one a hair off it: which comes first in the paper must not decide between them,
    // as only the second may leave the group no group (keepsRelations).
    auto home = [&](size_t r, size_t j) {
        const Place at = PlaceOf(offered[j].record());
        if (rows[r].slot >= 0)
            return at == PlaceOf(mSlots[from + size_t(rows[r].slot)].own->record());
        for (size_t i = from; i < to; ++i) {
            if (kindOf(mSlots[i].object) == rows[r].kind && at == PlaceOf(mSlots[i].own->record()))
                return true;
        }
        return false;
    };
    if (rows.size() == 1) {
        double best = kept;
        bool atHome = true;
        for (size_t j = 0; j < offered.size(); ++j) {
            const bool here = home(0, j);
            if (Better(gain[0][j], best) || (here && !atHome && !Better(best, gain[0][j]))) {
                best = gain[0][j];
                atHome = here;
                chosen[0] = static_cast<int>(j);
            }
        }
    } else {
        // Costs from the gains. Every spare column is taken, so that as many objects
        // take an entity here as the group holds: a spare taken is worth more than any
        // gains, and a pair that may not be costs more than every spare is worth.
        double span = 1.0;
        for (const std::vector<double>& row : gain)
            for (const double g : row)
                span = std::isfinite(g) ? std::max(span, std::fabs(g)) : span;
        const double spare = 4.0 * span * double(rows.size() + 1);
        const double barred = 4.0 * spare * double(rows.size() + 1);
        // An entity off the object's centre costs a trifle more, far below what sums are
        // told apart by (Better): among assignments that score alike, the one that leaves
        // the most objects at their centres.
        const double away = span * 1e-11;
        std::vector<std::vector<double>> cost(rows.size(), std::vector<double>(columns));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t j = 0; j < columns; ++j)
                cost[r][j] = !std::isfinite(gain[r][j]) ? barred
                             : j >= offered.size()      ? -spare
                                                        : -gain[r][j] + (home(r, j) ? 0.0 : away);
        chosen = LeastCostAssignment(cost);
    }
    double sum = 0.0;
    size_t taking = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        sum = chosen[r] >= 0 ? sum + gain[r][static_cast<size_t>(chosen[r])] : none;
        taking += chosen[r] >= 0 && static_cast<size_t>(chosen[r]) < offered.size() ? 1 : 0;
    }
    if (taking != k || !std::isfinite(sum) || !Better(sum, kept))
        return kept;
    // The objects that take an entity, handed to the group's slots of their class (an
    // object of no class keeps its own slot).
    std::vector<char>& used = mUsed;
    used.assign(rows.size(), 0);
    for (size_t i = 0; i < k && changes; ++i) {
        size_t taker = i;
        if (rows[i].kind >= 0) {
            for (taker = 0; taker < rows.size(); ++taker) {
                if (!used[taker] && rows[taker].kind == rows[i].kind && chosen[taker] >= 0 &&
                    static_cast<size_t>(chosen[taker]) < offered.size())
                    break;
            }
            if (taker == rows.size())
                continue; // cannot be: as many take an entity as the group holds
        }
        used[taker] = 1;
        const size_t j = static_cast<size_t>(chosen[taker]);
        const Slot& slot = mSlots[from + i];
        if (rows[taker].object != slot.object || static_cast<int>(j) != own[i])
            changes->push_back({slot.index, rows[taker].object, offered[j]});
    }
    return sum;
}

void Chooser::apply(MatchGroup& group, const std::vector<Change>& changes) {
    if (changes.empty())
        return;
    for (const Change& change : changes) {
        const Option& option = change.option;
        MatchEntry* made =
            option.entry ? option.entry->clone() : MatchEntry::sharing(option.found, change.object);
        if (!made)
            continue; // no storage: the object keeps the group's entity
        made->setObjectRule(change.object);
        if (option.copy)
            made->setHandle(DnDbHandle(option.handle));
        // The object owns it, as every entry a group names.
        change.object->addCandidate(made);
        if (change.index < 0)
            group.setHead(made);
        else
            group.members()[static_cast<size_t>(change.index)] = made;
    }
    group.computeCentre();
}

double Chooser::evaluateKeepingRelations(MatchGroup& group, std::vector<Change>& changes,
                                         bool summed) {
    double sum = evaluate(group, &changes, summed);
    if (!changes.empty() && (!mJoined.empty() || !mTwins.empty()) &&
        !keepsRelations(group, changes)) {
        mStrict = true;
        sum = evaluate(group, &changes, summed);
        mStrict = false;
    }
    return sum;
}

int Chooser::choose() {
    int largest = -1;
    for (const MatchGroup* group : mList.groups()) {
        if (group)
            largest = std::max(largest, group->size());
    }
    std::vector<int> equal;
    for (int i = 0; i < mList.count(); ++i) {
        if (mList.at(i) && mList.at(i)->size() == largest)
            equal.push_back(i);
    }
    if (equal.empty())
        return -1;
    if (!mExam)
        return equal.front();
    findTwins();
    if (equal.size() == 1 && nothingToChoose(*mList.at(equal.front())))
        return equal.front();
    gather();
    joinNearPlaces();
    std::vector<Change> changes;
    if (equal.size() == 1) {
        // Each place chooses on its own: the group's sum decides nothing.
        MatchGroup& group = *mList.at(equal.front());
        evaluateKeepingRelations(group, changes, false);
        apply(group, changes);
        return equal.front();
    }
    double full = 0.0;
    for (const VkScoreObjectRule* object : mItem.objectRules())
        full += object ? object->fullScore() : 0.0;
    int best = -1;
    double bestSum = 0.0;
    std::vector<Change> bestChanges;
    for (const int index : equal) {
        const double sum = evaluateKeepingRelations(*mList.at(index), changes, true);
        if (best < 0 || Better(sum, bestSum)) {
            best = index;
            bestSum = sum;
            bestChanges.swap(changes);
        }
        // No group can do better than every detail earned.
        if (!Better(full, bestSum))
            break;
    }
    apply(*mList.at(best), bestChanges);
    return best;
}

} // namespace

int ChooseBestGroup(MatchCandidateList& list, VkScoreRule& item, DbHelp* exam,
                    const ExtentBucketArray* buckets) {
    Chooser chooser(list, item, exam, buckets);
    return chooser.choose();
}
