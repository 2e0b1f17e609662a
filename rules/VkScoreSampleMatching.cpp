// The matching steps and the scoring of one exam paper against the sample.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <tuple>

#include "core/Log.h"
#include "core/RuleEnvironment.h"
#include "rules/DbHelp.h"
#include "rules/ExtentBuckets.h"
#include "rules/ItemPairSchedule.h"
#include "rules/ItemShapes.h"
#include "rules/MatchCandidates.h"
#include "rules/MatchRun.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

std::string Text(const HrString& s) {
    return s.isEmpty() ? std::string() : std::string(s.text());
}

// Every index of a list of `count` groups occurs.
bool CoversList(const std::vector<int>& indices, int count, std::vector<char>& seen) {
    seen.assign(static_cast<size_t>(count), 0);
    int distinct = 0;
    for (int index : indices) {
        if (index >= 0 && index < count && !seen[static_cast<size_t>(index)]) {
            seen[static_cast<size_t>(index)] = 1;
            ++distinct;
        }
    }
    return distinct == count;
}

// The relation between two groups' centres holds; false for a missing group.
bool CentresHold(const DnGePoint3d* a, const DnGePoint3d* b, int32_t code,
                 const ToleranceVector& vector) {
    if (!a || !b)
        return false;
    // As a relation set from the two centres, without making one.
    ToleranceVector between;
    between.setDifference(*a, *b);
    if (TopologyDirectionCode(between.dx, between.dy, between.dz) != code)
        return false;
    // An inactive relation between items checks the direction only.
    if (vector.isRemoved())
        return true;
    return between.equals(vector);
}

// The pairs of the two items' groups whose centres keep the relation, in the order the
// loop over every pair finds them (a's groups in turn, each with b's in turn), found
// through b's centres filed by cell: two items of a large paper hold tens of thousands of
// groups each, and that loop took minutes. An axis bounds where b's centre can lie where
// the relation is active (within the precision of a's centre less the vector) or level on
// it (within the level bound of a's centre); false, nothing found, where no axis does or
// the cells cannot stand in for the loop (a precision that is no positive number, or an
// inactive relation and a centre that is no number, whose code the loop still reads).
// Each pair found is tested as the loop tests it. A cell is at least twice the bound and
// far wider than rounding at the largest coordinate, so with one cell more on each side
// the window holds every centre the test could accept.
bool PairsByCells(VkScoreRule* a, VkScoreRule* b, const ScoreTopoBase& relation,
                  MatchScratch& scratch) {
    const ToleranceVector& vector = relation.vector();
    const bool active = !vector.isRemoved();
    const int32_t code = relation.directionCode();
    const double bound = active ? CurrentMatchPrecision() : kTopologyLevelBound;
    const bool byX = active || (code & TopoDir_XLevel) != 0;
    const bool byY = active || (code & TopoDir_YLevel) != 0;
    const double vx = active ? vector.dx : 0, vy = active ? vector.dy : 0;
    if (!(byX || byY) || !(bound > 0) || !std::isfinite(bound) || !std::isfinite(vx) ||
        !std::isfinite(vy))
        return false;
    auto finite = [](const DnGePoint3d* c) {
        return c && std::isfinite(c->x) && std::isfinite(c->y);
    };
    double reach = std::fabs(vx) + std::fabs(vy) + bound;
    for (VkScoreRule* item : {a, b}) {
        for (int g = 0; g < item->groupCount(); ++g) {
            const DnGePoint3d* c = item->groupCentre(g);
            if (finite(c))
                reach = std::max({reach, std::fabs(c->x), std::fabs(c->y)});
            else if (c && !active)
                return false;
        }
    }
    const double cell = std::max(2 * bound, std::ldexp(reach, -40));
    auto at = [cell](double v) { return static_cast<int64_t>(std::floor(v / cell)); };
    std::vector<std::tuple<int64_t, int64_t, int>>& cells = scratch.centreCells;
    cells.clear();
    for (int q = 0; q < b->groupCount(); ++q) {
        if (const DnGePoint3d* c = b->groupCentre(q); finite(c))
            cells.emplace_back(byX ? at(c->x) : 0, byY ? at(c->y) : 0, q);
    }
    std::sort(cells.begin(), cells.end());
    std::vector<int>& found = scratch.centresFound;
    for (int p = 0; p < a->groupCount(); ++p) {
        const DnGePoint3d* c = a->groupCentre(p);
        if (!finite(c))
            continue;
        const double x = c->x - vx, y = c->y - vy;
        const int64_t x0 = byX ? at(x - bound) - 1 : 0, x1 = byX ? at(x + bound) + 1 : 0;
        const int64_t y0 = byY ? at(y - bound) - 1 : 0, y1 = byY ? at(y + bound) + 1 : 0;
        found.clear();
        for (int64_t cx = x0; cx <= x1; ++cx) {
            auto it = std::lower_bound(cells.begin(), cells.end(), std::make_tuple(cx, y0, -1));
            for (; it != cells.end() && std::get<0>(*it) == cx && std::get<1>(*it) <= y1; ++it)
                found.push_back(std::get<2>(*it));
        }
        std::sort(found.begin(), found.end());
        for (const int q : found) {
            if (CentresHold(c, b->groupCentre(q), code, vector)) {
                scratch.keepA.push_back(p);
                scratch.keepB.push_back(q);
            }
        }
    }
    return true;
}

} // namespace

