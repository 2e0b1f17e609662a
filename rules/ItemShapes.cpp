// Score items of one shape, grouped once per paper.
#include "rules/ItemShapes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "rules/ItemGrouping.h"
#include "rules/MatchCandidates.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

namespace {

// The tag says how many words its slot takes: only SlotHanded is followed by one more, the list's
// address. So two different runs of slots cannot spell the same words.
enum SlotWord : uint64_t { SlotEmpty = 0, SlotNoCandidates = 1, SlotHanded = 2 };

uint64_t Bits(double value) {
    return std::bit_cast<uint64_t>(value);
}

// The slot and candidate position of an entry grouping made, or false.
bool PlaceOf(const MatchEntry* entry, const std::vector<VkScoreObjectRule*>& objects,
             ShapeEntry& at) {
    if (!entry || entry->objectPosition() < 0 || entry->listIndex() < 0)
        return false;
    at.slot = static_cast<uint32_t>(entry->objectPosition());
    at.place = static_cast<uint32_t>(entry->listIndex());
    return at.slot < objects.size() && objects[at.slot] &&
           objects[at.slot] == entry->objectRule() &&
           objects[at.slot]->madeCandidate(at.place) == entry;
}

} // namespace

// The words are compared exactly, the vectors only for nearness. The key borrows the vectors from
// the table the relations keep, so that table must outlive the key's use. After false the key may
// be partly filled.
bool ItemShapes::keyOf(VkScoreRule& item, ObjectRelationIndex& relations, ItemShapeKey& key) {
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    const size_t n = objects.size();
    key.words.clear();
    key.lists.clear();
    if (n > ObjectRelationIndex::kMaxObjects)
        return false;
    key.words.push_back(Bits(relations.precision()));
    key.words.push_back(n);
    // Which objects take copies changes the groups of the same lists.
    std::vector<uint8_t> copies;
    ObjectsTakingCopies(objects, relations, copies);
    for (const uint8_t taken : copies)
        key.words.push_back(taken);
    for (const VkScoreObjectRule* object : objects) {
        if (!object) {
            key.words.push_back(SlotEmpty);
            continue;
        }
        if (object->kind() == ObjectKind_SysVar || object->owningItem() != &item)
            return false;
        if (object->candidateCount() == 0) {
            key.words.push_back(SlotNoCandidates);
            continue;
        }
        const std::shared_ptr<const HandedEntities>* handed = object->untouchedHanded();
        if (!handed)
            return false;
        key.words.push_back(SlotHanded);
        key.words.push_back(reinterpret_cast<uintptr_t>(handed->get()));
        key.lists.push_back(*handed);
    }
    // Grouping relates an earlier slot to a later one only. The relations' words stay
    // while the item's relations do: worked out once, with the item's table.
    ObjectRelationTable* kept = relations.keptTable();
    if (!kept)
        return false;
    std::vector<uint64_t>& words = kept->shapeWords;
    std::vector<double>& vectors = kept->shapeVectors;
    if (!kept->shapeWordsMade) {
        words.clear();
        vectors.clear();
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                const ScoreTopoBase* relation = relations.at(i, j);
                if (!relation) {
                    words.push_back(0);
                    continue;
                }
                const ToleranceVector& v = relation->vector();
                // The words fix the layout of the vectors: a pair without a relation adds one word
                // and no vector, a pair with one adds two words and three doubles. Three slots
                // related only as (0, 1) and (1, 2) give five words and, with the sizes, twelve
                // doubles.
                words.push_back(v.isRemoved() ? 2 : 1);
                words.push_back(static_cast<uint32_t>(relation->directionCode()));
                vectors.insert(vectors.end(), {v.dx, v.dy, v.dz});
            }
        }
        // Splitting reads each object's size too: of its members at one place, it takes
        // those of its size first.
        for (const VkScoreObjectRule* object : objects) {
            // An empty slot adds its two values as well, so a slot's size stands at the same index
            // in each item of the same words.
            const DnDbExtents box = object ? object->entityBox() : DnDbExtents();
            vectors.insert(vectors.end(), {box.maxPoint().x - box.minPoint().x,
                                           box.maxPoint().y - box.minPoint().y});
        }
        kept->shapeWordsMade = true;
    }
    key.words.insert(key.words.end(), words.begin(), words.end());
    key.vectors = &vectors;
    return true;
}

bool ItemShapes::relationsNear(const ItemShapeGroups& earlier, const ItemShapeKey& key) {
    if (!key.vectors || key.vectors->size() != earlier.vectors.size())
        return false;
    double apart = 0;
    for (size_t k = 0; k < earlier.vectors.size(); ++k) {
        const double a = earlier.vectors[k], b = (*key.vectors)[k];
        // Equal bits pass before the subtraction, which would give NaN for two equal infinities.
        if (Bits(a) == Bits(b))
            continue;
        const double d = std::fabs(a - b);
        // Written negated so that a NaN difference refuses too.
        if (!(d <= kNearRelations))
            return false;
        apart = std::max(apart, d);
    }
    // Vectors with no difference pass even when near is 0; otherwise the largest difference must
    // stay below the margin. With near at 4e-10, a difference of 3e-10 is taken and one of 5e-10
    // refused, though both are within kNearRelations.
    return apart == 0 || apart < earlier.near;
}

