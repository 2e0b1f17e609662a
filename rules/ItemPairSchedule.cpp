// Which item pairs pruning by the relations between items still has to test.
#include "rules/ItemPairSchedule.h"

#include <bit>

#include "rules/ItemRelationTable.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreRule.h"

void ItemPairSchedule::start(const std::vector<VkScoreRule*>& items,
                             const ItemRelationTable& relations) {
    mItems = &items;
    mRelations = &relations;
    mCount = items.size();
    mTakesPart.assign(items.size(), false);
    mGroupCounts.assign(items.size(), 0);
    mWords.assign((mCount * mCount + 63) / 64, 0);
    mSummary.assign((mWords.size() + 63) / 64, 0);
    for (size_t i = 0; i < items.size(); ++i) {
        mTakesPart[i] = items[i] && items[i]->isGraphic() && items[i]->candidates();
        mGroupCounts[i] = countGroups(i);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (mTakesPart[i] && mGroupCounts[i] >= 2)
            listChanged(i);
    }
}

int ItemPairSchedule::countGroups(size_t item) const {
    const VkScoreRule* at = (*mItems)[item];
    const MatchCandidateList* list = at ? at->candidates() : nullptr;
    return list ? list->count() : 0;
}

bool ItemPairSchedule::mayChange(size_t a, size_t b) const {
    return mGroupCounts[a] >= 2 || mGroupCounts[b] >= 2;
}

const ScoreTopoBase* ItemPairSchedule::relation(size_t a, size_t b) const {
    return a < b ? mRelations->at(a, b) : mRelations->at(b, a);
}

void ItemPairSchedule::mark(uint64_t at) {
    const size_t word = static_cast<size_t>(at / 64);
    mWords[word] |= uint64_t(1) << (at % 64);
    mSummary[word / 64] |= uint64_t(1) << (word % 64);
}

void ItemPairSchedule::unmark(uint64_t at) {
    const size_t word = static_cast<size_t>(at / 64);
    mWords[word] &= ~(uint64_t(1) << (at % 64));
    if (!mWords[word])
        mSummary[word / 64] &= ~(uint64_t(1) << (word % 64));
}

size_t ItemPairSchedule::nextWord(size_t word) const {
    if (word >= mWords.size())
        return mWords.size();
    size_t group = word / 64;
    uint64_t bits = mSummary[group] & (~uint64_t(0) << (word % 64));
    while (!bits) {
        if (++group >= mSummary.size())
            return mWords.size();
        bits = mSummary[group];
    }
    return group * 64 + static_cast<size_t>(std::countr_zero(bits));
}

void ItemPairSchedule::listChanged(size_t item) {
    mGroupCounts[item] = countGroups(item);
    if (!mTakesPart[item])
        return;
    for (size_t other = 0; other < mCount; ++other) {
        if (other == item || !mTakesPart[other] || !relation(item, other) ||
            !mayChange(item, other))
            continue;
        mark(item < other ? position(item, other) : position(other, item));
    }
}

bool ItemPairSchedule::take(uint64_t from, size_t& a, size_t& b) {
    if (mCount == 0)
        return false;
    size_t word = static_cast<size_t>(from / 64);
    if (word >= mWords.size())
        return false;
    uint64_t bits = mWords[word] & (~uint64_t(0) << (from % 64));
    for (;;) {
        while (bits) {
            const uint64_t at = uint64_t(word) * 64 + uint64_t(std::countr_zero(bits));
            bits &= bits - 1;
            unmark(at);
            a = static_cast<size_t>(at / mCount);
            b = static_cast<size_t>(at % mCount);
            // Lists only shrink: a pair down to single groups stays inert.
            if (mayChange(a, b))
                return true;
        }
        word = nextWord(word + 1);
        if (word >= mWords.size())
            return false;
        bits = mWords[word];
    }
}
