/*
 * Runs the picks that fill a selection set or a box in world coordinates, and draws the rectangle
 * that stretches while its second corner is chosen. PickWindowRect takes the first point, drags
 * from it with a DnEdRectJig and sorts the two corners. During the drag, sampler reads the corner,
 * update moves the outline to it and entity hands the outline out for drawing. The outline exists
 * only while doDrag runs.
 */
#include "commands/RangePicks.h"

#include "commands/CommandFrame.h"
#include "core/SCalExtents.h"
#include "platform/db/entities/DnDbPolyline.h"
#include "platform/ge/DnDbExtents.h"

#include <algorithm>

DnEdRectJig::DnEdRectJig(const DnGePoint3d& base) : mBase(base) {}

DnEdRectJig::~DnEdRectJig() = default;

DnEdJig::DragStatus DnEdRectJig::doDrag() {
    mOutline = std::make_unique<DnDbPolyline>();
    // All four vertices start on the base point, so update only has to replace vertices 1 to 3.
    for (int i = 0; i < 4; ++i)
        mOutline->addVertexAt(i, DnGePoint2d(mBase.x, mBase.y), 0.0, -1.0, -1.0);
    mOutline->setClosed(true);
    setDispPrompt("\n请选择第二点：\n");
    const DragStatus status = drag();
    mOutline.reset();
    return status;
}

DnEdJig::DragStatus DnEdRectJig::sampler() {
    setUserInputControls(kNoZeroInput | kThreeDPoints | kPointOnRelease);
    const DragStatus status = acquirePoint(mCorner);
    // An unmoved point is reported as no change, which spares a redraw. The first sample has
    // nothing to compare with, and a status other than normal, such as a cancel, is passed on.
    if (!mHasLast || !(mCorner == mLast)) {
        mLast = mCorner;
        mHasLast = true;
        return status;
    }
    return status == kNormal ? kNoChange : status;
}

bool DnEdRectJig::update() {
    if (!mOutline)
        return true;
    // Base (2,1) and corner (5,3) give (2,1), (5,1), (5,3), (2,3).
    const DnGePoint2d corners[4] = {
        {mBase.x, mBase.y}, {mCorner.x, mBase.y}, {mCorner.x, mCorner.y}, {mBase.x, mCorner.y}};
    for (int i = 1; i < 4; ++i) {
        mOutline->removeVertexAt(i);
        mOutline->addVertexAt(i, corners[i], 0.0, -1.0, -1.0);
    }
    return true;
}

DnDbEntity* DnEdRectJig::entity() const {
    return mOutline.get();
}

namespace {

int SelectInto(dn_name set, bool& holdsSet, const char* prompt) {
    for (;;) {
        // Frees the set of an earlier pick or round before it is overwritten. On return, holdsSet
        // tells the caller whether there is a set to free.
        if (holdsSet) {
            dnedSSFree(set);
            holdsSet = false;
        }
        dnutPrintf("%s\n", prompt);
        const int result = dnedSSGet(nullptr, nullptr, nullptr, nullptr, set);
        if (result != kDnRtNorm)
            return result;
        holdsSet = true;
        int32_t length = 0;
        if (dnedSSLength(set, &length) == kDnRtNorm)
            return kDnRtNorm;
        ShowInfoMessage("用户选择零个对象，请重新选择！");
    }
}

} // namespace

int SelectIncludedEntities(dn_name set, bool& holdsSet) {
    return SelectInto(set, holdsSet, "请选择图元，生成包含评分项！");
}

int SelectCentreLines(dn_name set, bool& holdsSet) {
    return SelectInto(set, holdsSet, "请选择中心线，生成中心线评分项！");
}

int PickWindowRect(SCalExtents& range) {
    dnutPrintf("%s\n", "\n请选择第一点：");
    double entered[3] = {0, 0, 0};
    const int result = dnedGetPoint(nullptr, nullptr, entered);
    if (result != kDnRtNorm)
        return result;
    double world[3] = {entered[0], entered[1], entered[2]};
    if (dnedUcsToWcs(entered, world) != kDnRtNorm)
        std::copy(entered, entered + 3, world);
    const DnGePoint3d base(world[0], world[1], world[2]);
    DnEdRectJig jig(base);
    const DnEdJig::DragStatus status = jig.doDrag();
    if (status != DnEdJig::kNormal)
        return status;
    const DnGePoint3d corner = jig.corner();
    // The corners may come in any order: (8,2) and (3,6) give low (3,2) and high (8,6).
    const DnGePoint3d low(std::min(base.x, corner.x), std::min(base.y, corner.y),
                          std::min(base.z, corner.z));
    const DnGePoint3d high(std::max(base.x, corner.x), std::max(base.y, corner.y),
                           std::max(base.z, corner.z));
    range.setFromExtents(DnDbExtents(low, high));
    return kDnRtNorm;
}
