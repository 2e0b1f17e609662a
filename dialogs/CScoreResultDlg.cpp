/*
 * Shows graded results as a tree beside an editable score list, and lets the user correct, add or
 * remove scores. The tree goes from the whole result to papers, score items and objects; selecting
 * an entry lists its children, so an object's details appear in the list but not in the tree. Each
 * tree item carries the address of its data node, and its depth tells which class that node is.
 * Papers may share their children with the source result, so a change first gives the paper its
 * own copies and points the tree items at them. Edits are checked against a limit, applied to the
 * nodes, noted as corrected, and then the list is rebuilt from the nodes.
 */
#include "dialogs/CScoreResultDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/CScoreInputDlg.h"
#include "dialogs/CScoreMsgboxDlg.h"
#include "dialogs/DialogMessages.h"
#include "dialogs/GsHelp.h"
#include "dialogs/SharedBitmaps.h"
#include "palette/VkCanEditReportCtrl.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "results/CScoreData.h"
#include "results/ScoreResultFileHelper.h"
#include "rules/DbHelp.h"

namespace {

constexpr const char* kSampleLabel = "sampleLabel";
constexpr const char* kSampleName = "sampleName";
constexpr const char* kRuleLabel = "ruleLabel";
constexpr const char* kRuleName = "ruleName";
constexpr const char* kTreeGroup = "treeGroup";
constexpr const char* kTree = "resultTree";
constexpr const char* kListGroup = "listGroup";
constexpr const char* kList = "scoreList";
constexpr const char* kSampleGroup = "sampleGroup";
constexpr const char* kSamplePreview = "samplePreview";
constexpr const char* kExamGroup = "examGroup";
constexpr const char* kExamPreview = "examPreview";
constexpr const char* kExport = "exportButton";

// The score list has no row here because it is a custom control: the constructor creates it inside
// the list group's frame. These positions hold until the first show, when placeControls() lays
// everything out for the real window size.
constexpr ControlRow kControls[] = {
    {ControlKind::Static, kSampleLabel, "参照试卷:", 7, 7, 40, 10},
    {ControlKind::Static, kSampleName, "", 50, 7, 300, 10},
    {ControlKind::Static, kRuleLabel, "评分规则:", 7, 20, 40, 10},
    {ControlKind::Static, kRuleName, "", 50, 20, 300, 10},
    {ControlKind::GroupBox, kTreeGroup, "参评试卷", 7, 35, 365, 185},
    {ControlKind::Tree, kTree, "", 14, 45, 350, 170},
    {ControlKind::GroupBox, kListGroup, "得分列表", 378, 35, 365, 185},
    {ControlKind::GroupBox, kSampleGroup, "样卷", 7, 225, 365, 170},
    {ControlKind::Static, kSamplePreview, "", 14, 235, 350, 155},
    {ControlKind::GroupBox, kExamGroup, "学生试卷", 378, 225, 365, 170},
    {ControlKind::Static, kExamPreview, "", 385, 235, 350, 155},
    {ControlKind::Button, kExport, "导出", 630, 402, 50, 14},
    {ControlKind::Button, kIdCancel, "退出", 690, 402, 50, 14},
};
constexpr DialogTemplate kTemplate{35000, "HalvekTessarion - 成绩结果", 751, 422, kControls};

// fillTree() loads this many icons, and addTreeItem() leaves an item without an icon when its
// index is not below that number.
constexpr int kIconCount = 14;
constexpr int kScoreColumn = 1;
// Indexed by Term, so the order here has to follow that enumeration.
const char* const kDefaultTerms[] = {"样卷", "试卷", "评分项", "评分对象", "评分细项"};

// The default word is used both when there is no application context and when the context holds an
// empty term, so headings never lose their noun.
HrString TermText(Term index) {
    ScoreAppContext* context = ScoreAppContext::get();
    HrString term = context ? context->term(index) : HrString();
    return term.isEmpty() ? HrString(kDefaultTerms[index]) : term;
}

QString Q(const HrString& text) {
    return text.toQString();
}

QString Q(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

CScoreResultDlg::CScoreResultDlg() : TemplateDialog(kTemplate) {
    mTree = control<QTreeWidget>(kTree);
    mTree->setRootIsDecorated(true);
    mTree->setSelectionMode(QAbstractItemView::SingleSelection);
    mTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The press is seen before the tree moves its selection.
    mTree->viewport()->installEventFilter(this);
    // Selecting drives the list, while expanding fills the tree: the two are separate, so a
    // paper's items can be listed before its branch was ever opened.
    connect(mTree, &QTreeWidget::itemSelectionChanged, this, [this] { showChildren(); });
    connect(mTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { fillChildren(item); });
    connect(mTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { onContextMenu(mTree->viewport()->mapToGlobal(at)); });

    mScoreList = new CVkCanEditReportCtrl(this);
    mScoreList->setObjectName(kList);
    mScoreList->setGeometry(DialogUnits::toPixels(385, 45, 350, 170));
    // The list reports several things through one signal; the edited cell is the one acted on
    // here. The result of onCellEdited() is not used.
    connect(mScoreList, &CVkCanEditReportCtrl::notify, this, [this](unsigned m, int row, int col) {
        if (m == WM_CELL_EDITED)
            onCellEdited(row, col);
    });
    connect(control<QPushButton>(kExport), &QPushButton::clicked, this, [this] { exportResult(); });
}

CScoreResultDlg::~CScoreResultDlg() {
    // From here on the tree items hold addresses of nodes that are about to go, so nothing below
    // may call nodeOf().
    mImages.clear();
    if (mResult) {
        mResult->reset();
        delete mResult;
        mResult = nullptr;
    }
    // The views go before the drawings they show.
    delete mGraphics;
    mGraphics = nullptr;
    delete mSampleDrawing;
    for (DbHelp* drawing : mExamDrawings)
        delete drawing;
    mExamDrawings.clear();
    delete mBlankDrawing;
}

// Takes over a result by sharing its nodes, not by copying them; ownPaper() makes the copies when
// a paper is changed. Null leaves the present result alone. Before the first show fillTree()
// returns at once, and initDialog() fills the tree later; after it, the tree is rebuilt here.
void CScoreResultDlg::setResultData(const CScoreResultData* source) {
    if (!source)
        return;
    if (mResult)
        mResult->reset();
    else
        mResult = new CScoreResultData;
    mResult->shareTree(source);
    fillTree();
}

// The address was stored from a CScoreData pointer, so it has to be read back as that type and
// then cast down to the class that fits the item's level. A null item gives a null node.
CScoreData* CScoreResultDlg::nodeOf(QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<CScoreData*>(item->data(0, Qt::UserRole).value<quintptr>())
                : nullptr;
}

// Counts the ancestors: 0 is the result, 1 a paper, 2 a score item, 3 an object. A null item also
// gives 0, so callers have to check the item or its node separately.
int CScoreResultDlg::levelOf(QTreeWidgetItem* item) const {
    int level = 0;
    for (QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent())
        ++level;
    return level;
}

namespace {

// The paper's item in the tree for an item at or below a paper; null for the root.
QTreeWidgetItem* PaperItemOf(QTreeWidgetItem* item) {
    // Climbs while there is a grandparent, which stops at level 1: from an object the steps are
    // object, item, paper. The root stops at once and fails the parent test below.
    while (item && item->parent() && item->parent()->parent())
        item = item->parent();
    return item && item->parent() ? item : nullptr;
}

} // namespace

CScorePaperData* CScoreResultDlg::paperOf(QTreeWidgetItem* item) const {
    return static_cast<CScorePaperData*>(nodeOf(PaperItemOf(item)));
}

// Adds the children of a paper or score item when they are first needed. The forced indicator
// doubles as the mark that they are still missing, so a second call finds it gone and adds nothing
// twice.
void CScoreResultDlg::fillChildren(QTreeWidgetItem* item) {
    if (!item || item->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        return;
    // The mark goes before the children are added; from now on the arrow depends on the children
    // really present.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    const int level = levelOf(item);
    if (level == 1) {
        for (CScoreBigitemData* scoreItem : static_cast<CScorePaperData*>(nodeOf(item))->children())
            addTreeItem(item, scoreItem, RuleTypeToIndex(scoreItem->kind()));
    } else if (level == 2) {
        for (CScoreObjectData* object : static_cast<CScoreBigitemData*>(nodeOf(item))->children())
            addTreeItem(item, object, kIconObject);
    }
}

// Gives the paper its own children before a change, so that the change does not reach the result
// it shares them with. Node pointers taken from below the paper before this call are out of date
// afterwards: callers have to fetch them again through nodeOf() or ChildAt().
void CScoreResultDlg::ownPaper(QTreeWidgetItem* item) {
    CScorePaperData* paper = paperOf(item);
    if (!paper || !paper->sharesChildren())
        return;
    paper->ownChildren();
    // The tree's items follow the paper's children one for one.
    QTreeWidgetItem* paperItem = PaperItemOf(item);
    auto point = [](QTreeWidgetItem* treeItem, CScoreData* node) {
        treeItem->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(node)));
    };
    // Branches not yet opened have no tree children, so the loops pass over them; fillChildren()
    // will later read the copied nodes directly.
    for (int i = 0; i < paperItem->childCount() && i < paper->childCount(); ++i) {
        QTreeWidgetItem* itemItem = paperItem->child(i);
        CScoreBigitemData* scoreItem = paper->childAt(i);
        point(itemItem, scoreItem);
        for (int j = 0; j < itemItem->childCount() && j < scoreItem->childCount(); ++j)
            point(itemItem->child(j), scoreItem->childAt(j));
    }
}

// The controls are set up on the first show alone; a later show keeps the tree and the corrections
// as they are.
void CScoreResultDlg::showEvent(QShowEvent* event) {
    if (!mInitialised) {
        mInitialised = true;
        initDialog();
    }
    TemplateDialog::showEvent(event);
}

// Prepares the window in a fixed order: the terms come first because fillTree() writes them as
// label and headings, and the layout comes before the filling because the column widths are taken
// from the list's width. Without a result it stops before any of this.
bool CScoreResultDlg::initDialog() {
    mBlankDrawing = new DbHelp;
    if (!mBlankDrawing->createEmpty())
        return false;
    if (!mResult)
        return false;
    mSampleLabel = HrString("参照") + TermText(TermSample) + HrString(":");
    mPaperColumn = TermText(TermExam) + HrString("名称");
    mItemColumn = TermText(TermItem) + HrString("名称");
    mObjectColumn = TermText(TermObject) + HrString("名称");
    mDetailColumn = TermText(TermDetail) + HrString("名称");
    const QWidget* frame = dnedGetDftnFrame();
    const QSize client = frame ? frame->size() : size();
    placeControls(client.width(), client.height());
    control<QPushButton>(kExport)->setEnabled(mResult->childCount() > 0);
    // An empty result has no papers to preview, and fillTree() then returns false.
    if (fillTree())
        openPreviews();
    return true;
}

// Divides the window into two rows of two blocks under the labels, with the buttons at the bottom.
// The margin m separates the parts, and the right-hand blocks start 5 pixels past the middle.
void CScoreResultDlg::placeControls(int width, int height) {
    constexpr int m = 10;
    const int a = width / 2;
    const QSize label = control<QWidget>(kSampleLabel)->size();
    const int w = label.width(), h = label.height();
    control<QWidget>(kSampleLabel)->move(m, m);
    control<QWidget>(kRuleLabel)->setGeometry(m, h + 2 * m, w, h);
    control<QWidget>(kSampleName)->setGeometry(w + 2 * m, m, width - w - 3 * m, h);
    control<QWidget>(kRuleName)->setGeometry(w + 2 * m, h + 2 * m, width - w - 3 * m, h);
    auto* quit = control<QPushButton>(kIdCancel);
    const int b = quit ? quit->height() : 25;
    const int y0 = 3 * m + 2 * h;
    // The two block rows get what is left after the two label lines, the button and eight margins:
    // three above the blocks, one between the rows, four below the buttons. With height 700,
    // labels 20 high and a button of 25, this is (700 - 40 - 25 - 80) / 2 = 277; the rows start at
    // 70 and 357, and the second ends at 634, just above the button at 635.
    const int blockH = (height - 2 * h - b - 8 * m) / 2;
    const int blockW = a - 2 * m;
    auto place = [&](const char* group, QWidget* inner, int x, int y) {
        control<QWidget>(group)->setGeometry(x, y, blockW, blockH);
        // The inner control starts two margins down, which leaves room for the group's title, and
        // ends one margin above the frame's bottom.
        if (inner)
            inner->setGeometry(x + m, y + 2 * m, blockW - 2 * m, blockH - 3 * m);
    };
    place(kTreeGroup, mTree, m, y0);
    place(kListGroup, mScoreList, a + 5, y0);
    const int y1 = y0 + blockH + m;
    QWidget* samplePreview = findChild<QWidget*>(kSamplePreview);
    QWidget* examPreview = findChild<QWidget*>(kExamPreview);
    place(kSampleGroup, samplePreview, m, y1);
    place(kExamGroup, examPreview, a + 5, y1);
    if (quit) {
        const QSize button = quit->size();
        quit->move(width - button.width() - 2 * m, height - button.height() - 4 * m);
        control<QWidget>(kExport)->move(width - 2 * button.width() - 3 * m,
                                        height - button.height() - 4 * m);
    }
    setFixedSize(width, height);
    move(0, 20);
}

// Creates the tree item for a node, under the root level when parent is null. The item is attached
// to its parent on creation, which levelOf() needs further down to find its depth.
QTreeWidgetItem* CScoreResultDlg::addTreeItem(QTreeWidgetItem* parent, CScoreData* node, int icon) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(mTree);
    item->setText(0, Q(node->name()));
    if (icon >= 0 && icon < mImages.size())
        item->setIcon(0, mImages[icon]);
    item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(node)));
    // What lies below is added when the item is first opened.
    const int level = levelOf(item);
    // The cast depends on the level, so only papers and score items are asked for their child
    // count. Those without children get no mark, and fillChildren() leaves them alone.
    if ((level == 1 && static_cast<CScorePaperData*>(node)->childCount() > 0) ||
        (level == 2 && static_cast<CScoreBigitemData*>(node)->childCount() > 0))
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Rebuilds tree and list from the result and selects the root. Returns false when the dialog is
// not set up yet or there are no papers.
bool CScoreResultDlg::fillTree() {
    if (!mResult || !mInitialised)
        return false;
    // Sorted before any item or row is made: list rows are matched to nodes by position, so the
    // order must not change once they are shown.
    mResult->sortPapersByName();
    mScoreList->deleteItemsByState(kStateAll);
    mScoreList->deleteAllColumns();
    mScoreList->setExtendedStyle(kExGridLines);
    // A third of the width less 15 pixels for each column: a list 480 wide gives 145, so three
    // columns take 435 and leave 45 spare.
    const int w = mScoreList->viewport()->width() / 3 - 15;
    mScoreList->insertColumn(0, Q(mPaperColumn), kFormatCenter, w);
    mScoreList->insertColumn(1, Q("得分"), kFormatCenter, w);
    mScoreList->insertColumn(2, Q("满分"), kFormatCenter, w);
    mScoreList->setEditable(true);
    mScoreList->setColumnEditable(kScoreColumn, true);
    // The icons are loaded again before the first addTreeItem(), which copies them from this list
    // into the items.
    mImages.clear();
    for (int i = 0; i < kIconCount; ++i)
        mImages << QIcon(RuleTypeIcon(i));
    mScoreList->setSmallImageList(mImages);
    control<QLabel>(kSampleLabel)->setText(Q(mSampleLabel));
    control<QLabel>(kSampleName)->setText(Q(mResult->sampleName()));
    control<QLabel>(kRuleName)->setText(Q(mResult->ruleName()));
    // Clearing the tree and selecting the root would otherwise run showChildren() while the tree
    // is half built.
    const QSignalBlocker quiet(mTree);
    mTree->clear();
    // The items were deleted by the clear, so the old pointer must not be kept.
    mCurrentItem = nullptr;
    if (mResult->childCount() == 0) {
        control<QPushButton>(kExport)->setEnabled(false);
        return false;
    }
    QTreeWidgetItem* root = addTreeItem(nullptr, mResult, kIconResult);
    mCurrentItem = root;
    for (CScorePaperData* paper : mResult->children())
        addTreeItem(root, paper, kIconResult);
    root->setExpanded(true);
    mTree->setCurrentItem(root);
    root->setSelected(true);
    // The selection signal was held back while the tree was built.
    showChildren();
    return true;
}

