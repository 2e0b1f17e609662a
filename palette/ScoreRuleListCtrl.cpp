/*
 * Shows the score items of the sample named by the current-sample path, with icon, name and score,
 * and puts their number and total into the column titles. Rows keep no pointer to their item; it
 * is found again by the name in the first column. A left click rebuilds the current-sample path
 * around the chosen item, while edit, delete and highlight fill other slots of the context. In
 * each case the slots are filled first, then the focus goes to the host, then the command is
 * invoked.
 */
#include "palette/ScoreRuleListCtrl.h"

#include "core/ArgumentPaths.h"
#include "core/CommandEngine.h"
#include "core/Folders.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "platform/ui/DqModal.h"
#include "rules/ArgumentPathBuilders.h"
#include "rules/RuleTrees.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

#include <QHeaderView>
#include <QPainter>
#include <new>

namespace {

// Score items in the icon strip's order: graphic, layer, text style, dimension
// style, linetype, system variable, included object, centre line, two spare kinds,
// subjective, and three spare cells. Each cell: a colour and a letter.
struct IconCell {
    // Written as 0xRRGGBB without alpha; QColor::fromRgb() ignores the alpha part and paints the
    // colour opaque.
    QRgb color;
    const char* letter;
};
constexpr IconCell kIconCells[14] = {
    {0x2e7d32, "G"}, {0x1565c0, "L"}, {0x6a1b9a, "T"}, {0xad1457, "D"}, {0x00838f, "Y"},
    {0xef6c00, "V"}, {0x4e342e, "I"}, {0xc62828, "C"}, {0x546e7a, "X"}, {0x546e7a, "Y"},
    {0x283593, "S"}, {0x757575, ""},  {0x757575, ""},  {0x757575, ""},
};

// Gives an empty name when the chain has no file node. The cast relies on FindPathNode() returning
// a node of the kind asked for.
HrString SampleNameOfPath(PathObjectBase* chain) {
    PathObjectBase* node = FindPathNode(chain, PathKind_FileName);
    auto* file = static_cast<FileNamePathObject*>(node);
    return file ? file->fileName() : HrString();
}

// A null item is accepted and makes a node without a rule, which ItemOfPath() reads back as no
// item.
ScoreRulePathObject* NewRuleNode(VkScoreRule* item) {
    auto* node = new (std::nothrow) ScoreRulePathObject();
    if (node)
        node->setRule(item);
    return node;
}

// The sample's file node, the item's node and a plain step, into an empty slot; false
// when the file node could not be made.
bool StoreItemPath(PathObjectBase** slot, VkScoreSampleRule* sample, VkScoreRule* item) {
    auto* file = new (std::nothrow) FileNamePathObject();
    if (!file)
        return false;
    file->setFileName(sample->getTag());
    *slot = file;
    if (auto* node = NewRuleNode(item))
        file->append(node);
    file->appendPlainStep();
    return true;
}

VkScoreRule* ItemOfPath(PathObjectBase* chain) {
    auto* node = static_cast<ScoreRulePathObject*>(FindPathNode(chain, PathKind_ScoreRule));
    return node ? node->rule() : nullptr;
}

// The box around the centres of the item's valid objects.
DnDbExtents ItemBox(VkScoreRule* item) {
    // Each object adds just the middle of its own box: one reaching from (0,0,0) to (4,2,0) adds
    // (2,1,0). An item with a single usable object therefore gives a box without size, and an item
    // with none a box to which no point was added.
    DnDbExtents box;
    for (VkScoreObjectRule* object : item->objectRules()) {
        if (!object || !object->isValid())
            continue;
        const DnDbExtents objectBox = object->entityExtents();
        if (!objectBox.isValid())
            continue;
        const DnGePoint3d& a = objectBox.minPoint();
        const DnGePoint3d& b = objectBox.maxPoint();
        box.addPoint(DnGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    }
    return box;
}

} // namespace

QPixmap BuiltInRuleTypeStrip() {
    // 14 cells of 16 pixels make the width of 224, the same layout that LoadRuleTypeIcons() cuts
    // apart.
    QPixmap strip(224, 16);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    for (int i = 0; i < 14; ++i) {
        // One pixel on each side of the cell stays white: cell 3 takes x 48 to 63 and is painted
        // from 49 to 62.
        const QRect cell(i * 16 + 1, 1, 14, 14);
        painter.fillRect(cell, QColor::fromRgb(kIconCells[i].color));
        painter.setPen(Qt::white);
        painter.drawText(cell, Qt::AlignCenter, QString::fromLatin1(kIconCells[i].letter));
    }
    return strip;
}

QList<QPixmap> LoadRuleTypeIcons() {
    // The file name is joined on as it is, so the folder text has to end with a separator.
    QPixmap strip(ToQ(GetResourceFolder()) + QString::fromUtf8("RuleType.bmp"));
    // A missing or unreadable bitmap, or one smaller than a single icon, falls back to the
    // built-in strip, so there is at least one icon.
    if (strip.isNull() || strip.width() < 16 || strip.height() < 16)
        strip = BuiltInRuleTypeStrip();
    QList<QPixmap> icons;
    // A remainder narrower than 16 pixels is dropped: a strip 230 wide gives 14 icons.
    for (int x = 0; x + 16 <= strip.width(); x += 16)
        icons.push_back(strip.copy(x, 0, 16, 16));
    return icons;
}

CScoreRuleListCtrl::CScoreRuleListCtrl(QWidget* parent) : CScoreListCtrl("评分项列表", parent) {}

void CScoreRuleListCtrl::initColumns() {
    mIcons = LoadRuleTypeIcons();
    setIconSize(QSize(16, 16));
    ScoreAppContext* context = ScoreAppContext::instance();
    const HrString term = context ? context->term(TermItem) : HrString();
    // Without the term no columns are made, and refresh() then leaves the list alone because it
    // asks for two columns.
    if (term.isEmpty()) {
        NoteUnexpected();
        return;
    }
    setShowGrid(true);
    setColumnCount(2);
    setColumnTitle(0, ToQ(term));
    setColumnTitle(1, QString::fromUtf8("分值"));
    setColumnWidth(0, 80);
    setColumnWidth(1, 70);
}

VkScoreSampleRule* CScoreRuleListCtrl::shownSample() const {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return nullptr;
    // The sample is resolved from the path on each call, so the list holds no pointer that a
    // command could leave dangling.
    const HrString name = SampleNameOfPath(*context->currentSamplePath());
    return name.isEmpty() ? nullptr : context->rules()->findSample(name);
}

// The row's text is the only link to the item, so the first column must hold the unchanged item
// name.
VkScoreRule* CScoreRuleListCtrl::rowItem(int row) const {
    VkScoreSampleRule* sample = shownSample();
    if (!sample || row < 0 || row >= rowCount())
        return nullptr;
    return sample->findScoreRule(ToHr(rowText(row)));
}

void CScoreRuleListCtrl::refresh() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || columnCount() < 2)
        return;
    VkScoreSampleRule* sample = shownSample();
    const HrString term = context->term(TermItem);
    // With a sample but no term, the rows and titles stay as they are and only the current row is
    // searched for again below. With neither, nothing changes.
    if (term.isEmpty()) {
        NoteUnexpected();
        if (!sample)
            return;
    } else if (!sample) {
        setColumnTitle(0, ToQ(term));
        setColumnTitle(1, QString::fromUtf8("分值"));
        mCurrentItem = -1;
        setRowCount(0);
        return;
    } else {
        setRowCount(0);
        if (sample->scoreRules().empty()) {
            setColumnTitle(0, ToQ(term));
            setColumnTitle(1, QString::fromUtf8("分值"));
        } else {
            setUpdatesEnabled(false);
            // Rows, count and total cover the visible kinds only; a hidden item takes no row and
            // adds nothing to the sum.
            int n = 0;
            double total = 0;
            for (VkScoreRule* item : sample->scoreRules()) {
                if (!item || !context->rules()->isRuleTypeVisible(item->itemType()))
                    continue;
                const int icon = RuleTypeToIndex(item->itemType());
                if (insertRow(n, ToQ(item->name()), icon) < 0)
                    continue;
                // An index outside the loaded strip leaves the row without an icon but keeps the
                // row.
                if (icon >= 0 && icon < mIcons.size())
                    this->item(n, 0)->setIcon(QIcon(mIcons[icon]));
                setCellText(n, 1, QString::asprintf("%.2f", item->score()));
                total += item->score();
                ++n;
            }
            // Two shown items of 10 and 5.5 put "(2)" before the term and "(15.50)" before the
            // score title.
            setColumnTitle(0, QString("(%1)").arg(n) + ToQ(term));
            setColumnTitle(1, QString::asprintf("(%.2f)", total) + QString::fromUtf8("分值"));
            setUpdatesEnabled(true);
        }
    }
    // Matched by name, since the rows may just have been rebuilt. An item whose kind is hidden has
    // no row, so the value stays -1.
    mCurrentItem = -1;
    if (VkScoreRule* current = ItemOfPath(*context->currentSamplePath())) {
        const QString name = ToQ(current->name());
        for (int row = 0; row < rowCount() && mCurrentItem < 0; ++row)
            if (rowText(row) == name)
                mCurrentItem = row;
    }
    ensureCurrentVisible();
}

