#pragma once
// The one application context of the plug-in: every piece of state lives here (the
// samples' rule trees in the RuleTrees it owns), from load to unload. Reached through
// ScoreAppContext::get / instance, which return null while no context exists.
#include "core/CommandEngine.h"
#include "core/HrString.h"
#include "core/RuleEnvironment.h"
#include "core/ScoreCodes.h"
#include "core/ScoreReactors.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CScoreProgressDlg;
class CScoreResultData;
class CVkUiPaletteSetLeft;
class DbExamHelp;
class OptionsSettingSet;
class PathObjectBase;
class RuleTreeOwner;
class ScoreStringArray;
class SubRuleCreatorRegistry;
struct ScoreLayout;

class ScoreAppContext final : public RuleEnvironment {
public:
    // Lifecycle. create() does nothing when a context exists; it returns false
    // when no context could be made.
    static bool create();
    static void destroy();
    static ScoreAppContext* instance();
    static ScoreAppContext* get();
    // While set, create() fails as it does when memory runs out (for tests).
    static void setCreationRefused(bool refused);

    void reset();

    // The samples and their rule trees, the detail-kind registries and the item-type
    // table (rules/RuleTrees.h); there whenever the context is.
    RuleTrees* rules() override;

    // Exam papers (full paths); no two share a file name.
    ScoreStringArray& examPapers() { return *mExamPapers; }
    bool hasExamPapers() const;
    int currentExamIndex() const { return mCurrentExamIndex; }
    void setCurrentExamIndex(int index) { mCurrentExamIndex = index; }
    int addExamPaper(const HrString& path);
    int indexOfExamPaper(const HrString& path) const;
    void removeExamPaper(const HrString& path);
    void clearExamPapers();
    HrString currentExamPaper() const;
    HrString examPaperFolder() const;

    // Argument-path slots: the context owns the chain each one holds.
    PathObjectBase** currentSamplePath() { return &mCurrentSamplePath; }
    PathObjectBase** highlightPath() { return &mHighlightPath; }
    PathObjectBase** boundRectPath() { return &mBoundRectPath; }
    PathObjectBase** examPaperPath() { return &mExamPaperPath; }
    PathObjectBase** pendingActionPath() { return &mPendingActionPath; }
    PathObjectBase** closeSamplePath() { return &mCloseSamplePath; }
    PathObjectBase** openedSampleFiles() { return &mOpenedSampleFiles; }
    PathObjectBase** scorePath() { return &mScorePath; }
    PathObjectBase** removePath() { return &mRemovePath; }
    PathObjectBase** closeExamPath() { return &mCloseExamPath; }
    PathObjectBase** ruleFilePath() { return &mRuleFilePath; }
    PathObjectBase** topoRemovePath() { return &mTopoRemovePath; }
    PathObjectBase** matchShowPath() { return &mMatchShowPath; }
    PathObjectBase** checkPaperPath() { return &mCheckPaperPath; }
    PathObjectBase** unhighlightPath() { return &mUnhighlightPath; }
    static constexpr int kPathSlotCount = 15;
    PathObjectBase** pathSlot(int index);

    // A path slot must never lead a command to a freed rule node. Whoever deletes
    // rule nodes (a sample, its items or objects, a whole rule set) calls this
    // first: every slot whose chain names one of the nodes is freed. A null
    // node stands for every node of every sample.
    void forgetRuleNode(const void* itemOrObject) override;
    // Frees every slot whose chain names an item or object that is no longer in
    // the rule tree of a listed sample (the stale pointer is compared, never
    // followed). Run before every command body, so that a rule file reloaded or
    // an item removed by any code never reaches a command through a slot.
    void recheckPathSlots();

    SubRuleCreatorRegistry* subRuleCreators() override;
    SubRuleCreatorRegistry* enabledSubRuleCreators() override;

    ScoreCommandReactor* commandReactor() { return mCommandReactor.get(); }
    ScoreDocumentReactor* documentReactor() { return mDocumentReactor.get(); }

