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

// Takes away the highlight the last highlight command left; shows nothing.
void ClearRuleHighlight();