// Lists the children of a node, whose class has to match the level because the casts are
// unchecked. Rows are appended in child order, without gaps, and ChildAt() relies on this to turn
// an edited row back into a node.
void CScoreResultDlg::fillList(int level, CScoreData* node) {
    mScoreList->deleteItemsByState(kStateAll);
    mScoreList->deleteAllColumns();
    const int w = mScoreList->viewport()->width() / 3 - 15;
    auto column = [&](int index, const QString& heading) {
        mScoreList->insertColumn(index, heading, kFormatCenter, w);
    };
    auto row = [&](CScoreData* child, int icon, bool withFull) {
        const int r =
            mScoreList->insertItemWithImage(mScoreList->rowCount(), Q(child->name()), icon);
        mScoreList->setItemText(r, 1, Q(child->scoreText()));
        if (withFull)
            mScoreList->setItemText(r, 2, Q(child->fullScoreText()));
    };
    switch (level) {
    case 0:
        column(0, Q(mPaperColumn));
        column(1, Q("得分"));
        column(2, Q("满分"));
        for (CScorePaperData* paper : static_cast<CScoreResultData*>(node)->children())
            row(paper, kIconResult, true);
        break;
    case 1:
        column(0, Q(mItemColumn));
        column(1, Q("得分"));
        column(2, Q("满分"));
        for (CScoreBigitemData* item : static_cast<CScorePaperData*>(node)->children())
            row(item, RuleTypeToIndex(item->kind()), true);
        break;
    case 2: {
        column(0, Q(mObjectColumn));
        column(1, Q("得分"));
        auto* item = static_cast<CScoreBigitemData*>(node);
        for (CScoreObjectData* object : item->children())
            row(object, kIconObject, false);
        // A score item without objects, such as one added by hand, is shown as a single row for
        // itself. That row stands for no child, so ChildAt() gives null for it and an edit there
        // just redraws the list.
        if (item->childCount() == 0)
            row(item, RuleTypeToIndex(item->kind()), false);
        break;
    }
    default:
        column(0, Q(mDetailColumn));
        column(1, Q("得分"));
        for (CScoreDetailData* detail : static_cast<CScoreObjectData*>(node)->children())
            row(detail, kIconDetail, false);
        break;
    }
}

