/*
 * Builds the main panel and keeps its lists, captions and buttons in step with the work state held
 * by ScoreAppContext. create() makes all five lists once; afterwards refreshPanel() picks up to
 * three of them, writes the choice into mPlaces, shows them and then sets the buttons. mPlaces is
 * the shared record: fitToSize() fills in the rectangles, assignPlace() the list, caption and
 * active flag, and showPlaces(), resizeEvent() and paintEvent() read it. Clicks and double clicks
 * flow the other way, checking the work state and then changing the mode or starting a command by
 * its id.
 */
#include "palette/VkUiScoreMainDlgLeftBar.h"

#include "core/ArgumentPaths.h"
#include "core/ScoreAppContext.h"
#include "core/ScoreUtils.h"
#include "dialogs/DialogTemplate.h"
#include "palette/ExamPaperListCtrl.h"
#include "palette/GuiThread.h"
#include "palette/RuleFileListCtrl.h"
#include "palette/ScoreRuleListCtrl.h"
#include "palette/TopologyListCtrls.h"
#include "platform/host/dned.h"
#include "rules/RuleTrees.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace {

// Template of the panel, 113 x 279 dialog units. Below it the lists give up height down to
// a header and two rows each, and a little width for a scroll bar beside them.
constexpr QSize kTemplateSize(113, 279);
constexpr int kListUnits = 67, kLeastListUnits = 34;
// Each of the three stacked lists may shrink from 67 to 34 units, which gives back 3 * 33 = 99, so
// the least height is 279 - 99 = 180 units.
constexpr QSize kLeastSize(97, 279 - 3 * (kListUnits - kLeastListUnits));
// One control of the template: the id becomes the object name, units are dialog units that
// Pixels() must convert before use, and text is UTF-8.
struct TemplateControl {
    int id;
    QRect units;
    const char* text;
};
constexpr TemplateControl kCaptions[3] = {{3529, {5, 3, 85, 12}, "评分规则文件库"},
                                          {3530, {5, 90, 85, 12}, "评分项列表"},
                                          {3531, {5, 177, 85, 12}, "试卷库"}};
// Lists by panel index, with the place rectangle each control covers.
constexpr TemplateControl kLists[5] = {{3532, {5, 19, 103, 67}, ""},
                                       {3533, {5, 106, 103, 67}, ""},
                                       {3536, {5, 193, 103, 67}, ""},
                                       {3534, {5, 193, 103, 67}, ""},
                                       {3535, {5, 193, 103, 67}, ""}};
constexpr TemplateControl kScoreButtonControl = {3537, {13, 265, 38, 14}, "评分"};
constexpr TemplateControl kModeButtonControl = {3538, {60, 265, 38, 14}, "自动模式"};

const QColor kCurrentBack(0, 64, 128);
const QColor kClickedBack(96, 96, 96);
const QColor kHighlightText(255, 128, 0);

// Paints a list's current row and its right-clicked row; all others black on white.
class RowPainter : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent, so it deletes the delegate and mList stays valid for
    // the delegate's whole life.
    explicit RowPainter(CScoreListCtrl* list) : QStyledItemDelegate(list), mList(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base fills the option from the model first; run later, it could overwrite the
        // colours set below.
        QStyledItemDelegate::initStyleOption(option, index);
        QColor text = Qt::black, back = Qt::white;
        // The current row is tested first, so a row that is both current and right-clicked gets
        // the current row's background.
        if (index.row() == mList->currentItem()) {
            text = kHighlightText;
            back = kCurrentBack;
        } else if (index.row() == mList->clickedItem()) {
            text = kHighlightText;
            back = kClickedBack;
        }
        option->backgroundBrush = back;
        option->palette.setColor(QPalette::Text, text);
    }

private:
    CScoreListCtrl* mList;
};

// The index is the same one that selects the entry in kLists, so the two must keep the same order.
// Any index without a case of its own gives the match list.
CScoreListCtrl* MakeList(int index, QWidget* parent) {
    switch (index) {
    case kListRuleFiles:
        return new CRuleFileListCtrl(parent);
    case kListScoreItems:
        return new CScoreRuleListCtrl(parent);
    case kListExamPapers:
        return new CExamPaperListCtrl(parent);
    case kListTopology:
        return new CRuleToposListCtrl(parent);
    default:
        return new CScoreTopoMatchListCtrl(parent);
    }
}

