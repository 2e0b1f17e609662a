// Copies of an entity drawn over it.
#include "rules/EntityRepeats.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "platform/db/DnDb.h"

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    // splitmix64's finaliser over the running digest and the next value.
    uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t Bits(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Every tag but the handle (5) and the owner (330 outside a 102 group).
uint64_t RecordDigest(uint64_t h, const DnDbRecord& record) {
    h = Mix(h, std::hash<std::string_view>()(record.dxfName()));
    int depth = 0; // inside "102 {...}" groups
    for (const DnDbTag tag : record) {
        if (tag.code == 102) {
            const std::string_view v = tag.value();
            if (!v.empty() && v.front() == '{')
                ++depth;
            else if (!v.empty() && v.front() == '}' && depth > 0)
                --depth;
        }
        if (tag.code == 5 || (tag.code == 330 && depth == 0))
            continue;
        h = Mix(h, uint64_t(uint32_t(tag.code)));
        h = Mix(h, std::hash<std::string_view>()(tag.value()));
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
            return Mix(h, uint64_t(reinterpret_cast<uintptr_t>(entity)));
        }
        h = RecordDigest(Mix(h, i), sub->record());
        sub->close();
    }
    return h;
}

bool RepeatFinder::repeatsEarlier(const char* className, const SCalExtents& box,
                                  uint64_t fingerprint) {
    const std::string_view name = className ? className : "";
    uint64_t key = Mix(fingerprint, std::hash<std::string_view>()(name));
    for (const double d : {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z})
        key = Mix(key, Bits(d));
    std::vector<Seen>& seen = mSeen[key];
    for (const Seen& s : seen) {
        if (s.fingerprint == fingerprint && s.className == name && SamePoint(s.min, box.mMin) &&
            SamePoint(s.max, box.mMax))
            return true;
    }
    seen.push_back({std::string(name), box.mMin, box.mMax, fingerprint});
    return false;
}
