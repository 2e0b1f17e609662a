#pragma once
// Entities a student drew again over themselves: the same DXF class, the same box and
// the same record apart from the handle. Such copies score alike for every object,
// whatever it compares; matching lets the first in drawing order stand for them, since
// trying each copy as a choice of its own multiplies an item's combinations by the
// number of copies. An item two of whose objects could take an entity and its copy at
// once takes every copy (ObjectsMayTakeCopies): a group holds a handle only once.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SCalExtents.h"

class DnDbEntity;

// A digest of the entity's record and its sub-entities' records (attributes,
// vertices), leaving out the handles and the owner references that differ between
// copies. Any other difference, a reactor or an extension dictionary included, makes
// the digests differ.
uint64_t EntityFingerprint(const DnDbEntity* entity);

// The entities met during one scan of a drawing.
class RepeatFinder {
public:
    // True when an entity met before had the same class, box and fingerprint; the
    // entity is remembered otherwise.
    bool repeatsEarlier(const char* className, const SCalExtents& box, uint64_t fingerprint);

private:
    struct Seen {
        std::string className;
        DnGePoint3d min, max;
        uint64_t fingerprint;
    };
    std::unordered_map<uint64_t, std::vector<Seen>> mSeen;
};
