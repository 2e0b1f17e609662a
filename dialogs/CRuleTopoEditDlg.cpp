/*
 * Lets the user pick two different items of a sample by name, the second list depending on the
 * first choice. initDialog fills the first list and disables the second; firstChosen then stores
 * the name, enables the second list and refills it without the chosen item and those with an
 * active relation to it. Both handlers keep names in members, and selectedItems reads those
 * members rather than the lists.
 */
#include "dialogs/CRuleTopoEditDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "firstLabel", "评分项:", 11, 8, 28, 8},
    {ControlKind::Combo, "firstCombo", "", 55, 6, 83, 14},
    {ControlKind::Static, "secondLabel", "评分项:", 11, 26, 28, 8},
    {ControlKind::Combo, "secondCombo", "", 55, 24, 83, 14},
    {ControlKind::DefaultButton, kIdOk, "确定", 18, 43, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 81, 43, 50, 14},
};

constexpr DialogTemplate kTemplate{1050, "", 149, 62, kControls};

// Fills a list with the relatable items that keep passes, in item order, nothing chosen.
template <class Keep> void FillItems(QComboBox* box, VkScoreSampleRule* sample, Keep keep) {
    // Clearing and filling move the current index, which would otherwise run firstChosen or
    // secondChosen for a choice nobody made.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const VkScoreRule* item : sample->scoreRules())
        if (IsRelatableItem(item) && keep(item->name()))
            box->addItem(item->name().toQString());
    // Adding to an empty combo box makes its first entry current, so the choice is taken back here
    // while signals are still blocked.
    box->setCurrentIndex(-1);
}

} // namespace

// Decides by the first object rule only; a null item or one without object rules is not relatable.
bool IsRelatableItem(const VkScoreRule* item) {
    const VkScoreObjectRule* first = item ? item->firstObjectRule() : nullptr;
    return item && item->isGraphic() && first && first->kind() == ObjectKind_Entity;
}

CRuleTopoEditDlg::CRuleTopoEditDlg(VkScoreSampleRule* sample, const HrString& caption,
                                   QWidget* parent)
    : ItemDialog(kTemplate, caption, parent), mSample(sample), mCaption(caption) {
    connect(control<QComboBox>("firstCombo"), &QComboBox::currentIndexChanged, this,
            &CRuleTopoEditDlg::firstChosen);
    connect(control<QComboBox>("secondCombo"), &QComboBox::currentIndexChanged, this,
            &CRuleTopoEditDlg::secondChosen);
}

void CRuleTopoEditDlg::initDialog() {
    ScoreAppContext* context = ScoreAppContext::get();
    const HrString term = context ? context->term(TermItem) : HrString();
    if (term.isEmpty())
        NoteUnexpected();
    control<QLabel>("firstLabel")->setText(term.toQString());
    control<QLabel>("secondLabel")->setText(term.toQString());
    setWindowTitle(mCaption.toQString());
    control<QComboBox>("secondCombo")->setEnabled(false);
    if (mSample && !mSample->scoreRules().empty())
        FillItems(control<QComboBox>("firstCombo"), mSample, [](const HrString&) { return true; });
}

void CRuleTopoEditDlg::firstChosen(int index) {
    auto* first = control<QComboBox>("firstCombo");
    // With fewer than two entries there is no partner to offer, so a lone item is not even stored
    // as the first name.
    if (index < 0 || first->count() < 2 || !mSample)
        return;
    // Taken by text, since the list skips items and its indexes differ from those of the sample:
    // if the first rule is not relatable, entry 0 is a later rule.
    mFirstName = HrString(first->itemText(index));
    // A second name chosen for the earlier first one may now be the first or no longer offered.
    mSecondName = HrString();
    auto* second = control<QComboBox>("secondCombo");
    second->setEnabled(true);
    // May be null, in which case the filter drops just the first item itself.
    const ScoreKeyTopologyMap* relations = mSample->keyTopologyMap();
    FillItems(second, mSample, [&](const HrString& name) {
        return !(name == mFirstName) &&
               !(relations && relations->isRelationActive(mFirstName, name));
    });
}

void CRuleTopoEditDlg::secondChosen(int index) {
    // An index of -1 means nothing is current, and the name stored before then stays.
    if (index >= 0)
        mSecondName = HrString(control<QComboBox>("secondCombo")->itemText(index));
}

void CRuleTopoEditDlg::selectedItems(HrString& first, HrString& second) const {
    first = mFirstName;
    second = mSecondName;
}
