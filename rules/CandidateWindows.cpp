// Candidates of an item's objects by the placement of the item they imply.
#include "rules/CandidateWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ge/DnDbExtents.h"
#include "rules/MatchCandidates.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/OpenTable.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"

namespace {

bool Finite(const DnGePoint3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double Magnitude(const DnGePoint3d& p) {
    return std::max(std::fabs(p.x), std::fabs(p.y));
}

// std::floor, without a call where the build has no rounding instruction: exact below
// 2^52, where every double is a whole number or has a whole part that converts.
double Floor(double value) {
    if (!(std::fabs(value) < 4503599627370496.0))
        return std::floor(value);
    const double whole = static_cast<double>(static_cast<int64_t>(value));
    return whole > value ? whole - 1.0 : whole;
}

uint64_t CellHash(double column, double row) {
    return HashKey(KeyBits(column), KeyBits(row));
}

} // namespace

CandidateWindows::CandidateWindows(const std::vector<VkScoreObjectRule*>& objects, double precision,
                                   Tables& spare, std::vector<uint8_t> takesCopies)
    : mObjects(objects), mSpare(spare), mPrecision(precision), mTakesCopies(std::move(takesCopies)),
      mSearchable(std::isfinite(precision) && precision >= 0),
      mColumnWidth(precision > 0 ? 4.0 * precision : 1.0) {
    std::swap(mT, mSpare);
}

CandidateWindows::~CandidateWindows() {
    std::swap(mT, mSpare);
}

size_t CandidateWindows::cellSlot(double column, double row) const {
    return ProbeSlot(mT.cellSlots, CellHash(column, row), [&](const CellSlot& slot) {
        return slot.cell == 0 || (slot.column == column && slot.row == row);
    });
}

int32_t CandidateWindows::findCell(double column, double row) const {
    return static_cast<int32_t>(mT.cellSlots[cellSlot(column, row)].cell) - 1;
}

uint32_t CandidateWindows::addCell(double column, double row) {
    if (2 * (mCellCount + 1) > mT.cellSlots.size())
        growCells();
    CellSlot& slot = mT.cellSlots[cellSlot(column, row)];
    if (slot.cell == 0)
        slot = {column, row, static_cast<uint32_t>(++mCellCount)};
    return slot.cell - 1;
}

void CandidateWindows::growCells() {
    // Both tables keep their storage: a fresh one would drop the run's larger one.
    std::vector<CellSlot>& old = mT.grownFrom;
    old.assign(mT.cellSlots.begin(), mT.cellSlots.end());
    mT.cellSlots.assign(old.size() * 2, CellSlot{0, 0, 0});
    for (const CellSlot& slot : old) {
        if (slot.cell != 0)
            mT.cellSlots[cellSlot(slot.column, slot.row)] = slot;
    }
}

void CandidateWindows::build() {
    mBuilt = true;
    const size_t n = mObjects.size();
    mCentres.assign(n, DnGePoint3d());
    mPlaced.assign(n, false);
    mLaterAt.assign(n, LaterObject());
    mT.records.clear();
    mRecordsFrom.assign(n, 0);
    for (size_t j = 0; j < n; ++j) {
        const VkScoreObjectRule* object = mObjects[j];
        mRecordsFrom[j] = mT.records.size();
        const size_t count = object ? object->candidateCount() : 0;
        for (size_t i = 0; i < count; ++i)
            mT.records.push_back(object->candidateRecord(i));
    }
    // At most half the slots are ever taken; the table grows as cells come, seldom
    // beyond one for every candidate, as places gather at the placements they share.
    size_t slots = 64;
    while (slots < mT.records.size())
        slots *= 2;
    mT.cellSlots.assign(slots, CellSlot{0, 0, 0});
    mCellCount = 0;
    mT.filed.clear();
    mT.filedCell.clear();
    // Within a cell the places go by object and candidate, as filed.
    for (size_t j = 0; j < n; ++j) {
        VkScoreObjectRule* object = mObjects[j];
        if (!object)
            continue;
        const DnDbExtents box = object->entityExtents();
        const DnGePoint3d centre((box.minPoint().x + box.maxPoint().x) / 2,
                                 (box.minPoint().y + box.maxPoint().y) / 2,
                                 (box.minPoint().z + box.maxPoint().z) / 2);
        if (!Finite(centre))
            continue;
        mCentres[j] = centre;
        mPlaced[j] = true;
        mLargest = std::max(mLargest, Magnitude(centre));
        const size_t from = mRecordsFrom[j];
        const size_t count = (j + 1 < n ? mRecordsFrom[j + 1] : mT.records.size()) - from;
        for (size_t i = 0; i < count; ++i) {
            const MatchEntity* entry = mT.records[from + i];
            // A centre that is not finite never stands in a relation.
            if (!entry || !takes(j, *entry) || !Finite(entry->box.mCentre))
                continue;
            const DnGePoint3d& c = entry->box.mCentre;
            const double x = c.x - centre.x, y = c.y - centre.y;
            mLargest = std::max({mLargest, Magnitude(c), std::fabs(x), std::fabs(y)});
            mT.filed.push_back({y, entry, static_cast<uint32_t>(j), static_cast<uint32_t>(i)});
            mT.filedCell.push_back(addCell(Floor(x / mColumnWidth), Floor(y / mColumnWidth)));
        }
    }
    // Each cell's places, in the order filed.
    mT.cellStart.assign(mCellCount + 1, 0);
    for (const uint32_t cell : mT.filedCell)
        ++mT.cellStart[cell + 1];
    for (size_t k = 1; k <= mCellCount; ++k)
        mT.cellStart[k] += mT.cellStart[k - 1];
    mT.places.resize(mT.filed.size());
    for (size_t k = 0; k < mT.filed.size(); ++k)
        mT.places[mT.cellStart[mT.filedCell[k]]++] = mT.filed[k];
    for (size_t k = mCellCount; k > 0; --k)
        mT.cellStart[k] = mT.cellStart[k - 1];
    mT.cellStart[0] = 0;
}

void CandidateWindows::beginObject(
    size_t position, const std::vector<std::pair<size_t, const ScoreTopoBase*>>& later) {
    if (!mBuilt)
        build();
    for (size_t j : mMarked)
        mLaterAt[j] = LaterObject();
    mMarked.clear();
    mUnplaced.clear();
    mHeadObject = position;
    mLater = &later;
    mLaterFrom.assign(later.size(), 0);
    mWindowed = mSearchable && position < mPlaced.size() && mPlaced[position];
    mHeadCentre = position < mCentres.size() ? mCentres[position] : DnGePoint3d();
    double deviation = 0, vectors = 0;
    mFirstLater = mLaterAt.size();
    for (size_t k = 0; k < later.size(); ++k) {
        const auto& [j, relation] = later[k];
        if (j >= mLaterAt.size()) {
            mUnplaced.push_back(k);
            continue;
        }
        mLaterFrom[k] = mRecordsFrom[j];
        const ToleranceVector& v = relation->vector();
        // A removed relation or one of a vector that is not finite never holds: its
        // members found are all refused. The window finds the members of a centre
        // translation only; the others are tested one by one.
        const bool never = v.isRemoved() || !std::isfinite(v.dx) || !std::isfinite(v.dy);
        if (mPlaced[j] && mWindowed && !never &&
            !ObjectRelationIndex::centreTranslation(v, mCentres[position], mCentres[j])) {
            mUnplaced.push_back(k);
            continue;
        }
        mFirstLater = std::min(mFirstLater, j);
        mLaterAt[j] = {static_cast<int32_t>(k), relation->directionCode(), v};
        mMarked.push_back(j);
        if (!mPlaced[j])
            mUnplaced.push_back(k);
        if (!mWindowed || !mPlaced[j] || never)
            continue;
        const DnGePoint3d& oi = mCentres[position];
        const DnGePoint3d& oj = mCentres[j];
        deviation =
            std::max({deviation, std::fabs(v.dx - (oi.x - oj.x)), std::fabs(v.dy - (oi.y - oj.y))});
        vectors = std::max({vectors, std::fabs(v.dx), std::fabs(v.dy)});
    }
    // The margin covers the rounding of every difference taken, many times over.
    mReach = mPrecision + deviation + 1e-9 * (1.0 + mLargest + vectors + mPrecision) + mWider;
    mWindowed = mWindowed && std::isfinite(mReach);
}

bool CandidateWindows::takes(size_t position, const MatchEntity& candidate) const {
    return !candidate.repeat || takesCopiesAt(position, candidate);
}

bool CandidateWindows::takesCopiesAt(size_t position, const MatchEntity& record) const {
    const uint8_t taking =
        position < mTakesCopies.size() ? mTakesCopies[position] : uint8_t(kFoldsCopies);
    if (taking != kTakesCopiesOffItsSize)
        return taking == kTakesCopies;
    auto before = [](const DnGePoint3d& a, const DnGePoint3d& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    mMixedAt.resize(mObjects.size());
    auto& [asked, mixed] = mMixedAt[position];
    if (!asked) {
        asked = true;
        std::vector<const SCalExtents*> boxes;
        VkScoreObjectRule* object = mObjects[position];
        for (size_t i = 0, n = object ? object->candidateCount() : 0; i < n; ++i) {
            if (const MatchEntity* candidate = object->candidateRecord(i))
                boxes.push_back(&candidate->box);
        }
        std::sort(boxes.begin(), boxes.end(), [&](const SCalExtents* a, const SCalExtents* b) {
            return before(a->mCentre, b->mCentre);
        });
        for (size_t i = 1; i < boxes.size(); ++i) {
            const SCalExtents &a = *boxes[i - 1], &b = *boxes[i];
            if (!before(a.mCentre, b.mCentre) &&
                (std::fabs(a.mWidth - b.mWidth) >= kSameSizeBound ||
                 std::fabs(a.mHeight - b.mHeight) >= kSameSizeBound))
                mixed.push_back(a.mCentre);
        }
    }
    return !std::binary_search(mixed.begin(), mixed.end(), record.box.mCentre, before);
}

void CandidateWindows::testAll(const DnGePoint3d& head, size_t at) {
    const auto& [j, relation] = (*mLater)[at];
    if (j >= mObjects.size() || !mObjects[j])
        return;
    const size_t from = mRecordsFrom[j];
    const size_t count = (j + 1 < mObjects.size() ? mRecordsFrom[j + 1] : mT.records.size()) - from;
    for (size_t i = 0; i < count; ++i) {
        const MatchEntity* candidate = mT.records[from + i];
        if (candidate && takes(j, *candidate) &&
            ItemRelationHoldsAt(head, candidate->box.mCentre, relation->vector(),
                                relation->directionCode(), mPrecision, mSlack))
            mFound.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(i));
    }
}

const std::vector<CandidateWindows::Member>& CandidateWindows::members(const MatchEntity& head) {
    findMembers(head);
    return mFound;
}

MatchEntry* CandidateWindows::entryOf(const Member& member) {
    const size_t j = (*mLater)[member.first].first;
    return mObjects[j]->candidateAt(member.second, static_cast<int32_t>(j));
}

void CandidateWindows::findMembers(const MatchEntity& head) {
    mFound.clear();
    if (!mLater || mLater->empty())
        return;
    const DnGePoint3d& c = head.box.mCentre;
    bool windowed = mWindowed;
    double first = 0, last = 0, bottom = 0, top = 0, x = 0, y = 0;
    if (windowed) {
        // A head whose centre is not finite stands in no relation.
        if (!Finite(c))
            return;
        x = c.x - mHeadCentre.x;
        y = c.y - mHeadCentre.y;
        first = Floor((x - mReach) / mColumnWidth);
        last = Floor((x + mReach) / mColumnWidth);
        bottom = Floor((y - mReach) / mColumnWidth);
        top = Floor((y + mReach) / mColumnWidth);
        // Places too far out for cells to count by one are tested one by one.
        windowed = last - first <= 4.0 && first + 1.0 != first && top - bottom <= 4.0 &&
                   bottom + 1.0 != bottom;
    }
    // Whether the members come from the last back, noted as they are found (a cell gives
    // its members so); unknown for those tested one by one.
    bool descending = windowed;
    if (!windowed) {
        for (size_t k = 0; k < mLater->size(); ++k)
            testAll(c, k);
    } else {
        for (size_t k : mUnplaced)
            testAll(c, k);
        descending = mFound.empty();
        uint64_t lastKey = UINT64_MAX;
        // The cells the window reaches, and in each the places of later objects whose y
        // lies in the window: those a search of the places sorted by column and y finds.
        const double low = y - mReach, high = y + mReach;
        for (double column = first; column <= last; column += 1.0) {
            for (double row = bottom; row <= top; row += 1.0) {
                const int32_t cell = findCell(column, row);
                if (cell < 0)
                    continue;
                // From the last place back, to the first object before the later ones.
                const Place* begin = mT.places.data() + mT.cellStart[size_t(cell)];
                const Place* it = mT.places.data() + mT.cellStart[size_t(cell) + 1];
                while (it != begin && (--it)->object >= mFirstLater) {
                    if (it->y < low || it->y > high)
                        continue;
                    const LaterObject& later = mLaterAt[it->object];
                    if (later.at >= 0 &&
                        ItemRelationHoldsAt(c, it->record->box.mCentre, later.vector, later.code,
                                            mPrecision, mSlack)) {
                        const uint64_t key = uint64_t(uint32_t(later.at)) << 32 | it->index;
                        descending = descending && key <= lastKey;
                        lastKey = key;
                        mFound.emplace_back(static_cast<uint32_t>(later.at), it->index);
                    }
                }
            }
        }
    }
    // By object, then candidate. A cell gives its members from the last back, so the
    // members of one cell, the most common case, need only be turned round.
    const auto before = [](const Member& a, const Member& b) {
        return (uint64_t(a.first) << 32 | a.second) < (uint64_t(b.first) << 32 | b.second);
    };
    if (descending || std::is_sorted(mFound.rbegin(), mFound.rend(), before))
        std::reverse(mFound.begin(), mFound.end());
    else
        std::sort(mFound.begin(), mFound.end(), before);
}