// Switches the current item. A click on the row of the item that is current already
// does nothing; any other row switches, also the row last clicked when it now holds
// another item (after a delete or a switch of rule file or sample).
void CScoreRuleListCtrl::leftClick(const QPoint& point) {
    ScoreAppContext* context = ScoreAppContext::instance();
    const int row = rowAt(point);
    if (!context || row < 0)
        return;
    mCurrentItem = row;
    const QString text = rowText(row);
    VkScoreRule* current = ItemOfPath(*context->currentSamplePath());
    if (current && ToQ(current->name()) == text)
        return;
    // The sample name has to be taken out before the next line frees the chain that holds it.
    const HrString sampleName = SampleNameOfPath(*context->currentSamplePath());
    FreePathChain(context->currentSamplePath());
    auto* file = new (std::nothrow) FileNamePathObject();
    if (file) {
        file->setFileName(sampleName);
        *context->currentSamplePath() = file;
        // The new chain is the file node, the item's node and a plain step; if the sample is not
        // found, the item's node is left out.
        if (VkScoreSampleRule* sample = context->rules()->findSample(sampleName)) {
            auto* node = NewRuleNode(sample->findScoreRule(ToHr(text)));
            if (node)
                file->append(node);
        }
        file->appendPlainStep();
    }
    releaseFocus();
    InvokeCommandById(commandId("SwitchCurScoreRule"));
}