// Makes the selected tree item current and shows its children and previews. With nothing selected
// the rows stay as they were, but mCurrentItem becomes null, so an edit in them finds no node and
// changes nothing.
void CScoreResultDlg::showChildren() {
    mScoreList->setEditable(true);
    mScoreList->setColumnEditable(kScoreColumn, true);
    QList<QTreeWidgetItem*> selected = mTree->selectedItems();
    mCurrentItem = selected.isEmpty() ? nullptr : selected.front();
    CScoreData* node = nodeOf(mCurrentItem);
    if (!node)
        return;
    const int level = levelOf(mCurrentItem);
    fillList(level, node);
    // Object and detail lists are read-only until the tree is clicked again.
    mScoreList->setEditable(level <= 1);
    showSelectionInPreviews(level, node, paperOf(mCurrentItem));
}

// Makes a read-only list editable again on a press in the tree. It runs before the selection
// moves, so it works on the item selected until now: pressing the same object again opens its
// details for editing, while pressing another item leads to showChildren(), which sets the state
// by level once more.
void CScoreResultDlg::onTreeClick() {
    if (mScoreList->isEditable())
        return;
    mScoreList->setEditable(true);
    mScoreList->setColumnEditable(kScoreColumn, true);
    QList<QTreeWidgetItem*> selected = mTree->selectedItems();
    mCurrentItem = selected.isEmpty() ? nullptr : selected.front();
    if (CScoreData* node = nodeOf(mCurrentItem))
        fillList(levelOf(mCurrentItem), node);
}

