// The host's drawing window: see DrawingWindow.h.

#include "platform/drafteon/DrawingWindow.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <cmath>
#include <cstring>

#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/entities/DnDbCurve.h"
#include "platform/drafteon/MainFrame.h"
#include "platform/gs/DnGi.h"
#include "platform/gs/DnGs.h"
#include "platform/gs/DnGsRender.h"
#include "platform/host/DnApDocManager.h"
#include "platform/host/DnEditor.h"
#include "platform/host/DnHost.h"
#include "platform/host/DnRxServices.h"
#include "platform/host/HostWords.h"
#include "platform/win/windows.h"

namespace {

constexpr qint64 kMaxMenuFile = 1 << 20;
// Items are counted over the whole file, separators included, not per menu.
constexpr size_t kMaxMenus = 64;
constexpr size_t kMaxMenuItems = 1024;
constexpr double kPickAperture = 4.0; // pixels

QString menuWord(const char* english) {
    return QString::fromStdString(DnHost::word(english));
}

// A menu title without its keyboard mark: "文件(&F)" and "&File" read "文件" and "File".
QString plainTitle(QString title) {
    // Removes the whole mark before any single '&': the other way round "文件(&F)" would become
    // "文件(F)" and no longer match a plain title.
    static const QRegularExpression kMark("\\(&.\\)$");
    return title.remove(kMark).remove('&').trimmed();
}

// A point prompt for a corner of a rectangle, in either language of the host's prompts: the
// window draws the rectangle from the last point to the cursor.
bool isCornerPrompt(const std::string& text) {
    return text.find("corner") != std::string::npos || text.find("角点") != std::string::npos;
}

// The order of this list is also the order of the tabs, so a tab index picks its document from a
// fresh call. The iterator belongs to the caller, which deletes it. Without a document manager the
// list is empty.
std::vector<DnApDocument*> openDocuments() {
    std::vector<DnApDocument*> docs;
    DnApDocManager* dm = dnDocManagerPtr();
    if (!dm)
        return docs;
    DnApDocumentIterator* it = dm->newDocumentIterator();
    for (; it && !it->done(); it->step())
        docs.push_back(it->document());
    delete it;
    return docs;
}

DnEditor* editor() {
    DnRxServiceRegistry* r = dnrxSysRegistry();
    return r ? static_cast<DnEditor*>(r->at(DNED_EDITOR_OBJ)) : nullptr;
}

// Null when there is no document manager or no current document; sync accepts that and then shows
// the overlay alone.
DnDbDatabase* currentDatabase() {
    DnApDocManager* dm = dnDocManagerPtr();
    DnApDocument* doc = dm ? dm->curDocument() : nullptr;
    return doc ? doc->database() : nullptr;
}

} // namespace

