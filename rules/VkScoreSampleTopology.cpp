// The sample's relations between score items and their record in the rule file.
#include "rules/VkScoreSampleRule.h"

#include "core/Log.h"
#include "core/ScoreUtils.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreRuleFiler.h"

namespace {
// Opens the record handled here when the rule has no map; writer and reader must agree on it, or a
// saved file no longer loads.
constexpr int32_t kKeyTopologyRecord = 7;
}

void VkScoreSampleRule::newKeyTopology() {
    mKeyTopology = new ScoreKeyTopologyMap();
}

// Nulling the pointer makes a second call harmless and sends later writes and reads down the
// branch without a map.
void VkScoreSampleRule::deleteKeyTopology() {
    delete mKeyTopology;
    mKeyTopology = nullptr;
}

void VkScoreSampleRule::clearKeyTopology() {
    if (mKeyTopology)
        mKeyTopology->clear();
}

// Both sides need a map; if either lacks one, this side's relations stay as they were.
void VkScoreSampleRule::copyKeyTopology(const VkScoreSampleRule& other) {
    if (mKeyTopology && other.mKeyTopology)
        mKeyTopology->copyFrom(*other.mKeyTopology);
}

bool VkScoreSampleRule::writeKeyTopology(VkScoreRuleFiler* filer) {
    if (mKeyTopology)
        return mKeyTopology->write(filer);
    WriteLog("保存拓扑数据...", 1);
    // An empty record still goes out when there is no map: number 7, a false flag and count 0,
    // which is exactly what readKeyTopology accepts.
    return filer && IsKnownRecordVersion(filer->version()) && filer->WriteInt(kKeyTopologyRecord) &&
           filer->WriteBool(false) && filer->WriteInt(0);
}

bool VkScoreSampleRule::readKeyTopology(VkScoreRuleFiler* filer) {
    if (mKeyTopology)
        return mKeyTopology->read(filer);
    // The start values -1 and true are ones the checks below refuse, so a value that was not read
    // cannot pass for an empty record.
    int32_t number = 0, count = -1;
    bool more = true;
    return filer && IsKnownRecordVersion(filer->version()) && filer->ReadInt(number) &&
           number == kKeyTopologyRecord && filer->ReadBool(more) && !more &&
           filer->ReadInt(count) && count == 0;
}

// Every earlier entity item gets an inactive relation to the new one; the
// user turns it on.
void VkScoreSampleRule::addItemTopology(VkScoreRule* item) {
    WriteLog("修复拓扑", 3);
    if (!item || !item->isGraphic() || mItems.empty())
        return;
    if (!mKeyTopology)
        return;
    // The loop below does not exclude item, so item must not be in mItems yet, or it would be
    // paired with itself.
    const DnGePoint3d c = extentsCentre(item->drawingRule().objectsExtents());
    for (VkScoreRule* g : mItems) {
        if (!g || !g->isGraphic())
            continue;
        const VkScoreObjectRule* first = g->firstObjectRule();
        if (!first || first->kind() != 0)
            continue;
        auto* relation = new ScoreTopoBase();
        relation->setFromPoints(extentsCentre(g->drawingRule().objectsExtents()), c);
        relation->setRemoved(true);
        // The map takes over the relation only when addRelation succeeds; otherwise it is still
        // ours to free.
        if (!mKeyTopology->addRelation(g->name(), item->name(), relation))
            delete relation;
    }
}

void VkScoreSampleRule::replaceTopology(VkScoreRule* item) {
    if (!item || item->name().isEmpty())
        return;
    WriteLog("重置拓扑 replaceTopology", 3);
    if (!mKeyTopology)
        return;
    const HrString name = item->name();
    const DnGePoint3d c = extentsCentre(item->drawingRule().objectsExtents());
    // Only the end that belongs to item moves: for item B in relation (A, B), the first point is
    // kept and the second becomes B's new centre.
    for (ScoreKeyTopologyIterator it(mKeyTopology); !it.atEnd(); it.next()) {
        const HrString a = it.firstName(), b = it.secondName();
        ScoreTopoBase* relation = mKeyTopology->findRelation(a, b);
        if (!relation)
            continue;
        const bool wasRemoved = relation->isRemoved();
        if (IsSameString(a, name))
            relation->setFromPoints(c, relation->secondPoint());
        else if (IsSameString(b, name))
            relation->setFromPoints(relation->firstPoint(), c);
        else
            continue;
        // New points must not turn on a relation that was off, so the earlier state is put back
        // after setFromPoints.
        if (wasRemoved)
            relation->setRemoved(true);
    }
}