// The press is passed on after onTreeClick(), so the tree still handles it as a normal selection.
bool CScoreResultDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mTree->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        onTreeClick();
    return TemplateDialog::eventFilter(watched, event);
}

void CScoreResultDlg::keyPressEvent(QKeyEvent* event) {
    // Enter ends the dialog with OK though it has no OK button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    TemplateDialog::keyPressEvent(event);
}

// Accepting and rejecting a QDialog both end here, so the question about unexported changes covers
// Enter as well as the exit button. Returning without the base call keeps the window open with the
// corrections intact.
void CScoreResultDlg::done(int result) {
    if ((!mCorrected.empty() || mPaperRemoved) &&
        DqModal::messageBox(this, Q("修改的成绩尚未导出，退出将丢失这些修改，是否退出？"),
                            Q(kResultQuestionCaption), DqModal::kYesNo, DqModal::kQuestion,
                            DqModal::kNo) != DqModal::kYes)
        return;
    TemplateDialog::done(result);
}

void CScoreResultDlg::message(const char* text, const char* caption) {
    DqModal::messageBox(this, Q(text), Q(caption ? caption : kDialogMessageCaption),
                        DqModal::kOkOnly);
}

void CScoreResultDlg::message(const QString& text) {
    DqModal::messageBox(this, text, Q(kDialogMessageCaption), DqModal::kOkOnly);
}