// Reads one entry per line: blank lines and '#' lines are skipped, "[Title]" opens a menu, and the
// lines after it fill that menu. A failure empties menus, so the caller gets a complete result or
// none. error may be null, menus may not. Trimming also takes off the carriage return of a "\r\n"
// ending.
bool dnHostParseMenu(const QByteArray& text, std::vector<DnHostMenu>* menus, QString* error) {
    menus->clear();
    size_t items = 0;
    int lineNo = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++lineNo;
        QString line = QString::fromUtf8(raw).trimmed();
        if (lineNo == 1 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        auto fail = [&](const QString& why) {
            if (error)
                *error = QString("line %1: %2").arg(lineNo).arg(why);
            menus->clear();
            return false;
        };
        if (line.startsWith('[')) {
            if (!line.endsWith(']') || line.size() < 3)
                return fail("a menu title is written [Title]");
            if (menus->size() >= kMaxMenus)
                return fail("too many menus");
            menus->push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        if (menus->empty())
            return fail("an item before the first [Title]");
        if (++items > kMaxMenuItems)
            return fail("too many items");
        if (line == "-") {
            menus->back().items.push_back({"-", {}});
            continue;
        }
        // Splits at the first '=', so a command may contain more of them. Position 0 means an
        // empty label and is refused like a missing '='.
        int eq = line.indexOf('=');
        if (eq <= 0)
            return fail("an item is written Label=COMMAND");
        QString command = line.mid(eq + 1).trimmed();
        // Menu macros of drawing programs start with cancels; typing the command is enough.
        while (command.startsWith("^C", Qt::CaseInsensitive))
            command.remove(0, 2);
        // Nothing is left here if the macro held cancels alone; "^C^CLINE" has become "LINE" by
        // now.
        if (command.isEmpty())
            return fail("an item without a command");
        menus->back().items.push_back({line.left(eq).trimmed(), command});
    }
    return true;
}

// --- the view's overlay: temporary vectors ------------------------------------------------------

class DrawingView::Overlay : public DnGiDrawable {
public:
    uint32_t setAttributes(DnGiDrawableTraits*) override { return 0; }
    bool worldDraw(DnGiWorldDraw* wd) override {
        // Reads the host's vectors each time it draws, so the overlay keeps no copy that could go
        // stale.
        for (const DnHostVector& v : DnHost::display().vectors) {
            // Limited to 1 to 255 before it is narrowed to 16 bits: 0 is drawn as 1, and 300 as
            // 255.
            wd->subEntityTraits().setColor(uint16_t(std::clamp(v.color, 1, 255)));
            wd->geometry().polyline({v.from, v.to});
        }
        return true;
    }
    void viewportDraw(DnGiViewportDraw*) override {}
    void setGsNode(int32_t n) override { mNode = n; }
    int32_t gsNode() const override { return mNode; }

private:
    int32_t mNode = 0;
};

// --- rubber bands: a transparent layer over the drawing, so the drawing is not drawn again ---

class DrawingView::Band : public QWidget {
public:
    explicit Band(DrawingView* view) : QWidget(view), mView(view) {
        // Clicks and moves pass through to the view underneath, which does the picking and tracks
        // mCursor.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const DrawingView& d = *mView;
        if (!d.mPrompt)
            return;
        QPainter p(this);
        if (d.mPrompt->kind == DnEdPrompt::kSelect && d.mCorner) {
            // As drawing programs tell them apart: a window (dragged to the right) is solid
            // and blue, a crossing (to the left) dashed and green, both filled see-through.
            const QPointF corner = d.pixelOf(*d.mCorner);
            // The same test as in clicked(), so the rectangle shown agrees with the answer sent;
            // equal x counts as a window. The corner is kept in world coordinates and converted at
            // each paint, so it stays on its spot of the drawing while the view pans or zooms.
            const bool crossing = d.mCursor.x() < corner.x();
            QPen pen(crossing ? QColor(90, 220, 90) : QColor(90, 160, 255));
            pen.setStyle(crossing ? Qt::DashLine : Qt::SolidLine);
            p.setPen(pen);
            p.setBrush(crossing ? QColor(60, 200, 60, 60) : QColor(60, 120, 255, 60));
            p.drawRect(QRectF(corner, d.mCursor).normalized());
        } else if (d.mLastPoint &&
                   (d.mPrompt->kind == DnEdPrompt::kDrag ||
                    (d.mPrompt->kind == DnEdPrompt::kPoint && isCornerPrompt(d.mPrompt->text)))) {
            p.setPen(QColor(255, 255, 255));
            p.drawRect(QRectF(d.pixelOf(*d.mLastPoint), d.mCursor).normalized());
        }
    }

private:
    DrawingView* mView;
};

// --- drawing view
// ---------------------------------------------------------------------------------

DrawingView::DrawingView(MainFrame* frame, QWidget* parent) : QWidget(parent), mFrame(frame) {
    setObjectName("DftnDwgView");
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setCursor(Qt::CrossCursor);
    mOverlay = std::make_unique<Overlay>();
    mBand = new Band(this);
    // Without a graphics manager no view is created, which is why code that needs mView tests it
    // first.
    if (DnGsManager* gm = dngsGetGsManager(this)) {
        mDevice = gm->createAutoDevice(this);
        mView = gm->gsClassFactory()->createView();
        mModel = gm->createDnGsModel();
        mDevice->add(mView);
    }
}

DrawingView::~DrawingView() {
    DnGsManager* gm = dngsGetGsManager(this);
    if (!gm || !mView)
        return;
    // The order matters: the view lets go of its drawables and leaves the device before device,
    // view and model are destroyed. The overlay is a member, so it is still alive while the view
    // is being emptied.
    mView->eraseAll();
    mDevice->erase(mView);
    gm->destroyAutoDevice(mDevice);
    gm->gsClassFactory()->deleteView(mView);
    gm->destroyDnGsModel(mModel);
}

// Maps world points to widget pixels. Device y runs up from the bottom and widget y runs down from
// the top, so y becomes height minus y: with height 600, device 100 is pixel 500. It uses mView
// without a test, so callers have to check it first.
DnGeMatrix3d DrawingView::pixelMatrix() const {
    DnGeMatrix3d flip;
    flip(1, 1) = -1;
    flip(1, 3) = mDevice ? mDevice->height() : height();
    return flip * mView->worldToDeviceMatrix();
}

DnGePoint3d DrawingView::worldAt(QPointF pixel) const {
    if (!mView)
        return {};
    DnGePoint3d w = pixelMatrix().inverse() * DnGePoint3d(pixel.x(), pixel.y(), 0);
    return w;
}

QPointF DrawingView::pixelOf(const DnGePoint3d& world) const {
    if (!mView)
        return {};
    DnGePoint3d p = pixelMatrix() * world;
    return {p.x, p.y};
}

// Looks straight down at the centre of the combined entity extents, with 5% added to the field:
// extents from (0,0) to (100,50) give target (50,25) and a field of 105 by 52.5. Entities that
// cannot be opened or measured are left out; if none counts, a 12 by 9 area is shown.
void DrawingView::zoomExtents() {
    if (!mView)
        return;
    DnDbExtents all;
    if (mShown) {
        DnDbBlockTableRecord* ms = nullptr;
        if (dnOpenObject(ms, mShown->modelSpaceId(), DnDb::kForRead) == Dn::eOk) {
            std::vector<DnDbObjectId> ids = ms->entities();
            // The ids are copied, so the block table record need not stay open while the entities
            // are opened one by one.
            ms->close();
            for (const DnDbObjectId& id : ids) {
                DnDbEntity* e = nullptr;
                if (dnOpenObject(e, id, DnDb::kForRead) != Dn::eOk)
                    continue;
                DnDbExtents x;
                if (e->getGeomExtents(x) == Dn::eOk)
                    all.addExt(x);
                e->close();
            }
        }
    }
    DnGePoint3d lo(0, 0, 0), hi(12, 9, 0);
    if (all.isValid()) {
        lo = all.minPoint();
        hi = all.maxPoint();
    }
    DnGePoint3d t((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0);
    // The 1e-6 floor keeps the field from being zero when everything lies on one horizontal or
    // vertical line.
    mView->setView(t + DnGeVector3d(0, 0, 1), t, DnGeVector3d(0, 1, 0),
                   std::max(hi.x - lo.x, 1e-6) * 1.05, std::max(hi.y - lo.y, 1e-6) * 1.05);
}

// Brings the view in line with the current document and the host's display state, in this order:
// swap drawings if needed, apply a new zoom, pass on the highlights, ask for an update. redraw
// also invalidates the view, for callers after which entities may look different.
void DrawingView::sync(bool redraw) {
    // Without a window showing it (headless runs) the drawing is neither drawn nor measured
    // for its extents: that would cost a pass over every entity of every drawing opened. It
    // is caught up when the view is shown.
    if (!mView || !isVisible())
        return;
    DnDbDatabase* db = currentDatabase();
    const DnHostDisplayState& d = DnHost::display();
    if (db != mShown) {
        // Each drawing keeps its own camera, stored as the view leaves it. forgetDatabase sets
        // mShown to null, so no camera is stored here for a drawing that has closed.
        if (mShown)
            mCameras[mShown] = {mView->target(), mView->fieldWidth(), mView->fieldHeight()};
        mShown = db;
        mView->eraseAll();
        mCorner.reset();
        if (db) {
            DnDbBlockTableRecord* ms = nullptr;
            if (dnOpenObject(ms, db->modelSpaceId(), DnDb::kForRead) == Dn::eOk) {
                mView->add(ms, mModel);
                ms->close();
            }
        }
        // eraseAll took the overlay out as well, so it goes back in after the drawing, and also
        // when db is null.
        mView->add(mOverlay.get(), mModel);
        auto it = mCameras.find(db);
        if (it != mCameras.end()) {
            const Camera& c = it->second;
            mView->setView(c.target + DnGeVector3d(0, 0, 1), c.target, DnGeVector3d(0, 1, 0),
                           c.width, c.height);
        } else {
            // Measures the entities of mShown, which therefore has to be the new drawing already.
            zoomExtents();
        }
        // Counts the zooms requested so far as handled, so the test below does not replace the
        // camera just set.
        mZoomsSeen = d.zoomCount;
    }
    // A changed counter, not a changed rectangle, triggers the zoom, so the same window can be
    // applied again after a pan. The field gets 2% extra: a window 100 wide shows 102.
    if (d.zoomCount != mZoomsSeen) {
        mZoomsSeen = d.zoomCount;
        DnGePoint3d t((d.viewMin.x + d.viewMax.x) / 2, (d.viewMin.y + d.viewMax.y) / 2, 0);
        mView->setView(t + DnGeVector3d(0, 0, 1), t, DnGeVector3d(0, 1, 0),
                       (d.viewMax.x - d.viewMin.x) * 1.02, (d.viewMax.y - d.viewMin.y) * 1.02);
    }
    std::vector<uint64_t> highlighted = d.highlighted;
    highlighted.insert(highlighted.end(), d.selecting.begin(), d.selecting.end());
    mView->setHighlighted(std::move(highlighted));
    if (redraw)
        mView->invalidate();
    mView->update();
}

void DrawingView::forgetDatabase(DnDbDatabase* db) {
    // Dropped even when the drawing is not the one shown: cameras are keyed by address, and a
    // later drawing could receive the same one.
    mCameras.erase(db);
    if (db != mShown)
        return;
    // Nothing of a closing drawing may be drawn again.
    mShown = nullptr;
    if (mView) {
        mView->eraseAll();
        mView->add(mOverlay.get(), mModel);
        mView->update();
    }
}

// Takes the host's next question, or null when there is none. The prompt is copied, so the pointer
// is only needed during the call. Null leaves mPendingPoints alone, so corners queued by clicked()
// survive a gap between two prompts; a prompt that is not for a point drops them.
void DrawingView::setPrompt(const DnEdPrompt* prompt) {
    mBand->update();
    if (!prompt) {
        // A selection that ended (answered or cancelled) leaves no corner for the next one.
        mPrompt.reset();
        mCorner.reset();
        return;
    }
    mPrompt = *prompt;
    if (prompt->kind != DnEdPrompt::kSelect)
        mCorner.reset();
    if (prompt->kind == DnEdPrompt::kPoint && !mPendingPoints.empty()) {
        // Taken off the queue before answering, because the answer may bring the next prompt into
        // this method before the call returns.
        DnGePoint3d p = mPendingPoints.front();
        mPendingPoints.erase(mPendingPoints.begin());
        answerPoint(p);
        return;
    }
    mPendingPoints.clear();
}

std::vector<DnDbObjectId> DrawingView::pickAt(QPointF at) const {
    if (!mShown || !mView)
        return {};
    return DnGsRender::pick(mShown->modelSpaceId(), pixelMatrix(), at, kPickAperture);
}

void DrawingView::answerText(const std::string& text) {
    DnEdInput in;
    in.kind = DnEdInput::kTextInput;
    in.text = text;
    mFrame->answerPrompt(in);
}

void DrawingView::answerPoint(const DnGePoint3d& p) {
    DnEdInput in;
    in.kind = DnEdInput::kPointInput;
    in.point = p;
    // Band draws its corner and drag rectangles from this point.
    mLastPoint = p;
    mFrame->answerPrompt(in);
}

void DrawingView::clicked(QPointF at) {
    if (!mPrompt || !mShown)
        return;
    switch (mPrompt->kind) {
    case DnEdPrompt::kPoint:
    case DnEdPrompt::kDrag:
        answerPoint(worldAt(at));
        break;
    // Answers with the handle of the picked entity, as if it had been typed; a click on empty
    // space leaves the prompt waiting.
    case DnEdPrompt::kText: {
        std::vector<DnDbObjectId> ids = pickAt(at);
        if (!ids.empty())
            answerText(ids.front().handle().toText());
        break;
    }
    case DnEdPrompt::kSelect: {
        // The second click closes the rectangle, even on top of an entity. The answer goes in
        // steps: the letter now, then the two corners, which setPrompt hands to the point prompts
        // that follow. They are queued before answerText because the first of those prompts may
        // arrive during that call.
        if (mCorner) {
            DnGePoint3d b = worldAt(at);
            bool crossing = at.x() < pixelOf(*mCorner).x();
            mPendingPoints = {*mCorner, b};
            mCorner.reset();
            answerText(crossing ? "C" : "W");
            break;
        }
        // On a first click, an entity under the cursor is selected by its handle, while empty
        // space becomes the first corner of a rectangle.
        std::vector<DnDbObjectId> ids = pickAt(at);
        if (!ids.empty())
            answerText(ids.front().handle().toText());
        else
            mCorner = worldAt(at);
        mBand->update();
        break;
    }
    default:
        break;
    }
}

void DrawingView::wheelEvent(QWheelEvent* e) {
    if (!mView)
        return;
    QPointF at = e->position();
    // Taken before and after the zoom to find the shift: if the cursor was over x = 10 and ends up
    // over x = 8, the view moves by 2 to bring 10 back under it.
    DnGePoint3d before = worldAt(at);
    // The factors are reciprocal, 1.25 * 0.8 = 1, so one step in and one step out restore the
    // scale.
    mView->zoom(e->angleDelta().y() > 0 ? 1.25 : 0.8);
    DnGePoint3d after = worldAt(at);
    // Keep the point under the cursor where it was.
    mView->dolly(mView->viewingMatrix() * (before - after));
    mView->update();
    e->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* e) {
    // Keys typed while working in the drawing go to the command line.
    if (QLineEdit* input = mFrame->commandInput())
        input->setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::MiddleButton) {
        mPanning = true;
        mPanFrom = e->position();
    } else if (e->button() == Qt::LeftButton) {
        clicked(e->position());
    } else if (e->button() == Qt::RightButton && mPrompt) {
        // As Enter: ends a selection, takes a prompt's default.
        mFrame->enterLine();
    }
    e->accept();
}

void DrawingView::mouseMoveEvent(QMouseEvent* e) {
    mCursor = e->position();
    if (mPanning && mView) {
        QPointF d = mCursor - mPanFrom;
        mPanFrom = mCursor;
        double upp = mView->unitsPerPixel();
        // The camera moves against the drag, so the drawing follows the cursor; y keeps its sign
        // because widget y already runs down. At 0.5 units per pixel, a drag of 10 pixels right
        // and 4 down moves the camera by (-5, 2).
        mView->dolly(DnGeVector3d(-d.x() * upp, d.y() * upp, 0));
        mView->update();
    } else if (mPrompt) {
        mBand->update();
    }
    if (cursorMoved)
        cursorMoved(worldAt(mCursor));
}

void DrawingView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // No layout manages the band, so it has to be resized by hand or it would cover only part of
    // the view.
    mBand->setGeometry(rect());
}

