// Which objects of an item take the copies of an exam entity as choices of their own.
#include "rules/ItemGrouping.h"

#include <algorithm>
#include <cmath>

#include "platform/ge/DnDbExtents.h"
#include "rules/MatchCandidates.h"
#include "rules/ObjectRelationIndex.h"
#include "rules/VkScoreObjectRule.h"

namespace {

struct Box {
    double x, y, width, height;
    size_t position;
};

std::vector<Box> BoxesOf(const std::vector<VkScoreObjectRule*>& objects) {
    std::vector<Box> boxes;
    boxes.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        const DnDbExtents e = objects[i]->entityExtents();
        const DnGePoint3d& lo = e.minPoint();
        const DnGePoint3d& hi = e.maxPoint();
        if (hi.x < lo.x)
            continue;
        boxes.push_back({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, hi.x - lo.x, hi.y - lo.y, i});
    }
    return boxes;
}

// Calls `near` for every two objects that could take an exam entity and its copy at one
// place: boxes within two precisions of each other in size (one bucket holds boxes within a
// precision of its first one) and centres within two precisions.
template <typename Near> void NearPairs(std::vector<Box>& boxes, double precision, Near near) {
    // A precision that bounds nothing lets any two objects share a place.
    const bool bounded = precision >= 0 && std::isfinite(precision);
    const double reach = 2 * precision;
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size() && (!bounded || boxes[j].x - boxes[i].x <= reach);
             ++j) {
            const Box& a = boxes[i];
            const Box& b = boxes[j];
            if (!bounded ||
                (std::fabs(a.y - b.y) <= reach && std::fabs(a.width - b.width) < reach &&
                 std::fabs(a.height - b.height) < reach))
                near(a, b);
        }
    }
}

bool SameSize(const Box& a, const Box& b) {
    return std::fabs(a.width - b.width) < kSameSizeBound &&
           std::fabs(a.height - b.height) < kSameSizeBound;
}

// Calls `count` for every two objects that could hold copies of one entity in one group
// on a paper drawn as the sample: boxes of one size (SameSize, as an entity and its copy
// have one box) and, where every relation is a centre translation, centres within two
// precisions (and what a translation may differ from its centres by). Two objects of near
// sizes at one place (a hole and its chamfer circle) take two entities of their own there.
template <typename Count>
void CountSharers(std::vector<Box>& boxes, double precision, bool translations, Count count) {
    // A precision that bounds nothing lets any entity stand for any object.
    if (!(precision >= 0) || !std::isfinite(precision)) {
        for (size_t a = 0; a < boxes.size(); ++a) {
            for (size_t b = a + 1; b < boxes.size(); ++b)
                count(boxes[a], boxes[b]);
        }
        return;
    }
    const double sizes = 2 * precision;
    if (translations) {
        // Two objects take entities at one place in one group only where each stands in
        // the relation of a third (or of the other) to it.
        const double reach = sizes + 4 * ObjectRelationIndex::kTranslationOffset;
        std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.x < b.x; });
        for (size_t a = 0; a < boxes.size(); ++a) {
            for (size_t b = a + 1; b < boxes.size() && boxes[b].x - boxes[a].x <= reach; ++b) {
                if (std::fabs(boxes[a].y - boxes[b].y) <= reach && SameSize(boxes[a], boxes[b]))
                    count(boxes[a], boxes[b]);
            }
        }
        return;
    }
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& b) { return a.width < b.width; });
    for (size_t a = 0; a < boxes.size(); ++a) {
        for (size_t b = a + 1; b < boxes.size() && boxes[b].width - boxes[a].width < kSameSizeBound;
             ++b) {
            if (SameSize(boxes[a], boxes[b]))
                count(boxes[a], boxes[b]);
        }
    }
}

} // namespace