    bool isAutoMode() const { return mAutoMode; }
    void setAutoMode(bool on) { mAutoMode = on; }
    int workState() const { return mWorkState; }
    void setWorkState(int state) { mWorkState = state; }
    HrString moduleFolder() const { return mModuleFolder; }
    HrString* statusText() { return &mStatusText; }
    void setStatusText(const HrString& text) { mStatusText = text; }
    int matchListMode() const { return mMatchListMode; }
    void setMatchListMode(int mode) { mMatchListMode = mode; }
    int uiStyle() const { return mUiStyle; }
    void setUiStyle(int style) { mUiStyle = style; }
    OptionsSettingSet* options() { return mOptions.get(); }
    int logLevel() const override { return mLogLevel; }
    void setLogLevel(int level) { mLogLevel = level; }
    void setActiveMatchView(int view) { mActiveMatchView = view; }
    DbExamHelp** examHelp() { return &mExamHelp; }
    int ruleFileVersion() const override { return mRuleFileVersion; }
    uint32_t ruleFileTag() const override { return mRuleFileTag; }
    uint32_t sampleFileTag() const override { return mSampleFileTag; }
    int scoringResultCode() const { return mScoringResultCode; }
    void setScoringResultCode(int code) override { mScoringResultCode = code; }
    bool isUiReady() const { return mUiReady; }
    void setUiReady(bool ready) { mUiReady = ready; }
    CommandFuncEngine* commandEngine() { return &mCommandEngine; }
    HrString* version() { return &mVersion; }
    int guidePhase() const { return mGuidePhase; }
    void setGuidePhase(int phase) { mGuidePhase = phase; }
    bool askScoreMode() const { return mAskScoreMode; }
    void setAskScoreMode(bool ask) { mAskScoreMode = ask; }
    bool isGuideOff() const { return mGuideOff; }
    void setGuideOff(bool off) { mGuideOff = off; }
    ScoreLayout* layout() { return mLayout.get(); }
    HrString outputFolder() const { return mOutputFolder; }
    void setOutputFolder(const HrString& folder) { mOutputFolder = folder; }
    bool isAutoScoring() const { return mAutoScoring; }
    void setAutoScoring(bool on) { mAutoScoring = on; }
    // An automatic run handed its result to the result command, which lays the panel out
    // again once its dialog closes (the run itself ends without).
    void setResultAfterRun(bool on) { mResultAfterRun = on; }
    bool takeResultAfterRun() { return std::exchange(mResultAfterRun, false); }

    // Settings shortcuts.
    HrString term(int index);
    int color(int index);
    double matchPrecision() override;
    int activeWindowLineWidth();
    HrString configuredSampleFolder();

    // Owned objects made on first use.
    CScoreResultData* resultData();
    bool createResultData();
    CVkUiPaletteSetLeft* leftPaletteSet();
    CVkUiPaletteSetLeft* createLeftPaletteSet();
    void destroyLeftPaletteSet();
    CScoreProgressDlg* progressDialog();
    void destroyProgressDialog();
    bool openExamHelp(const HrString& path);
    // Why the last openExamHelp could not read its drawing.
    const HrString& examReadError() const { return mExamReadError; }
    void closeExamHelp();
    void openDrawing(const HrString& path);
    void setRuleTypeVisible(int type, bool visible) override;

private:
    ScoreAppContext();
    ~ScoreAppContext();
    ScoreAppContext(const ScoreAppContext&) = delete;
    ScoreAppContext& operator=(const ScoreAppContext&) = delete;

    std::unique_ptr<RuleTreeOwner> mRuleTrees;
    PathObjectBase* mCurrentSamplePath = nullptr;
    PathObjectBase* mHighlightPath = nullptr;
    PathObjectBase* mBoundRectPath = nullptr;
    PathObjectBase* mExamPaperPath = nullptr;
    PathObjectBase* mPendingActionPath = nullptr;
    PathObjectBase* mCloseSamplePath = nullptr;
    PathObjectBase* mOpenedSampleFiles = nullptr;
    PathObjectBase* mScorePath = nullptr;
    PathObjectBase* mRemovePath = nullptr;
    PathObjectBase* mCloseExamPath = nullptr;
    PathObjectBase* mRuleFilePath = nullptr;
    PathObjectBase* mTopoRemovePath = nullptr;
    PathObjectBase* mMatchShowPath = nullptr;
    PathObjectBase* mCheckPaperPath = nullptr;
    PathObjectBase* mUnhighlightPath = nullptr;
    std::unique_ptr<ScoreCommandReactor> mCommandReactor;
    std::unique_ptr<ScoreDocumentReactor> mDocumentReactor;
    bool mAutoMode = true;
    std::unique_ptr<ScoreStringArray> mExamPapers;
    int32_t mCurrentExamIndex = -1;
    int32_t mWorkState = WorkStateIdle;
    HrString mModuleFolder;
    CScoreResultData* mResultData = nullptr;
    HrString mStatusText;
    int32_t mMatchListMode = 0;
    int32_t mUiStyle = 1;
    std::unique_ptr<OptionsSettingSet> mOptions;
    int32_t mLogLevel = 0;
    int32_t mActiveMatchView = 0;
    DbExamHelp* mExamHelp = nullptr;
    HrString mExamReadError;
    int32_t mRuleFileVersion = 3;
    uint32_t mRuleFileTag = 0;
    uint32_t mSampleFileTag = 0;
    int32_t mScoringResultCode = 0;
    bool mUiReady = false;
    CommandFuncEngine mCommandEngine;
    HrString mVersion;
    CVkUiPaletteSetLeft* mLeftPaletteSet = nullptr;
    int32_t mGuidePhase = GuidePhaseScoring;
    bool mAskScoreMode = true;
    bool mGuideOff = true;
    std::unique_ptr<ScoreLayout> mLayout;
    HrString mOutputFolder;
    bool mAutoScoring = false;
    bool mResultAfterRun = false;
    CScoreProgressDlg* mProgressDialog = nullptr;
};
