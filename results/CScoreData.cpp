/*
 * Implements the score tree of result, papers, big items, objects and details: building, copying,
 * sharing, rescaling, merging and writing. Two scales run through it: achieved scores count in the
 * points of the rules, scores in the points of the item, and itemFactor leads from the first to
 * the second. addPaperFromRules fills a paper from graded rules; later edits spread a changed
 * score downwards with ShareCapped and carry the difference up to item and paper. Child lists can
 * be shared between trees, and ownChildren gives a node children of its own. writeRecord saves the
 * tree recursively, in the order ReadBinaryResult expects.
 */
#include "results/CScoreData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ScoreUtils.h"
#include "results/CsvText.h"
#include "results/VkBinaryResultFiler.h"
#include "rules/VkScoreCmpSubRule.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr int kResultRecordVersion = 1;

// The view borrows the string's storage, so it is valid only while that string lives unchanged. A
// null text gives an empty view.
std::string_view TextOf(const HrString& s) {
    return s.text() ? std::string_view(s.text(), std::size_t(s.length())) : std::string_view();
}

struct NodeKindRow {
    ScoreNodeKind kind;
    const char* typeName;
};
// These names are written into result files and compared on reading, so a changed name makes
// earlier files unreadable.
constexpr NodeKindRow kNodeKinds[] = {
    {ScoreNodeKind::Bare, ""},
    {ScoreNodeKind::Result, "ScoreResultData"},
    {ScoreNodeKind::Paper, "ScorePaperData"},
    {ScoreNodeKind::Bigitem, "ScoreBigitemData"},
    {ScoreNodeKind::Object, "ScoreObjectData"},
    {ScoreNodeKind::Detail, "ScoreDetailData"},
};
constexpr std::size_t kNodeKindCount = std::size(kNodeKinds);

// A class of a thousand papers holds some ten million details and a million objects.
static_assert(sizeof(CScoreDetailData) <= 40, "a detail node grew");
// At these sizes ten million details take 400 MB and a million objects 72 MB, so each added field
// costs memory at that scale.
static_assert(sizeof(CScoreObjectData) <= 72, "an object node grew");

// Factor that makes parts summing to sum add up to target; 0 when sum is exactly 0.
float factorOf(float target, float sum) {
    return sum == 0.0f ? 0.0f : target / sum;
}

// Shares target among parts in proportion to their values, none above its cap: what a full
// part cannot take goes to the others, and once every part that had points is full, to
// those with room in proportion to their room. Returns what no part could take.
float ShareCapped(std::vector<float>& values, const std::vector<float>& caps, float target) {
    // Values 6, 3, 1 with caps of 8 and a target of 15 first get shares of 9, 4.5 and 1.5. The 9
    // is cut to 8, and the next pass splits the remaining 7 by weights 3 and 1 into 5.25 and 1.75,
    // which fit, so the result is 0.
    const std::size_t n = values.size();
    std::vector<float> weights(n);
    // The weights are taken once from the starting values, because values is overwritten with caps
    // along the way. A negative value weighs nothing.
    for (std::size_t i = 0; i < n; ++i)
        weights[i] = std::max(values[i], 0.0f);
    std::vector<bool> full(n, false);
    target = std::max(target, 0.0f);
    // A pass is repeated only after it has filled at least one more part, so there are at most n +
    // 1 passes.
    for (;;) {
        float taken = 0, weight = 0, room = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (full[i])
                taken += values[i];
            else {
                weight += weights[i];
                room += std::max(caps[i], 0.0f);
            }
        const float rest = std::max(target - taken, 0.0f);
        // Values 4 and 0 with caps 5 and 10 and a target of 8: the first part fills at 5, no
        // weight is left, and the second takes the remaining 3 by its room. While a weighted part
        // still has room, a part worth 0 gets nothing.
        const bool byWeight = weight > 0;
        bool capped = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (full[i])
                continue;
            const float cap = std::max(caps[i], 0.0f);
            const float share = byWeight   ? weights[i] * (rest / weight)
                                : room > 0 ? cap * (rest / room)
                                           : 0.0f;
            if (share > cap) {
                values[i] = cap;
                full[i] = capped = true;
            }
        }
        // The shares of this pass were worked out without the cut, so they are dropped and
        // computed again from what remains.
        if (capped)
            continue;
        float placed = taken;
        for (std::size_t i = 0; i < n; ++i)
            if (!full[i]) {
                const float cap = std::max(caps[i], 0.0f);
                values[i] = byWeight   ? weights[i] * (rest / weight)
                            : room > 0 ? cap * (rest / room)
                                       : 0.0f;
                placed += values[i];
            }
        return std::max(target - placed, 0.0f);
    }
}