void DrawingView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Catches up on what sync skipped while the view was hidden.
    sync(true);
}

void DrawingView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton)
        mPanning = false;
}

// --- the window
// ------------------------------------------------------------------------------------

// Commands may change the drawing: it is drawn again when one ends.
class DrawingWindow::EditReactor : public DnEditorReactor {
public:
    explicit EditReactor(DrawingWindow* w) : mWindow(w) {}
    void commandEnded(const char*) override { mWindow->mView->sync(true); }
    void commandCancelled(const char*) override { mWindow->mView->sync(true); }
    void commandFailed(const char*) override { mWindow->mView->sync(true); }

private:
    DrawingWindow* mWindow;
};

class DrawingWindow::DocReactor : public DnApDocManagerReactor {
public:
    explicit DocReactor(DrawingWindow* w) : mWindow(w) {}
    void documentCreated(DnApDocument*) override { later(); }
    void documentToBeDestroyed(DnApDocument* doc) override {
        // Done at once rather than in later(), since the database may be gone by the time the
        // timer fires.
        mWindow->mView->forgetDatabase(doc->database());
        later();
    }
    void documentBecameCurrent(DnApDocument*) override { later(); }
    void documentActivated(DnApDocument*) override { later(); }

private:
    void later() {
        // Reads the document list from the event loop, after the manager's notification has
        // returned. With mWindow as the context object, Qt drops the call if the window is
        // destroyed first.
        QTimer::singleShot(0, mWindow, [w = mWindow] { w->refresh(); });
    }
    DrawingWindow* mWindow;
};

