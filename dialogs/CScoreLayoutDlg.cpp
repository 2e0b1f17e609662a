/*
 * Splits a full score among item categories and reports which step the user wants next. The
 * category table ties each edit and add button to its item types, its accessors in the shared
 * ScoreLayout and its exit choice, so the same loops and handlers serve each row. initDialog
 * brings the stored limits in line with the scores in use and fills the controls; afterwards
 * eventFilter checks an edit when it loses the focus and stores a good value at once. Buttons that
 * leave the dialog go through choose, which records the choice and accepts.
 */
#include "dialogs/CScoreLayoutDlg.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "dialogs/DialogMessages.h"
#include "platform/ui/DqModal.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

constexpr ControlRow kControls[] = {
    {ControlKind::Static, "fullScoreText", "满分：", 20, 18, 43, 9},
    {ControlKind::Edit, "fullScoreEdit", "", 80, 16, 36, 13},
    {ControlKind::Static, "totalText", "当前分数：", 135, 19, 51, 9},
    {ControlKind::Static, "totalLabel", "0.0", 189, 19, 24, 9},
    {ControlKind::GroupBox, "allocationGroup", "分配分数", 7, 40, 267, 131},
    {ControlKind::Static, "environmentText", "环境评分项：", 18, 60, 54, 14},
    {ControlKind::Edit, "environmentEdit", "", 80, 58, 36, 13},
    {ControlKind::Button, "environmentAdd", "添加 [0]", 132, 57, 41, 14},
    {ControlKind::Static, "graphicText", "图元评分项：", 18, 80, 52, 14},
    {ControlKind::Edit, "graphicEdit", "", 80, 79, 36, 13},
    {ControlKind::Button, "graphicAdd", "添加 [0]", 132, 78, 41, 14},
    {ControlKind::Static, "subjectiveText", "主观评分项：", 18, 100, 52, 14},
    {ControlKind::Edit, "subjectiveEdit", "", 80, 99, 36, 13},
    {ControlKind::Button, "subjectiveAdd", "添加 [0]", 132, 98, 41, 14},
    {ControlKind::Button, "advancedButton", "高级", 17, 115, 35, 14},
    {ControlKind::Static, "includedLabel", "包含评分项：", 18, 135, 52, 14},
    {ControlKind::Edit, "includedEdit", "", 80, 133, 36, 13},
    {ControlKind::Button, "includedAdd", "添加 [0]", 132, 132, 41, 14},
    {ControlKind::Static, "centreLineLabel", "中心线评分项：", 18, 155, 56, 14},
    {ControlKind::Edit, "centreLineEdit", "", 80, 153, 36, 13},
    {ControlKind::Button, "centreLineAdd", "添加 [0]", 132, 152, 41, 14},
    {ControlKind::Button, "saveExitButton", "保存退出", 112, 179, 53, 14},
    {ControlKind::DefaultButton, "continueButton", "继续编辑", 167, 179, 53, 14},
    {ControlKind::Button, "examPapersButton", "选择学生试卷", 221, 179, 53, 14},
};

constexpr DialogTemplate kTemplate{1096, "HalvekTessarion - 分配分数", 281, 202, kControls};

const char* const kFullScoreEdit = "fullScoreEdit";
const char* const kBottomButtons[] = {"saveExitButton", "continueButton", "examPapersButton"};
// The two rows that only the advanced state shows; applyAdvancedLayout hides them together.
const char* const kAdvancedRows[] = {"includedLabel",   "includedEdit",   "includedAdd",
                                     "centreLineLabel", "centreLineEdit", "centreLineAdd"};

// One row per item category: its edit, its add button, the item types whose scores it
// uses, its limit in the layout and the choice its add button makes.
struct LayoutCategory {
    const char* edit;
    const char* addButton;
    // Only the first typeCount entries are used; the rest of the array is zero filled and must not
    // be read as item types.
    int types[5];
    int typeCount;
    // Pointers to members, called as (layout.*c.limit)(), let one handler read and write the limit
    // of whichever category it is given.
    double (ScoreLayout::*limit)() const;
    void (ScoreLayout::*setLimit)(double);
    int choice;
};