void VkScoreSampleRule::reportBudget(VkScoreRule* item) {
    if (!item || !item->matchBudget().takeReport())
        return;
    // The item first: a log line is cut at its length limit.
    std::string paper = Text(mPaperName);
    paper = paper.substr(
        paper.find_last_of("/\\") == std::string::npos ? 0 : paper.find_last_of("/\\") + 1);
    const std::string line =
        "匹配工作量超出上限，保留已找到的最大候选组: 大项 " + Text(item->name()) + " 试卷 " + paper;
    // Written with the log off too: the item's score may be short of what the paper earns.
    WriteLogAlways(HrString(line.c_str()));
}

// ---- step 1 ----

bool VkScoreSampleRule::fillBuckets() {
    if (mItems.empty())
        return false;
    clearBuckets();
    if (!mBuckets)
        mBuckets = new (std::nothrow) ExtentBucketArray();
    if (!mBuckets)
        return false;
    for (VkScoreRule* item : mItems) {
        if (item && !item->fillBuckets(*mBuckets)) {
            resetObjectCandidates();
            clearBuckets();
            return false;
        }
    }
    return true;
}

// ---- step 2 ----

bool VkScoreSampleRule::collectExamCandidates(DbExamHelp* exam) {
    if (!exam)
        return false;
    resetObjectCandidates();
    mPaperName = exam->fileName();
    mPaper = exam;
    mPaperOpen = exam->openToken();
    for (VkScoreRule* item : mItems) {
        if (item)
            item->matchBudget().reset();
    }
    return mBuckets && exam->scanIntoBuckets(*mBuckets);
}

// ---- step 3 ----

MatchRun& VkScoreSampleRule::run() {
    if (!mRun)
        mRun.emplace(true, true);
    return *mRun;
}

bool VkScoreSampleRule::matchItemTopology() {
    run().shapes.clear();
    for (VkScoreRule* item : mItems) {
        if (!item)
            continue;
        const bool matched = item->matchTopology(run());
        reportBudget(item);
        if (!matched) {
            // Nothing half-matched may be scored.
            resetObjectCandidates();
            return false;
        }
    }
    return true;
}

// ---- step 4 ----