size_t CopiesAmongCandidates(const std::vector<VkScoreObjectRule*>& objects, size_t most) {
    std::vector<uint64_t> copies;
    // Counts a copy once; true once there are more than `most`.
    auto beyond = [&](uint64_t handle) {
        if (std::find(copies.begin(), copies.end(), handle) == copies.end())
            copies.push_back(handle);
        return copies.size() > most;
    };
    std::vector<const HandedEntities*> walked;
    for (const VkScoreObjectRule* object : objects) {
        if (!object)
            continue;
        // Objects of one size share the entities a scan handed them: their copies are
        // found once for the paper.
        if (const std::shared_ptr<const HandedEntities>* handed = object->untouchedHanded()) {
            if (std::find(walked.begin(), walked.end(), handed->get()) != walked.end())
                continue;
            walked.push_back(handed->get());
            for (const uint64_t handle : (*handed)->repeats()) {
                if (beyond(handle))
                    return copies.size();
            }
            continue;
        }
        const size_t count = object->candidateCount();
        for (size_t k = 0; k < count; ++k) {
            const MatchEntity* record = object->candidateRecord(k);
            if (record && record->repeat && beyond(record->handle.value()))
                return copies.size();
        }
    }
    return copies.size();
}

bool FewCopies(const std::vector<VkScoreObjectRule*>& objects) {
    const double n = static_cast<double>(objects.size());
    auto cost = [n](double copies) { return n * copies * (n * n + copies * copies); };
    // Copies beyond what the bound could allow are not counted.
    const size_t most = static_cast<size_t>(std::cbrt(kFewCopiesWork / std::max(n, 1.0)));
    const size_t copies = CopiesAmongCandidates(objects, most);
    return copies <= most && cost(static_cast<double>(copies)) <= kFewCopiesWork;
}

bool ObjectsMayTakeCopies(const std::vector<VkScoreObjectRule*>& objects, double precision) {
    std::vector<Box> boxes = BoxesOf(objects);
    bool any = false;
    NearPairs(boxes, precision, [&](const Box&, const Box&) { any = true; });
    return any;
}

void ObjectsTakingCopies(const std::vector<VkScoreObjectRule*>& objects,
                         ObjectRelationIndex& relations, std::vector<uint8_t>& takes) {
    takes.assign(objects.size(), kFoldsCopies);
    // With few copies every object takes them, as the plain algorithm does: a copy starts
    // a chain of its own in the combination tree and keeps groups apart by its handle,
    // which the step between items may keep where the first's would go.
    if (FewCopies(objects)) {
        takes.assign(objects.size(), kTakesCopies);
        return;
    }
    const double precision = relations.precision();
    std::vector<Box> boxes = BoxesOf(objects);
    bool near = false;
    NearPairs(boxes, precision, [&](const Box& a, const Box& b) {
        takes[a.position] = takes[b.position] = kTakesCopiesOffItsSize;
        near = true;
    });
    if (!near)
        return;
    CountSharers(boxes, precision, relations.translations(), [&](const Box& a, const Box& b) {
        takes[a.position] = takes[b.position] = kTakesCopies;
    });
    // An object of near size at a sharer's place takes them too: the sharer may hold the
    // first there, of the other's size, and leave it only a copy.
    NearPairs(boxes, precision, [&](const Box& a, const Box& b) {
        if (takes[a.position] == kTakesCopies || takes[b.position] == kTakesCopies)
            takes[a.position] = takes[b.position] = kTakesCopies;
    });
}

const std::unordered_map<uint64_t, size_t>&
ItemGrouping::firstsOf(const VkScoreObjectRule& object) {
    const void* list = object.handedFromStart();
    auto [at, added] = mFirsts.try_emplace(list ? list : &object);
    if (added) {
        const size_t count = object.candidateCount();
        for (size_t k = 0; k < count; ++k) {
            const MatchEntity* record = object.candidateRecord(k);
            if (record && record->drawnHere && !record->repeat)
                at->second.emplace(record->handle.value(), k);
        }
    }
    return at->second;
}
