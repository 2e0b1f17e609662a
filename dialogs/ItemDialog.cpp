/*
 * Refills a dialog when the program shows it, and gives the item dialogs common steps for reading,
 * checking and refusing scores. A typed score goes through ReadScore to the caller's updateFree,
 * and a refusal ends in a message with the focus back in the edit. The helpers keep no state of
 * their own; edits, labels and lists belong to the caller.
 */
#include "dialogs/ItemDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <cmath>

#include "core/HrString.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreStringArray.h"
#include "platform/ui/DqModal.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreSampleRule.h"

ItemDialog::ItemDialog(const DialogTemplate& layout, const HrString& caption, QWidget* parent)
    : TemplateDialog(layout, parent) {
    setWindowTitle(caption.toQString());
}

void ItemDialog::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; filling the controls again then would throw away what the user has entered.
    if (!event->spontaneous())
        initDialog();
    TemplateDialog::showEvent(event);
}

QString FormatScore(double value) {
    return QString::asprintf("%g", value);
}

double ReadScore(const QString& text) {
    double value = 0;
    HrString(text).toDouble(value);
    return value;
}

VkScoreSampleRule* CurrentSample() {
    ScoreAppContext* context = ScoreAppContext::get();
    return context ? context->rules()->currentSample() : nullptr;
}

double UsedScore(const VkScoreSampleRule* sample, std::initializer_list<int> itemTypes) {
    double used = 0;
    if (sample)
        for (int type : itemTypes)
            used += sample->scoreOfItemType(type);
    // Without a sample the sum is 0; a type listed twice is counted twice.
    return used;
}

void WarnScoreOverFree() {
    DqModal::messageBox(nullptr, QString::fromUtf8("输入超过可用分数，请重新输入！"),
                        QString::fromUtf8(kWarningCaption), DqModal::kOkOnly, DqModal::kWarning);
}

void RefuseEntry(QLineEdit* edit, const char* message, const char* caption) {
    DqModal::messageBox(nullptr, QString::fromUtf8(message), QString::fromUtf8(caption),
                        DqModal::kOkOnly);
    if (edit) {
        edit->setFocus();
        edit->selectAll();
    }
}

bool ShowFreeScore(QLabel* label, double free) {
    if (free < 0)
        return false;
    label->setText(FormatScore(free));
    return true;
}

void CheckTypedScore(QLineEdit* edit, const std::function<bool(double)>& updateFree) {
    if (updateFree(ReadScore(edit->text())))
        return;
    WarnScoreOverFree();
    // Stands for an empty entry, and its answer is ignored: with 10 free and 12 typed, the call
    // above refuses and this one lets the caller show 10 again.
    updateFree(0);
    edit->clear();
    edit->setFocus();
}

bool RefuseDefaultScore(QLineEdit* edit, double score, bool allowZero) {
    if (std::fabs(score) <= 0.00001 && !allowZero) {
        RefuseEntry(edit, "默认分数不能为0，请重新输入！");
        return true;
    }
    // With allowZero even a tiny negative such as -0.000005 comes this far and is refused as
    // negative.
    return RefuseNegativeScore(edit, score);
}

bool RefuseNegativeScore(QLineEdit* edit, double score) {
    if (!(score < 0))
        return false;
    RefuseEntry(edit, "请重新输入有效分数！");
    return true;
}

void FillReferenceList(QComboBox* box, const ScoreStringArray* names, HrString& reference) {
    // Clearing, adding and selecting would otherwise signal the change while the list is half
    // filled. Callers get no signal for the new selection and have to read it from reference.
    const QSignalBlocker quiet(box);
    box->clear();
    for (int i = 0; i < names->count(); ++i)
        if (!names->getAt(i).isEmpty())
            box->addItem(names->getAt(i).toQString());
    int chosen = reference.isEmpty() && box->count() > 0 ? 0 : -1;
    const QString wanted = reference.toQString();
    for (int i = 0; chosen < 0 && !wanted.isEmpty() && i < box->count(); ++i)
        if (box->itemText(i).startsWith(wanted, Qt::CaseInsensitive))
            chosen = i;
    box->setCurrentIndex(chosen);
    reference = chosen >= 0 ? HrString(box->itemText(chosen)) : HrString();
}