// The position in this table is the category index that usedScore, limitLeft and addPressed take.
// The choice of the graphic row stands for free picking; addPressed replaces it when picking by
// layer is on.
const LayoutCategory kCategories[] = {
    {"environmentEdit",
     "environmentAdd",
     {ItemType_Layer, ItemType_TextStyle, ItemType_DimStyle, ItemType_Linetype, ItemType_SysVar},
     5,
     &ScoreLayout::environmentScore,
     &ScoreLayout::setEnvironmentScore,
     kLayoutAddEnvironment},
    {"graphicEdit",
     "graphicAdd",
     {ItemType_Entity},
     1,
     &ScoreLayout::graphicScore,
     &ScoreLayout::setGraphicScore,
     kLayoutAddGraphicAnyPick},
    {"subjectiveEdit",
     "subjectiveAdd",
     {ItemType_Subjective},
     1,
     &ScoreLayout::subjectiveScore,
     &ScoreLayout::setSubjectiveScore,
     kLayoutAddSubjective},
    {"includedEdit",
     "includedAdd",
     {ItemType_Included},
     1,
     &ScoreLayout::includedScore,
     &ScoreLayout::setIncludedScore,
     kLayoutAddIncluded},
    {"centreLineEdit",
     "centreLineAdd",
     {ItemType_CentreLine},
     1,
     &ScoreLayout::centreLineScore,
     &ScoreLayout::setCentreLineScore,
     kLayoutAddCentreLine},
};
constexpr int kCategoryCount = int(std::size(kCategories));

// Without a context or a layout, calls share one static stand-by object, so callers always get a
// valid reference. Values written to it last as long as the process but reach no context.
ScoreLayout& Layout() {
    static ScoreLayout none;
    ScoreAppContext* context = ScoreAppContext::get();
    return context && context->layout() ? *context->layout() : none;
}

// Adds the limits stored in the layout, not the texts in the edits, so a value still being typed
// does not count.
double LimitSum() {
    double sum = 0;
    for (const LayoutCategory& category : kCategories)
        sum += (Layout().*category.limit)();
    return sum;
}

} // namespace

CScoreLayoutDlg::CScoreLayoutDlg(VkScoreSampleRule* sample, QWidget* parent)
    : ItemDialog(kTemplate, parent), mSample(sample) {
    // The two pick modes: a radio group in the graphic row.
    mAnyPick = new QRadioButton(QString::fromUtf8("任意选"), this);
    mAnyPick->setObjectName("anyPickRadio");
    mAnyPick->setGeometry(DialogUnits::toPixels(183, 80, 36, 10));
    mByLayer = new QRadioButton(QString::fromUtf8("按层选"), this);
    mByLayer->setObjectName("byLayerRadio");
    mByLayer->setGeometry(DialogUnits::toPixels(234, 80, 40, 10));
    // Switching the pair emits toggled from both buttons, once off and once on; only the one going
    // on may set the mode.
    connect(mAnyPick, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            mPickMode = 0;
    });
    connect(mByLayer, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            mPickMode = 1;
    });
    // The filter sees the focus loss of the full score edit and, through the loop below, of each
    // category edit; eventFilter tells them apart by address.
    control<QLineEdit>(kFullScoreEdit)->installEventFilter(this);
    for (int i = 0; i < kCategoryCount; ++i) {
        control<QLineEdit>(kCategories[i].edit)->installEventFilter(this);
        // The index is captured by value: each button needs its own category after the loop has
        // ended.
        connect(control<QPushButton>(kCategories[i].addButton), &QPushButton::clicked, this,
                [this, i] { addPressed(i); });
    }
    connect(control<QPushButton>("advancedButton"), &QPushButton::clicked, this, [this] {
        mAdvanced = !mAdvanced;
        applyAdvancedLayout();
    });
    connect(control<QPushButton>("saveExitButton"), &QPushButton::clicked, this,
            &CScoreLayoutDlg::saveAndExit);
    connect(control<QPushButton>("continueButton"), &QPushButton::clicked, this,
            [this] { choose(kLayoutContinue); });
    connect(control<QPushButton>("examPapersButton"), &QPushButton::clicked, this,
            [this] { choose(kLayoutSelectExamPapers); });
    // Both rectangles are taken while the dialog still has its full template size.
    // applyAdvancedLayout measures from them each time, so they must not be refreshed from a
    // collapsed dialog.
    mDialogRect = QRect(QPoint(0, 0), size());
    mGroupRect = control<QWidget>("allocationGroup")->geometry();
}

// Sums the sample's scores over the item types of one category, five types for the environment row
// and one for each other row. Without a sample the result is 0.
double CScoreLayoutDlg::usedScore(int category) const {
    double used = 0;
    const LayoutCategory& c = kCategories[category];
    if (mSample)
        for (int i = 0; i < c.typeCount; ++i)
            used += mSample->scoreOfItemType(c.types[i]);
    return used;
}

