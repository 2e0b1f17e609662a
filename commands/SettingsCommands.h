#pragma once
// The commands that show one settings page each.

void ScoreStringSet();
void ScoreColorSet();
void ScoreSymbolTableSet();
void ScoreGraphicSet();
void SysVarSet();
void ScoreGuideSet();