DrawingWindow::DrawingWindow(MainFrame* frame) : mFrame(frame) {
    // The document tabs run along the top of the frame, above the sets docked at its sides,
    // so those sets are exactly as high as the drawing view.
    QToolBar* documents = frame->addToolBar("Documents");
    documents->setObjectName("DocumentTabs");
    documents->setMovable(false);
    documents->setFloatable(false);
    mTabs = new QTabBar(documents);
    mTabs->setDocumentMode(true);
    mTabs->setExpanding(false);
    documents->addWidget(mTabs);
    mView = new DrawingView(frame);
    frame->setDrawingArea(mView);
    DnHost::setDrawingView(mView);
    frame->setPromptListener([this](const DnEdPrompt* p) { mView->setPrompt(p); });
    DnHost::setDisplayListener([this] { mView->sync(); });

    // Captures only the pointer, which suits the string literals passed below but not text with a
    // shorter life.
    auto post = [](const char* text) { return [text] { DnHost::postInput(text); }; };
    QMenu* file = frame->menuBar()->addMenu(menuWord("&File"));
    file->addAction(menuWord("&Open..."), this, post("OPEN\n"));
    file->addAction(menuWord("Save &As..."), this, post("SAVEAS\n"));
    file->addAction(menuWord("&Close"), this, post("CLOSE\n"));
    QMenu* view = frame->menuBar()->addMenu(menuWord("&View"));
    view->addAction(menuWord("Zoom &Extents"), this, post("ZOOM Extents\n"));
    view->addAction(menuWord("Zoom &Window"), this, post("ZOOM Window\n"));
    // loadMenuFile adds plug-in items to these menus when the titles match.
    mHostMenus = {file, view};

    mStatus = new QLabel(frame);
    frame->statusBar()->addPermanentWidget(mStatus);
    mView->cursorMoved = [this](const DnGePoint3d& p) {
        mStatus->setText(QString::asprintf("%.4f, %.4f, %.4f", p.x, p.y, p.z));
    };
    if (QLineEdit* input = frame->commandInput()) {
        input->installEventFilter(this);
        // Keys given to the drawing (a panel hands it the focus) go to the command line.
        mView->setFocusProxy(input);
    }

    connect(mTabs, &QTabBar::currentChanged, this, [this](int index) {
        // refresh() changes the tabs itself, and those changes must not switch documents.
        if (mRefreshing)
            return;
        std::vector<DnApDocument*> docs = openDocuments();
        DnApDocManager* dm = dnDocManagerPtr();
        // Documents change between commands only.
        if (dm && index >= 0 && size_t(index) < docs.size() && !DnHost::isCommandActive())
            dm->setCurDocument(docs[size_t(index)], kDnNotLocked, true);
        // If the switch was not made, for instance during a command, this moves the tab back to
        // the current document.
        refresh();
    });

    // The manager and the editor are given plain pointers to the reactors, so the destructor
    // unregisters both before the members that own them are freed.
    mReactor = std::make_unique<DocReactor>(this);
    if (DnApDocManager* dm = dnDocManagerPtr())
        dm->addReactor(mReactor.get());
    mEditReactor = std::make_unique<EditReactor>(this);
    if (DnEditor* ed = editor())
        ed->addReactor(mEditReactor.get());

    // The plug-in's menus, from the menu file its launcher installed in the profile.
    if (DnHost::isRunning()) {
        const DnHostOptions& o = DnHost::options();
        std::string key = "Software\\HALVEK\\DRAFTEON\\" + o.version + "\\" + o.locale +
                          "\\Profiles\\" + DnHost::currentProfile() + "\\CommonSettings";
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
            char buf[4096];
            // One byte is held back for the terminator written below, as a registry string may be
            // stored without one. A value longer than 4095 bytes fails the query, and no menu is
            // loaded.
            DWORD type = 0, size = sizeof buf - 1;
            if (RegQueryValueEx(k, "MenuFile", nullptr, &type, reinterpret_cast<BYTE*>(buf),
                                &size) == ERROR_SUCCESS &&
                type == REG_SZ) {
                buf[std::min<DWORD>(size, sizeof buf - 1)] = 0;
                // The value holds the path without its extension; ".mnu" is added for the load.
                QString path = QString::fromUtf8(buf).replace('\\', '/');
                QString error;
                if (!path.isEmpty() && !loadMenuFile(path + ".mnu", &error))
                    frame->appendOutput("Menu file not loaded: " + error + "\n");
            }
            RegCloseKey(k);
        }
    }
    refresh();
}