std::shared_ptr<const ItemShapeGroups> ItemShapes::find(const ItemShapeKey& key) const {
    const auto [first, last] = mShapes.equal_range(key.words);
    // Several groupings can share the words, their vectors lying apart; the first one near enough
    // serves.
    for (auto it = first; it != last; ++it) {
        if (relationsNear(*it->second, key))
            return it->second;
    }
    return nullptr;
}

bool ItemShapes::takeGroups(VkScoreRule& item, const MatchCandidateList& groups,
                            ItemShapeGroups& shape) {
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    shape.groups.clear();
    shape.places.clear();
    for (const MatchGroup* group : groups.groups()) {
        if (!group)
            return false;
        shape.places.emplace_back(group->box(), group->centre());
        ShapeEntry at{};
        if (!PlaceOf(group->head(), objects, at))
            return false;
        shape.groups.add(at);
        for (const MatchEntry* member : group->members()) {
            if (!PlaceOf(member, objects, at))
                return false;
            shape.groups.add(at);
        }
        shape.groups.close();
    }
    return true;
}

bool ItemShapes::placingOf(VkScoreRule& item, const DnDbExtents& whole,
                           std::vector<uint64_t>& placing) {
    placing.clear();
    for (VkScoreObjectRule* object : item.objectRules()) {
        if (!object)
            continue;
        if (object->parent() != &item.drawingRule())
            return false;
        const DnDbExtents box = object->entityExtents();
        if (box.isEmpty())
            return false;
        // Six words a slot, low then high on each axis; null slots add none. With the whole box
        // from 0 to 100 in x and the object's from 20 to 50, the words are the bits of -20 and 50.
        for (int i = 0; i < 3; ++i) {
            const double low = whole.minPoint()[i] - box.minPoint()[i];
            const double high = whole.maxPoint()[i] - box.maxPoint()[i];
            if (!std::isfinite(low) || !std::isfinite(high))
                return false;
            placing.push_back(Bits(low));
            placing.push_back(Bits(high));
        }
    }
    return true;
}

// Turns each group entry's place from a position among the candidates grouping made into an index
// in what the slot kept, so it runs once per shape, after takeGroups. If a slot kept positions 3,
// 7 and 9, an entry at 7 gets place 1. After false some entries may already be changed, so the
// shape must not be kept.
bool ItemShapes::takeKept(VkScoreRule& item, ItemShapeGroups& shape) {
    const std::vector<VkScoreObjectRule*>& objects = item.objectRules();
    shape.kept.clear();
    // (slot, candidate position) -> place in the slot's kept list
    std::vector<std::pair<uint64_t, uint32_t>> places;
    for (size_t slot = 0; slot < objects.size(); ++slot) {
        VkScoreObjectRule* object = objects[slot];
        if (object) {
            const std::vector<MatchEntry*>& candidates = object->candidates();
            for (size_t i = 0; i < candidates.size(); ++i) {
                const MatchEntry* entry = candidates[i];
                if (!entry || entry->objectRule() != object || entry->listIndex() < 0)
                    return false;
                shape.kept.add(static_cast<uint32_t>(entry->listIndex()));
                // Slot in the high half and position in the low half make one sortable number:
                // slot 2, position 5 gives 0x200000005.
                places.emplace_back(uint64_t(slot) << 32 | uint32_t(entry->listIndex()),
                                    uint32_t(i));
            }
        }
        // A null object still closes an empty run, so that run i stays slot i.
        shape.kept.close();
    }
    std::sort(places.begin(), places.end());
    for (ShapeEntry& entry : shape.groups.all()) {
        const uint64_t at = uint64_t(entry.slot) << 32 | entry.place;
        auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(at, 0u));
        if (it == places.end() || it->first != at)
            return false;
        entry.place = it->second;
    }
    return true;
}

// Moves the words and lists out of the key and empties the shape. The vectors are not taken from
// the key: the shape's own vectors and near must be filled in before, since relationsNear compares
// later items with those.
void ItemShapes::keep(ItemShapeKey& key, ItemShapeGroups& shape) {
    shape.lists = std::move(key.lists);
    mShapes.emplace(std::move(key.words),
                    std::make_shared<const ItemShapeGroups>(std::move(shape)));
}

size_t ItemShapes::Hash::operator()(const std::vector<uint64_t>& words) const {
    uint64_t h = 0xcbf29ce484222325ull;
    // Exclusive or and multiplication carry a change only towards higher bits; adding h >> 29
    // brings the high bits of the hash so far back down.
    for (uint64_t word : words)
        h = (h ^ word) * 0x100000001b3ull + (h >> 29);
    return static_cast<size_t>(h);
}
