/*
 * Lets the user pick the candidate that matches a sample, with the sample in one live view and the
 * candidates in a grid below it. setGsHelp and setObjects must come before the first show, because
 * showEvent then runs initDialog, which builds both from what they stored. The grid works on the
 * address of mCandidates and reports a position in it, which selectedCandidate translates into the
 * record's own index.
 */
#include "dialogs/CMatchChoiceDlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "dialogs/GsHelp.h"
#include "platform/ui/DqModal.h"

namespace {

constexpr const char* kSampleViewName = "sampleView";
constexpr ControlRow kControls[] = {
    {ControlKind::Static, kSampleViewName, "", 10, 6, 142, 95},
    {ControlKind::DefaultButton, kIdOk, "确定", 505, 420, 50, 14},
    {ControlKind::Button, kIdCancel, "取消", 560, 420, 50, 14},
};
constexpr DialogTemplate kTemplate{35025,
                                   "评分项目-匹配处理",
                                   620,
                                   440,
                                   kControls,
                                   /*paintsBitmap=*/true};

const QColor kSampleFrameColour(186, 74, 74);
constexpr int kFramePen = 5;
constexpr int kMargin = 10;
constexpr int kScreenInset = 100;
constexpr int kGridX = 13;
constexpr int kGridGap = 15;
constexpr int kButtonBottom = 35;

} // namespace

QString HostApplicationTitle() {
    return QCoreApplication::applicationName();
}

CMatchChoiceDlg::CMatchChoiceDlg(QWidget* parent) : TemplateDialog(kTemplate, parent) {}

CMatchChoiceDlg::~CMatchChoiceDlg() = default;

bool CMatchChoiceDlg::setObjects(const SCalExtents& sampleBox,
                                 const std::vector<IndexedExtents*>& candidates) {
    mSampleBox = sampleBox;
    for (IndexedExtents* c : candidates)
        if (c)
            mCandidates.push_back(c);
    return true;
}

// Positions in mCandidates can differ from the caller's vector, since null entries were dropped:
// in {A, null, B}, B sits at 1. Hence the record's mIndex is returned and not the grid position.
int CMatchChoiceDlg::selectedCandidate() const {
    const int s = mViewsDlg.selectedIndex();
    if (s < 0 || mCandidates.empty() || s >= int(mCandidates.size()) || !mCandidates[size_t(s)])
        return -1;
    return mCandidates[size_t(s)]->mIndex;
}

void CMatchChoiceDlg::showEvent(QShowEvent* event) {
    // Qt sends a show event each time the dialog is shown again. The flag is set before the set-up
    // runs, so a failed set-up is not repeated.
    if (!mInitialised) {
        mInitialised = true;
        initDialog();
    }
    TemplateDialog::showEvent(event);
}

bool CMatchChoiceDlg::initDialog() {
    if (!mSampleView.bindToStatic(this, kSampleViewName) || !mSampleView.loadCursors())
        return false;
    if (!mGsHelp || !mGsHelp->createView(&mSampleView, &mSampleBox, true, true, false))
        return false;
    mViewsDlg.setCandidates(&mCandidates);
    mViewsDlg.setGsHelp(mGsHelp);
    // Read after bindToStatic, which gave the view the placeholder's geometry, and before
    // fitToScreen can move it.
    mSampleRect = mSampleView.geometry();
    if (!mViewsDlg.create(this))
        return false;
    mGridCreated = true;
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a view with top 10 and
    // height 150 has bottom() 159, and the grid starts at 160 + 15 = 175.
    mViewsDlg.move(kGridX, mSampleRect.bottom() + 1 + kGridGap);
    mViewsDlg.show();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        fitToScreen(screen->geometry().size());
    return true;
}

void CMatchChoiceDlg::fitToScreen(const QSize& screen) {
    const QRect window = frameGeometry();
    // The frame must be smaller than the screen in both directions; an equal width or height
    // already leads to a re-fit.
    if (window.width() < screen.width() && window.height() < screen.height())
        return;
    const int w = screen.width() - 2 * kScreenInset;
    const int h = screen.height() - 2 * kScreenInset;
    auto* cancel = control<QPushButton>(kIdCancel);
    auto* ok = control<QPushButton>(kIdOk);
    const QSize button = cancel->size();
    // On a 1920 x 1080 screen w is 1720 and h is 880. With buttons 75 wide, Cancel starts at 1625
    // and OK at 1540, which leaves a gap of 10 between them.
    cancel->move(w - button.width() - 2 * kMargin, h - button.height() - kButtonBottom);
    ok->setGeometry(w - 2 * button.width() - 3 * kMargin, h - button.height() - kButtonBottom,
                    button.width(), button.height());
    const QWidget* placeholder = control<QWidget>(kSampleViewName);
    // Before the first show mSampleRect is still null, so the placeholder supplies the place. The
    // rectangle is taken before the view moves below.
    const QRect sample = !mSampleRect.isNull() ? mSampleRect
                         : placeholder         ? placeholder->geometry()
                                               : mSampleView.geometry();
    const int sampleBottom = sample.bottom() + 1;
    mSampleView.move(kMargin, kMargin);
    if (mGridCreated)
        mViewsDlg.placeAt(10, sampleBottom + kGridGap, w - 26,
                          h - sampleBottom - button.height() - 6 * kMargin);
    setFixedSize(w, h);
    move(kScreenInset, kScreenInset);
}

void CMatchChoiceDlg::accept() {
    // With no candidates at all OK goes through, and selectedCandidate returns -1.
    if (!mCandidates.empty() && selectedCandidate() == -1) {
        DqModal::messageBox(this, QString::fromUtf8("请选择一个匹配图形！"), HostApplicationTitle(),
                            DqModal::kOkOnly);
        return;
    }
    TemplateDialog::accept();
}

void CMatchChoiceDlg::paintEvent(QPaintEvent* event) {
    TemplateDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(kSampleFrameColour, kFramePen));
    const QRect g = mSampleView.geometry();
    const int l = g.left(), t = g.top(), r = g.right() + 1, b = g.bottom() + 1;
    const QPoint frame[5] = {
        {l - 2, t - 2}, {r + 1, t - 2}, {r + 1, b + 1}, {l - 2, b + 1}, {l - 2, t - 2}};
    painter.drawPolyline(frame, 5);
}