// The dialogs' one conversion, so the panel and the dialogs scale alike.
QRect Pixels(const QRect& units) {
    return DialogUnits::toPixels(units.x(), units.y(), units.width(), units.height());
}

} // namespace

CVkUiScoreMainDlgLeftBar::CVkUiScoreMainDlgLeftBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CVkUiScoreMainDlgLeftBar"));
}

CVkUiScoreMainDlgLeftBar::~CVkUiScoreMainDlgLeftBar() = default;

QSize CVkUiScoreMainDlgLeftBar::templateSize() {
    return Pixels(QRect(QPoint(0, 0), kTemplateSize)).size();
}

QSize CVkUiScoreMainDlgLeftBar::leastSize() {
    return Pixels(QRect(QPoint(0, 0), kLeastSize)).size();
}

// Must run once before the panel is used: the constructor makes no controls, and the other methods
// find null pointers until then.
bool CVkUiScoreMainDlgLeftBar::create() {
    setMinimumSize(leastSize());
    resize(templateSize());
    for (int i = 0; i < 5; ++i) {
        mLists[i] = MakeList(i, this);
        mLists[i]->setObjectName(QString::number(kLists[i].id));
        mLists[i]->setGeometry(Pixels(kLists[i].units));
        mLists[i]->setItemDelegate(new RowPainter(mLists[i]));
        // The lists, both buttons and the panel itself all pass their events through
        // eventFilter(), since a filter set on a parent does not see the key presses sent to its
        // children.
        mLists[i]->installEventFilter(this);
    }
    mModeButton = new QPushButton(QString::fromUtf8(kModeButtonControl.text), this);
    mModeButton->setObjectName(QString::number(kModeButtonControl.id));
    mScoreButton = new QPushButton(QString::fromUtf8(kScoreButtonControl.text), this);
    mScoreButton->setObjectName(QString::number(kScoreButtonControl.id));
    for (QPushButton* button : {mScoreButton, mModeButton}) {
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
    connect(mScoreButton, &QPushButton::clicked, this, [this] { onScoreClicked(); });
    connect(mModeButton, &QPushButton::clicked, this, [this] { onModeClicked(); });
    // Of the five lists, just these two answer a double click.
    connect(mLists[kListRuleFiles], &CScoreListCtrl::rowDoubleClicked, this,
            [this](int row) { onRuleFileDoubleClicked(row); });
    connect(mLists[kListScoreItems], &CScoreListCtrl::rowDoubleClicked, this,
            [this](int row) { onScoreItemDoubleClicked(row); });
    for (CScoreListCtrl* list : mLists)
        list->initColumns();
    for (int i = 0; i < 3; ++i) {
        mCaptions[i] = new QLabel(QString::fromUtf8(kCaptions[i].text), this);
        mCaptions[i]->setObjectName(QString::number(kCaptions[i].id));
        mCaptions[i]->setAlignment(Qt::AlignCenter);
        mCaptions[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // fitToSize() gives the places their rectangles. No place has a list yet, so showPlaces()
    // merely hides all five lists, and they stay hidden until refreshPanel() assigns some.
    fitToSize();
    showPlaces();
    installEventFilter(this);
    return true;
}

// Works out everything from the template again on each call, so repeated resizing adds up no
// rounding errors. It moves captions and buttons itself but only records the list rectangles; the
// callers apply those.
void CVkUiScoreMainDlgLeftBar::fitToSize() {
    // Resizes that come before create() has made the controls are ignored; create() calls this
    // itself at its end.
    if (!mScoreButton)
        return;
    // Negative: narrower or lower than the template, never below the least size.
    const QSize base = templateSize(), least = leastSize();
    const int wider = std::max(least.width(), width()) - base.width();
    const int taller = std::max(least.height(), height()) - base.height();
    int below = 0; // how far the template's place is moved down
    for (int i = 0; i < 3; ++i) {
        // The last place takes the remainder so that the three shares add up to taller. 100 splits
        // into 33, 33 and 34; -50 splits into -16, -16 and -18, as C++ division rounds toward
        // zero.
        const int grows = taller / 3 + (i == 2 ? taller % 3 : 0);
        mCaptions[i]->setGeometry(
            Pixels(kCaptions[i].units).translated(0, below).adjusted(0, 0, wider, 0));
        mPlaces[i].rect = Pixels(kLists[i].units).translated(0, below).adjusted(0, 0, wider, grows);
        // Added after the place is set, so a place's own growth moves only what lies below it.
        // With taller = 100 the places move down by 0, 33 and 66, and the buttons by 100.
        below += grows;
    }
    // The buttons keep their size; moving both by half the extra width keeps the pair where it was
    // relative to the middle.
    for (auto [button, control] : {std::pair{mScoreButton, &kScoreButtonControl},
                                   std::pair{mModeButton, &kModeButtonControl}})
        button->setGeometry(Pixels(control->units).translated(wider / 2, below));
}

void CVkUiScoreMainDlgLeftBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToSize();
    // Only lists on show are moved here; a hidden one gets its rectangle from showPlaces() when
    // its turn comes.
    for (const ListPlace& p : mPlaces)
        if (p.shown && p.list >= 0 && p.list <= 4 && mLists[p.list])
            mLists[p.list]->setGeometry(p.rect);
    update();
}

CScoreListCtrl* CVkUiScoreMainDlgLeftBar::list(int index) const {
    return index >= 0 && index < 5 ? mLists[index] : nullptr;
}

void CVkUiScoreMainDlgLeftBar::refreshPanel() {
    RunOnGuiThread([this] {
        ScoreAppContext* context = ScoreAppContext::instance();
        if (context && context->uiStyle() == 1)
            layoutNarrow();
        else
            layoutWide();
        showPlaces();
        // The button look depends on the row count of the score item list, so it is worked out
        // after showPlaces() has refreshed the visible lists.
        updateStateDisplay();
        repaint();
    });
}

void CVkUiScoreMainDlgLeftBar::updateModeButton() {
    RunOnGuiThread([this] {
        ScoreAppContext* context = ScoreAppContext::instance();
        // Without a context the button shows the text for the manual mode.
        if (mModeButton)
            mModeButton->setText(ModeButtonText(context && context->isAutoMode()));
    });
}

// Records which list a place shows without touching the screen; showPlaces() must follow. A place
// number outside 0..2 is ignored, while a list number outside 0..4 empties the place. The
// rectangle is kept in both cases, as it belongs to the place and not to the list.
void CVkUiScoreMainDlgLeftBar::assignPlace(int place, int list, bool active) {
    if (place < 0 || place > 2)
        return;
    ListPlace& p = mPlaces[place];
    if (list < 0 || list > 4 || !mLists[list]) {
        p.shown = false;
        p.active = false;
        p.list = -1;
        p.caption.clear();
        return;
    }
    p.shown = true;
    p.active = active;
    p.list = list;
    p.caption = ToQ(mLists[list]->title());
    mLists[list]->setActive(active);
}

// All lists are hidden first, because several share the lowest place and the one shown there
// before may no longer be assigned.
void CVkUiScoreMainDlgLeftBar::showPlaces() {
    for (CScoreListCtrl* list : mLists)
        if (list)
            list->hide();
    for (int i = 0; i < 3; ++i) {
        ListPlace& p = mPlaces[i];
        if (p.list < 0 || p.list > 4 || !mLists[p.list])
            continue;
        mCaptions[i]->setText(QString());
        if (!p.shown)
            continue;
        mCaptions[i]->setText(p.caption);
        CScoreListCtrl* list = mLists[p.list];
        list->setGeometry(p.rect);
        list->show();
        list->refresh();
    }
}

void CVkUiScoreMainDlgLeftBar::applyLayout(const PanelPlaces& places) {
    // The places then stay as the last layout left them, though refreshPanel() still shows and
    // refreshes their lists.
    if (places.unchanged)
        return;
    for (int i = 0; i < 3; ++i)
        assignPlace(i, places.place[i].list, places.place[i].active);
}

void CVkUiScoreMainDlgLeftBar::layoutNarrow() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    applyLayout(PanelPlacesFor(context->workState(), context->rules()->currentSample() != nullptr));
}

// Style 0 has no layout of its own: it shows the same places as style 1.
void CVkUiScoreMainDlgLeftBar::layoutWide() {
    layoutNarrow();
}

void CVkUiScoreMainDlgLeftBar::updateStateDisplay() {
    // Both styles share the button table (style 0 has none of its own).
    showStateNarrow();
}

void CVkUiScoreMainDlgLeftBar::showStateNarrow() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context || !mScoreButton || !mModeButton)
        return;
    const int rows = mLists[kListScoreItems] ? mLists[kListScoreItems]->rowCount() : 0;
    const PanelButtons b = PanelButtonsFor(context->workState(), context->isAutoMode(), rows);
    // An empty text or a negative enabled value means the button keeps what it has; 1 enables it
    // and 0 disables it.
    auto apply = [](QPushButton* button, const ButtonLook& look) {
        if (!look.text.isEmpty())
            button->setText(look.text);
        if (look.enabled >= 0)
            button->setEnabled(look.enabled == 1);
    };
    apply(mScoreButton, b.score);
    apply(mModeButton, b.mode);
    // Done last, so the buttons keep the look of the state that asked for the reset.
    if (b.resetToIdle)
        context->setWorkState(WorkStateIdle);
}