// Replaces refused text with the score still held by the node; 7.5 goes back as 7.50.
void CScoreResultDlg::putBack(int row, int column, float stored) {
    // A paper the run could not grade has no score to put back.
    mScoreList->setItemText(row, column,
                            std::isnan(stored) ? Q(CScoreData::kNotGradedText)
                                               : QString::asprintf("%.2f", double(stored)));
}

namespace {

// Scores are typed with two decimals: a value this close to its limit is at it.
constexpr float kScoreSlack = 0.0001f;

// The sum of a paper's item scores, but for one of them.
float ItemsScore(const CScorePaperData* paper, const CScoreData* except) {
    // With except null every item counts, which addItem() uses to find what the paper has left.
    float sum = 0;
    for (const CScoreBigitemData* item : paper->children())
        if (item && item != except)
            sum += item->score();
    return sum;
}

// The child a list row stands for: rows follow child order.
CScoreData* ChildAt(CScoreData* parent, int level, int row) {
    // A row outside the children gives null instead of a node, and callers test for it.
    auto pick = [row](const auto* node) -> CScoreData* {
        return row >= 0 && row < node->childCount() ? node->childAt(row) : nullptr;
    };
    switch (level) {
    case 0:
        return pick(static_cast<CScoreResultData*>(parent));
    case 1:
        return pick(static_cast<CScorePaperData*>(parent));
    case 2:
        return pick(static_cast<CScoreBigitemData*>(parent));
    default:
        return pick(static_cast<CScoreObjectData*>(parent));
    }
}

} // namespace