// The item factor of the item a node lies in: the item's full score over its objects'.
float ItemFactorOf(const CScoreData* item) {
    auto* bigitem = dynamic_cast<const CScoreBigitemData*>(item);
    return bigitem ? bigitem->itemFactor() : 1.0f;
}

} // namespace

// --- CScoreData ------------------------------------------------------------------------

void CScoreData::copyValues(const CScoreData* source) {
    if (!source)
        return;
    mName = source->mName;
    mKind = source->mKind;
    mScore = source->mScore;
    mFullScore = source->mFullScore;
}

void CScoreData::copyTree(const CScoreData* source) {
    if (source)
        copyValues(source);
}

const HrString& CScoreData::typeName() const {
    // Built once: every node of a kind shows the same text.
    static const HrString* texts = [] {
        auto* t = new HrString[kNodeKindCount];
        // Indexed by the value of the kind and not by row, so the kinds must have the values 0 up
        // to the number of rows less one.
        for (std::size_t i = 0; i < kNodeKindCount; ++i)
            t[std::size_t(kNodeKinds[i].kind)] = kNodeKinds[i].typeName;
        return t;
    }();
    return texts[std::size_t(mKind)];
}

// A score that is not a number marks a paper that was not graded, as addNotGradedPaper sets it.
// Other scores get half a hundredth added and are then cut to two decimals.
HrString CScoreData::scoreTextOf(float score) {
    if (std::isnan(score))
        return HrString(kNotGradedText);
    // Kept in single precision throughout, so 12.345 shows 12.35 and 99.995 shows 100.00.
    volatile float shifted = score + 0.005f;
    // volatile makes each step a stored float. Wider intermediate values could leave 1234.99 where
    // single precision gives 1235, and the cut would then lose a hundredth.
    volatile float hundredths = shifted * 100.0f;
    float cut = shifted;
    // Converting a float outside the range of int is undefined, so scores that large skip the cut.
    // The bound is the largest float below 2 to the power of 31.
    if (std::isfinite(hundredths) && std::fabs(hundredths) < 2147483520.0f)
        cut = float(int(hundredths)) / 100.0f;
    HrString text;
    FormatFloat(cut, text, 2);
    return text;
}

HrString CScoreData::fullScoreTextOf(float score) {
    HrString text;
    FormatFloat(score, text, 2);
    return text;
}

HrString CScoreData::scoreText() const {
    return scoreTextOf(mScore);
}

HrString CScoreData::fullScoreText() const {
    return fullScoreTextOf(mFullScore);
}

// Opens the record of each kind of node: name, type name, score, full score. The reader expects
// this order, and a null filer or one set to another record version fails before anything is
// written.
bool CScoreData::writeNodePart(VkBinaryResultFiler* filer) const {
    return filer && filer->version() == kResultRecordVersion && filer->WriteScoreString(name()) &&
           filer->WriteScoreString(typeName()) && filer->WriteFloat(mScore) &&
           filer->WriteFloat(mFullScore);
}

// --- ScoreDataBase -----------------------------------------------------------------------

template <class Child> Child* ScoreDataBase<Child>::findChildByName(const HrString& name) const {
    for (Child* c : mChildren.view())
        if (c && IsSameString(c->name(), name))
            return c;
    return nullptr;
}

// Only takes the child off the list; deleting it is left to the caller, as deletePapersAfter does.
template <class Child> void ScoreDataBase<Child>::removeChild(Child* child) {
    // A shared list holds the source's nodes, never this node's to remove.
    if (mChildren.isShared())
        return;
    std::span<Child* const> all = mChildren.view();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == child) {
            mChildren.erase(int(i));
            return;
        }
}

// Nodes of an unshared list are deleted. Those of a shared list live on, but lose their link to
// this node, and the list is marked orphaned so that its last holder can adopt them in
// ownChildren.
template <class Child> void ScoreDataBase<Child>::deleteChildren() {
    if (mChildren.isShared()) {
        // The other holders keep the nodes; none of them may reach this node any more.
        for (Child* c : mChildren.view())
            if (c && c->parent() == this) {
                c->setParent(nullptr);
                mChildren.setOrphaned(true);
            }
    } else {
        for (Child* c : mChildren.view())
            delete c;
    }
    mChildren.drop();
}

template <class Child>
void ScoreDataBase<Child>::shareChildren(const ScoreDataBase<Child>* source) {
    if (!source || source == this)
        return;
    deleteChildren();
    mChildren.share(source->mChildren);
}