void CVkUiScoreMainDlgLeftBar::focusDrawingView() {
    if (QWidget* view = dnedGetDftnDwgView())
        view->setFocus();
    else
        NoteUnexpected();
}

void CVkUiScoreMainDlgLeftBar::onScoreClicked() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    // Focus moves out of the panel and into the drawing view before the command is invoked.
    focusDrawingView();
    InvokeCommandById(context->isAutoMode() ? commandId("AutoScoreExamToWork")
                                            : commandId("ScoreExamToWork"));
}

void CVkUiScoreMainDlgLeftBar::onModeClicked() {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    const int state = context->workState();
    // The button has two jobs. Outside the range from WorkStateRulesChecked to WorkStateScored it
    // switches the mode; inside it, both ends included, it invokes the command that quits the
    // scoring work.
    if (state < WorkStateRulesChecked || state > WorkStateScored) {
        context->setAutoMode(!context->isAutoMode());
        updateModeButton();
        return;
    }
    focusDrawingView();
    InvokeCommandById(commandId("QuitScoreWork"));
}

// Shared by both lists: nothing happens without a context, a valid row, a current sample and some
// text in the row.
void CVkUiScoreMainDlgLeftBar::doubleClicked(int listIndex, int row, CommandId command) {
    ScoreAppContext* context = ScoreAppContext::instance();
    CScoreListCtrl* list = this->list(listIndex);
    if (!context || !list || row < 0 || !context->rules()->currentSample())
        return;
    const QString text = list->rowText(row);
    if (text.isEmpty())
        return;
    // The row's text is stored in the context before the command is invoked, since the command is
    // given only its id and not the row.
    StoreFilePath(context->ruleFilePath(), ToHr(text));
    focusDrawingView();
    InvokeCommandById(command);
}

