/*
 * Builds the grid once, when create() runs initDialog(), so the candidates and the GsHelp have to
 * be set before that call. View i stands for candidate i throughout, which lets one index serve
 * layout, hit test and selection. Scrolling moves the child widgets themselves: actions of the bar
 * become scroll requests, and these turn into a pixel shift of the views and a new mPosition.
 * placeAt() lays the grid out from the top again and resets the scroll state with it.
 */
#include "dialogs/CMatchViewsDlg.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "core/SCalExtents.h"
#include "dialogs/CMatchViewCtrl.h"
#include "dialogs/GsHelp.h"
#include "dialogs/SharedBitmaps.h"

namespace {

constexpr const char* kCellStatic = "cellStatic";
constexpr ControlRow kControls[] = {
    // Only its size is used: the size of one grid cell.
    {ControlKind::Static, kCellStatic, "", 7, 7, 142, 95},
};
constexpr DialogTemplate kTemplate{35026, "", 600, 300, kControls, /*paintsBitmap=*/true};

constexpr int kIdFirstView = 900;
constexpr int kDefaultScrollMaximum = 20;
const QColor kCellFrameColour(186, 74, 74);
constexpr int kFramePen = 5;

} // namespace

CMatchViewsDlg::CMatchViewsDlg() : TemplateDialog(kTemplate) {
    // Hidden, the static still keeps its geometry, which cellRect() reads later as the cell size
    // in pixels.
    control<QWidget>(kCellStatic)->hide();
    mScrollBar = new QScrollBar(Qt::Vertical, this);
    mScrollBar->setObjectName("scrollBar");
    mScrollBar->setGeometry(DialogUnits::toPixels(588, 0, 10, 300));
    // actionTriggered comes before the bar takes over its new value, so scroll() can still correct
    // the slider position.
    connect(mScrollBar, &QAbstractSlider::actionTriggered, this, &CMatchViewsDlg::onScrollAction);
}

CMatchViewsDlg::~CMatchViewsDlg() {
    // The views are Qt children of the dialog too; deleting one takes it off the child list, so
    // the base destructor does not delete it again.
    for (CMatchViewCtrl* view : mViews)
        delete view;
    mViews.clear();
    mCandidates = nullptr;
    mGsHelp = nullptr;
}

bool CMatchViewsDlg::create(QWidget* owner) {
    if (!owner)
        return false;
    setParent(owner, Qt::Widget);
    // The return value tells only that there was an owner; the result of initDialog() is not
    // passed on.
    initDialog();
    return true;
}

QRect CMatchViewsDlg::cellRect() const {
    const QWidget* cell = control<QWidget>(kCellStatic);
    return cell ? cell->geometry() : QRect();
}

bool CMatchViewsDlg::createViewControls() {
    const QRect f = cellRect();
    // The width is a divisor below, so an empty cell has to stop here.
    if (f.width() <= 0 || !mCandidates)
        return false;
    const int n = int(mCandidates->size());
    mColumns = std::max(1, width() / f.width());
    // A partly filled last row counts as well: 7 views in 4 columns give 1 + 1 = 2 rows.
    mRows = n / mColumns + (n % mColumns ? 1 : 0);
    for (int i = 0; i < n; ++i) {
        auto* view = new CMatchViewCtrl(i, this);
        view->setObjectName(QString("view%1").arg(kIdFirstView + i));
        view->setGeometry(f);
        view->show();
        view->loadCursors();
        mViews.push_back(view);
    }
    layoutViews(width());
    return !mViews.empty();
}

void CMatchViewsDlg::attachViews() {
    if (!mCandidates || !mGsHelp)
        return;
    // A null candidate is left out of both lists together, so entries of equal index still belong
    // to each other; its control stays in the grid as an empty cell.
    std::vector<const SCalExtents*> boxes;
    std::vector<CMatchViewCtrl*> controls;
    for (size_t i = 0; i < mCandidates->size(); ++i)
        if (IndexedExtents* c = (*mCandidates)[i]) {
            boxes.push_back(&c->mExtents);
            controls.push_back(mViews[i]);
        }
    mGsHelp->createViews(controls, boxes, true, true, false);
}