DrawingWindow::~DrawingWindow() {
    if (DnApDocManager* dm = dnDocManagerPtr())
        dm->removeReactor(mReactor.get());
    if (DnEditor* ed = editor())
        ed->removeReactor(mEditReactor.get());
    // These callbacks capture this window, so they have to go with it. The frame must still exist
    // here, as its listener is cleared too.
    if (DnHost::isRunning()) {
        DnHost::setDisplayListener(nullptr);
        DnHost::setDrawingView(nullptr);
    }
    mFrame->setPromptListener(nullptr);
}

bool DrawingWindow::loadMenuFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + ": " + f.errorString();
        return false;
    }
    if (f.size() > kMaxMenuFile) {
        if (error)
            *error = path + ": the file is too large";
        return false;
    }
    // Parsed into a local list first, so a bad file leaves the menus of the previous load in
    // place.
    std::vector<DnHostMenu> menus;
    QString why;
    if (!dnHostParseMenu(f.readAll(), &menus, &why)) {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    // Entries merged into the window's own menus have to be deleted one by one. Those in plug-in
    // menus belong to their menu and go with it, so they are not tracked.
    for (QAction* a : mPluginActions)
        delete a;
    mPluginActions.clear();
    for (QMenu* m : mPluginMenus) {
        mFrame->menuBar()->removeAction(m->menuAction());
        m->deleteLater();
    }
    mPluginMenus.clear();
    for (const DnHostMenu& menu : menus) {
        // One 文件 menu: the window's own items, then the plug-in's.
        QMenu* m = hostMenuTitled(menu.title);
        // hostMenuTitled searches only the window's own menus, so two plug-in menus with the same
        // title stay separate.
        const bool merged = m != nullptr;
        if (merged) {
            mPluginActions.push_back(m->addSeparator());
        } else {
            m = mFrame->menuBar()->addMenu(menu.title);
            mPluginMenus.push_back(m);
        }
        for (const auto& [label, command] : menu.items) {
            QAction* a = nullptr;
            // A line "-=CMD" also has the label "-", so the empty command is what marks a
            // separator.
            if (label == "-" && command.isEmpty()) {
                a = m->addSeparator();
            } else {
                std::string text = command.toStdString() + "\n";
                a = m->addAction(label, this, [text] { DnHost::postInput(text); });
            }
            if (merged)
                mPluginActions.push_back(a);
        }
    }
    return true;
}

