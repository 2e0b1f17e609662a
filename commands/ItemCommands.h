#pragma once
// Making score items: graphic, environment, subjective, system-variable,
// included-object, centre-line and layer items, and highlighting them.

void CreateVisibleRuleObject();
void AppendUnvisiableScoreRule();
void InvisibleScoreConfig();
void InvisibleScoreRule();
void CreateSubjectiveScoreRule();
void CreateSysVarScoreRule();
void EditRule();
void RuleFileListDoubleClick();
void AppendIncludedObjectRule();
void AppendMiddleLineRule();
void AppendArcitechtureRule();
void AppendMechanichalRule();
void AppendCommonMulLayerRule();
void HighlightScoreRule();
void HighlightAllScoreRule();

class HrString;
class VkScoreSampleRule;
// Makes the sample's last item current: the current-sample slot names the
// document, that item and its first object.
void MakeLastItemCurrent(VkScoreSampleRule* sample, const HrString& documentName);

// Takes away the highlight the last highlight command left; shows nothing.
void ClearRuleHighlight();