// Carries a typed score into the data: it checks the text, then the limit, then asks the user, and
// only then touches a node. The list already shows the typed text, so each refusal has to put the
// stored score back. Returns 1 for a refused value and 0 otherwise, also when the row stands for
// no child.
int CScoreResultDlg::onCellEdited(int row, int column) {
    const int level = levelOf(mCurrentItem);
    CScoreData* parent = nodeOf(mCurrentItem);
    CScoreData* child = parent ? ChildAt(parent, level, row) : nullptr;
    if (!child) {
        showChildren();
        return 0;
    }
    const QString text = mScoreList->getItemText(row, column);
    if (!IsValidScoreText(text)) {
        putBack(row, column, child->score());
        message("请重新输入有效分数！");
        return 1;
    }
    const float v = text.trimmed().toFloat();
    // Limits come from sums and differences of floats, so the comparison below allows the slack:
    // with a limit of 8, a typed 8.00 passes even if the sum came out a hair lower, and 8.01 is
    // refused.
    const ScoreLimit limit = scoreLimit(level, parent, child);
    if (v > limit.value + kScoreSlack) {
        putBack(row, column, child->score());
        const QString cap = QString::asprintf("%.2f", double(limit.value));
        // The kind tells which bound was the tighter one, so the message can name the reason.
        if (limit.kind == LimitKind::Own)
            message(QString::fromUtf8("分数不能超出其自身的满分 %1！").arg(cap));
        else if (limit.kind == LimitKind::Items)
            message(QString::fromUtf8("分数不能超出其各%1所能得到的总分 %2！")
                        .arg(Q(TermText(TermItem)), cap));
        else
            message("分数不能超出其父项的总分！");
        return 1;
    }
    // The check box starts checked, so confirming once without touching it stops the question for
    // later edits. Cancel drops the edit and leaves the question on, whatever the box shows.
    if (mAskBeforeChange == 1) {
        CScoreMsgboxDlg confirm(nullptr, nullptr, nullptr);
        if (DqModal::exec(&confirm) != DqModal::kOk) {
            putBack(row, column, child->score());
            return 1;
        }
        if (confirm.dontAskAgain() == 1)
            mAskBeforeChange = 0;
    }
    // A change needs the paper's own copies of its items.
    if (level >= 1) {
        // Below the result level the edited node is one of the shared children, so parent and
        // child are looked up again after the copy; the earlier pointers would change the shared
        // nodes.
        ownPaper(mCurrentItem);
        parent = nodeOf(mCurrentItem);
        child = ChildAt(parent, level, row);
    } else {
        // Here the child is a paper, which stays the same node; only its children are copied.
        // ownPaper() works from a tree item, so the paper's item is searched for by node, since
        // the row number alone is not relied on.
        for (int i = 0; i < mCurrentItem->childCount(); ++i)
            if (nodeOf(mCurrentItem->child(i)) == child)
                ownPaper(mCurrentItem->child(i));
    }
    // Every level keeps the tables sums of their parts: the paper of its items, an item of
    // its objects, an object of its details, none above its own full score.
    switch (level) {
    case 0:
        static_cast<CScorePaperData*>(child)->setScoreAndRescale(v);
        break;
    case 1: {
        auto* item = static_cast<CScoreBigitemData*>(child);
        // The new score has to be set first, as the rescaling call takes no value of its own.
        item->setScore(v);
        item->setScoreAndRescale();
        break;
    }
    case 2:
        static_cast<CScoreBigitemData*>(parent)->setObjectScore(row, v);
        break;
    default:
        static_cast<CScoreObjectData*>(parent)->setDetailScore(row, v);
        break;
    }
    // Corrections are kept per paper: the edited row's paper when papers are listed, otherwise the
    // one above the selected item.
    noteCorrected(level == 0 ? static_cast<CScorePaperData*>(child) : paperOf(mCurrentItem));
    // Rebuilt from the nodes, because rescaling may have changed more rows than the edited one.
    showChildren();
    return 0;
}

