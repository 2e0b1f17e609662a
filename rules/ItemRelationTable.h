#pragma once
// The relations between the score items of a sample by item index. Pruning by
// the relations between items would otherwise look pairs up by name on every
// paper; the table stays while the items' names and the relation map do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/HrString.h"

class ScoreKeyTopologyMap;
class ScoreTopoBase;
class VkScoreRule;

class ItemRelationTable {
public:
    // Brings the table up to date with the items (their names, in order) and the map.
    void refresh(const std::vector<VkScoreRule*>& items, const ScoreKeyTopologyMap* relations);
    void clear();
    size_t count() const { return mNames.size(); }
    // The relation of items a < b as a look-up by their names finds it (either
    // stored order), or null.
    const ScoreTopoBase* at(size_t a, size_t b) const { return mTable[a * mNames.size() + b]; }
    // Which items have a relation with item a, either order: bit b of the row
    // (rowWords() words) is set when the pair (a, b) has one.
    const uint64_t* relatedRow(size_t a) const { return mRelated.data() + a * rowWords(); }
    size_t rowWords() const { return (mNames.size() + 63) / 64; }

private:
    void rebuild(const ScoreKeyTopologyMap* relations);

    const ScoreKeyTopologyMap* mMap = nullptr;
    uint64_t mGeneration = 0;
    std::vector<HrString> mNames;
    std::vector<const ScoreTopoBase*> mTable;
    std::vector<uint64_t> mRelated;
};
