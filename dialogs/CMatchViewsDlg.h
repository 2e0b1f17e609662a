#pragma once
// The grid of candidate views of the match-choice dialog: one CMatchViewCtrl per candidate
// in equal cells (the size of a hidden cell static), scrolled vertically in steps of 10
// pixels; a left-button press anywhere in the grid selects the view under it or none.
#include <vector>

#include "dialogs/DialogTemplate.h"

class CMatchViewCtrl;
class GsHelp;
class QScrollBar;
struct IndexedExtents;

class CMatchViewsDlg : public TemplateDialog {
    Q_OBJECT
public:
    // Scroll requests of the scroll bar.
    enum ScrollRequest {
        kLineUp,
        kLineDown,
        kPageUp,
        kPageDown,
        kThumbPosition,
        kThumbTrack,
        kTop,
        kBottom,
        kEndScroll,
    };
    static constexpr int kScrollPixels = 10;

    CMatchViewsDlg();
    ~CMatchViewsDlg() override;

    void setCandidates(const std::vector<IndexedExtents*>* candidates) { mCandidates = candidates; }
    void setGsHelp(GsHelp* gsHelp) { mGsHelp = gsHelp; }
    // Becomes a child window of owner and initialises itself; false without an owner.
    bool create(QWidget* owner);
    void placeAt(int x, int y, int width, int height);
    int selectedIndex() const { return mSelected; }

    int rows() const { return mRows; }
    int columns() const { return mColumns; }
    const std::vector<CMatchViewCtrl*>& views() const { return mViews; }
    QScrollBar* scrollBar() const { return mScrollBar; }
    // The scroll handling of one request (q: the thumb position of a thumb request).
    void scroll(ScrollRequest request, int q = 0);
    // Highest scroll position for content ending at contentBottom in a client area this high.
    static int scrollMaximum(int contentBottom, int clientHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool initDialog();
    bool createViewControls();
    void attachViews();
    void layoutViews(int width);
    void updateScrollRange();
    QRect cellRect() const;
    void moveViews(int dy);
    void selectAt(const QPoint& clientPoint);
    void onScrollAction(int action);

    QScrollBar* mScrollBar = nullptr;
    std::vector<CMatchViewCtrl*> mViews;
    const std::vector<IndexedExtents*>* mCandidates = nullptr;
    GsHelp* mGsHelp = nullptr;
    int mRows = 0;
    int mColumns = 4;
    int mSelected = -1;
    int mMargin = 6;
    int mPosition = 0; // the scroll position the views were last moved to
};