int CMatchViewsDlg::scrollMaximum(int contentBottom, int clientHeight) {
    // Rounded up past the end so that the last pixels can be reached: content to 500 in a height
    // of 300 gives 200 / 10 + 1 = 21 steps.
    if (contentBottom > clientHeight)
        return (contentBottom - clientHeight) / kScrollPixels + 1;
    return kDefaultScrollMaximum;
}

bool CMatchViewsDlg::initDialog() {
    if (!createViewControls())
        return false;
    attachViews();
    // Presses on any child pass the dialog first, so a click anywhere selects.
    installEventFilter(this);
    // findChildren() returns only widgets that exist now, so this has to follow
    // createViewControls() and attachViews().
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    updateScrollRange();
    if (mViews.size() == 1)
        mSelected = 0;
    return true;
}

void CMatchViewsDlg::updateScrollRange() {
    if (mViews.empty())
        return;
    // bottom() of a QRect is its last pixel row, hence the + 1. The last view lies in the lowest
    // row, so it alone gives the end of the content.
    const int bottom = mViews.back()->geometry().bottom() + 1 + mMargin;
    mScrollBar->setRange(0, scrollMaximum(bottom, height()));
    mScrollBar->setPageStep(1);
    mScrollBar->setSingleStep(1);
    mScrollBar->setValue(0);
    mPosition = 0;
    mScrollBar->setVisible(bottom >= height());
}

void CMatchViewsDlg::layoutViews(int width) {
    const QRect f = cellRect();
    if (f.width() <= 0)
        return;
    mColumns = std::max(1, width / f.width());
    const int n = int(mViews.size());
    mRows = (n + mColumns - 1) / mColumns;
    for (int i = 0; i < n; ++i) {
        // Row by row from the left: with 4 columns, cells of 200 x 150 and margin 6, view 5 is in
        // row 1, column 1, at x = 206 + 6 = 212 and y = 156 + 6 = 162.
        const int row = i / mColumns, column = i % mColumns;
        mViews[size_t(i)]->setGeometry(column * (f.width() + mMargin) + mMargin,
                                       row * (f.height() + mMargin) + mMargin, f.width(),
                                       f.height());
    }
}

void CMatchViewsDlg::placeAt(int x, int y, int width, int height) {
    const int s = mScrollBar->width();
    mScrollBar->setGeometry(width - s - 10, 0, s, height - 4);
    // Takes the new width as an argument because the dialog still has its old size here;
    // updateScrollRange() reads height() and so has to wait for setFixedSize().
    layoutViews(width);
    setFixedSize(width, height);
    move(x, y);
    // The views were laid out from the top again, maybe in more rows: the bar follows them,
    // or rows below the dialog could never be scrolled to.
    updateScrollRange();
}

void CMatchViewsDlg::moveViews(int dy) {
    if (dy == 0)
        return;
    for (CMatchViewCtrl* view : mViews)
        view->move(view->x(), view->y() + dy);
    // The frames are painted by the dialog, not by the views, and would stay behind without a
    // repaint.
    update();
}