// Three cases: the last holder of an orphaned list takes over its nodes, a holder of a list still
// shared gets deep copies, and an unshared list stays as it is. Pointers to children taken before
// the call may afterwards point to another tree's nodes.
template <class Child> void ScoreDataBase<Child>::ownChildren() {
    if (mChildren.isOrphaned() && !mChildren.isShared()) {
        // The last holder of a list its first holder let go of: the nodes become its own.
        for (Child* c : mChildren.view())
            if (c)
                c->setParent(this);
        mChildren.setOrphaned(false);
    }
    if (!mChildren.isShared())
        return;
    // The copy is completed in a separate list before the shared one is let go, since the shared
    // nodes are the source of the copy.
    ScoreChildList<Child> own;
    own.reserve(mChildren.count());
    for (Child* s : mChildren.view())
        if (s) {
            auto* c = new Child(this);
            c->copyTree(s);
            own.push(c);
        }
    // Gives up this node's hold only; the nodes belong to the remaining holders.
    mChildren.drop();
    mChildren.swap(own);
}

// Appends deep copies and skips empty places. The copyTree methods remove the old children before
// they call it.
template <class Child> void ScoreDataBase<Child>::copyChildren(const ScoreDataBase<Child>* source) {
    reserveChildren(childCount() + source->childCount());
    for (Child* s : source->mChildren.view())
        if (s) {
            auto* c = new Child(this);
            c->copyTree(s);
            addChild(c);
        }
}

template <class Child> bool ScoreDataBase<Child>::writeChildren(VkBinaryResultFiler* filer) const {
    // The count includes empty places, but an empty place makes the write fail, so in a finished
    // record the count matches the records that follow.
    if (!filer->WriteInt(int32_t(mChildren.count())))
        return false;
    for (Child* c : mChildren.view())
        if (!c || !c->writeRecord(filer))
            return false;
    return true;
}

// The template's methods are defined in this file, so other files link to these instances. A
// further type of child needs its own line here.
template class ScoreDataBase<CScoreDetailData>;
template class ScoreDataBase<CScoreObjectData>;
template class ScoreDataBase<CScoreBigitemData>;
template class ScoreDataBase<CScorePaperData>;

// --- detail ------------------------------------------------------------------------------

CScoreDetailData::CScoreDetailData(CScoreData* parent) : CScoreData(ScoreNodeKind::Detail) {
    mParent = parent;
}

void CScoreDetailData::copyValues(const CScoreData* source) {
    CScoreData::copyValues(source);
    if (auto* s = dynamic_cast<const CScoreDetailData*>(source))
        mAchievedScore = s->mAchievedScore;
}

// Must run before this detail takes its new achieved score, since the difference is measured
// against the old one. Details at 4, 3 and 1 with the first going to 6: delta 2 over others 4
// gives 0.5, so the others fall to 1.5 and 0.5 and the sum stays 8. With an object score of 16 the
// ratio is 2 and their scores become 3 and 1.
void CScoreDetailData::rebalanceSiblings(int ownIndex, float, float newAchieved) {
    auto* object = dynamic_cast<CScoreObjectData*>(mParent);
    if (!object)
        return;
    const float delta = newAchieved - mAchievedScore;
    float others = 0;
    for (int i = 0; i < object->childCount(); ++i)
        if (CScoreDetailData* d = object->childAt(i); d && i != ownIndex)
            others += d->mAchievedScore;
    // Others that sum to nearly 0 cannot be scaled, so they keep their achieved scores.
    const float r = IsNearlyEqual(others, 0) ? 0.0f : delta / others;
    const float ratio = IsNearlyEqual(object->achievedScore(), 0)
                            ? 0.0f
                            : object->score() / object->achievedScore();
    for (int i = 0; i < object->childCount(); ++i)
        if (CScoreDetailData* d = object->childAt(i); d && i != ownIndex) {
            d->mAchievedScore -= d->mAchievedScore * r;
            d->mScore = d->mAchievedScore * ratio;
        }
}

// The full score is in rule points and the cap in item points: a full score of 2 under an item
// factor of 2.5 gives a cap of 5.
float CScoreDetailData::scoreCap() const {
    return fullScore() * ItemFactorOf(mParent ? mParent->parent() : nullptr);
}

bool CScoreDetailData::writeRecord(VkBinaryResultFiler* filer) const {
    return writeNodePart(filer) && filer->WriteFloat(mAchievedScore);
}

// --- object ------------------------------------------------------------------------------

CScoreObjectData::CScoreObjectData(CScoreData* parent) : ScoreDataBase(ScoreNodeKind::Object) {
    mParent = parent;
}