// Finds the highest score a child may take and which bound sets it. It reads the nodes without
// changing them, so it can run before ownPaper().
CScoreResultDlg::ScoreLimit CScoreResultDlg::scoreLimit(int level, CScoreData* parent,
                                                        CScoreData* child) const {
    switch (level) {
    case 0: {
        // A paper up to its own full score, and no further than its items can hold: each up
        // to its full score, an item added by hand no more than it has.
        auto* paper = static_cast<CScorePaperData*>(child);
        if (paper->childCount() == 0)
            return {child->fullScore(), LimitKind::Parent};
        // For example, a paper of 100 with items of 40 and 50 and a hand-added item at 5 has room
        // for 95, so 95 is the limit and the items are the reason. A negative hand-added score
        // counts as 0.
        float room = 0;
        for (const CScoreBigitemData* item : paper->children())
            if (item)
                room += item->addedByHand() ? std::max(item->score(), 0.0f) : item->fullScore();
        if (room < child->fullScore())
            return {room, LimitKind::Items};
        return {child->fullScore(), LimitKind::Parent};
    }
    case 1: {
        // A score item up to its own full score, and no further than the paper's full
        // score leaves beside its other items. An item added by hand has no full score of
        // its own: it takes what remains.
        auto* paper = static_cast<CScorePaperData*>(parent);
        // The edited item's own score is left out of the sum, as it is about to be replaced. With
        // a paper of 100 and other items at 70, 30 remain: an item of 20 is held to its own 20,
        // one of 40 to the paper's 30.
        const float room = paper->fullScore() - ItemsScore(paper, child);
        if (!static_cast<CScoreBigitemData*>(child)->addedByHand() && child->fullScore() < room)
            return {child->fullScore(), LimitKind::Own};
        return {room, LimitKind::Parent};
    }
    case 2:
    default: {
        // Objects and details share their parent's current score, and each goes no higher
        // than its own full score, scaled to the item's full score as the tree is.
        const float cap = level == 2 ? static_cast<CScoreObjectData*>(child)->scoreCap()
                                     : static_cast<CScoreDetailData*>(child)->scoreCap();
        // With a cap of 6 and a parent score of 4 the limit is 4. The scores of the siblings are
        // not subtracted here; setObjectScore() and setDetailScore() receive the row and the
        // value.
        if (cap < parent->score())
            return {cap, LimitKind::Own};
        return {parent->score(), LimitKind::Parent};
    }
    }
}

// Selects the item under the pointer and offers what fits its level. Over empty space the level is
// -1, which disables both actions, so their handlers do not run with a null item.
void CScoreResultDlg::onContextMenu(const QPoint& globalPos) {
    const QPoint at = mTree->viewport()->mapFromGlobal(globalPos);
    QTreeWidgetItem* item = mTree->itemAt(at);
    if (item)
        mTree->setCurrentItem(item);
    const int level = item ? levelOf(item) : -1;
    QMenu menu(Q("评分项操作"));
    QAction* add = menu.addAction(Q("添加"));
    QAction* remove = menu.addAction(Q("删除"));
    add->setEnabled(level == 1);
    remove->setEnabled(level >= 1 && level <= 3);
    connect(add, &QAction::triggered, this, [this, item] { addItem(item); });
    connect(remove, &QAction::triggered, this, [this, item] { removeItem(item); });
    // The menu is a local object, so its actions can fire only while this call runs.
    DqModal::popupMenu(&menu, globalPos);
}

