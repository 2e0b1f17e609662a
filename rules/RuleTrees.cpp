/*
 * Owns the loaded samples, remembers by index which one is current, and keeps the table of item
 * types with their visibility. Samples are looked up by their tag, and addSample refuses a name
 * already in the list. Removing samples tells the environment first and deletes afterwards,
 * because path chains may still point into the trees; chainReaches and freeStaleChains test such
 * chains against a rule or against the samples still held. The table follows the current sample
 * through updateRuleTypePresence. Two free functions at the end serve the graphics settings and
 * work on the current environment's registry.
 */
#include "rules/RuleTrees.h"

#include "core/ArgumentPaths.h"
#include "core/FileUtils.h"
#include "core/RuleEnvironment.h"
#include "core/ScoreUtils.h"
#include "rules/ScoreRuleBase.h"
#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "subrules/SubRuleFamily.h"
#include "subrules/SubRuleOrders.h"

#include <new>
#include <set>

namespace {

// True when node is target or lies below it in the rule tree.
bool IsAtOrBelow(const ScoreRuleBase* node, const void* target) {
    // The climb starts at the node itself, so a rule counts as below itself. The target is only
    // compared as an address, but the node and its parents are read and must still exist.
    for (const ScoreRuleBase* n = node; n; n = n->parent()) {
        if (n == target)
            return true;
    }
    return false;
}

// A node may hold no rule; one that holds a rule not in the trees is stale.
bool IsMissing(const std::set<const void*>& live, const void* rule) {
    // Only the address is compared, so a rule that has already been deleted can be tested here.
    return rule && !live.count(rule);
}

} // namespace

RuleTrees::RuleTrees(RuleEnvironment& environment)
    : mEnvironment(environment), mEnabledCreators(new (std::nothrow) SubRuleCreatorRegistry),
      mSubRuleCreators(new (std::nothrow) SubRuleCreatorRegistry) {}

RuleTrees* RuleTrees::create(RuleEnvironment& environment) {
    auto* trees = new (std::nothrow) RuleTrees(environment);
    // The constructor allocates both registries without throwing, so either can be null. A
    // half-built object is deleted here, and callers get a complete one or null.
    if (trees && (!trees->mEnabledCreators || !trees->mSubRuleCreators)) {
        delete trees;
        return nullptr;
    }
    if (trees)
        RegisterAllSubRuleCreators(*trees->mSubRuleCreators);
    return trees;
}

// The context has emptied the trees already; nothing is left to tell it.
RuleTrees::~RuleTrees() {
    for (VkScoreSampleRule* sample : mSamples)
        delete sample;
}

// A null target accepts any rule, so the answer is then whether the chain holds a rule at all.
// Nodes of other kinds are skipped. With a target the parents of each rule are read, so this must
// run before those rules are deleted.
bool RuleTrees::chainReaches(const PathObjectBase* chain, const void* target) const {
    for (const PathObjectBase* node = chain; node; node = node->next()) {
        const ScoreRuleBase* rule = nullptr;
        if (node->kind() == PathKind_ScoreRule)
            rule = static_cast<const ScoreRulePathObject*>(node)->rule();
        else if (node->kind() == PathKind_ObjectRule)
            rule = static_cast<const ScoreObjectRulePathObject*>(node)->rule();
        if (rule && (!target || IsAtOrBelow(rule, target)))
            return true;
    }
    return false;
}

void RuleTrees::freeStaleChains(PathObjectBase** const* slots, int count) const {
    // Items and objects are kept in separate sets, so a node is live only if its rule is found
    // among those of its own kind.
    std::set<const void*> items;
    std::set<const void*> objects;
    for (VkScoreSampleRule* sample : mSamples) {
        if (!sample)
            continue;
        for (VkScoreRule* item : sample->scoreRules()) {
            if (!item)
                continue;
            items.insert(item);
            for (VkScoreObjectRule* object : item->objectRules())
                objects.insert(object);
        }
    }
    for (int i = 0; i < count; ++i) {
        PathObjectBase** slot = slots[i];
        for (const PathObjectBase* node = *slot; node; node = node->next()) {
            bool stale = false;
            if (node->kind() == PathKind_ScoreRule)
                stale = IsMissing(items, static_cast<const ScoreRulePathObject*>(node)->rule());
            else if (node->kind() == PathKind_ObjectRule)
                stale =
                    IsMissing(objects, static_cast<const ScoreObjectRulePathObject*>(node)->rule());
            if (stale) {
                // The whole chain is freed, not just the stale node, so the walk must end here:
                // its next step would read a freed node.
                FreePathChain(slot);
                break;
            }
        }
    }
}

const std::vector<VkTempRule*>* RuleTrees::enabledSubRuleCreatorList() const {
    return mEnabledCreators ? &mEnabledCreators->entries() : nullptr;
}

// ---- samples ----

VkScoreSampleRule* RuleTrees::currentSample() const {
    if (mCurrentSampleIndex < 0 || mCurrentSampleIndex >= sampleCount())
        return nullptr;
    return mSamples[mCurrentSampleIndex];
}

// Returns the new sample's index, or -1 for null or a name already listed, in which case the
// caller still owns the sample. Once added it is deleted by removeSample, clearSamples or the
// destructor. The current index does not change.
int RuleTrees::addSample(VkScoreSampleRule* sample) {
    if (!sample)
        return -1;
    if (indexOfSample(sample->getTag()) >= 0)
        return -1;
    mSamples.push_back(sample);
    return sampleCount() - 1;
}

