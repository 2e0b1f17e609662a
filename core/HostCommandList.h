#pragma once

// The plug-in's host commands in registration order, as one list of data:
// X(name, flags). Every command is registered under the group "OrvelleCmds_"
// with its name as global and local name; the flag 0x200000 marks a command the
// host runs in its application context (it may open drawings as documents).
// clang-format off
#define ORV_HOST_COMMANDS(X)                          \
    X(AppendUnvisiableScoreRule, 0x400000)            \
    X(ShowScore, 0x400000)                            \
    X(HideScore, 0x400000)                            \
    X(HighlightScoreRule, 0x400000)                   \
    X(ScoreExamToWork, 0x400000)                      \
    X(AutoSwitch, 0x400000)                           \
    X(ReexamScoreRule, 0x400000)                      \
    X(OpenExamPaper, 0x600000)                        \
    X(XrefSamplePaper, 0x400000)                      \
    X(CreateVisibleRuleObject, 0x400000)              \
    X(OpenSamplePaper, 0x600000)                      \
    X(CreateCurDocSample, 0x400000)                   \
    X(GetAllExamPaper, 0x400000)                      \
    X(CloseSamplePaper, 0x400000)                     \
    X(CloseCurExamPaper, 0x400000)                    \
    X(AjustExamSamplePaper, 0x400000)                 \
    X(InvisibleScoreConfig, 0x400000)                 \
    X(InvisibleScoreRule, 0x400000)                   \
    X(SwitchCurScoreRule, 0x400000)                   \
    X(OnlyUpdateUI, 0x400000)                         \
    X(SubmitRule, 0x400000)                           \
    X(SubmitRunExam, 0x400000)                        \
    X(SubmitAnsExam, 0x400000)                        \
    X(AddSamplePaper, 0x400000)                       \
    X(SetCurSample, 0x400000)                         \
    X(ModifiedScore, 0x400000)                        \
    X(RemoveFrom, 0x400000)                           \
    X(CreateSubjectiveScoreRule, 0x400000)            \
    X(AutoScoreExamToWork, 0x400000)                  \
    X(CreateSysVarScoreRule, 0x400000)                \
    X(RenameRuleName, 0x400000)                       \
    X(AppendIncludedObjectRule, 0x400000)             \
    X(AppendMiddleLineRule, 0x400000)                 \
    X(CreateNewrEmptyRuleFile, 0x400000)              \
    X(CopyRuleFileToCreateCurrentRuleFile, 0x400000)  \
    X(SetCurrentRuleFile, 0x400000)                   \
    X(ClearCurrentRuleFile, 0x400000)                 \
    X(RemoveRuleFile, 0x400000)                       \
    X(RemoveAllRuleFile, 0x400000)                    \
    X(SaveRuleFile, 0x400000)                         \
    X(RenameRuleFile, 0x400000)                       \
    X(RuleFileSetting, 0x400000)                      \
    X(ExamPaperSetting, 0x400000)                     \
    X(EditScoreRule, 0x400000)                        \
    X(ExitScoreRuleFileSet, 0x400000)                 \
    X(EditTopoBetweenRules, 0x400000)                 \
    X(ExitExamSet, 0x400000)                          \
    X(RemoveAllExamPaper, 0x400000)                   \
    X(RemoveRuleTopo, 0x400000)                       \
    X(RemoveAllRuleTopos, 0x400000)                   \
    X(ExitEditScoreRule, 0x400000)                    \
    X(EditScoreResult, 0x400000)                      \
    X(MatchSampleObjectShow, 0x400000)                \
    X(MatchExamObjectShow, 0x400000)                  \
    X(MatchExamObjectSelect, 0x400000)                \
    X(MatchExamObjectClear, 0x400000)                 \
    X(ModifyUIStyle, 0x400000)                        \
    X(ModifiedDefSubCmpScore, 0x400000)               \
    X(ModifiedCmpSubCmpScore, 0x400000)               \
    X(ModifiedObjCmpScore, 0x400000)                  \
    X(ModifiedRuleCmpScore, 0x400000)                 \
    X(ReloadSampleLib, 0x400000)                      \
    X(DebugView, 0x600000)                            \
    X(QuitScoreWork, 0x400000)                        \
    X(ModifyAndRenameScoreRule, 0x400000)             \
    X(HighlightAllScoreRule, 0x400000)                \
    X(ExportCurRuleFile, 0x400000)                    \
    X(ExportAllRuleFile, 0x400000)                    \
    X(RedefineObjRule, 0x400000)                      \
    X(OpenExamCheckPaper, 0x600000)                   \
    X(AppendArcitechtureRule, 0x400000)               \
    X(AppendMechanichalRule, 0x400000)                \
    X(AppendCommonMulLayerRule, 0x400000)             \
    X(AddandOpenSamplePaper, 0x600000)                \
    X(NextStepAction, 0x600000)                       \
    X(ScoreStringSet, 0x400000)                       \
    X(ScoreColorSet, 0x400000)                        \
    X(ScoreSymbolTableSet, 0x400000)                  \
    X(ScoreGraphicSet, 0x400000)                      \
    X(SysVarSet, 0x400000)                            \
    X(ScoreGuideSet, 0x400000)                        \
    X(SaveCurrentRuleFile, 0x400000)                  \
    X(OpenExamCheckPaperFromMenu, 0x600000)           \
    X(UserGuide, 0x600000)                            \
    X(RuleFileListDoubleClick, 0x400000)              \
    X(EditRule, 0x400000)                             \
    X(OpenSampleDirectory, 0x400000)                  \
    X(OpenHelpChm, 0x400000)                          \
    X(ScoreAbout, 0x400000)