void CMatchViewsDlg::scroll(ScrollRequest request, int q) {
    if (mViews.empty())
        return;
    const int p = mPosition;
    const int lo = mScrollBar->minimum();
    const int limit = mScrollBar->maximum();
    const bool up = request == kLineUp || request == kPageUp || request == kTop ||
                    ((request == kThumbPosition || request == kThumbTrack) && q < p);
    const bool down = request == kLineDown || request == kPageDown || request == kBottom ||
                      ((request == kThumbPosition || request == kThumbTrack) && q > p);
    const int firstTop = mViews.front()->y();
    const int lastBottom = mViews.back()->geometry().bottom() + 1;
    // The first row is already at its top position: going further up would open a gap above it, so
    // only the position is set to the minimum.
    if (up && firstTop >= 0 && firstTop <= mMargin) {
        mPosition = lo;
        mScrollBar->setSliderPosition(lo);
        return;
    }
    // The last row is already fully visible, so the position goes to the maximum without moving
    // anything.
    if (down && lastBottom <= height()) {
        mPosition = limit;
        mScrollBar->setSliderPosition(limit);
        return;
    }
    int next = p, dy = 0;
    const int page = mScrollBar->pageStep();
    switch (request) {
    // Line and page requests both shift by one step of 10 pixels, which matches the page step of 1
    // set in updateScrollRange().
    case kLineUp:
        next = p > lo ? p - 1 : p;
        dy = kScrollPixels;
        break;
    case kLineDown:
        next = p < limit ? p + 1 : p;
        dy = -kScrollPixels;
        break;
    case kPageUp:
        next = p > lo ? std::max(p - page, lo) : p;
        dy = kScrollPixels;
        break;
    case kPageDown:
        next = p < limit ? std::min(p + page, limit) : p;
        dy = -kScrollPixels;
        break;
    case kThumbPosition:
    case kThumbTrack:
        next = q;
        // The views move against the thumb: from 3 to 7 gives (3 - 7) * 10 = -40, so the content
        // goes up.
        dy = (p - q) * kScrollPixels;
        break;
    case kTop:
        next = lo;
        dy = (p - lo) * kScrollPixels;
        break;
    case kBottom:
        next = limit;
        dy = (p - limit) * kScrollPixels;
        break;
    case kEndScroll:
        break;
    }
    moveViews(dy);
    // Stored before the slider is set: outside a bar action, setSliderPosition() can raise
    // SliderMove and re-enter here, and with p equal to q that call moves nothing.
    mPosition = next;
    mScrollBar->setSliderPosition(next);
}

void CMatchViewsDlg::onScrollAction(int action) {
    // The bar has moved its slider for the action already; the grid decides where it ends.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return scroll(kLineUp);
    case QAbstractSlider::SliderSingleStepAdd:
        return scroll(kLineDown);
    case QAbstractSlider::SliderPageStepSub:
        return scroll(kPageUp);
    case QAbstractSlider::SliderPageStepAdd:
        return scroll(kPageDown);
    case QAbstractSlider::SliderToMinimum:
        return scroll(kTop);
    case QAbstractSlider::SliderToMaximum:
        return scroll(kBottom);
    case QAbstractSlider::SliderMove:
        return scroll(kThumbTrack, mScrollBar->sliderPosition());
    default:
        return;
    }
}

void CMatchViewsDlg::selectAt(const QPoint& at) {
    for (int i = 0; i < int(mViews.size()); ++i) {
        // Only the index still selected is cleared, so a hit found earlier in the loop survives
        // the later misses, and a press beside all views ends with -1.
        if (mViews[size_t(i)]->geometry().contains(at))
            mSelected = i;
        else if (mSelected == i)
            mSelected = -1;
    }
    for (int i = 0; i < int(mViews.size()); ++i)
        if (GsViewSlot* slot = mViews[size_t(i)]->viewSlot())
            slot->setHighlightVisible(mSelected == i);
}

bool CMatchViewsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        // The event's own position is relative to the watched widget, so the global one is mapped
        // into the dialog, where the view geometries are. The press is not consumed; a second pass
        // through the filter gives the same selection.
        if (press->button() == Qt::LeftButton)
            selectAt(mapFromGlobal(press->globalPosition().toPoint()));
    }
    return TemplateDialog::eventFilter(watched, event);
}

void CMatchViewsDlg::paintEvent(QPaintEvent* event) {
    TemplateDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(kCellFrameColour, kFramePen));
    for (const CMatchViewCtrl* view : mViews) {
        const QRect g = view->geometry();
        const int l = g.left(), t = g.top(), r = g.right() + 1, b = g.bottom() + 1;
        // The pen is centred on the line, so the right and lower sides sit 2 pixels outside the
        // view to stay visible; with the 5 pixel pen they still fit into the margin of 6.
        const QPoint frame[5] = {{l, t}, {r + 2, t}, {r + 2, b + 2}, {l, b + 2}, {l, t}};
        painter.drawPolyline(frame, 5);
    }
}