bool VkScoreSampleRule::matchTopologyBetweenItems() {
    // The pair loop, started again from the first pair after every prune; the
    // schedule leaves out the tests that cannot change anything.
    mItemRelations.refresh(mItems, mKeyTopology);
    ItemPairSchedule& pairs = run().pairs;
    pairs.start(mItems, mItemRelations);
    uint64_t from = 0;
    size_t i = 0, j = 0;
    while (pairs.take(from, i, j)) {
        VkScoreRule* a = mItems[i];
        VkScoreRule* b = mItems[j];
        const int countA = a->groupCount();
        const int countB = b->groupCount();
        const bool kept = checkItemPair(a, b, pairs.relation(i, j), true);
        if (a->groupCount() < countA)
            pairs.listChanged(i);
        if (b->groupCount() < countB)
            pairs.listChanged(j);
        if (kept) {
            pairs.settled(i, j);
            from = pairs.position(i, j) + 1;
        } else {
            from = 0;
        }
    }
    // The prunes above left the objects' candidates to this, and the entries of the
    // groups items took from each other are made here: past this step every list is whole.
    for (VkScoreRule* item : mItems) {
        if (item) {
            item->distributeCandidates(run());
            item->makeEntries();
        }
    }
    run().shapes.clear();
    return true;
}

bool VkScoreSampleRule::checkItemPairTopology(VkScoreRule* a, VkScoreRule* b) {
    if (!a || !b)
        return false;
    if (!a->hasGroups() || !b->hasGroups())
        return true;
    return checkItemPair(a, b,
                         mKeyTopology ? mKeyTopology->findRelation(a->name(), b->name()) : nullptr);
}

bool VkScoreSampleRule::checkItemPair(VkScoreRule* a, VkScoreRule* b, const ScoreTopoBase* relation,
                                      bool deferDistribution) {
    // The pair tests are bounded by the lists' sizes, so they run whatever the items'
    // budgets: an item whose grouping was cut short is still placed among the others.
    if (!relation)
        return true;
    // The run's: a paper tests many pairs.
    MatchScratch& scratch = run().scratch;
    std::vector<int>& keepA = scratch.keepA;
    std::vector<int>& keepB = scratch.keepB;
    keepA.clear();
    keepB.clear();
    // The cells pay where the pairs are many; either way the same pairs in the same order.
    const bool many = int64_t(a->groupCount()) * b->groupCount() > (int64_t(1) << 14);
    if (!many || !PairsByCells(a, b, *relation, scratch)) {
        for (int p = 0; p < a->groupCount(); ++p) {
            for (int q = 0; q < b->groupCount(); ++q) {
                if (CentresHold(a->groupCentre(p), b->groupCentre(q), relation->directionCode(),
                                relation->vector())) {
                    keepA.push_back(p);
                    keepB.push_back(q);
                }
            }
        }
    }
    auto keep = [this](VkScoreRule* item, const std::vector<int>& indices) {
        if (item->hasPendingGroups())
            item->keepPendingGroupsAt(indices);
        else
            keepGroupsAt(item->candidates(), indices);
    };
    // Keeping every group of a list changes nothing; most tests end so.
    if (!keepA.empty()) {
        if (!CoversList(keepA, a->groupCount(), scratch.seen))
            keep(a, keepA);
        if (!CoversList(keepB, b->groupCount(), scratch.seen))
            keep(b, keepB);
    }
    if (a->pruneSmallerGroups(run(), deferDistribution))
        return false;
    return !b->pruneSmallerGroups(run(), deferDistribution);
}

bool VkScoreSampleRule::groupPairHolds(const MatchGroup* a, const MatchGroup* b, int32_t code,
                                       const ToleranceVector& vector) const {
    return a && b && CentresHold(&a->centre(), &b->centre(), code, vector);
}

