#pragma once
// Entities a student drew again over themselves: the same DXF class and the same box to
// the bit. Relations read only box centres, so such copies stand in every relation
// alike; matching lets the first in drawing order stand for them, since trying each copy
// as a choice of its own multiplies an item's combinations by the number of copies. An
// object that could hold an entity's copy beside another object holding the entity takes
// every copy (ObjectsTakingCopies): a group holds a handle only once.
// A copy whose record differs from the first's (another layer or colour) may score
// otherwise: the first keeps its handle, and scoring chooses between them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/SCalExtents.h"
#include "platform/db/DnDbCore.h"
#include "platform/db/DnDbObjectId.h"

class DnDbEntity;
struct MatchEntity;

// A digest of the entity's record and its sub-entities' records (attributes,
// vertices), leaving out the handles and the owner references that differ between
// copies. Any other difference, a reactor or an extension dictionary included, makes
// the digests differ.
uint64_t EntityFingerprint(const DnDbEntity* entity);

// The handles of an entity's later copies whose records differ from its own and from
// each other's, in drawing order. One pointer wide while empty: every entity of a paper
// has one, few have copies.
class CopyHandles {
public:
    CopyHandles() = default;
    CopyHandles(const CopyHandles& other);
    CopyHandles& operator=(const CopyHandles& other);
    CopyHandles(CopyHandles&&) noexcept = default;
    CopyHandles& operator=(CopyHandles&&) noexcept = default;
    ~CopyHandles() = default;

    void add(const DnDbHandle& handle);
    bool empty() const { return !mHandles || mHandles->empty(); }
    size_t size() const { return mHandles ? mHandles->size() : 0; }
    const DnDbHandle* begin() const { return mHandles ? mHandles->data() : nullptr; }
    const DnDbHandle* end() const { return begin() + size(); }

private:
    std::unique_ptr<std::vector<DnDbHandle>> mHandles;
};

// The entities met during one scan of a drawing, by place (class and box).
class RepeatFinder {
public:
    RepeatFinder() = default;
    ~RepeatFinder();
    RepeatFinder(const RepeatFinder&) = delete;
    RepeatFinder& operator=(const RepeatFinder&) = delete;

    // Files an entity whose handle, box and class are set, in drawing order; `drawn` is
    // the drawing's entity, open. A later entity at a place is marked `repeat`; one whose
    // fingerprint differs from every earlier one's there is marked `ownRecord` too and its
    // handle joins the first's `copies`. Every entity at a place of several shares their
    // handles (`drawnHere`). The first at each place is held (one reference) until the
    // finder goes. Fingerprints are worked out only at places of several entities: most
    // places hold one, and a digest of every record cost more than the rest of a scan's
    // filing.
    void file(MatchEntity& entity, const DnDbEntity& drawn);

private:
    struct Copies {
        std::vector<uint64_t> others; // fingerprints of the copies with records of their own
        // The handles of every entity there, shared with them.
        std::shared_ptr<std::vector<DnDbHandle>> drawn;
    };
    struct Place {
        MatchEntity* first;
        DnDbObjectId firstId; // opened again for its fingerprint when a copy is met
        uint64_t key;
        uint64_t record = 0; // the first's fingerprint, once a copy is met
        std::unique_ptr<Copies> copies;
    };
    void grow();

    std::vector<Place> mPlaces;
    // Open addressing over the places' keys: an index into mPlaces plus one, 0 for free.
    std::vector<uint32_t> mSlots;
};
