// Candidates of an item's objects by the x of their centres.
#include "rules/CandidateWindows.h"

#include <algorithm>
#include <cmath>

#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"

CandidateWindows::CandidateWindows(const std::vector<VkScoreObjectRule*>& objects, double precision)
    : mObjects(objects), mPrecision(precision),
      mSearchable(std::isfinite(precision) && precision >= 0), mPlaces(objects.size()),
      mSorted(objects.size(), false) {}

const std::vector<CandidateWindows::Place>& CandidateWindows::placesOf(size_t position) {
    std::vector<Place>& places = mPlaces[position];
    if (mSorted[position])
        return places;
    mSorted[position] = true;
    const std::vector<MatchEntry*>& candidates = mObjects[position]->candidates();
    places.clear();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const MatchEntry* entry = candidates[i];
        // A centre that is not finite never stands in a relation.
        if (entry && !entry->repeatsEarlier() && std::isfinite(entry->box().mCentre.x))
            places.push_back({entry->box().mCentre.x, static_cast<uint32_t>(i)});
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.x < b.x || (a.x == b.x && a.index < b.index);
    });
    return places;
}

void CandidateWindows::appendMembers(const MatchEntry* head, size_t position,
                                     const ScoreTopoBase& relation,
                                     std::vector<MatchEntry*>& members) {
    if (!head || position >= mObjects.size() || !mObjects[position])
        return;
    const std::vector<MatchEntry*>& candidates = mObjects[position]->candidates();
    const ToleranceVector& vector = relation.vector();
    const int32_t code = relation.directionCode();
    const double from = head->box().mCentre.x;
    if (!mSearchable) {
        for (MatchEntry* candidate : candidates) {
            if (candidate && !candidate->repeatsEarlier() &&
                ItemRelationHoldsWith(head, candidate, vector, code, mPrecision))
                members.push_back(candidate);
        }
        return;
    }
    // The test holds only where |(from - x) - dx| <= precision; the margin covers
    // the rounding of the two differences.
    const double target = from - vector.dx;
    if (!std::isfinite(target))
        return;
    const double reach =
        mPrecision + 1e-12 * (1.0 + std::fabs(from) + std::fabs(vector.dx) + mPrecision);
    const std::vector<Place>& places = placesOf(position);
    auto it = std::lower_bound(places.begin(), places.end(), target - reach,
                               [](const Place& p, double x) { return p.x < x; });
    mFound.clear();
    for (; it != places.end() && it->x <= target + reach; ++it) {
        MatchEntry* candidate = candidates[it->index];
        if (ItemRelationHoldsWith(head, candidate, vector, code, mPrecision))
            mFound.push_back(it->index);
    }
    std::sort(mFound.begin(), mFound.end());
    for (uint32_t index : mFound)
        members.push_back(candidates[index]);
}