void CScoreObjectData::copyValues(const CScoreData* source) {
    CScoreData::copyValues(source);
    if (auto* s = dynamic_cast<const CScoreObjectData*>(source)) {
        mAchievedScore = s->mAchievedScore;
        mExamHandle = s->mExamHandle;
        mSampleHandle = s->mSampleHandle;
    }
}

// The source must be an object for the children to come along; any other kind of node gives its
// common values at most. The old children go first, because copyChildren appends.
void CScoreObjectData::copyTree(const CScoreData* source) {
    auto* s = dynamic_cast<const CScoreObjectData*>(source);
    if (!s)
        return CScoreData::copyTree(source);
    deleteChildren();
    copyValues(s);
    copyChildren(s);
}

float CScoreObjectData::scoreCap() const {
    return fullScore() * ItemFactorOf(mParent);
}

// Shares the object's score among its details and derives their achieved scores back from it.
// Returns the points no detail could take, or 0 when there are no details.
float CScoreObjectData::rescaleDetails() {
    std::vector<float> values, caps;
    for (CScoreDetailData* d : children())
        if (d) {
            values.push_back(d->score());
            caps.push_back(d->scoreCap());
        }
    const float left = values.empty() ? 0.0f : ShareCapped(values, caps, mScore);
    const float factor = ItemFactorOf(mParent);
    // Both loops skip empty places alike, so i picks the value gathered from the same detail.
    std::size_t i = 0;
    for (CScoreDetailData* d : children())
        if (d) {
            d->setScore(values[i++]);
            // A factor of 0 means that the item or its objects have no full score; the achieved
            // scores then stay as they are instead of being divided by 0.
            if (factor > 0)
                d->setAchievedScore(d->score() / factor);
        }
    return left;
}

// Object score 10, details 4 and 6, the second capped at 6. Setting the first to 2 asks 8 of the
// second, which takes 6, so the object drops to 8 and item and paper lose 2. Setting the first to
// 12 takes the second to 0 and raises the object by 2.
void CScoreObjectData::setDetailScore(int index, float score) {
    if (index < 0 || index >= childCount() || !childAt(index))
        return;
    std::vector<float> values, caps;
    std::vector<CScoreDetailData*> others;
    for (int i = 0; i < childCount(); ++i)
        if (CScoreDetailData* d = childAt(i); d && i != index) {
            others.push_back(d);
            values.push_back(d->score());
            caps.push_back(d->scoreCap());
        }
    // The other details keep the object's score as far as their own full scores let them;
    // what they cannot take or give changes the object, its item and its paper.
    const float wanted = std::max(mScore - score, 0.0f);
    const float left = others.empty() ? wanted : ShareCapped(values, caps, wanted);
    childAt(index)->setScore(score);
    for (std::size_t i = 0; i < others.size(); ++i)
        others[i]->setScore(values[i]);
    // wanted - left is what the other details really hold now.
    const float change = score + (wanted - left) - mScore;
    mScore += change;
    const float factor = ItemFactorOf(mParent);
    if (factor > 0) {
        mAchievedScore = mScore / factor;
        for (CScoreDetailData* d : children())
            if (d)
                d->setAchievedScore(d->score() / factor);
    }
    if (auto* item = dynamic_cast<CScoreBigitemData*>(mParent)) {
        // The change is added instead of summing the objects, because an item can hold points that
        // none of its objects has.
        item->setScore(std::max(item->score() + change, 0.0f));
        if (auto* paper = dynamic_cast<CScorePaperData*>(item->parent()))
            paper->recomputeScore();
    }
}

// Does for objects what the detail's version does for details, and must also run before the new
// value is stored. Objects at 5, 3 and 2 under an item score of 20, the first going to 6: the
// others shrink by 1/5 to 2.4 and 1.6, and the ratio of 2 gives them scores of 4.8 and 3.2.
void CScoreObjectData::rebalanceSiblings(int ownIndex, float, float newAchieved) {
    auto* item = dynamic_cast<CScoreBigitemData*>(mParent);
    if (!item)
        return;
    const float delta = newAchieved - mAchievedScore;
    float others = 0;
    for (int i = 0; i < item->childCount(); ++i)
        if (CScoreObjectData* o = item->childAt(i); o && i != ownIndex)
            others += o->mAchievedScore;
    const float r = IsNearlyEqual(others, 0) ? 0.0f : delta / others;
    const float total = others + mAchievedScore;
    const float ratio = IsNearlyEqual(total, 0) ? 0.0f : item->score() / total;
    for (int i = 0; i < item->childCount(); ++i)
        if (CScoreObjectData* o = item->childAt(i); o && i != ownIndex) {
            o->mAchievedScore -= o->mAchievedScore * r;
            o->mScore = o->mAchievedScore * ratio;
            // Reads the object's achieved score and score, so both must be set by now.
            o->spreadToDetails();
        }
}