QMenu* DrawingWindow::hostMenuTitled(const QString& title) const {
    for (QMenu* m : mHostMenus)
        if (plainTitle(m->title()) == plainTitle(title))
            return m;
    return nullptr;
}

// Makes tab i stand for document i, reusing tabs in place and cutting any surplus from the end;
// the currentChanged handler relies on that match. mRefreshing covers the whole tab update, and
// the view is synced once it is over.
void DrawingWindow::refresh() {
    mRefreshing = true;
    std::vector<DnApDocument*> docs = openDocuments();
    while (mTabs->count() > int(docs.size()))
        mTabs->removeTab(mTabs->count() - 1);
    DnApDocManager* dm = dnDocManagerPtr();
    DnApDocument* cur = dm ? dm->curDocument() : nullptr;
    for (size_t i = 0; i < docs.size(); ++i) {
        QString name = QString::fromUtf8(docs[i]->fileName()).section('/', -1);
        if (int(i) >= mTabs->count())
            mTabs->addTab(name);
        else
            mTabs->setTabText(int(i), name);
        mTabs->setTabToolTip(int(i), QString::fromUtf8(docs[i]->fileName()));
        if (docs[i] == cur)
            mTabs->setCurrentIndex(int(i));
    }
    mRefreshing = false;
    mView->sync();
}

// Keeps a history for the command line without taking Enter from it: returning false lets the line
// edit handle the key, while Up and Down are consumed. Blank lines and repeats of the newest entry
// are not stored.
bool DrawingWindow::eventFilter(QObject* o, QEvent* e) {
    auto* input = qobject_cast<QLineEdit*>(o);
    if (!input || e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        QString t = input->text();
        if (!t.trimmed().isEmpty() && (mHistory.empty() || mHistory.back() != t)) {
            mHistory.push_back(t);
            if (mHistory.size() > 200)
                mHistory.erase(mHistory.begin());
        }
        mHistoryPos = int(mHistory.size());
    } else if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
        if (mHistory.empty())
            return true;
        // The position runs from 0 to the history size, where the size itself means an empty line
        // after the newest entry. With 3 entries it is 3 after Enter: Up shows entry 2, the
        // newest, and Down from there clears the line.
        mHistoryPos =
            std::clamp(mHistoryPos + (k->key() == Qt::Key_Up ? -1 : 1), 0, int(mHistory.size()));
        input->setText(size_t(mHistoryPos) < mHistory.size() ? mHistory[size_t(mHistoryPos)]
                                                             : QString());
        return true;
    }
    return false;
}
