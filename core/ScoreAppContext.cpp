#include "core/ScoreAppContext.h"

#include "core/AppContextHooks.h"
#include "core/ArgumentPaths.h"
#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/OptionsColorSetting.h"
#include "core/OptionsPathSetting.h"
#include "core/OptionsReplaceStringSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/ScoreUtils.h"
#include "core/ValueTypes.h"
#include "rules/ScoreRuleBase.h"
#include "rules/SubRuleCreatorRegistry.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <algorithm>
#include <new>
#include <set>

namespace {

ScoreAppContext* gContext = nullptr;
bool gCreationRefused = false;

constexpr uint32_t FourLetters(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// True when node is target or lies below it in the rule tree.
bool IsAtOrBelow(const ScoreRuleBase* node, const void* target) {
    for (const ScoreRuleBase* n = node; n; n = n->parent()) {
        if (n == target)
            return true;
    }
    return false;
}

// True when the chain holds an item or object node whose rule reaches target
// (null: any rule at all).
bool ChainReaches(const PathObjectBase* chain, const void* target) {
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

// A node may hold no rule; one that holds a rule not in the trees is stale.
bool IsMissing(const std::set<const void*>& live, const void* rule) {
    return rule && !live.count(rule);
}

} // namespace

ScoreAppContext::ScoreAppContext()
    : mEnabledCreators(new (std::nothrow) SubRuleCreatorRegistry),
      mSubRuleCreators(new (std::nothrow) SubRuleCreatorRegistry),
      mExamPapers(new (std::nothrow) ScoreStringArray), mModuleFolder(GetModuleFolder()),
      mOptions(new (std::nothrow) OptionsSettingSet), mRuleFileTag(FourLetters('R', 'U', 'F', 'C')),
      mSampleFileTag(FourLetters('B', 'A', 'F', 'C')), mVersion("1.0.0.31"),
      mLayout(new (std::nothrow) ScoreLayout) {}

ScoreAppContext::~ScoreAppContext() {
    clearSamples();
    clearExamPapers();
    for (int i = 0; i < kPathSlotCount; ++i)
        FreePathChain(pathSlot(i));
    destroyLeftPaletteSet();
    destroyProgressDialog();
    closeExamHelp();
    if (mResultData) {
        DeleteScoreResultData(mResultData);
        mResultData = nullptr;
    }
    WriteLog("------ stop orvelle ----", 1);
}

bool ScoreAppContext::create() {
    if (gContext)
        return true;
    ScoreAppContext* context = gCreationRefused ? nullptr : new (std::nothrow) ScoreAppContext;
    if (!context)
        return false;
    if (!context->mEnabledCreators || !context->mSubRuleCreators || !context->mExamPapers ||
        !context->mOptions || !context->mLayout) {
        delete context;
        return false;
    }
    gContext = context;
    WriteLog("------ start orvelle ----", 1);
    context->registerSubRuleCreators();
    context->mOptions->loadApplySave();
    context->mCommandEngine.buildCommandMap();
    context->buildRuleTypeTable();
    return true;
}

void ScoreAppContext::destroy() {
    ScoreAppContext* context = gContext;
    if (!context)
        return;
    // Unpublished only after the members are gone: the teardown still logs.
    delete context;
    gContext = nullptr;
}

ScoreAppContext* ScoreAppContext::instance() {
    if (!gContext)
        NoteUnexpected();
    return gContext;
}

ScoreAppContext* ScoreAppContext::get() {
    return gContext;
}

RuleEnvironment* RuleEnvironment::current() {
    return gContext;
}

void ScoreAppContext::setCreationRefused(bool refused) {
    gCreationRefused = refused;
}

void ScoreAppContext::registerSubRuleCreators() {
    RegisterAllSubRuleCreators(*mSubRuleCreators);
}

const std::vector<VkTempRule*>* ScoreAppContext::enabledSubRuleCreatorList() const {
    return mEnabledCreators ? &mEnabledCreators->entries() : nullptr;
}

void ScoreAppContext::reset() {
    clearSamples();
    clearExamPapers();
    for (int i = 0; i < kPathSlotCount; ++i)
        FreePathChain(pathSlot(i));
}

PathObjectBase** ScoreAppContext::pathSlot(int index) {
    PathObjectBase** slots[kPathSlotCount] = {
        &mCurrentSamplePath, &mHighlightPath,   &mBoundRectPath,     &mExamPaperPath,
        &mPendingActionPath, &mCloseSamplePath, &mOpenedSampleFiles, &mScorePath,
        &mRemovePath,        &mCloseExamPath,   &mRuleFilePath,      &mTopoRemovePath,
        &mMatchShowPath,     &mCheckPaperPath,  &mUnhighlightPath,
    };
    if (index < 0 || index >= kPathSlotCount)
        return nullptr;
    return slots[index];
}

void ScoreAppContext::forgetRuleNodes(const VkScoreSampleRule* sample) {
    forgetRuleNode(sample);
}

void ScoreAppContext::forgetRuleNode(const void* node) {
    for (int i = 0; i < kPathSlotCount; ++i) {
        PathObjectBase** slot = pathSlot(i);
        if (ChainReaches(*slot, node))
            FreePathChain(slot);
    }
}

void ScoreAppContext::recheckPathSlots() {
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
    for (int i = 0; i < kPathSlotCount; ++i) {
        PathObjectBase** slot = pathSlot(i);
        for (const PathObjectBase* node = *slot; node; node = node->next()) {
            bool stale = false;
            if (node->kind() == PathKind_ScoreRule)
                stale = IsMissing(items, static_cast<const ScoreRulePathObject*>(node)->rule());
            else if (node->kind() == PathKind_ObjectRule)
                stale =
                    IsMissing(objects, static_cast<const ScoreObjectRulePathObject*>(node)->rule());
            if (stale) {
                FreePathChain(slot);
                break;
            }
        }
    }
}

// ---- samples ----

VkScoreSampleRule* ScoreAppContext::currentSample() const {
    if (mCurrentSampleIndex < 0 || mCurrentSampleIndex >= sampleCount())
        return nullptr;
    return mSamples[mCurrentSampleIndex];
}

int ScoreAppContext::addSample(VkScoreSampleRule* sample) {
    if (!sample)
        return -1;
    if (indexOfSample(sample->getTag()) >= 0)
        return -1;
    mSamples.push_back(sample);
    return sampleCount() - 1;
}

int ScoreAppContext::indexOfSample(const HrString& fileName) const {
    if (fileName.isEmpty())
        return -1;
    // Sample names are canonical (the library folder is); a document may be named
    // through a link, "." or "//": it is looked for in its canonical form too.
    HrString canonical;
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

VkScoreSampleRule* ScoreAppContext::findSample(const HrString& fileName) const {
    int index = indexOfSample(fileName);
    return index < 0 ? nullptr : mSamples[index];
}

void ScoreAppContext::removeSample(const HrString& fileName) {
    int index = indexOfSample(fileName);
    if (index < 0)
        return;
    // The same sample stays current; removing the current one leaves none.
    if (index == mCurrentSampleIndex)
        mCurrentSampleIndex = -1;
    else if (index < mCurrentSampleIndex)
        --mCurrentSampleIndex;
    VkScoreSampleRule* sample = mSamples[index];
    forgetRuleNodes(sample);
    mSamples.erase(mSamples.begin() + index);
    delete sample;
}

void ScoreAppContext::clearSamples() {
    if (!mSamples.empty())
        forgetRuleNodes(nullptr);
    for (VkScoreSampleRule* sample : mSamples)
        delete sample;
    mSamples.clear();
    mCurrentSampleIndex = -1;
}

// ---- exam papers ----

bool ScoreAppContext::hasExamPapers() const {
    return mExamPapers->count() > 0;
}

int ScoreAppContext::addExamPaper(const HrString& path) {
    if (path.isEmpty() || indexOfExamPaper(path) >= 0)
        return -1;
    return mExamPapers->add(path);
}

int ScoreAppContext::indexOfExamPaper(const HrString& path) const {
    if (path.isEmpty())
        return -1;
    // Marked copies and result tables are named by the file name alone.
    const HrString name = GetFileNameOfPath(path);
    for (int i = 0; i < mExamPapers->count(); ++i) {
        HrString entry = mExamPapers->getAt(i);
        if (!entry.isEmpty() && IsSameString(GetFileNameOfPath(entry), name))
            return i;
    }
    return -1;
}

void ScoreAppContext::removeExamPaper(const HrString& path) {
    int index = indexOfExamPaper(path);
    if (index < 0)
        return;
    int count = mExamPapers->count();
    if (index == mCurrentExamIndex)
        mCurrentExamIndex = (index == count - 1) ? 0 : std::max(0, mCurrentExamIndex - 1);
    else if (index < mCurrentExamIndex)
        mCurrentExamIndex = std::max(0, mCurrentExamIndex - 1);
    mExamPapers->removeAt(index);
}

void ScoreAppContext::clearExamPapers() {
    if (mExamPapers)
        mExamPapers->removeAll();
    mCurrentExamIndex = -1;
}

HrString ScoreAppContext::currentExamPaper() const {
    if (mCurrentExamIndex < 0 || mCurrentExamIndex >= mExamPapers->count())
        return HrString();
    return mExamPapers->getAt(mCurrentExamIndex);
}

HrString ScoreAppContext::examPaperFolder() const {
    if (mExamPapers->count() <= 0)
        return HrString();
    HrString first = mExamPapers->getAt(0);
    int slash = first.reverseFind('/');
    if (slash <= 0)
        return HrString("");
    return first.mid(0, slash - 1);
}

// ---- settings shortcuts ----

HrString ScoreAppContext::term(int index) {
    if (index < 0 || index > 12 || !mOptions)
        return HrString();
    OptionsReplaceStringSetting* terms = mOptions->replaceStringSetting();
    return terms ? terms->term(index) : HrString();
}

int ScoreAppContext::color(int index) {
    OptionsColorSetting* colors = mOptions ? mOptions->colorSetting() : nullptr;
    if (!colors)
        return 0;
    return index >= 1 && index <= 3 ? colors->color(index) : 0;
}

double ScoreAppContext::matchPrecision() {
    OptionsColorSetting* colors = mOptions ? mOptions->colorSetting() : nullptr;
    return colors ? colors->matchPrecision() : 1.0;
}

int ScoreAppContext::activeWindowLineWidth() {
    OptionsColorSetting* colors = mOptions ? mOptions->colorSetting() : nullptr;
    return colors ? colors->activeLineWidth() : 0;
}

HrString ScoreAppContext::configuredSampleFolder() {
    OptionsPathSetting* paths = mOptions ? mOptions->pathSetting() : nullptr;
    return paths ? paths->samplePath() : HrString();
}

// ---- owned objects made on first use ----

CScoreResultData* ScoreAppContext::resultData() {
    if (!mResultData)
        createResultData();
    return mResultData;
}

bool ScoreAppContext::createResultData() {
    if (!mResultData)
        mResultData = NewScoreResultData();
    return mResultData != nullptr;
}

CVkUiPaletteSetLeft* ScoreAppContext::leftPaletteSet() {
    if (!mLeftPaletteSet)
        mLeftPaletteSet = createLeftPaletteSet();
    return mLeftPaletteSet;
}

CVkUiPaletteSetLeft* ScoreAppContext::createLeftPaletteSet() {
    return NewLeftPaletteSet();
}

void ScoreAppContext::destroyLeftPaletteSet() {
    if (mLeftPaletteSet) {
        DeleteLeftPaletteSet(mLeftPaletteSet);
        mLeftPaletteSet = nullptr;
    }
}

CScoreProgressDlg* ScoreAppContext::progressDialog() {
    if (!mProgressDialog)
        mProgressDialog = NewProgressDialog();
    return mProgressDialog;
}

void ScoreAppContext::destroyProgressDialog() {
    if (mProgressDialog) {
        DeleteProgressDialog(mProgressDialog);
        mProgressDialog = nullptr;
    }
}

bool ScoreAppContext::openExamHelp(const HrString& path) {
    closeExamHelp();
    mExamReadError = HrString();
    if (path.isEmpty())
        return false;
    mExamHelp = OpenExamDrawing(path, &mExamReadError);
    return mExamHelp != nullptr;
}

void ScoreAppContext::closeExamHelp() {
    if (mExamHelp) {
        CloseExamDrawing(mExamHelp);
        mExamHelp = nullptr;
    }
}

void ScoreAppContext::openDrawing(const HrString& path) {
    ModuleResourceGuard guard;
    OpenDrawingAsDocument(path);
}

// ---- rule-type table ----

void ScoreAppContext::buildRuleTypeTable() {
    static const struct {
        int32_t type;
        const char* name;
    } kTypes[kRuleTypeCount] = {
        {0, nullptr},         {10, "层表评分项"},     {11, "文字评分项"},  {12, "标注评分项"},
        {13, "线型表评分项"}, {16, "系统变量评分项"}, {100, "包含评分项"}, {101, "中心线评分项"},
        {102, "注释评分项"},  {103, "松散评分项"},    {104, "主观评分项"},
    };
    for (int i = 0; i < kRuleTypeCount; ++i) {
        mRuleTypes[i].type = kTypes[i].type;
        mRuleTypes[i].name = kTypes[i].name ? HrString(kTypes[i].name) : term(TermGraphicItem);
    }
}

void ScoreAppContext::setRuleTypeVisible(int type, bool visible) {
    for (RuleTypeEntry& entry : mRuleTypes) {
        if (entry.type == type) {
            entry.visible = visible;
            return;
        }
    }
}

bool ScoreAppContext::isRuleTypeVisible(int type) const {
    for (const RuleTypeEntry& entry : mRuleTypes) {
        if (entry.type == type)
            return entry.visible;
    }
    return false;
}

void ScoreAppContext::updateRuleTypePresence() {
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
        if (present && !entry.present)
            entry.visible = true;
        entry.present = present;
    }
}