// Scales the details until their achieved scores add up to the object's. Details at 2 and 2 under
// an achieved score of 3 and a score of 6: r is -0.25, so each falls to 1.5, and k is 2, so each
// scores 3. If the details sum to nearly 0, their achieved scores stay and their scores become 0.
void CScoreObjectData::spreadToDetails() {
    float d = 0;
    for (CScoreDetailData* detail : children())
        if (detail)
            d += detail->achievedScore();
    const float r = IsNearlyEqual(d, 0) ? 0.0f : (mAchievedScore - d) / d;
    const float k =
        IsNearlyEqual(d, 0) || IsNearlyEqual(mAchievedScore, 0) ? 0.0f : mScore / mAchievedScore;
    for (CScoreDetailData* detail : children())
        if (detail) {
            detail->setAchievedScore(detail->achievedScore() * r + detail->achievedScore());
            // Uses the achieved score set just above, so the order of the two lines matters.
            detail->setScore(detail->achievedScore() * k);
        }
}

// The exam handle is saved but the sample handle is not, so a tree read back from a file lacks it.
bool CScoreObjectData::writeRecord(VkBinaryResultFiler* filer) const {
    return writeNodePart(filer) && filer->WriteFloat(mAchievedScore) &&
           filer->WriteDnDbHandle(mExamHandle) && writeChildren(filer);
}

// --- big item ----------------------------------------------------------------------------

CScoreBigitemData::CScoreBigitemData(CScoreData* parent) : ScoreDataBase(ScoreNodeKind::Bigitem) {
    mParent = parent;
}

void CScoreBigitemData::copyValues(const CScoreData* source) {
    CScoreData::copyValues(source);
    if (auto* s = dynamic_cast<const CScoreBigitemData*>(source)) {
        mItemKind = s->mItemKind;
        mAddedByHand = s->mAddedByHand;
    }
}

void CScoreBigitemData::copyTree(const CScoreData* source) {
    auto* s = dynamic_cast<const CScoreBigitemData*>(source);
    if (!s)
        return CScoreData::copyTree(source);
    deleteChildren();
    copyValues(s);
    copyChildren(s);
}

// An item with a full score of 20 over objects of 4 and 4 has a factor of 2.5. Without objects, or
// with full scores summing to 0, it is 0, so check it before dividing by it.
float CScoreBigitemData::itemFactor() const {
    float weights = 0;
    for (const CScoreObjectData* o : children())
        if (o)
            weights += o->fullScore();
    return factorOf(mFullScore, weights);
}

// Carries the item's score down to objects and details. The item's own score and the paper's are
// not touched.
void CScoreBigitemData::rescaleObjects() {
    std::vector<float> values, caps;
    for (CScoreObjectData* o : children())
        if (o) {
            values.push_back(o->score());
            caps.push_back(o->scoreCap());
        }
    // What the objects cannot hold stays with the item, as the points of an item scored as
    // a whole do.
    if (!values.empty())
        ShareCapped(values, caps, mScore);
    const float factor = itemFactor();
    std::size_t i = 0;
    for (CScoreObjectData* o : children())
        if (o) {
            o->setScore(values[i++]);
            if (factor > 0)
                o->setAchievedScore(o->score() / factor);
            // Shares out the object's score, so that score has to be set first.
            o->rescaleDetails();
        }
}

// Expects the item's new score to be set already; this brings the paper's sum and the objects into
// line with it.
void CScoreBigitemData::setScoreAndRescale() {
    if (auto* paper = dynamic_cast<CScorePaperData*>(mParent))
        paper->recomputeScore();
    rescaleObjects();
}

// Item score 10, objects 4 and 6, the second capped at 8. Setting the first to 1 asks 9 of the
// second, which takes 8, so the item ends at 9. Unlike setDetailScore, this sets the item to
// exactly what its objects hold.
void CScoreBigitemData::setObjectScore(int index, float score) {
    if (index < 0 || index >= childCount() || !childAt(index))
        return;
    std::vector<float> values, caps;
    std::vector<CScoreObjectData*> others;
    for (int i = 0; i < childCount(); ++i)
        if (CScoreObjectData* o = childAt(i); o && i != index) {
            others.push_back(o);
            values.push_back(o->score());
            caps.push_back(o->scoreCap());
        }
    // The other objects keep the item's score as far as their own full scores let them;
    // what they cannot take or give changes the item and its paper.
    const float wanted = std::max(mScore - score, 0.0f);
    const float left = others.empty() ? wanted : ShareCapped(values, caps, wanted);
    // Depends only on full scores, which this method leaves alone, so one value serves all
    // objects.
    const float factor = itemFactor();
    auto set = [factor](CScoreObjectData* o, float value) {
        o->setScore(value);
        if (factor > 0)
            o->setAchievedScore(value / factor);
        o->rescaleDetails();
    };
    set(childAt(index), score);
    for (std::size_t i = 0; i < others.size(); ++i)
        set(others[i], values[i]);
    mScore = score + (wanted - left);
    if (auto* paper = dynamic_cast<CScorePaperData*>(mParent))
        paper->recomputeScore();
}

