// Which item pairs pruning by the relations between items still has to test.
#include "rules/ItemPairSchedule.h"

#include <bit>

#include "rules/ItemRelationTable.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreRule.h"

// Keeps pointers to both arguments, so they must outlive the schedule's use. A pair is one bit in
// mWords, and a bit of mSummary marks each word that is not zero: 100 items give 10000 bits, 157
// words and 3 summary words.
void ItemPairSchedule::start(const std::vector<VkScoreRule*>& items,
                             const ItemRelationTable& relations) {
    mItems = &items;
    mRelations = &relations;
    // A table of other items relates nothing here.
    mCount = relations.count() == items.size() ? items.size() : 0;
    mGroupCounts.assign(mCount, 0);
    mTakesPart.assign((mCount + 63) / 64, 0);
    mSeveral.assign(mTakesPart.size(), 0);
    mWords.assign((mCount * mCount + 63) / 64, 0);
    mSummary.assign((mWords.size() + 63) / 64, 0);
    for (size_t i = 0; i < mCount; ++i) {
        if (items[i] && items[i]->isGraphic() && items[i]->hasGroups())
            mTakesPart[i / 64] |= uint64_t(1) << (i % 64);
        setCount(i, countGroups(i));
    }
    // A second loop, since listChanged reads the partners' bits in mTakesPart and mSeveral; in the
    // first loop it would miss items of higher index.
    for (size_t i = 0; i < mCount; ++i) {
        if (takesPart(i) && mGroupCounts[i] >= 2)
            listChanged(i);
    }
}

void ItemPairSchedule::setCount(size_t item, int count) {
    mGroupCounts[item] = count;
    const uint64_t bit = uint64_t(1) << (item % 64);
    if (count >= 2)
        mSeveral[item / 64] |= bit;
    else
        mSeveral[item / 64] &= ~bit;
}

int ItemPairSchedule::countGroups(size_t item) const {
    const VkScoreRule* at = (*mItems)[item];
    return at ? at->groupCount() : 0;
}

bool ItemPairSchedule::mayChange(size_t a, size_t b) const {
    return mGroupCounts[a] >= 2 || mGroupCounts[b] >= 2;
}

// The table is asked with the lower index first, the order in which listChanged marks pairs too.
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
    // The summary bit stands for 64 pairs, so it goes only with the last of them.
    if (!mWords[word])
        mSummary[word / 64] &= ~(uint64_t(1) << (word % 64));
}

// The first word at or after `word` with a marked pair, or mWords.size() when there is none. An
// empty summary word skips 64 words, or 4096 pairs, at once.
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

// Call this after an item's groups change: it counts them again and marks the pairs to test once
// more. Marks are only added here; those that no longer matter are dropped by take.
void ItemPairSchedule::listChanged(size_t item) {
    if (item >= mCount)
        return;
    setCount(item, countGroups(item));
    if (!takesPart(item))
        return;
    // The pairs with a relation whose partner takes part and that may change
    // (either list holds two groups or more), a word of partners at a time.
    const uint64_t* related = mRelations->relatedRow(item);
    const bool several = mGroupCounts[item] >= 2;
    for (size_t word = 0; word < mTakesPart.size(); ++word) {
        // An item with several groups reaches every related partner taking part; one with a single
        // group or none reaches only partners that have several.
        uint64_t others =
            related[word] & mTakesPart[word] & (several ? ~uint64_t(0) : mSeveral[word]);
        while (others) {
            const size_t other = word * 64 + static_cast<size_t>(std::countr_zero(others));
            others &= others - 1;
            if (other != item)
                mark(item < other ? position(item, other) : position(other, item));
        }
    }
}

// Hands out the first marked pair at or after `from` and unmarks it, without wrapping round to
// earlier pairs. With 10 items, bit 37 gives a = 3 and b = 7.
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
            // Unmarked before the test, so inert pairs leave the schedule too; `bits` is a copy,
            // which this does not disturb.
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