// clang-format on

// Command identifiers and the command name each one stands for: X(id, name).
// 214 and 215 name no registered command and 526 has no text; nothing runs them.
// clang-format off
#define ORV_COMMAND_IDS(X)                                                           \
    X(10, "AppendUnvisiableScoreRule") X(11, "HighlightScoreRule")                  \
    X(12, "CreateVisibleRuleObject") X(13, "InvisibleScoreConfig")                  \
    X(14, "InvisibleScoreRule")                                                      \
    X(50, "SwitchCurScoreRule") X(51, "CreateSubjectiveScoreRule")                  \
    X(52, "CreateSysVarScoreRule") X(53, "ModifiedScore") X(54, "EditTopoBetweenRules") \
    X(55, "RemoveRuleTopo") X(56, "RemoveAllRuleTopos") X(57, "ExitEditScoreRule")  \
    X(70, "RenameRuleName") X(71, "AppendIncludedObjectRule")                       \
    X(72, "AppendMiddleLineRule") X(73, "ModifiedDefSubCmpScore")                   \
    X(74, "ModifiedCmpSubCmpScore") X(75, "ModifiedObjCmpScore")                    \
    X(76, "ModifiedRuleCmpScore") X(77, "CreateNewrEmptyRuleFile")                  \
    X(78, "CopyRuleFileToCreateCurrentRuleFile") X(79, "SetCurrentRuleFile")        \
    X(80, "ClearCurrentRuleFile") X(81, "RemoveRuleFile") X(82, "RemoveAllRuleFile") \
    X(83, "SaveRuleFile") X(84, "RenameRuleFile") X(85, "RuleFileSetting")          \
    X(100, "ExamPaperSetting") X(101, "EditScoreRule") X(102, "ExitScoreRuleFileSet") \
    X(103, "OpenExamPaper") X(104, "GetAllExamPaper") X(105, "CloseCurExamPaper")   \
    X(106, "ExitExamSet")                                                            \
    X(150, "RemoveAllExamPaper") X(151, "XrefSamplePaper") X(152, "OpenSamplePaper") \
    X(153, "CreateCurDocSample") X(154, "CloseSamplePaper") X(155, "AddSamplePaper") \
    X(156, "SetCurSample") X(157, "EditScoreResult")                                \
    X(200, "ReloadSampleLib") X(201, "ScoreExamToWork") X(202, "AutoSwitch")        \
    X(203, "ReexamScoreRule") X(204, "AjustExamSamplePaper")                        \
    X(205, "AutoScoreExamToWork") X(206, "QuitScoreWork") X(207, "SubmitRule")      \
    X(208, "SubmitRunExam") X(209, "SubmitAnsExam") X(210, "ShowScore")             \
    X(211, "HideScore") X(212, "OnlyUpdateUI") X(213, "ModifyUIStyle")              \
    X(214, "MatchSampleObjectHighShow") X(215, "MatchExamObjectHighShow")           \
    X(216, "MatchExamObjectSelect")                                                  \
    X(500, "MatchExamObjectClear") X(501, "DebugView") X(502, "RemoveFrom")         \
    X(503, "ModifyAndRenameScoreRule") X(504, "HighlightAllScoreRule")              \
    X(505, "ExportCurRuleFile") X(506, "ExportAllRuleFile") X(507, "RedefineObjRule") \
    X(508, "OpenExamCheckPaper") X(509, "AppendArcitechtureRule")                   \
    X(510, "AppendMechanichalRule") X(511, "AppendCommonMulLayerRule")              \
    X(512, "AddandOpenSamplePaper") X(513, "NextStepAction") X(514, "ScoreStringSet") \
    X(515, "ScoreColorSet") X(516, "ScoreSymbolTableSet") X(517, "ScoreGraphicSet") \
    X(518, "SysVarSet") X(519, "SaveCurrentRuleFile")                               \
    X(520, "OpenExamCheckPaperFromMenu") X(521, "UserGuide")                        \
    X(522, "RuleFileListDoubleClick") X(523, "EditRule") X(524, "OpenSampleDirectory") \
    X(525, "ScoreGuideSet") X(526, "") X(527, "OpenHelpChm")
// clang-format on