// Works in a fixed order: limits are raised to the scores in use, then the full score is settled
// from their sum, and only then are the edits filled, so they show the corrected values.
void CScoreLayoutDlg::initDialog() {
    // Keeps eventFilter from checking edits that are not filled yet; set again at the end.
    mReady = false;
    (mPickMode == 0 ? mAnyPick : mByLayer)->setChecked(true);
    ScoreLayout& layout = Layout();
    double total = 0, limitSum = 0;
    for (int i = 0; i < kCategoryCount; ++i) {
        const LayoutCategory& c = kCategories[i];
        const double used = usedScore(i);
        total += used;
        auto* add = control<QPushButton>(c.addButton);
        // Only the text before the bracket is kept, so the number is replaced and not appended
        // when the label is filled again.
        const int bracket = add->text().indexOf('[');
        if (bracket >= 0)
            add->setText(add->text().left(bracket) + "[" + FormatScore(used) + "]");
        // A stored limit below what the items already use is raised to it.
        if (used - (layout.*c.limit)() > 0.01)
            (layout.*c.setLimit)(used);
        // Read back after the possible raise: a limit of 15 with 20 in use is now 20 and adds 20
        // to the sum.
        limitSum += (layout.*c.limit)();
    }
    control<QLabel>("totalLabel")->setText(FormatScore(total));
    // Limits of 40, 50 and 20 make 110, which becomes the full score; a sum of 100 or less leaves
    // the stored full score alone.
    if (limitSum > 100)
        layout.setFullScore(limitSum);
    control<QLineEdit>(kFullScoreEdit)->setText(FormatScore(layout.fullScore()));
    for (const LayoutCategory& c : kCategories)
        control<QLineEdit>(c.edit)->setText(FormatScore((layout.*c.limit)()));
    // Nothing to score yet: neither continue nor go on to the papers.
    control<QPushButton>("continueButton")->setEnabled(total > 0.1);
    control<QPushButton>("examPapersButton")->setEnabled(total > 0.1);
    applyAdvancedLayout();
    // Comes after applyAdvancedLayout, because centring needs the final size.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    mReady = true;
}

// Collapsed, the group box ends 2 pixels below the "高级" button, the bottom buttons and the
// dialog's bottom move up by what it lost, and the last two category rows are hidden.
void CScoreLayoutDlg::applyAdvancedLayout() {
    auto* group = control<QWidget>("allocationGroup");
    const QRect advanced = control<QWidget>("advancedButton")->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the group's top at
    // 80 and the button's bottom at 255 the height is 178, so the group ends at row 257; a full
    // height of 260 then gives 82 removed.
    const int collapsedHeight = advanced.bottom() + 2 - mGroupRect.top() + 1;
    const int removed = mAdvanced ? 0 : mGroupRect.height() - collapsedHeight;
    group->setGeometry(mGroupRect.adjusted(0, 0, 0, -removed));
    for (const char* name : kBottomButtons) {
        auto* button = control<QWidget>(name);
        // Found by name to get the template position. Each name in kBottomButtons must also be in
        // kControls, since row is used below without a test.
        const ControlRow* row = nullptr;
        for (const ControlRow& r : kControls)
            if (std::string_view(r.name) == name)
                row = &r;
        // Measured from the template and not from the current position, so repeated switching does
        // not add up the shifts.
        const QRect home = DialogUnits::toPixels(row->x, row->y, row->width, row->height);
        button->move(home.x(), home.y() - removed);
    }
    setFixedSize(mDialogRect.width(), mDialogRect.height() - removed);
    for (const char* name : kAdvancedRows)
        control<QWidget>(name)->setVisible(mAdvanced);
}

bool CScoreLayoutDlg::eventFilter(QObject* watched, QEvent* event) {
    // mUpdating is on while this class itself moves the focus, shows a box or closes; a focus loss
    // in that time is not the user leaving an edit.
    if (event->type() == QEvent::FocusOut && mReady && !mUpdating) {
        if (watched == control<QLineEdit>(kFullScoreEdit))
            fullScoreLeft();
        for (int i = 0; i < kCategoryCount; ++i)
            if (watched == control<QLineEdit>(kCategories[i].edit))
                limitLeft(i);
    }
    // The event is passed on after the check, so the edit still handles its own focus loss.
    return ItemDialog::eventFilter(watched, event);
}

void CScoreLayoutDlg::showValue(QLineEdit* edit, double value, bool refocus) {
    mUpdating = true;
    edit->setText(FormatScore(value));
    if (refocus) {
        // Moving the focus here can make another edit lose it, which would start that edit's check
        // if mUpdating were off.
        edit->setFocus();
        edit->selectAll();
    }
    // The flag is cleared, not restored to its earlier value, so calls that set it must follow one
    // another and not nest; a nested one would switch the checks on too early.
    mUpdating = false;
}

