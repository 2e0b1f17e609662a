#pragma once

// The host's window around the command line: menu bar (File, View and the plug-in's menus
// from the profile's menu file), document tabs, the drawing view, the status line with the
// cursor position, and command-line history. The drawing view renders the current
// document's model space with the graphics system and answers the editor's prompts with
// picks: a point for point and drag prompts, an entity for object prompts, entities or a
// window (left to right) or crossing (right to left) for selection prompts. A right click
// is Enter (it ends a selection); keys given to the drawing go to the command line.
//
// Menu file: UTF-8 text, one entry a line (at most 1 MiB, 64 menus, 1024 items):
//   # comment
//   [Title]              a menu on the menu bar (the window's own menu of that title, when
//                        it has one)
//   Label=COMMAND TEXT   an item; choosing it types the text on the command line
//   -                    a separator
// The file is the profile's "CommonSettings" value "MenuFile" followed by ".mnu".

#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DnDbObjectId.h"
#include "platform/ge/DnGeMatrix3d.h"
#include "platform/ge/DnGePoint3d.h"
#include "platform/host/DnEdInteraction.h"

class DnDbDatabase;
class DnGsDevice;
class DnGsModel;
class DnGsView;
class MainFrame;
class QAction;
class QLabel;
class QMenu;
class QTabBar;

struct DnHostMenu {
    QString title;
    std::vector<std::pair<QString, QString>> items; // label, command text; "-" label: separator
};

// Parses a menu file's text; false with *error for text that is not a menu file.
bool dnHostParseMenu(const QByteArray& text, std::vector<DnHostMenu>* menus, QString* error);

class DrawingView : public QWidget {
public:
    explicit DrawingView(MainFrame* frame, QWidget* parent = nullptr);
    ~DrawingView() override;

    // Shows the current document (its own camera kept per document) and the host's display
    // state: highlight, temporary vectors, zooms; redraw draws the entities again (they changed).
    void sync(bool redraw = false);
    DnGsView* view() const { return mView; }
    // World point under a widget pixel, and back.
    DnGePoint3d worldAt(QPointF pixel) const;
    QPointF pixelOf(const DnGePoint3d& world) const;
    void zoomExtents();
    // A document's drawing is closing: never draw it again.
    void forgetDatabase(DnDbDatabase* db);
    // The prompt waiting on the command line (null when none).
    void setPrompt(const DnEdPrompt* prompt);
    // Told the world point under the cursor as it moves.
    std::function<void(const DnGePoint3d&)> cursorMoved;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class Overlay;
    class Band;
    void clicked(QPointF at);
    void answerText(const std::string& text);
    void answerPoint(const DnGePoint3d& p);
    DnGeMatrix3d pixelMatrix() const;
    std::vector<DnDbObjectId> pickAt(QPointF at) const;

    MainFrame* mFrame;
    DnGsDevice* mDevice = nullptr;
    DnGsView* mView = nullptr;
    DnGsModel* mModel = nullptr;
    std::unique_ptr<Overlay> mOverlay;
    Band* mBand = nullptr; // a child: deleted with the view
    DnDbDatabase* mShown = nullptr;
    struct Camera {
        DnGePoint3d target;
        double width = 0, height = 0;
    };
    std::map<DnDbDatabase*, Camera> mCameras;
    int mZoomsSeen = 0;
    std::optional<DnEdPrompt> mPrompt;
    std::optional<DnGePoint3d> mCorner;      // first corner of a selection window
    std::optional<DnGePoint3d> mLastPoint;   // the last point given (base of drags)
    std::vector<DnGePoint3d> mPendingPoints; // corners for the prompts that follow "W"/"C"
    QPointF mPanFrom;
    bool mPanning = false;
    QPointF mCursor;
};

class DrawingWindow : public QObject {
public:
    explicit DrawingWindow(MainFrame* frame);
    ~DrawingWindow() override;
    DrawingView* view() const { return mView; }
    QTabBar* tabs() const { return mTabs; }
    // Reads the plug-in's menu file of the current profile and adds its menus; a menu titled
    // as one of the window's own (but for its keyboard mark: "文件" and "文件(&F)") adds its
    // items to that one, below a separator.
    bool loadMenuFile(const QString& path, QString* error = nullptr);
    // Tabs follow the open documents; the view the current one.
    void refresh();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    class DocReactor;
    class EditReactor;
    QMenu* hostMenuTitled(const QString& title) const;
    MainFrame* mFrame;
    DrawingView* mView = nullptr;
    QTabBar* mTabs = nullptr;
    QLabel* mStatus = nullptr;
    std::vector<QMenu*> mHostMenus;
    std::vector<QMenu*> mPluginMenus;
    std::vector<QAction*> mPluginActions; // added to the window's own menus
    std::unique_ptr<DocReactor> mReactor;
    std::unique_ptr<EditReactor> mEditReactor;
    std::vector<QString> mHistory;
    int mHistoryPos = 0;
    bool mRefreshing = false;
};
