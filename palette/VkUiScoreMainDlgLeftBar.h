#pragma once
// The main panel: three places stacked top to bottom, each showing one of the five
// lists chosen by the work state, framed while the list takes part in the current
// step; the scoring button and the mode button below them. The template's places follow
// the panel's size: the lists share the height it has beyond or below the template's and
// take its whole width; the buttons stay at its foot.
#include "core/CommandEngine.h"
#include "palette/PanelLayout.h"

#include <QRect>
#include <QString>
#include <QWidget>

class CScoreListCtrl;
class QLabel;
class QPushButton;

struct ListPlace {
    QString caption;
    int list = -1;
    QRect rect;
    bool shown = false;
    bool active = false;
};

class CVkUiScoreMainDlgLeftBar : public QWidget {
    Q_OBJECT
public:
    // Control ids of the panel's template.
    enum Control : int {
        kCaption0 = 3529,
        kCaption1 = 3530,
        kCaption2 = 3531,
        kRuleFileList = 3532,
        kScoreItemList = 3533,
        kTopologyList = 3534,
        kTopoMatchList = 3535,
        kExamPaperList = 3536,
        kScoreButton = 3537,
        kModeButton = 3538,
    };

    explicit CVkUiScoreMainDlgLeftBar(QWidget* parent = nullptr);
    ~CVkUiScoreMainDlgLeftBar() override;
    // Builds the controls from the template and fills the list columns.
    bool create();
    // The template's size in pixels, which the panel is made at.
    static QSize templateSize();
    // The least size in pixels at which every list shows a few rows and both buttons whole.
    static QSize leastSize();

    void refreshPanel();
    void updateModeButton();
    void assignPlace(int place, int list, bool active);
    void showPlaces();
    void layoutNarrow();
    void layoutWide();
    void updateStateDisplay();
    void focusDrawingView();

    CScoreListCtrl* list(int index) const;
    const ListPlace& place(int index) const { return mPlaces[index]; }
    QPushButton* scoreButton() const { return mScoreButton; }
    QPushButton* modeButton() const { return mModeButton; }
    QLabel* caption(int index) const { return mCaptions[index]; }

    void onScoreClicked();
    void onModeClicked();
    void onRuleFileDoubleClicked(int row);
    void onScoreItemDoubleClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLayout(const PanelPlaces& places);
    void fitToSize();
    void showStateNarrow();
    void doubleClicked(int list, int row, CommandId command);

    CScoreListCtrl* mLists[5] = {};
    ListPlace mPlaces[3];
    QLabel* mCaptions[3] = {};
    QPushButton* mScoreButton = nullptr;
    QPushButton* mModeButton = nullptr;
};