void VkScoreSampleRule::keepGroupsAt(MatchCandidateList* list, std::vector<int> indices) {
    if (!list)
        return;
    // Each index once, in the order of its first pair: marked, as there may be thousands.
    std::vector<int> unique;
    std::vector<char> seen(static_cast<size_t>(list->count()), 0);
    for (int index : indices) {
        const bool in = index >= 0 && index < list->count();
        if (in ? !seen[static_cast<size_t>(index)]
               : std::find(unique.begin(), unique.end(), index) == unique.end())
            unique.push_back(index);
        if (in)
            seen[static_cast<size_t>(index)] = 1;
    }
    if (static_cast<int>(unique.size()) == list->count())
        return;
    std::vector<MatchGroup*> kept;
    for (int index : unique) {
        if (MatchGroup* group = list->at(index)) {
            kept.push_back(group);
            list->setAt(index, nullptr);
        }
    }
    list->deleteAll();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        list->append(*it);
}

// ---- step 5 ----

void VkScoreSampleRule::matchReferencedItems(DbExamHelp* exam) {
    if (!exam)
        return;
    for (VkScoreRule* item : mItems) {
        if (!item)
            continue;
        if (item->itemType() == ItemType_Included)
            matchIncludedItem(item, exam);
        else if (item->itemType() == ItemType_CentreLine)
            matchCentreLineItem(item, exam);
        reportBudget(item);
    }
}

void VkScoreSampleRule::matchIncludedItem(VkScoreRule* item, DbExamHelp* exam) {
    if (!item || !exam || item->itemType() != ItemType_Included)
        return;
    if (item->referencedName().isEmpty()) {
        item->clearObjectCandidates();
        item->setReferenceBox(SCalExtents());
        return;
    }
    if (VkScoreRule* reference = findScoreRule(item->referencedName()))
        item->resolveIncludedItem(reference, exam, run());
}

void VkScoreSampleRule::matchCentreLineItem(VkScoreRule* item, DbExamHelp* exam) {
    if (!item || !exam || item->itemType() != ItemType_CentreLine)
        return;
    if (item->referencedName().isEmpty()) {
        item->clearObjectCandidates();
        return;
    }
    if (VkScoreRule* reference = findScoreRule(item->referencedName()))
        item->resolveCentreLineItem(reference, exam, run());
}

// ---- resets ----

void VkScoreSampleRule::resetObjectCandidates() {
    for (VkScoreRule* item : mItems) {
        if (item)
            item->clearObjectCandidates();
    }
    endRun();
}

void VkScoreSampleRule::resetCandidates() {
    for (VkScoreRule* item : mItems) {
        if (item)
            item->resetMatching();
    }
    endRun();
    clearBuckets();
}

// ---- scoring ----

void VkScoreSampleRule::keepBestCandidates() {
    // Without the paper (closed since, or never scanned) each item keeps its first group.
    DbExamHelp* exam = mPaper && !mPaperOpen.expired() ? mPaper : nullptr;
    if (exam && !exam->prepareOriginMatrices())
        exam = nullptr;
    for (VkScoreRule* item : mItems) {
        if (item)
            item->keepBestCandidate(exam, mBuckets);
    }
    // The scan's entities were kept for the choice alone.
    if (mBuckets)
        mBuckets->forgetScanned();
}

void VkScoreSampleRule::distributeCandidates() {
    for (VkScoreRule* item : mItems) {
        if (item)
            item->distributeCandidates(run());
    }
}

void VkScoreSampleRule::resetAchievedScores() {
    for (VkScoreRule* item : mItems) {
        if (item)
            item->resetAchievedScore();
    }
}

bool VkScoreSampleRule::toCompWork(DbExamHelp* exam) {
    WriteLog(HrString("toCompWork"), 3);
    if (!exam)
        return false;
    WriteLog(exam->fileName(), 3);
    // Scoring needs no list of the run: its storage goes before the details are scored.
    endRun();
    if (!exam->prepareOriginMatrices())
        return false;
    for (VkScoreRule* item : mItems) {
        if (item)
            item->computeScore(exam);
    }
    return true;
}
