#pragma once
// What the score-item dialogs share: a template dialog that fills its controls each time it
// is shown (a dialog run again after a pick in the drawing starts from its data anew), the
// score texts as the item dialogs show and read them, and the messages they refuse with.
#include <QString>
#include <functional>
#include <initializer_list>

#include "dialogs/DialogTemplate.h"

class QLineEdit;
class VkScoreSampleRule;

class ItemDialog : public TemplateDialog {
    Q_OBJECT
public:
    using TemplateDialog::TemplateDialog;
    // The caller's caption is the window's title from the start, so that a dialog is reported
    // under it before it shows.
    ItemDialog(const DialogTemplate& layout, const class HrString& caption, QWidget* parent);

protected:
    // Runs each time the dialog is shown, as the dialog opens.
    virtual void initDialog() = 0;
    void showEvent(class QShowEvent* event) override;
};

// Captions of the refusal boxes that have no owner.
inline constexpr const char* kInputErrorCaption = "HalvekTessarion - 输入错误";
inline constexpr const char* kWarningCaption = "HalvekTessarion - 警告";

// A score as the item dialogs show it ("%g", the same in every locale).
QString FormatScore(double value);
// A score text read the one way every item dialog reads it, for checks and for storing alike:
// an optional sign, digits, a point and digits; anything after the number is ignored and a text
// without a number reads 0.
double ReadScore(const QString& text);
// The current sample, or null.
VkScoreSampleRule* CurrentSample();
// The summed full scores of the sample's items of these types.
double UsedScore(const VkScoreSampleRule* sample, std::initializer_list<int> itemTypes);

// "输入超过可用分数，请重新输入！" without owner.
void WarnScoreOverFree();
// A message without owner captioned caption; then focus to the edit with its text selected.
void RefuseEntry(QLineEdit* edit, const char* message, const char* caption = kInputErrorCaption);
// Shows a free score that is not below 0; false, and the label left, when it is.
bool ShowFreeScore(class QLabel* label, double free);
// The score edit's check while typing: when updateFree refuses the typed score, the warning,
// the free score shown without it and the edit emptied.
void CheckTypedScore(QLineEdit* edit, const std::function<bool(double)>& updateFree);
// A default score at OK: zero (within 0.00001, unless allowed) and negatives are refused, the
// edit's text selected again. True when it refused.
bool RefuseDefaultScore(QLineEdit* edit, double score, bool allowZero);
// A score below 0 is never taken: "请重新输入有效分数！", the edit's text selected again.
// True when it refused.
bool RefuseNegativeScore(QLineEdit* edit, double score);

class QComboBox;
class ScoreStringArray;
class HrString;
// Fills a reference-item box with the non-empty names in list order and selects the first
// entry that begins with reference (letter case ignored; the first entry when reference is
// empty; none when nothing matches). reference becomes the selected text, or empty.
void FillReferenceList(QComboBox* box, const ScoreStringArray* names, HrString& reference);