PanelMenuItems CScoreRuleListCtrl::prepareMenu(const QPoint& point) {
    ScoreAppContext* context = ScoreAppContext::instance();
    // Set ahead of the checks; when they end in an empty menu, openContextMenu() clears it again.
    mClickedItem = rowAt(point);
    if (!mActive || !context)
        return {};
    VkScoreSampleRule* sample = context->rules()->currentSample();
    ScoreItemMenuState state;
    state.hasSample = sample != nullptr;
    state.sampleHasItems = sample && !sample->scoreRules().empty();
    state.rowHit = mClickedItem >= 0;
    if (sample && state.rowHit) {
        VkScoreRule* item = sample->findScoreRule(ToHr(rowText(mClickedItem).left(499)));
        state.rowIsEntityItem = item && item->isEntityItem();
    }
    const HrString term = context->term(TermHighlight);
    // A missing term is noted, but the menu still opens.
    if (term.isEmpty())
        NoteUnexpected();
    state.highlightTerm = ToQ(term);
    return ScoreItemMenu(state);
}

// The first three items concern no row and invoke their command at once. The last three go to
// functions of their own, which must read the clicked row before releaseFocus() clears it.
void CScoreRuleListCtrl::runMenuItem(int id) {
    switch (id) {
    case kSiNew:
        releaseFocus();
        InvokeCommandById(commandId("EditRule"));
        break;
    case kSiAddTopology:
        releaseFocus();
        InvokeCommandById(commandId("EditTopoBetweenRules"));
        break;
    case kSiHighlightAll:
        releaseFocus();
        InvokeCommandById(commandId("HighlightAllScoreRule"));
        break;
    case kSiEdit:
        editItem();
        break;
    case kSiDelete:
        deleteItem();
        break;
    case kSiHighlight:
        highlightItem();
        break;
    default:
        break;
    }
}