// A box raised while an edit loses the focus takes the focus itself: no check may start again.
void CScoreLayoutDlg::message(const char* text) {
    mUpdating = true;
    DqModal::messageBox(this, QString::fromUtf8(text), QString::fromUtf8(kDialogMessageCaption),
                        DqModal::kOkOnly);
    mUpdating = false;
}

// Stores the typed full score if it covers the limits already given out. With limits adding up to
// 90, an entry of 90 is stored, while 80 brings the message and the stored full score back into
// the edit.
void CScoreLayoutDlg::fullScoreLeft() {
    auto* edit = control<QLineEdit>(kFullScoreEdit);
    double value = ReadScore(edit->text());
    ScoreLayout& layout = Layout();
    // A negative result from ReadScore is treated as an invalid entry: the stored score returns to
    // the edit, which also gets the focus back.
    if (value < 0) {
        mUpdating = true;
        RefuseEntry(nullptr, "请重新输入有效分数！");
        mUpdating = false;
        showValue(edit, layout.fullScore(), true);
        return;
    }
    if (LimitSum() > value) {
        message("满分不能小于已分配的子项分数和，请重新设置！");
        value = layout.fullScore();
        // Unlike an invalid entry, this one does not pull the focus back; the stored value is
        // shown and written again below, which changes nothing.
        showValue(edit, value, false);
    }
    layout.setFullScore(value);
}

void CScoreLayoutDlg::limitLeft(int category) {
    const LayoutCategory& c = kCategories[category];
    auto* edit = control<QLineEdit>(c.edit);
    const double value = ReadScore(edit->text());
    ScoreLayout& layout = Layout();
    if (value < 0) {
        mUpdating = true;
        RefuseEntry(nullptr, "请重新输入有效分数！");
        mUpdating = false;
        showValue(edit, (layout.*c.limit)(), true);
        return;
    }
    // The category's own stored limit is taken out, since the typed value is to replace it. With a
    // full score of 100 and stored limits of 30, 40 and 20, changing the 40 leaves 50 for the
    // others: 50 fits, 55 is refused.
    const double others = LimitSum() - (layout.*c.limit)();
    // The margin of 0.1 lets small rounding differences in the sum pass.
    if (others + value - layout.fullScore() > 0.1) {
        message("分数超出，请重新设置！");
        showValue(edit, (layout.*c.limit)(), true);
        return;
    }
    (layout.*c.setLimit)(value);
}

// Leaves the dialog to add an item, provided the typed limit covers what the category's items
// already use.
void CScoreLayoutDlg::addPressed(int category) {
    const LayoutCategory& c = kCategories[category];
    auto* edit = control<QLineEdit>(c.edit);
    const double limit = ReadScore(edit->text());
    const double used = usedScore(category);
    // With 15 in use and 10 typed, both the edit and the stored limit become 15 and the dialog
    // stays open; the user has to press the button again to go on.
    if (used > limit) {
        message("限定分数小于已设定分数，请重新设置！");
        showValue(edit, used, false);
        (Layout().*c.setLimit)(used);
        return;
    }
    int choice = c.choice;
    // Only the graphic row depends on the pick mode; the other rows leave with the choice from the
    // table.
    if (choice == kLayoutAddGraphicAnyPick && mPickMode != 0)
        choice = kLayoutAddGraphicByLayer;
    choose(choice);
}

// The edits are taken as they stand, without the focus-loss checks; only a negative score is
// refused, since it would raise what the other categories may use.
void CScoreLayoutDlg::saveAndExit() {
    // The full score edit comes first and the category edits follow in table order; the writing
    // loop below relies on that order.
    std::vector<QLineEdit*> edits{control<QLineEdit>(kFullScoreEdit)};
    for (const LayoutCategory& c : kCategories)
        edits.push_back(control<QLineEdit>(c.edit));
    // Every edit is checked before the first value is stored, so a refusal leaves the layout as it
    // was.
    for (QLineEdit* edit : edits) {
        if (ReadScore(edit->text()) < 0) {
            mUpdating = true;
            RefuseEntry(edit, "请重新输入有效分数！");
            mUpdating = false;
            return;
        }
    }
    ScoreLayout& layout = Layout();
    layout.setFullScore(ReadScore(edits[0]->text()));
    size_t next = 1;
    for (const LayoutCategory& c : kCategories)
        (layout.*c.setLimit)(ReadScore(edits[next++]->text()));
    choose(kLayoutSaveExit);
}

// Every choice ends in accept, so the dialog result does not tell them apart and callers read
// exitChoice(). It is set before accept so that it is in place when the dialog ends.
void CScoreLayoutDlg::choose(int choice) {
    mExitChoice = choice;
    mUpdating = true; // the dialog closes: leaving an edit now checks nothing
    accept();
    mUpdating = false;
}