// Appends to both lists without clearing them. True only says that the item has children; there
// may still be no handle to add.
bool CScoreBigitemData::collectHandles(std::vector<DnDbHandle>& exam,
                                       std::vector<DnDbHandle>& sample) const {
    if (childCount() == 0)
        return false;
    for (CScoreObjectData* o : children()) {
        if (!o)
            continue;
        if (!o->examHandle().isNull())
            exam.push_back(o->examHandle());
        if (!o->sampleHandle().isNull())
            sample.push_back(o->sampleHandle());
    }
    return true;
}

// The mark for an item added by hand is not part of the record.
bool CScoreBigitemData::writeRecord(VkBinaryResultFiler* filer) const {
    return writeNodePart(filer) && filer->WriteInt(mItemKind) && writeChildren(filer);
}

// --- paper -------------------------------------------------------------------------------

CScorePaperData::CScorePaperData(CScoreData* parent) : ScoreDataBase(ScoreNodeKind::Paper) {
    mParent = parent;
}

void CScorePaperData::copyValues(const CScoreData* source) {
    CScoreData::copyValues(source);
    if (auto* s = dynamic_cast<const CScorePaperData*>(source))
        mPath = s->mPath;
}

void CScorePaperData::copyTree(const CScoreData* source) {
    auto* s = dynamic_cast<const CScorePaperData*>(source);
    if (!s)
        return CScoreData::copyTree(source);
    deleteChildren();
    copyValues(s);
    copyChildren(s);
}

void CScorePaperData::recomputeScore() {
    float sum = 0;
    for (CScoreBigitemData* item : children())
        if (item)
            sum += item->score();
    mScore = sum;
}

// Items at 6 and 4 with full scores 10 and 5, asked for 14: the shares are 8.4 and 5.6, the second
// is cut to 5, and the first takes 9. Asked for 20, both fill up and the paper ends at 15, since
// the final score is the sum of the items and not the number asked for.
void CScorePaperData::setScoreAndRescale(float score) {
    std::vector<float> values, caps;
    for (CScoreBigitemData* item : children())
        if (item) {
            values.push_back(item->score());
            // An item added by hand has no full score of its own: it keeps at most what it has.
            caps.push_back(item->addedByHand() ? item->score() : item->fullScore());
        }
    // Without items the sum would be 0, so the given score is kept as it is.
    if (values.empty()) {
        mScore = score;
        return;
    }
    ShareCapped(values, caps, score);
    std::size_t i = 0;
    for (CScoreBigitemData* item : children())
        if (item) {
            item->setScore(values[i++]);
            item->rescaleObjects();
        }
    recomputeScore();
}

// Turns achieved scores into scores once full scores are known. For an item of 10 with objects of
// 2 and 3 the factor is 2, so 1.5 achieved shows as 3. The item's own score does not change.
void CScorePaperData::scaleToItemScores() {
    // The loops below write into the nodes, which must not be another holder's.
    ownChildren();
    for (CScoreBigitemData* item : children()) {
        if (!item)
            continue;
        float s = 0;
        for (CScoreObjectData* o : item->children())
            if (o)
                s += o->fullScore();
        const float factor = factorOf(item->fullScore(), s);
        for (CScoreObjectData* o : item->children()) {
            if (!o)
                continue;
            o->setScore(o->achievedScore() * factor);
            for (CScoreDetailData* d : o->children())
                if (d)
                    d->setScore(d->achievedScore() * factor);
        }
    }
}

CScoreBigitemData* CScorePaperData::findBigitemByName(const HrString& name) const {
    for (CScoreBigitemData* item : children())
        if (item && item->name() == name)
            return item;
    return nullptr;
}

bool CScorePaperData::writeRecord(VkBinaryResultFiler* filer) const {
    return writeNodePart(filer) && filer->WriteScoreString(path()) && writeChildren(filer);
}

// --- root --------------------------------------------------------------------------------

CScoreResultData::CScoreResultData() : ScoreDataBase(ScoreNodeKind::Result) {}

