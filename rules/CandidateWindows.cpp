// Candidates of an item's objects by the placement of the item they imply.
#include "rules/CandidateWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ge/DnDbExtents.h"
#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"

namespace {

bool Finite(const DnGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double Magnitude(const DnGePoint3d& p) {
    return std::max(std::fabs(p.x), std::fabs(p.y));
}

bool Before(const auto& a, const auto& b) {
    return a.column < b.column || (a.column == b.column && a.y < b.y);
}

} // namespace

CandidateWindows::CandidateWindows(const std::vector<VkScoreObjectRule*>& objects, double precision,
                                   std::vector<Place>& spare, bool takeCopies)
    : mObjects(objects), mSpare(spare), mPrecision(precision), mTakeCopies(takeCopies),
      mSearchable(std::isfinite(precision) && precision >= 0),
      mColumnWidth(precision > 0 ? 4.0 * precision : 1.0) {
    mPlaces.swap(mSpare);
    mPlaces.clear();
}

CandidateWindows::~CandidateWindows() {
    if (mPlaces.capacity() > mSpare.capacity())
        mSpare.swap(mPlaces);
}

void CandidateWindows::build() {
    mBuilt = true;
    const size_t n = mObjects.size();
    mCentres.assign(n, DnGePoint3d());
    mPlaced.assign(n, false);
    mLaterAt.assign(n, -1);
    mPlaces.clear();
    for (size_t j = 0; j < n; ++j) {
        VkScoreObjectRule* object = mObjects[j];
        if (!object)
            continue;
        const DnDbExtents box = object->entityExtents();
        const DnGePoint3d centre((box.minPoint().x + box.maxPoint().x) / 2,
                                 (box.minPoint().y + box.maxPoint().y) / 2, 0);
        if (!Finite(centre))
            continue;
        mCentres[j] = centre;
        mPlaced[j] = true;
        mLargest = std::max(mLargest, Magnitude(centre));
        const size_t count = object->candidateCount();
        for (size_t i = 0; i < count; ++i) {
            const MatchEntity* entry = object->candidateRecord(i);
            // A centre that is not finite never stands in a relation.
            if (!takes(entry) || !Finite(entry->box.mCentre))
                continue;
            const DnGePoint3d& c = entry->box.mCentre;
            const double x = c.x - centre.x, y = c.y - centre.y;
            mLargest = std::max({mLargest, Magnitude(c), std::fabs(x), std::fabs(y)});
            mPlaces.push_back({std::floor(x / mColumnWidth), y, static_cast<uint32_t>(j),
                               static_cast<uint32_t>(i)});
        }
    }
    std::sort(mPlaces.begin(), mPlaces.end(), [](const Place& a, const Place& b) {
        return Before(a, b) ||
               (a.column == b.column && a.y == b.y &&
                (a.object < b.object || (a.object == b.object && a.index < b.index)));
    });
    mColumns.clear();
    for (size_t k = 0; k < mPlaces.size(); ++k) {
        if (k == 0 || mPlaces[k].column != mPlaces[k - 1].column)
            mColumns.emplace_back(mPlaces[k].column, static_cast<uint32_t>(k));
    }
    mColumns.emplace_back(std::numeric_limits<double>::infinity(),
                          static_cast<uint32_t>(mPlaces.size()));
}

void CandidateWindows::beginObject(
    size_t position, const std::vector<std::pair<size_t, const ScoreTopoBase*>>& later) {
    if (!mBuilt)
        build();
    for (size_t j : mMarked)
        mLaterAt[j] = -1;
    mMarked.clear();
    mUnplaced.clear();
    mHeadObject = position;
    mLater = &later;
    mWindowed = mSearchable && position < mPlaced.size() && mPlaced[position];
    double deviation = 0, vectors = 0;
    for (size_t k = 0; k < later.size(); ++k) {
        const auto& [j, relation] = later[k];
        if (j >= mLaterAt.size()) {
            mUnplaced.push_back(k);
            continue;
        }
        mLaterAt[j] = static_cast<int32_t>(k);
        mMarked.push_back(j);
        if (!mPlaced[j])
            mUnplaced.push_back(k);
        if (!mWindowed || !mPlaced[j])
            continue;
        const ToleranceVector& v = relation->vector();
        // A removed relation or one of a vector that is not finite never holds:
        // its members found are all refused.
        if (v.isRemoved() || !std::isfinite(v.dx) || !std::isfinite(v.dy))
            continue;
        const DnGePoint3d& oi = mCentres[position];
        const DnGePoint3d& oj = mCentres[j];
        deviation =
            std::max({deviation, std::fabs(v.dx - (oi.x - oj.x)), std::fabs(v.dy - (oi.y - oj.y))});
        vectors = std::max({vectors, std::fabs(v.dx), std::fabs(v.dy)});
    }
    // The margin covers the rounding of every difference taken, many times over.
    mReach = mPrecision + deviation + 1e-9 * (1.0 + mLargest + vectors + mPrecision);
    mWindowed = mWindowed && std::isfinite(mReach);
}

bool CandidateWindows::takes(const MatchEntity* candidate) const {
    return candidate && (mTakeCopies || !candidate->repeat);
}

void CandidateWindows::testAll(const DnGePoint3d& head, size_t at) {
    const auto& [j, relation] = (*mLater)[at];
    if (j >= mObjects.size() || !mObjects[j])
        return;
    const VkScoreObjectRule* object = mObjects[j];
    const size_t count = object->candidateCount();
    for (size_t i = 0; i < count; ++i) {
        const MatchEntity* candidate = object->candidateRecord(i);
        if (takes(candidate) &&
            ItemRelationHoldsAt(head, candidate->box.mCentre, relation->vector(),
                                relation->directionCode(), mPrecision))
            mFound.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(i));
    }
}