void CVkUiScoreMainDlgLeftBar::onRuleFileDoubleClicked(int row) {
    ScoreAppContext* context = ScoreAppContext::instance();
    // Rule files react only in the idle and rule editing states; score items, below, only while
    // rules are edited.
    if (context &&
        (context->workState() == WorkStateIdle || context->workState() == WorkStateRuleEditing))
        doubleClicked(kListRuleFiles, row, commandId("RuleFileListDoubleClick"));
}

void CVkUiScoreMainDlgLeftBar::onScoreItemDoubleClicked(int row) {
    ScoreAppContext* context = ScoreAppContext::instance();
    if (context && context->workState() == WorkStateRuleEditing)
        doubleClicked(kListScoreItems, row, commandId("ModifyAndRenameScoreRule"));
}

void CVkUiScoreMainDlgLeftBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    ScoreAppContext* context = ScoreAppContext::instance();
    if (!context)
        return;
    // The colour is packed with red in the lowest byte: 0x0080FF gives red 255, green 128 and blue
    // 0.
    const int colorRef = context->color(3);
    QPen pen(QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF));
    pen.setWidth(context->activeWindowLineWidth());
    QPainter painter(this);
    painter.setPen(pen);
    for (const ListPlace& p : mPlaces) {
        if (!p.shown || p.list < 0 || p.list > 4 || !p.active || !mLists[p.list])
            continue;
        // Child widgets are painted over their parent, so the frame runs one pixel outside the
        // list, where the list does not cover it.
        const QRect r = mLists[p.list]->geometry().adjusted(-1, -1, 1, 1);
        const QPoint corners[5] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(),
                                   r.topLeft()};
        painter.drawPolyline(corners, 5);
    }
}

// Escape and Return do nothing anywhere in the panel.
bool CVkUiScoreMainDlgLeftBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad, so both are needed.
        // Returning true ends the event here; all other events go on to the base class.
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
