#pragma once
// What the commands that make score items share: the category check with its
// small tolerance, the cap on an item's score, the name-and-score dialog loop,
// and making the new item current.
#include "core/HrString.h"

class CreateItemScoreDlg;
class VkScoreSampleRule;
struct ScoreLayout;

// The highest full score an item gets, whatever was entered.
inline constexpr double kItemScoreCap = 100;
double CappedItemScore(double score);

// True when a score entered into a dialog (held in single precision) takes the
// items of one category more than 0.1 over the category's limit.
bool ScoreOverLimit(double used, float score, double limit);
// "分数超出，请重新输入！" with the category's limit and what is left of it.
HrString ScoreOverLimitMessage(const char* category, double used, double limit);

// One row per category whose items get a name and a score in a dialog.
struct NamedItemKind {
    int itemType;
    double (ScoreLayout::*limit)() const;
    const char* category; // as the over-limit message names it
    CreateItemScoreDlg* (*makeDialog)(const HrString& name, float score, const HrString& caption);
};
extern const NamedItemKind kGraphicItemKind;
extern const NamedItemKind kSubjectiveItemKind;

// Runs the kind's dialog until the name is free and the score fits the
// category's limit, starting each time from what was entered; false when the
// dialog was cancelled.
bool AskNewItem(VkScoreSampleRule* sample, const NamedItemKind& kind, const HrString& caption,
                HrString& name, float& score);

// After an item was added: the sample's last item (and its first object) is
// made current under the active document's name, and the current rule file is
// marked modified.
void MakeNewItemCurrent(VkScoreSampleRule* sample);