void CScoreRuleListCtrl::editItem() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (mClickedItem < 0 || !context)
        return;
    const QString text = rowText(mClickedItem);
    // The slot's file node carries the item's name here, not a file name. Without a stored path no
    // command runs.
    if (text.isEmpty() || !StoreFilePath(context->ruleFilePath(), ToHr(text)))
        return;
    releaseFocus();
    InvokeCommandById(commandId("ModifyAndRenameScoreRule"));
}

void CScoreRuleListCtrl::deleteItem() {
    ScoreAppContext* context = ScoreAppContext::instance();
    const int row = mClickedItem;
    if (row < 0 || !context)
        return;
    // Row 0 stands in as the current row until refresh() searches for the current item again.
    if (row == mCurrentItem)
        mCurrentItem = 0;
    // Both lookups go through the current-sample path, so they come before that path is changed
    // below.
    VkScoreSampleRule* sample = shownSample();
    VkScoreRule* item = rowItem(row);
    // Freed before it is known whether the item exists, so an older request cannot stay in the
    // slot.
    FreePathChain(context->removePath());
    if (sample && item) {
        StoreItemPath(context->removePath(), sample, item);
        // Move the current-sample path off the item before it goes.
        PathObjectBase* chain = *context->currentSamplePath();
        // The path is moved only if it names the very item being deleted; with another item
        // current it stays as it is.
        if (FindPathNode(chain, PathKind_FileName) && ItemOfPath(chain) == item) {
            // Taken out first, because both branches below free the chain.
            const HrString name = SampleNameOfPath(chain);
            auto* parent = static_cast<VkScoreSampleRule*>(item->parent());
            // If this is the sample's last item, the path keeps just the sample's name.
            if (!parent || parent->scoreRules().size() < 2) {
                StoreFilePath(context->currentSamplePath(), name);
            } else {
                // Picks the first item that is not being deleted: of A, B and C, deleting A
                // selects B, and deleting C selects A.
                VkScoreRule* next = parent->scoreRules()[0] == item ? parent->scoreRules()[1]
                                                                    : parent->scoreRules()[0];
                FreePathChain(context->currentSamplePath());
                *context->currentSamplePath() =
                    MakeObjectPath(name, next, next ? next->firstObjectRule() : nullptr);
            }
        }
    }
    releaseFocus();
    InvokeCommandById(commandId("RemoveFrom"));
}

void CScoreRuleListCtrl::highlightItem() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (mClickedItem < 0 || !context)
        return;
    // A filled slot means a highlight is still on. Stopping here makes the user cancel it first
    // and guarantees StoreItemPath() the empty slot it expects.
    if (*context->highlightPath()) {
        DqModal::messageBox(this,
                            QString::fromUtf8("请先取消已经高亮的对象，\n再进行新的对象的高亮！"),
                            QString::fromUtf8("警告"), DqModal::kOkOnly, DqModal::kWarning);
        return;
    }
    VkScoreSampleRule* sample = shownSample();
    VkScoreRule* item = rowItem(mClickedItem);
    if (sample && item) {
        if (StoreItemPath(context->highlightPath(), sample, item)) {
            // The rectangle is replaced only once the item's path is stored, so the two slots
            // describe the same item.
            FreePathChain(context->boundRectPath());
            if (auto* box = new (std::nothrow) BoundRectPathObject()) {
                box->setExtents(ItemBox(item));
                *context->boundRectPath() = box;
                box->appendPlainStep();
            }
        }
    }
    releaseFocus();
    InvokeCommandById(commandId("HighlightScoreRule"));
}