void CScoreResultData::copyValues(const CScoreData* source) {
    CScoreData::copyValues(source);
    if (auto* s = dynamic_cast<const CScoreResultData*>(source)) {
        mSampleName = s->mSampleName;
        mRuleName = s->mRuleName;
    }
}

void CScoreResultData::copyTree(const CScoreData* source) {
    auto* s = dynamic_cast<const CScoreResultData*>(source);
    // Copying a result onto itself does nothing, because reset would empty the source before it is
    // read.
    if (!s || s == this)
        return s ? void() : CScoreData::copyTree(source);
    reset();
    copyValues(s);
    copyChildren(s);
}

// Each paper is a new node with its own values, but the items below it are shared, which saves
// copying the bulk of the tree. Until ownChildren is called on a paper, its items still name the
// source's paper as their parent.
void CScoreResultData::shareTree(const CScoreResultData* source) {
    if (!source || source == this)
        return;
    reset();
    copyValues(source);
    reserveChildren(source->childCount());
    for (CScorePaperData* s : source->children())
        if (s) {
            auto* paper = new CScorePaperData(this);
            paper->copyValues(s);
            paper->shareChildren(s);
            addChild(paper);
        }
}

void CScoreResultData::reset() {
    removeAllPapers();
    mName = ScoreName();
    mScore = 0;
    mFullScore = 0;
    mSampleName = HrString();
    mRuleName = HrString();
}

// Items take their scores straight from the rules, while objects and details get only achieved
// scores at first. Returns false, with nothing added, when there is no sample.
bool CScoreResultData::addPaperFromRules(VkScoreSampleRule* sample, const HrString& examPath) {
    if (!sample)
        return false;
    auto* paper = new CScorePaperData(this);
    addChild(paper);
    paper->setName(ShownName(GetFileNameOfPath(examPath)));
    paper->setPath(examPath);
    paper->reserveChildren(int(sample->scoreRules().size()));
    float paperScore = 0, paperFull = 0;
    for (VkScoreRule* rule : sample->scoreRules()) {
        if (!rule)
            continue;
        auto* item = new CScoreBigitemData(paper);
        paper->addChild(item);
        item->reserveChildren(int(rule->objectRules().size()));
        item->setName(rule->name());
        item->setFullScore(float(rule->getScore()));
        item->setScore(rule->achievedScore());
        item->setKind(rule->itemType());
        for (VkScoreObjectRule* objectRule : rule->objectRules()) {
            if (!objectRule)
                continue;
            // Held by its item at once: a name that cannot be had must not leave it behind.
            auto* object = new CScoreObjectData(item);
            item->addChild(object);
            object->setName(objectRule->getTag());
            const double full = objectRule->fullScore();
            object->setFullScore(float(full));
            // An object whose rule is not valid keeps its initial handles, which the rule is not
            // asked for.
            if (objectRule->isValid()) {
                object->setExamHandle(objectRule->matchedHandle(rule));
                object->setSampleHandle(objectRule->handle());
            }
            // An object worth nothing gets 0 without asking the rule for a score.
            object->setAchievedScore(full == 0 ? 0.0f : float(objectRule->achievedScore()));
            object->reserveChildren(int(objectRule->subRules().size()));
            for (VkScoreCmpSubRule* subRule : objectRule->subRules()) {
                if (!subRule)
                    continue;
                auto* detail = new CScoreDetailData(object);
                object->addChild(detail);
                detail->setName(subRule->getTag());
                detail->setFullScore(float(subRule->getScore()));
                detail->setAchievedScore(float(subRule->achievedScore()));
            }
        }
        paperScore += item->score();
        paperFull += item->fullScore();
    }
    paper->setScore(paperScore);
    paper->setFullScore(paperFull);
    // Comes last, because the factor of an item needs the full scores of all its objects.
    paper->scaleToItemScores();
    // The result takes the full score of the paper added last, not a sum over the papers.
    mFullScore = paper->fullScore();
    return true;
}

// The paper gets no items, only the full score summed from the rules, so the list can show what it
// would have been out of.
bool CScoreResultData::addNotGradedPaper(VkScoreSampleRule* sample, const HrString& examPath) {
    if (!sample)
        return false;
    float full = 0;
    for (VkScoreRule* rule : sample->scoreRules())
        if (rule)
            full += float(rule->getScore());
    auto* paper = new CScorePaperData(this);
    addChild(paper);
    paper->setName(ShownName(GetFileNameOfPath(examPath)));
    paper->setPath(examPath);
    paper->setScore(std::numeric_limits<float>::quiet_NaN());
    paper->setFullScore(full);
    mFullScore = full;
    return true;
}