int RuleTrees::indexOfSample(const HrString& fileName) const {
    if (fileName.isEmpty())
        return -1;
    // Sample names are canonical (the library folder is); a document may be named
    // through a link, "." or "//": it is looked for in its canonical form too.
    HrString canonical;
    // The first pass tries the name as given. The canonical form is worked out only if that fails,
    // and the second pass sees it because the list holds a pointer to the variable. If both forms
    // are equal, the second pass is skipped.
    for (const HrString* wanted : {&fileName, static_cast<const HrString*>(&canonical)}) {
        for (int i = 0; i < sampleCount(); ++i) {
            if (!mSamples[i])
                continue;
            HrString name = mSamples[i]->getTag();
            if (!name.isEmpty() && IsSameString(name, *wanted))
                return i;
        }
        canonical = CanonicalFileName(fileName);
        if (IsSameString(canonical, fileName))
            break;
    }
    return -1;
}

VkScoreSampleRule* RuleTrees::findSample(const HrString& fileName) const {
    int index = indexOfSample(fileName);
    return index < 0 ? nullptr : mSamples[index];
}

void RuleTrees::removeSample(const HrString& fileName) {
    // With sample 3 current, removing 1 makes the current index 2, removing 3 makes it -1, and
    // removing 4 leaves it at 3.
    int index = indexOfSample(fileName);
    if (index < 0)
        return;
    // The same sample stays current; removing the current one leaves none.
    if (index == mCurrentSampleIndex)
        mCurrentSampleIndex = -1;
    else if (index < mCurrentSampleIndex)
        --mCurrentSampleIndex;
    VkScoreSampleRule* sample = mSamples[index];
    // The environment is told while the sample and its rules still exist, so the delete has to
    // stay last.
    mEnvironment.forgetRuleNode(sample);
    mSamples.erase(mSamples.begin() + index);
    delete sample;
}

void RuleTrees::clearSamples() {
    if (!mSamples.empty())
        mEnvironment.forgetRuleNode(nullptr);
    for (VkScoreSampleRule* sample : mSamples)
        delete sample;
    mSamples.clear();
    mCurrentSampleIndex = -1;
}

// ---- item-type table ----

void RuleTrees::buildRuleTypeTable(const HrString& graphicItemName) {
    // The row with a null name takes graphicItemName. Rows and kRuleTypeCount must grow together:
    // a missing row would be zero-filled and repeat type 0.
    static const struct {
        int32_t type;
        const char* name;
    } kTypes[kRuleTypeCount] = {
        {0, nullptr},         {10, "层表评分项"},     {11, "文字评分项"},  {12, "标注评分项"},
        {13, "线型表评分项"}, {16, "系统变量评分项"}, {100, "包含评分项"}, {101, "中心线评分项"},
        {102, "注释评分项"},  {103, "松散评分项"},    {104, "主观评分项"},
    };
    // Only type and name are set, so building the table again under another name keeps each
    // entry's visibility and presence.
    for (int i = 0; i < kRuleTypeCount; ++i) {
        mRuleTypes[i].type = kTypes[i].type;
        mRuleTypes[i].name = kTypes[i].name ? HrString(kTypes[i].name) : graphicItemName;
    }
}

void RuleTrees::setRuleTypeVisible(int type, bool visible) {
    for (RuleTypeEntry& entry : mRuleTypes) {
        if (entry.type == type) {
            entry.visible = visible;
            return;
        }
    }
}

bool RuleTrees::isRuleTypeVisible(int type) const {
    for (const RuleTypeEntry& entry : mRuleTypes) {
        if (entry.type == type)
            return entry.visible;
    }
    // A type that is not in the table counts as hidden.
    return false;
}

void RuleTrees::updateRuleTypePresence() {
    VkScoreSampleRule* sample = currentSample();
    if (!sample)
        return;
    for (RuleTypeEntry& entry : mRuleTypes) {
        bool present = false;
        for (const VkScoreRule* item : sample->scoreRules()) {
            if (item && item->itemType() == entry.type) {
                present = true;
                break;
            }
        }
        // Only the change from absent to present shows a type. If type 11 is hidden while it has
        // items, later updates leave it hidden; once its last item has gone and an update has seen
        // that, a new item shows it again.
        if (present && !entry.present)
            entry.visible = true;
        entry.present = present;
    }
}

// ---- the graphics settings' detail kinds ----

std::vector<HrString> GraphicsKindNames() {
    std::vector<HrString> names;
    for (int code : GraphicsOptionsOrder()) {
        const SubRuleMemberInfo* member = FindSubRuleMember(code);
        // A code without a member still adds an empty name, so names and codes keep the same
        // positions.
        names.push_back(HrString(member ? member->itemName : ""));
    }
    return names;
}

bool SwitchDetailKind(const HrString& itemName, bool on) {
    RuleEnvironment* environment = RuleEnvironment::current();
    SubRuleCreatorRegistry* enabled = environment ? environment->enabledSubRuleCreators() : nullptr;
    // False can thus mean that there is no registry to change, as well as a false result from the
    // call below.
    if (!enabled)
        return false;
    return on ? RegisterCompareKind(*enabled, itemName) : UnregisterCompareKind(*enabled, itemName);
}
