#pragma once
// The named values the application context keeps: what the user is doing, the
// guide's phase, why the last scoring step stopped and which configurable term a
// message uses. Files, settings and tests store the numbers, so they never change.
#include <cstdint>

// What the user is doing; commands check it before they act.
enum WorkState : int32_t {
    WorkStateIdle = 0,
    WorkStateRuleFileSetting = 1,
    WorkStateExamPaperSetting = 2,
    WorkStateRuleEditing = 3,
    WorkStateReserved4 = 4, // set by nothing; the panel keeps its layout and buttons
    WorkStateAutoScoring = 5,
    WorkStateRulesChecked = 6,
    WorkStateExamChecked = 7,
    WorkStatePreprocessing = 8,
    WorkStatePreprocessed = 9,
    WorkStateScored = 10,
    WorkStateReserved11 = 11, // as 4
};

enum GuidePhase : int32_t {
    GuidePhaseRules = 1,
    GuidePhaseScoring = 2,
    GuidePhaseResults = 3,
    GuidePhaseDone = 4,
};

// Why the last pre-processing, exam check or rule-file step stopped.
enum ScoringResult : int32_t {
    ScoringResultNone = 0,
    ScoringResultExamNotActive = 1, // the only code after which manual scoring keeps its state
    ScoringResultEngineException = 2,
    ScoringResultExamTermEmpty = 3,
    ScoringResultRuleFileUnreadable = 6,
    ScoringResultRuleFileUnwritable = 7,
    ScoringResultExamNotOpen = 8,
    ScoringResultExamDatabaseEmpty = 9,
    ScoringResultExamNameInvalid = 10,
    ScoringResultExamListEmpty = 11,
    ScoringResultNoSample = 12,
    ScoringResultBucketsFailed = 13,
    ScoringResultCandidatesFailed = 14,
    ScoringResultItemTopologyFailed = 15,
    ScoringResultTopologyBetweenItemsFailed = 16,
    ScoringResultNoScoreItems = 17,
    ScoringResultRuleFileContent = 18,
    ScoringResultRuleFileHeaderUnreadable = 19,
    ScoringResultRuleFileWrongSignature = 20,
    ScoringResultRuleFileVersion = 21,
};

// The configurable terms, in the order the term settings store them.
enum Term : int32_t {
    TermSample = 0,
    TermExam = 1,
    TermItem = 2,
    TermObject = 3,
    TermDetail = 4,
    TermHighlight = 5,
    TermEnvironmentItem = 6,
    TermGraphicItem = 7,
    TermSubjectiveItem = 8,
    TermSysVarItem = 9,
    TermIncludedItem = 10,
    TermCentreLineItem = 11,
    TermWeight = 12,
};
