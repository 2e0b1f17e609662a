// Copies of an entity drawn over it.
#include "rules/EntityRepeats.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string_view>

#include "platform/db/DnDb.h"
#include "rules/MatchCandidates.h"
#include "rules/OpenTable.h"

namespace {

// Every tag but the handle (5) and the owner (330 outside a 102 group).
uint64_t RecordDigest(uint64_t h, const DnDbRecord& record) {
    // The class name is folded in first, so records with equal tags but different DXF classes get
    // different input.
    h = HashKey(h, std::hash<std::string_view>()(record.dxfName()));
    int depth = 0; // inside "102 {...}" groups
    for (const DnDbTag tag : record) {
        if (tag.code == 102) {
            const std::string_view v = tag.value();
            if (!v.empty() && v.front() == '{')
                ++depth;
            else if (!v.empty() && v.front() == '}' && depth > 0)
                --depth;
        }
        // The 102 tags themselves are hashed; they only decide which 330s count. For 102 "{X", 330
        // "1F", 102 "}", 330 "2A", the "1F" is met at depth 1 and hashed, while the "2A" is met at
        // depth 0 and left out. A closing brace without an opening one leaves the depth at 0.
        if (tag.code == 5 || (tag.code == 330 && depth == 0))
            continue;
        h = HashKey(h, uint64_t(uint32_t(tag.code)));
        h = HashKey(h, std::hash<std::string_view>()(tag.value()));
    }
    return h;
}

// Bit for bit: a box a rounding away is another place.
bool SamePoint(const DnGePoint3d& a, const DnGePoint3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

uint64_t EntityFingerprint(const DnDbEntity* entity) {
    if (!entity)
        return 0;
    uint64_t h = RecordDigest(0, entity->record());
    for (size_t i = 0; i < entity->subentCount(); ++i) {
        DnDbEntity* sub = nullptr;
        if (dnOpenObject(sub, entity->subentId(i), DnDb::kForRead) != Dn::eOk) {
            // A part that cannot be read makes the entity unlike any other.
            return HashKey(h, uint64_t(reinterpret_cast<uintptr_t>(entity)));
        }
        // The index goes in ahead of the sub-entity's record, so the digest depends on which
        // position each part holds.
        h = RecordDigest(HashKey(h, i), sub->record());
        sub->close();
    }
    return h;
}

CopyHandles::CopyHandles(const CopyHandles& other) {
    *this = other;
}

CopyHandles& CopyHandles::operator=(const CopyHandles& other) {
    // The copy gets a list of its own, not a share in the other's. An empty source drops the list
    // held so far and leaves the pointer null.
    if (this != &other)
        mHandles =
            other.empty() ? nullptr : std::make_unique<std::vector<DnDbHandle>>(*other.mHandles);
    return *this;
}

void CopyHandles::add(const DnDbHandle& handle) {
    if (!mHandles)
        mHandles = std::make_unique<std::vector<DnDbHandle>>();
    mHandles->push_back(handle);
}

// Gives back the reference file() took on the first entity at each place. Later copies were not
// counted there, so none is released here.
RepeatFinder::~RepeatFinder() {
    for (Place& place : mPlaces)
        ReleaseMatchEntity(place.first);
}

// Empties the slots and files the places again by their stored keys. The places are known to
// differ from one another, so the probe looks only for a free slot and compares no names or boxes.
void RepeatFinder::grow() {
    const size_t size = mSlots.empty() ? 1024 : mSlots.size() * 2;
    mSlots.assign(size, 0);
    for (size_t i = 0; i < mPlaces.size(); ++i)
        mSlots[ProbeSlot(mSlots, mPlaces[i].key, [](uint32_t place) { return place == 0; })] =
            uint32_t(i + 1);
}

// Finds the place by a hash of class name and box corners, then compares both in full, so a hash
// collision cannot join two places. A new place only records the entity; fingerprints wait until a
// second entity arrives there.
void RepeatFinder::file(MatchEntity& entity, const DnDbEntity& drawn) {
    const HrString& name = entity.name();
    const SCalExtents& box = entity.box;
    uint64_t key = HashKey(0, std::hash<std::string_view>()(name.text() ? name.text() : ""));
    for (const double d : {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z})
        key = HashKey(key, KeyBits(d));
    // At most half the slots in use.
    if ((mPlaces.size() + 1) * 2 > mSlots.size())
        grow();
    // Probed after any growth, because grow() moves places to other slots. With 1024 slots the
    // 513th place makes (512 + 1) * 2 = 1026 and doubles the table first.
    const size_t at = ProbeSlot(mSlots, key, [&](uint32_t held) {
        if (held == 0)
            return true;
        const Place& place = mPlaces[held - 1];
        const MatchEntity& first = *place.first;
        return place.key == key && first.name() == name && SamePoint(first.box.mMin, box.mMin) &&
               SamePoint(first.box.mMax, box.mMax);
    });
    // The probe stops at a free slot or at an equal place, so a filled slot here means the entity
    // repeats one already filed.
    if (mSlots[at]) {
        Place& place = mPlaces[mSlots[at] - 1];
        entity.repeat = true;
        // On the first copy the shared list starts with the first entity's handle, which keeps it
        // in drawing order.
        if (!place.copies) {
            place.copies = std::make_unique<Copies>();
            place.copies->drawn = std::make_shared<std::vector<DnDbHandle>>();
            place.copies->drawn->push_back(place.first->handle);
            place.first->drawnHere = place.copies->drawn;
            DnDbEntity* firstDrawn = nullptr;
            if (dnOpenObject(firstDrawn, place.firstId, DnDb::kForRead) == Dn::eOk) {
                place.record = EntityFingerprint(firstDrawn);
                firstDrawn->close();
            } else {
                // Unread, the first is unlike any copy.
                place.record = HashKey(key, uint64_t(reinterpret_cast<uintptr_t>(&place)));
            }
        }
        Copies& copies = *place.copies;
        // The list is shared, so this handle also shows up for the entities filed here earlier.
        copies.drawn->push_back(entity.handle);
        entity.drawnHere = copies.drawn;
        // With records A, A, B, B at one place, the second matches the first and is a plain
        // repeat, the third is new and joins `others` and the first's `copies`, and the fourth is
        // found in `others` and is a plain repeat again.
        const uint64_t fingerprint = EntityFingerprint(&drawn);
        if (fingerprint == place.record || std::find(copies.others.begin(), copies.others.end(),
                                                     fingerprint) != copies.others.end())
            return;
        entity.ownRecord = true;
        copies.others.push_back(fingerprint);
        place.first->copies.add(entity.handle);
        return;
    }
    // Slots hold an index plus one in 32 bits; the limit is checked before the entity or the table
    // is changed.
    if (mPlaces.size() >= UINT32_MAX - 1)
        throw std::bad_alloc();
    ++entity.refs;
    mPlaces.push_back({&entity, drawn.objectId(), key, 0, nullptr});
    // The size after the push is the new index plus one, so the first place is stored as 1 and 0
    // keeps meaning free.
    mSlots[at] = uint32_t(mPlaces.size());
}
