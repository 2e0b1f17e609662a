// The sample's relations between score items. Until the topology code is part
// of the build the sample keeps none: an empty record is written, and a file
// whose record lists relations is refused rather than read in part.
#include "rules/VkScoreSampleRule.h"

#include "core/Log.h"
#include "core/ScoreUtils.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreRuleFiler.h"

#if __has_include("rules/ScoreTopology.h")
#include "rules/ScoreTopology.h"
#define ORV_SAMPLE_HAVE_TOPOLOGY 1
#endif

namespace {
constexpr int32_t kKeyTopologyRecord = 7;
}

void VkScoreSampleRule::newKeyTopology() {
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    mKeyTopology = new ScoreKeyTopologyMap();
#endif
}

void VkScoreSampleRule::deleteKeyTopology() {
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    delete mKeyTopology;
#endif
    mKeyTopology = nullptr;
}

void VkScoreSampleRule::clearKeyTopology() {
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    if (mKeyTopology)
        mKeyTopology->clear();
#endif
}

void VkScoreSampleRule::copyKeyTopology(const VkScoreSampleRule& other) {
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    if (mKeyTopology && other.mKeyTopology)
        mKeyTopology->copyFrom(*other.mKeyTopology);
#else
    (void)other;
#endif
}

bool VkScoreSampleRule::writeKeyTopology(VkScoreRuleFiler* filer) {
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    if (mKeyTopology)
        return mKeyTopology->write(filer);
#endif
    WriteLog("保存拓扑数据...", 1);
    return filer && IsKnownRecordVersion(filer->version()) && filer->WriteInt(kKeyTopologyRecord) &&
           filer->WriteBool(false) && filer->WriteInt(0);
}

bool VkScoreSampleRule::readKeyTopology(VkScoreRuleFiler* filer) {
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    if (mKeyTopology)
        return mKeyTopology->read(filer);
#endif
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
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    if (!mKeyTopology)
        return;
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
        if (!mKeyTopology->addRelation(g->name(), item->name(), relation))
            delete relation;
    }
#endif
}

void VkScoreSampleRule::replaceTopology(VkScoreRule* item) {
    if (!item || item->name().isEmpty())
        return;
    WriteLog("重置拓扑 replaceTopology", 3);
#ifdef ORV_SAMPLE_HAVE_TOPOLOGY
    if (!mKeyTopology)
        return;
    const HrString name = item->name();
    const DnGePoint3d c = extentsCentre(item->drawingRule().objectsExtents());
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
        if (wasRemoved)
            relation->setRemoved(true);
    }
#endif
}