void CScoreResultData::deletePapersAfter(int kept) {
    // By place, not by name: a half-made row may hold a name cut short.
    while (childCount() > std::max(kept, 0)) {
        CScorePaperData* partial = childAt(childCount() - 1);
        removeChild(partial);
        delete partial;
    }
}

CScorePaperData* CScoreResultData::findPaperByPath(const HrString& path) const {
    for (CScorePaperData* p : children())
        if (p && p->path() == path)
            return p;
    return nullptr;
}

CScorePaperData* CScoreResultData::findPaperByName(const HrString& name) const {
    for (CScorePaperData* p : children())
        if (p && p->name() == name)
            return p;
    return nullptr;
}

void CScoreResultData::sortPapersByName() {
    ownChildren();
    // The sort below reads every name, so empty places go first, from the back so that the places
    // still to visit do not shift.
    for (int i = childCount() - 1; i >= 0; --i)
        if (!childAt(i))
            mChildren.erase(i);
    std::span<CScorePaperData*> papers = mChildren.view();
    // Compares every pair, about half a million for a thousand papers. Papers with equal names may
    // change their order among themselves.
    for (std::size_t i = 0; i < papers.size(); ++i)
        for (std::size_t j = i + 1; j < papers.size(); ++j)
            if (IsStringGreater(papers[i]->name(), papers[j]->name()))
                std::swap(papers[i], papers[j]);
}

bool CScoreResultData::sharesPaperWith(const CScoreResultData* other) const {
    if (!other)
        return false;
    // Names compare byte by byte, so a set of them finds a common one at once.
    std::unordered_set<std::string_view> names;
    // Papers without a name text are left out on both sides, so two nameless papers do not count
    // as a match.
    for (CScorePaperData* mine : children())
        if (mine && mine->name().text())
            names.insert(TextOf(mine->name()));
    for (CScorePaperData* theirs : other->children())
        if (theirs && theirs->name().text() && names.count(TextOf(theirs->name())))
            return true;
    return false;
}

// Papers are matched by path. With own papers A, B, C and others B, D, the result is A, B, C, D
// without replace and A, C, B, D with it, as new papers go to the end.
bool CScoreResultData::mergePapers(const CScoreResultData* other, bool replace) {
    if (!other || other == this)
        return true;
    // Papers of a list shared with another result are not this result's to delete.
    ownChildren();
    // The first paper of each path, as findPaperByPath would find it, by a view of its path.
    std::unordered_map<std::string_view, CScorePaperData*> byPath;
    for (CScorePaperData* own : children())
        if (own)
            byPath.emplace(TextOf(own->path()), own);
    std::unordered_set<CScorePaperData*> gone;
    std::vector<CScorePaperData*> added;
    for (CScorePaperData* source : other->children()) {
        if (!source)
            continue;
        auto found = byPath.find(TextOf(source->path()));
        if (found != byPath.end()) {
            if (!replace)
                continue;
            gone.insert(found->second);
            // The old entry has to go, or the emplace below would leave the path pointing to the
            // replaced paper.
            byPath.erase(found);
        }
        auto* paper = new CScorePaperData(this);
        paper->copyValues(source);
        added.push_back(paper);
        byPath.emplace(TextOf(paper->path()), paper);
    }
    // The replaced papers leave the list at once, so it keeps its order.
    if (!gone.empty()) {
        std::vector<CScorePaperData*> kept;
        for (CScorePaperData* own : children())
            if (!gone.count(own))
                kept.push_back(own);
        clearChildren();
        for (CScorePaperData* own : kept)
            addChild(own);
        for (CScorePaperData* own : gone)
            delete own;
    }
    for (CScorePaperData* paper : added)
        addChild(paper);
    return true;
}

// The root's record holds the names of sample and rule between its node part and its papers, where
// Parser::root reads them.
bool CScoreResultData::writeRecord(VkBinaryResultFiler* filer) const {
    return writeNodePart(filer) && filer->WriteScoreString(mSampleName) &&
           filer->WriteScoreString(mRuleName) && writeChildren(filer);
}

bool CScoreResultData::saveBinary(const HrString& path) const {
    // Written as it is made: a class of a thousand papers makes a file of hundreds of MiB.
    VkBinaryResultFiler filer;
    return filer.saveAsWritten(path, [this](VkBinaryResultFiler& f) {
        if (!f.writeVersion(kResultRecordVersion))
            return false;
        // Must be set before the first record, since writeNodePart refuses a filer with any other
        // version.
        f.setVersion(kResultRecordVersion);
        return writeRecord(&f);
    });
}
