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
    if (!relations || n == 0)
        return;
    std::vector<size_t> byName(n);
    std::iota(byName.begin(), byName.end(), size_t(0));
    std::stable_sort(byName.begin(), byName.end(),
                     [this](size_t a, size_t b) { return mNames[a] < mNames[b]; });
    auto named = [&](const HrString& name) {
        return std::equal_range(byName.begin(), byName.end(), name,
                                [this](const auto& l, const auto& r) {
                                    if constexpr (std::is_same_v<std::decay_t<decltype(l)>, size_t>)
                                        return mNames[l] < r;
                                    else
                                        return l < mNames[r];
                                });
    };
    // A look-up tries the pair as (earlier item, later item) first, then the
    // other way round: the stored reverse order is filled in first and the
    // stored forward order overwrites it.
    for (bool forward : {false, true}) {
        for (const auto& [firstName, inner] : relations->entries()) {
            if (firstName.isEmpty() || !inner)
                continue;
            const auto firsts = named(firstName);
            if (firsts.first == firsts.second)
                continue;
            for (const auto& [secondName, relation] : inner->entries()) {
                if (secondName.isEmpty())
                    continue;
                const auto seconds = named(secondName);
                for (auto i = firsts.first; i != firsts.second; ++i) {
                    for (auto j = seconds.first; j != seconds.second; ++j) {
                        if ((*i < *j) == forward && *i != *j) {
                            const size_t a = std::min(*i, *j), b = std::max(*i, *j);
                            mTable[a * n + b] = relation;
                        }
                    }
                }
            }
        }
    }
}
