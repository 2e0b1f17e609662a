/*
 * Creates, publishes and tears down the single application context, and manages its exam paper
 * list, argument-path slots and objects made on demand. create() builds the context, checks its
 * required members, publishes it and only then loads the settings and builds the command map and
 * item-type table. Rule-tree requests are forwarded to the RuleTreeOwner, which the composition
 * supplies along with result data, palette and dialog. Code about to delete rule nodes calls
 * forgetRuleNode first, which frees the slots that lead to them.
 */
#include "core/ScoreAppContext.h"

#include "core/ArgumentPaths.h"
#include "core/Composition.h"
#include "core/FileUtils.h"
#include "core/Folders.h"
#include "core/HostInterface.h"
#include "core/Log.h"
#include "core/OptionsColorSetting.h"
#include "core/OptionsPathSetting.h"
#include "core/OptionsReplaceStringSetting.h"
#include "core/OptionsSettingSet.h"
#include "core/RuleTreeOwner.h"
#include "core/ScoreUtils.h"
#include "core/StepAlone.h"
#include "core/ValueTypes.h"

#include <algorithm>
#include <new>

namespace {

ScoreAppContext* gContext = nullptr;
// Consulted only when no context exists: with a live one, create() still returns true.
bool gCreationRefused = false;

// The first letter lands in the lowest byte: R, U, F, C give 0x43465552. Casting through unsigned
// char keeps a negative char from spreading its sign into the upper bytes.
constexpr uint32_t FourLetters(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// A reactor the composition does not make is one that does nothing.
template <class T> std::unique_ptr<T> Made(T* (*make)()) {
    // Only a missing maker gets the default reactor; a maker that returns null leaves the member
    // null, and create() then fails.
    return std::unique_ptr<T>(make ? make() : new (std::nothrow) T);
}

} // namespace

// mRuleTrees is the first member, so newRuleTrees receives a context whose other members do not
// exist yet: it may keep the reference but not use them. Failed allocations leave null members for
// create() to find.
ScoreAppContext::ScoreAppContext()
    : mRuleTrees(TheComposition().newRuleTrees ? TheComposition().newRuleTrees(*this) : nullptr),
      mCommandReactor(Made(TheComposition().newCommandReactor)),
      mDocumentReactor(Made(TheComposition().newDocumentReactor)),
      mExamPapers(new (std::nothrow) ScoreStringArray), mModuleFolder(GetModuleFolder()),
      mOptions(new (std::nothrow) OptionsSettingSet), mRuleFileTag(FourLetters('R', 'U', 'F', 'C')),
      mSampleFileTag(FourLetters('B', 'A', 'F', 'C')), mVersion("1.0.0.31"),
      mLayout(new (std::nothrow) ScoreLayout) {}

// Also runs on an incomplete context that create() rejects, hence the null checks. Samples go
// first, while the path slots and the rule-tree owner still exist, because the context is told of
// their nodes.
ScoreAppContext::~ScoreAppContext() {
    StepAlone([this] {
        if (mRuleTrees)
            mRuleTrees->clearSamples();
    });
    StepAlone([this] { clearExamPapers(); });
    for (int i = 0; i < kPathSlotCount; ++i)
        StepAlone([this, i] { FreePathChain(pathSlot(i)); });
    StepAlone([this] { destroyLeftPaletteSet(); });
    StepAlone([this] { destroyProgressDialog(); });
    StepAlone([this] { closeExamHelp(); });
    StepAlone([this] {
        if (mResultData) {
            TheComposition().deleteResultData(mResultData);
            mResultData = nullptr;
        }
    });
    StepAlone([] { WriteLog("------ stop orvelle ----", 1); });
}

bool ScoreAppContext::create() {
    if (gContext)
        return true;
    ScoreAppContext* context = gCreationRefused ? nullptr : new (std::nothrow) ScoreAppContext;
    if (!context)
        return false;
    // Methods such as reset and hasExamPapers use these members unchecked, so a context lacking
    // one is never published.
    if (!context->mRuleTrees || !context->mCommandReactor || !context->mDocumentReactor ||
        !context->mExamPapers || !context->mOptions || !context->mLayout) {
        delete context;
        return false;
    }
    gContext = context;
    WriteLog("------ start orvelle ----", 1);
    // The settings must load before the item-type table is built, since term() reads the graphic
    // item's name from them.
    context->mOptions->loadApplySave();
    context->mCommandEngine.buildCommandMap();
    context->mRuleTrees->buildRuleTypeTable(context->term(TermGraphicItem));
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

// Unlike get(), reports a missing context through NoteUnexpected before returning null.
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

RuleTrees* ScoreAppContext::rules() {
    return mRuleTrees->trees();
}

SubRuleCreatorRegistry* ScoreAppContext::subRuleCreators() {
    return mRuleTrees->subRuleCreators();
}

SubRuleCreatorRegistry* ScoreAppContext::enabledSubRuleCreators() {
    return mRuleTrees->enabledSubRuleCreators();
}

void ScoreAppContext::setRuleTypeVisible(int type, bool visible) {
    mRuleTrees->setRuleTypeVisible(type, visible);
}

// Frees every path slot, even those whose chains name no rule node; settings and objects made on
// demand are not touched here.
void ScoreAppContext::reset() {
    mRuleTrees->clearSamples();
    clearExamPapers();
    for (int i = 0; i < kPathSlotCount; ++i)
        FreePathChain(pathSlot(i));
}

// The table must list exactly kPathSlotCount slots. Raising the count alone would leave a null
// entry, which forgetRuleNode dereferences.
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

void ScoreAppContext::forgetRuleNode(const void* node) {
    for (int i = 0; i < kPathSlotCount; ++i) {
        PathObjectBase** slot = pathSlot(i);
        if (mRuleTrees->chainReaches(*slot, node))
            FreePathChain(slot);
    }
}

void ScoreAppContext::recheckPathSlots() {
    PathObjectBase** slots[kPathSlotCount];
    for (int i = 0; i < kPathSlotCount; ++i)
        slots[i] = pathSlot(i);
    mRuleTrees->freeStaleChains(slots, kPathSlotCount);
}

// ---- exam papers ----

bool ScoreAppContext::hasExamPapers() const {
    return mExamPapers->count() > 0;
}

// Returns -1 for an empty path or a file name already listed: with /a/x.dwg present, /b/x.dwg is
// refused. The current index does not change.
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
    // Removing the current paper selects the one before it: of four papers with 2 current, 1
    // becomes current. If it was the last in the list, the first is selected; at 0, the follower
    // slides into place.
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
    // Covers -1 and also the 0 that remains after the only paper is removed.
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
    // 12 is TermWeight, the last Term; a term added after it needs this bound raised.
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

// After a failure the pointer stays null, so the next resultData() call tries again.
bool ScoreAppContext::createResultData() {
    if (!mResultData)
        mResultData = TheComposition().newResultData();
    return mResultData != nullptr;
}

CVkUiPaletteSetLeft* ScoreAppContext::leftPaletteSet() {
    if (!mLeftPaletteSet)
        mLeftPaletteSet = createLeftPaletteSet();
    return mLeftPaletteSet;
}

// Does not store what it makes; leftPaletteSet does, and destroyLeftPaletteSet deletes only the
// stored one.
CVkUiPaletteSetLeft* ScoreAppContext::createLeftPaletteSet() {
    return TheComposition().newLeftPaletteSet();
}

void ScoreAppContext::destroyLeftPaletteSet() {
    if (mLeftPaletteSet) {
        TheComposition().deleteLeftPaletteSet(mLeftPaletteSet);
        mLeftPaletteSet = nullptr;
    }
}

CScoreProgressDlg* ScoreAppContext::progressDialog() {
    if (!mProgressDialog)
        mProgressDialog = TheComposition().newProgressDialog();
    return mProgressDialog;
}

void ScoreAppContext::destroyProgressDialog() {
    if (mProgressDialog) {
        TheComposition().deleteProgressDialog(mProgressDialog);
        mProgressDialog = nullptr;
    }
}

// The drawing held before is closed even when the path is empty or the new one fails to open.
// Clearing the error text first makes examReadError speak of this call alone.
bool ScoreAppContext::openExamHelp(const HrString& path) {
    closeExamHelp();
    mExamReadError = HrString();
    if (path.isEmpty())
        return false;
    mExamHelp = TheComposition().openExamDrawing(path, &mExamReadError);
    return mExamHelp != nullptr;
}

void ScoreAppContext::closeExamHelp() {
    if (mExamHelp) {
        TheComposition().closeExamDrawing(mExamHelp);
        mExamHelp = nullptr;
    }
}

void ScoreAppContext::openDrawing(const HrString& path) {
    ModuleResourceGuard guard;
    OpenDrawingAsDocument(path);
}