// Adds a hand-made score item to a paper. The paper's tree branch is filled before the node is
// added: filled afterwards, it would pick up the new node too, and the item would appear twice.
// With a full score of 100 and items adding up to 92, a score of 8 is accepted and 8.01 refused.
void CScoreResultDlg::addItem(QTreeWidgetItem* paperItem) {
    mScoreList->setEditable(true);
    mScoreList->setColumnEditable(kScoreColumn, true);
    if (!paperItem || levelOf(paperItem) != 1)
        return;
    CScoreInputDlg input;
    if (DqModal::exec(&input) != DqModal::kOk)
        return;
    HrString name, value;
    input.values(name, value);
    double score = 0;
    value.toDouble(score);
    // The new item's row follows the paper's items in the tree.
    fillChildren(paperItem);
    ownPaper(paperItem);
    // Read after ownPaper(), so that the sum below and the new item both work on the paper's own
    // children.
    auto* paper = static_cast<CScorePaperData*>(nodeOf(paperItem));
    // The paper's score never passes its full score: an item takes at most what remains.
    if (float(score) > paper->fullScore() - ItemsScore(paper, nullptr) + kScoreSlack) {
        message("分数不能超出其父项的总分！");
        return;
    }
    auto* item = new CScoreBigitemData(paper);
    item->setName(name);
    item->setScore(float(score));
    item->setFullScore(0);
    item->setKind(0);
    // scoreLimit() goes by this flag and not by the full score of 0, which would otherwise cap the
    // item at nothing.
    item->setAddedByHand(true);
    paper->addChild(item);
    // The paper's score stays the sum of its items', as the export writes it.
    paper->recomputeScore();
    QTreeWidgetItem* added = addTreeItem(paperItem, item, kIconDetail);
    noteCorrected(paper);
    // Moving to the new item changes the selection, which makes showChildren() list it.
    mTree->setCurrentItem(added);
}

// Removes a paper, score item or object with its node; the root cannot be removed. The sums above
// are put right on the way, and details are not reachable here as they have no tree item.
void CScoreResultDlg::removeItem(QTreeWidgetItem* item) {
    mScoreList->setEditable(true);
    mScoreList->setColumnEditable(kScoreColumn, true);
    const int level = item ? levelOf(item) : 0;
    if (level < 1 || !nodeOf(item))
        return;
    // Removing a whole paper changes none of its children, so it needs no copies; anything deeper
    // does. The node is read after this because the copy replaces it.
    if (level > 1)
        ownPaper(item);
    CScoreData* node = nodeOf(item);
    CScoreData* parent = nodeOf(item->parent());
    // Detached and the sums made right first; the tree item goes next (its selection
    // change lists the parent as it is now); the node last.
    switch (level) {
    case 1:
        mResult->removeChild(static_cast<CScorePaperData*>(node));
        // The node is deleted below, so its pointer must not stay among the corrected papers. The
        // separate flag keeps the question in done() alive even when no other paper was corrected.
        mCorrected.erase(static_cast<CScorePaperData*>(node));
        mPaperRemoved = true;
        if (const char* path = static_cast<CScorePaperData*>(node)->path().text())
            mRemovedPaths.emplace_back(path);
        break;
    case 2: {
        auto* paper = static_cast<CScorePaperData*>(parent);
        paper->removeChild(static_cast<CScoreBigitemData*>(node));
        paper->recomputeScore();
        noteCorrected(paper);
        break;
    }
    default: {
        // The item loses what the object brought it, no more: points an item holds beyond
        // its objects' (a score set by hand, objects without a share) stay. Its full score
        // loses the object's share, so that the others keep their full scores as graded.
        // The paper's score stays the sum of its items', as the tables write it.
        auto* scoreItem = static_cast<CScoreBigitemData*>(parent);
        auto* object = static_cast<CScoreObjectData*>(node);
        // Taken while the object still belongs to the item, because the cap is scaled to the
        // item's full score, which changes below.
        const float share = object->scoreCap();
        scoreItem->removeChild(object);
        float full = scoreItem->fullScore() - share;
        // A rest within the slack is rounding and becomes 0. This also keeps the upper bound from
        // going negative, which std::clamp needs since its lower bound is 0.
        full = full > kScoreSlack ? full : 0.0f;
        scoreItem->setFullScore(full);
        // Emptied or not, a graded item stays within its full score.
        scoreItem->setScore(std::clamp(scoreItem->score() - object->score(), 0.0f, full));
        if (auto* paper = dynamic_cast<CScorePaperData*>(scoreItem->parent())) {
            paper->recomputeScore();
            noteCorrected(paper);
        }
        break;
    }
    }
    // Cleared before the tree item is deleted, so no handler that runs during the deletion finds a
    // dangling pointer.
    if (mCurrentItem == item)
        mCurrentItem = nullptr;
    delete item;
    delete node;
    // If the deletion left nothing selected, the tree's current item is selected so that the list
    // has a parent to show.
    if (mTree->selectedItems().isEmpty() && mTree->currentItem())
        mTree->currentItem()->setSelected(true);
    showChildren();
    // Removing the last paper leaves nothing to export.
    control<QPushButton>(kExport)->setEnabled(mResult->childCount() > 0);
}
