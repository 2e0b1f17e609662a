// Which item pairs pruning by the relations between items still has to test.
#include "rules/ItemPairSchedule.h"

#include "rules/MatchCandidates.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"

ItemPairSchedule::ItemPairSchedule(const std::vector<VkScoreRule*>& items,
                                   const ScoreKeyTopologyMap* relations)
    : mItems(items), mCount(items.size()), mTakesPart(items.size(), false),
      mRowOf(items.size(), -1) {
    for (size_t i = 0; i < items.size(); ++i)
        mTakesPart[i] = items[i] && items[i]->isGraphic() && items[i]->candidates();
    if (!relations)
        return;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!mTakesPart[i] || groupCount(i) < 2)
            continue;
        std::vector<const ScoreTopoBase*> row(items.size(), nullptr);
        for (size_t j = 0; j < items.size(); ++j) {
            if (j == i || !mTakesPart[j])
                continue;
            // The loop looks a pair up with the earlier item first.
            const size_t first = i < j ? i : j, second = i < j ? j : i;
            row[j] = relations->findRelation(items[first]->name(), items[second]->name());
        }
        mRowOf[i] = static_cast<int>(mRows.size());
        mRows.push_back(std::move(row));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (mRowOf[i] >= 0)
            listChanged(i);
    }
}

int ItemPairSchedule::groupCount(size_t item) const {
    const MatchCandidateList* list = mItems[item] ? mItems[item]->candidates() : nullptr;
    return list ? list->count() : 0;
}

bool ItemPairSchedule::mayChange(size_t a, size_t b) const {
    return groupCount(a) >= 2 || groupCount(b) >= 2;
}

const ScoreTopoBase* ItemPairSchedule::relation(size_t a, size_t b) const {
    if (mRowOf[a] >= 0)
        return mRows[static_cast<size_t>(mRowOf[a])][b];
    if (mRowOf[b] >= 0)
        return mRows[static_cast<size_t>(mRowOf[b])][a];
    return nullptr;
}

void ItemPairSchedule::listChanged(size_t item) {
    if (!mTakesPart[item])
        return;
    for (size_t other = 0; other < mItems.size(); ++other) {
        if (other == item || !mTakesPart[other] || !relation(item, other) ||
            !mayChange(item, other))
            continue;
        mPending.insert(item < other ? position(item, other) : position(other, item));
    }
}

bool ItemPairSchedule::take(uint64_t from, size_t& a, size_t& b) {
    for (auto it = mPending.lower_bound(from); it != mPending.end();) {
        const uint64_t at = *it;
        it = mPending.erase(it);
        a = static_cast<size_t>(at / mCount);
        b = static_cast<size_t>(at % mCount);
        // Lists shrink only: a pair that has come down to single groups stays inert.
        if (mayChange(a, b))
            return true;
    }
    return false;
}
