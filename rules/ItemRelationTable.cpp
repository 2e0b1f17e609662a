// The item relations of a sample by item index.
#include "rules/ItemRelationTable.h"

#include <algorithm>
#include <numeric>

#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"

void ItemRelationTable::clear() {
    mMap = nullptr;
    mGeneration = 0;
    mNames.clear();
    mTable.clear();
    mRelated.clear();
}

void ItemRelationTable::refresh(const std::vector<VkScoreRule*>& items,
                                const ScoreKeyTopologyMap* relations) {
    bool same = relations == mMap && relations && relations->generation() == mGeneration &&
                items.size() == mNames.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = items[i] ? items[i]->hasName(mNames[i]) : mNames[i].isEmpty();
    if (same)
        return;
    mNames.clear();
    for (const VkScoreRule* item : items)
        mNames.push_back(item ? item->name() : HrString());
    mMap = relations;
    mGeneration = relations ? relations->generation() : 0;
    rebuild(relations);
}

void ItemRelationTable::rebuild(const ScoreKeyTopologyMap* relations) {
    const size_t n = mNames.size();
    mTable.assign(n * n, nullptr);
    mRelated.assign(n * rowWords(), 0);
    if (!relations || n == 0)
        return;
    std::vector<size_t> byName(n);
    std::iota(byName.begin(), byName.end(), size_t(0));
    std::stable_sort(byName.begin(), byName.end(),
                     [this](size_t a, size_t b) { return mNames[a] < mNames[b]; });
    // The maps keep their names in the same order as byName: each map is walked
    // beside byName, one name comparison per step, instead of searched per name.
    // `from` moves to the first item not named below `name`; the items named
    // `name` are then [from, end).
    auto advance = [&](size_t from, const HrString& name, size_t& end) {
        while (from < n && mNames[byName[from]].compare(name) < 0)
            ++from;
        end = from;
        while (end < n && mNames[byName[end]].compare(name) == 0)
            ++end;
        return from;
    };
    // A look-up tries the pair as (earlier item, later item) first, then the
    // other way round: a relation stored in forward order wins over one stored
    // in reverse order, wherever either comes in the walk.
    std::vector<char> forwardFilled(n * n, 0);
    size_t firstAt = 0;
    for (const auto& [firstName, inner] : relations->entries()) {
        if (firstName.isEmpty() || !inner)
            continue;
        size_t firstEnd = 0;
        firstAt = advance(firstAt, firstName, firstEnd);
        if (firstAt == firstEnd)
            continue;
        size_t secondAt = 0;
        for (const auto& [secondName, relation] : inner->entries()) {
            if (secondName.isEmpty())
                continue;
            size_t secondEnd = 0;
            secondAt = advance(secondAt, secondName, secondEnd);
            for (size_t i = firstAt; i < firstEnd; ++i) {
                for (size_t j = secondAt; j < secondEnd; ++j) {
                    const size_t a = byName[i], b = byName[j];
                    if (a == b)
                        continue;
                    const size_t slot = std::min(a, b) * n + std::max(a, b);
                    if (a < b) {
                        mTable[slot] = relation;
                        forwardFilled[slot] = 1;
                    } else if (!forwardFilled[slot]) {
                        mTable[slot] = relation;
                    }
                }
            }
        }
    }
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            if (mTable[a * n + b]) {
                mRelated[a * rowWords() + b / 64] |= uint64_t(1) << (b % 64);
                mRelated[b * rowWords() + a / 64] |= uint64_t(1) << (a % 64);
            }
        }
    }
}