const std::vector<CandidateWindows::Member>& CandidateWindows::members(const MatchEntity& head) {
    findMembers(head, false);
    return mFound;
}

bool CandidateWindows::hasMembers(const MatchEntity& head) {
    findMembers(head, true);
    return !mFound.empty();
}

const MatchEntity* CandidateWindows::recordOf(const Member& member) const {
    return mObjects[(*mLater)[member.first].first]->candidateRecord(member.second);
}

MatchEntry* CandidateWindows::entryOf(const Member& member) {
    const size_t j = (*mLater)[member.first].first;
    return mObjects[j]->candidateAt(member.second, static_cast<int32_t>(j));
}

void CandidateWindows::findMembers(const MatchEntity& head, bool any) {
    mFound.clear();
    if (!mLater || mLater->empty())
        return;
    const DnGePoint3d& c = head.box.mCentre;
    bool windowed = mWindowed;
    double first = 0, last = 0, x = 0, y = 0;
    if (windowed) {
        // A head whose centre is not finite stands in no relation.
        if (!Finite(c))
            return;
        x = c.x - mCentres[mHeadObject].x;
        y = c.y - mCentres[mHeadObject].y;
        first = std::floor((x - mReach) / mColumnWidth);
        last = std::floor((x + mReach) / mColumnWidth);
        // Places too far out for columns to count by one are tested one by one.
        windowed = last - first <= 4.0 && first + 1.0 != first;
    }
    if (windowed) {
        for (size_t k : mUnplaced) {
            testAll(c, k);
            if (any && !mFound.empty())
                return;
        }
    } else {
        for (size_t k = 0; k < mLater->size(); ++k) {
            testAll(c, k);
            if (any && !mFound.empty())
                return;
        }
    }
    if (windowed) {
        // The columns from first to last that hold places, then the places of each from
        // y - mReach on: those a search of the whole sorted list would find.
        auto column = std::lower_bound(
            mColumns.begin(), mColumns.end() - 1, first,
            [](const std::pair<double, uint32_t>& c, double value) { return c.first < value; });
        for (; column + 1 < mColumns.end() && column->first <= last; ++column) {
            const auto end = mPlaces.begin() + static_cast<std::ptrdiff_t>(column[1].second);
            auto it = std::lower_bound(
                mPlaces.begin() + static_cast<std::ptrdiff_t>(column->second), end, y - mReach,
                [](const Place& p, double value) { return p.y < value; });
            for (; it != end && it->y <= y + mReach; ++it) {
                const int32_t at = mLaterAt[it->object];
                if (at < 0)
                    continue;
                const ScoreTopoBase* relation = (*mLater)[size_t(at)].second;
                const MatchEntity* candidate = mObjects[it->object]->candidateRecord(it->index);
                if (candidate && ItemRelationHoldsAt(c, candidate->box.mCentre, relation->vector(),
                                                     relation->directionCode(), mPrecision)) {
                    mFound.emplace_back(static_cast<uint32_t>(at), it->index);
                    if (any)
                        return;
                }
            }
        }
    }
    std::sort(mFound.begin(), mFound.end());
}
