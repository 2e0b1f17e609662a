// Which copies of an exam entity each object of an item takes as choices of their own.
#include "rules/CopyChoices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "platform/ge/DnDbExtents.h"
#include "rules/MatchCandidates.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"

// Collects the boxes, then, for a usable precision, sorts them and sweeps, so that a relation is
// asked only for pairs near enough in size. Each pair that holds raises the count of the object
// later in the item. Null objects and those without a box stay at 0.
void ObjectCopyChoices(const std::vector<VkScoreObjectRule*>& objects,
                       ObjectRelationIndex& relations, std::vector<uint16_t>& choices) {
    struct Box {
        DnGePoint3d centre;
        double width, height;
        size_t position;
    };
    std::vector<Box> boxes;
    boxes.reserve(objects.size());
    choices.assign(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        const DnDbExtents e = objects[i]->entityExtents();
        const DnGePoint3d& lo = e.minPoint();
        const DnGePoint3d& hi = e.maxPoint();
        // An inverted x range marks extents that hold nothing. Such an object has no size to
        // compare and keeps its 0.
        if (hi.x < lo.x)
            continue;
        boxes.push_back({DnGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2),
                         hi.x - lo.x, hi.y - lo.y, i});
    }
    const double precision = relations.precision();
    // The sweeps sort the boxes, so a may stand after b in the item. Positions 5 and 2 ask for the
    // relation at (2, 5) and raise choices[5].
    auto count = [&](const Box& a, const Box& b) {
        const size_t i = std::min(a.position, b.position);
        const size_t j = std::max(a.position, b.position);
        const ScoreTopoBase* relation = relations.at(i, j);
        // The test of two entities at one centre.
        const DnGePoint3d at;
        // Both points are the same, so only the relation's vector and code decide. The count stops
        // at UINT16_MAX, since one more step would wrap it to 0.
        if (relation && choices[j] < UINT16_MAX &&
            ItemRelationHoldsAt(at, at, relation->vector(), relation->directionCode(), precision))
            ++choices[j];
    };
    // A precision that bounds nothing lets any two objects share a place.
    if (!(precision >= 0) || !std::isfinite(precision)) {
        // The negated test above lets NaN in here too; the bounds of the sweeps below would refuse
        // every pair for it.
        for (size_t a = 0; a < boxes.size(); ++a) {
            for (size_t b = a + 1; b < boxes.size(); ++b)
                count(boxes[a], boxes[b]);
        }
        return;
    }
    // One bucket holds boxes within a precision of its first one.
    const double sizes = 2 * precision;
    // Both sides must differ by strictly less than the bound: precision 0.5 gives 1, so widths 10
    // and 10.9 pass, 10 and 11 do not.
    auto sameSize = [&](const Box& a, const Box& b) {
        return std::fabs(a.width - b.width) < sizes && std::fabs(a.height - b.height) < sizes;
    };
    if (relations.translations()) {
        // Two entities at one centre stand in a translation only for objects whose centres
        // lie within the precision of each other.
        const double reach = precision + ObjectRelationIndex::kTranslationOffset;
        // In order of x the inner loop can stop at the first box out of reach. With reach 2 and x
        // at 0, 1 and 3, it meets the pairs 0-1 and 1-3 but never 0-3.
        std::sort(boxes.begin(), boxes.end(),
                  [](const Box& a, const Box& b) { return a.centre.x < b.centre.x; });
        for (size_t a = 0; a < boxes.size(); ++a) {
            for (size_t b = a + 1;
                 b < boxes.size() && boxes[b].centre.x - boxes[a].centre.x <= reach; ++b) {
                if (std::fabs(boxes[a].centre.y - boxes[b].centre.y) <= reach &&
                    std::fabs(boxes[a].centre.z - boxes[b].centre.z) <= reach &&
                    sameSize(boxes[a], boxes[b]))
                    count(boxes[a], boxes[b]);
            }
        }
        return;
    }
    // Here the centres rule no pair out, so the width is the sort key. The loop ends at the same
    // strict bound sameSize uses and so misses no pair it would accept.
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& b) { return a.width < b.width; });
    for (size_t a = 0; a < boxes.size(); ++a) {
        for (size_t b = a + 1; b < boxes.size() && boxes[b].width - boxes[a].width < sizes; ++b) {
            if (sameSize(boxes[a], boxes[b]))
                count(boxes[a], boxes[b]);
        }
    }
}

// Takes two passes over each object's candidates: one counts the first entities at each centre,
// the next settles the copies against those counts. When no object may take a copy, mTaken stays
// empty and takes() refuses every one.
void CopyChoices::find(const std::vector<VkScoreObjectRule*>& objects,
                       ObjectRelationIndex& relations) {
    ObjectCopyChoices(objects, relations, mCounts);
    mTaken.clear();
    const uint16_t most = mCounts.empty() ? 0 : *std::max_element(mCounts.begin(), mCounts.end());
    if (most == 0)
        return;
    // At most `most` + 1 objects take entities at one centre in one group; a place with
    // that many entities of their own needs no copy.
    const uint32_t enough = uint32_t(most) + 1;
    struct Centre {
        uint64_t x, y, z;
        bool operator==(const Centre&) const = default;
    };
    struct Hash {
        size_t operator()(const Centre& c) const {
            uint64_t h = c.x * 0x9E3779B97F4A7C15ull ^ c.y;
            h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull ^ c.z;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    // Places match by the exact bits of their centres, with no tolerance.
    auto centreOf = [](const MatchEntity& record) {
        const DnGePoint3d& c = record.box.mCentre;
        // One key for both zeros.
        return Centre{std::bit_cast<uint64_t>(c.x + 0.0), std::bit_cast<uint64_t>(c.y + 0.0),
                      std::bit_cast<uint64_t>(c.z + 0.0)};
    };
    std::unordered_map<Centre, uint32_t, Hash> firsts;
    // An object skipped below keeps an empty list, which takes() reads as no copy taken.
    mTaken.resize(objects.size());
    for (size_t j = 0; j < objects.size(); ++j) {
        if (!objects[j] || mCounts[j] == 0)
            continue;
        const size_t count = objects[j]->candidateCount();
        firsts.clear();
        for (size_t i = 0; i < count; ++i) {
            const MatchEntity* record = objects[j]->candidateRecord(i);
            if (record && record->copyIndex == 0)
                ++firsts[centreOf(*record)];
        }
        std::vector<char>& taken = mTaken[j];
        taken.assign(count, 0);
        for (size_t i = 0; i < count; ++i) {
            const MatchEntity* record = objects[j]->candidateRecord(i);
            // With a count of 2, copies 1 and 2 go on to the next test and copy 3 is left out.
            if (!record || record->copyIndex == 0 || record->copyIndex > mCounts[j])
                continue;
            const auto at = firsts.find(centreOf(*record));
            // With `most` at 2, `enough` is 3: a copy is taken at a place with two first entities
            // and left at one with three. A place with no first entity in this list counts as
            // short, so its copies are taken.
            taken[i] = at == firsts.end() || at->second < enough ? 1 : 0;
        }
    }
}
