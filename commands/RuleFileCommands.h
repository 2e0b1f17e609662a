#pragma once
// Commands on the rule files of the current sample, and their export.
#include "core/HrString.h"

class ScoreAppContext;
class VkScoreSampleRule;

void CreateNewrEmptyRuleFile();
void CopyRuleFileToCreateCurrentRuleFile();
void SetCurrentRuleFile();
void ClearCurrentRuleFile();
void RemoveRuleFile();
void RemoveAllRuleFile();
void SaveRuleFile();
void SaveCurrentRuleFile();
void RenameRuleFile();
void RuleFileSetting();
void EditScoreRule();
void ExitScoreRuleFileSet();
void ExportCurRuleFile();
void ExportAllRuleFile();

// A write the user did not confirm first: a failure is told, the name stays
// in the modified list.
void SaveNamedRuleFile(VkScoreSampleRule* sample, const HrString& name);
// Rule editing ends before other work: the current rule file of the sample (when
// given) is written without a question, the work state becomes 0 and the panel is
// refreshed. Nothing outside rule editing.
void LeaveRuleEditingSaving(VkScoreSampleRule* sample);
// Asks whether the current rule file's unsaved edits are written; No keeps them
// in memory unmarked.
void SaveRulePrompt();
// Reads the sample's sample file; one that is there but cannot be read is reported as
// damaged ("文件 <path> 损坏！") now, not later as a missing rule file. False when it was not
// read (also when there is none).
bool LoadSampleFileReporting(VkScoreSampleRule* sample);
// Reports the named rule file as damaged when it is there (a missing one is not).
void ReportDamagedRuleFile(VkScoreSampleRule* sample, const HrString& name);

// Takes the highlight away and leaves rule editing; no refresh.
void LeaveRuleEditing();

// Takes the rule-file name from the rule-file slot and frees the slot; logs and gives an
// empty name when the slot or the name is empty.
HrString TakeRuleFileSlotName(ScoreAppContext* context);
