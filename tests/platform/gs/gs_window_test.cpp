// The host's drawing window driven by synthetic mouse and key events: picks and windows
// answer the editor's prompts, the wheel zooms about the cursor, the middle button pans,
// zooms of the host fit the view, tabs follow documents, the command line keeps history.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/db/DnDbDatabase.h"
#include "platform/drafteon/DrawingWindow.h"
#include "platform/drafteon/MainFrame.h"
#include "platform/gs/DnGs.h"
#include "platform/host/DnApDocManager.h"
#include "platform/host/DnHost.h"
#include "platform/host/dned.h"
#include "platform/ui/DqModal.h"
#include "platform/ui/QtStandardTexts.h"
#include "platform/win/windows.h"

namespace {

const std::string kData = GS_TEST_DATA;

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "gs_window_tests";
        static char* argv[] = {arg0, nullptr};
        // Kept to the end of the process: destroying it among the exit handlers crashes.
        if (!QApplication::instance()) [[maybe_unused]]
            static QApplication* app = new QApplication(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        qputenv("DRAFTEON_REGISTRY_DIR", mDir.filePath("registry").toUtf8());
        DnHostOptions o;
        o.headless = true;
        ASSERT_TRUE(DnHost::init(o));
        frame = std::make_unique<MainFrame>(false);
        DnHost::setMainFrame(frame.get());
        window = std::make_unique<DrawingWindow>(frame.get());
        DnHost::setInteraction(frame->interaction());
        frame->resize(900, 700);
        frame->show();
        ASSERT_TRUE(DnHost::runCommandLine("OPEN " + kData + "/picks.dxf\n"))
            << DnHost::transcript();
        QCoreApplication::processEvents();
        window->view()->zoomExtents();
    }
    void TearDown() override {
        DnHost::setInteraction(nullptr);
        window.reset();
        DnHost::setMainFrame(nullptr);
        frame.reset();
        DnHost::shutdown();
    }
    QPointF at(double x, double y) { return window->view()->pixelOf(DnGePoint3d(x, y, 0)); }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton b) {
        QPointF global = window->view()->mapToGlobal(p);
        QMouseEvent e(type, p, global, b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(window->view(), &e);
    }
    void click(double x, double y) {
        mouse(QEvent::MouseButtonPress, at(x, y), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at(x, y), Qt::LeftButton);
    }
    void moveTo(double x, double y) {
        QPointF p = at(x, y);
        QMouseEvent e(QEvent::MouseMove, p, window->view()->mapToGlobal(p), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->view(), &e);
    }
    // Share of the points along y from x 1 to 9 drawn in the colour (a one-pixel line lies on
    // the row of its point or the next one).
    double shareAlong(double y, QRgb colour) {
        QImage img = window->view()->grab().toImage();
        int hits = 0, samples = 0;
        for (double x = 1; x < 9; x += 0.05, ++samples) {
            QPointF p = at(x, y);
            bool hit = false;
            for (int dy : {-1, 0, 1})
                hit = hit || (img.pixel(int(p.x()), int(p.y()) + dy) & 0xFFFFFF) == colour;
            hits += hit;
        }
        return double(hits) / samples;
    }
    void key(QWidget* w, int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
    }
    // Runs the steps one by one from the event loops of the prompts that wait for them: each
    // step queues the next, so a step that answers a prompt leaves the next to the next prompt.
    // A step still queued from an earlier script never runs a later script's step.
    void script(std::vector<std::function<void()>> steps) {
        mSteps = std::move(steps);
        mStep = 0;
        const int run = ++mRun;
        QTimer::singleShot(0, frame.get(), [this, run] { nextStep(run); });
    }
    void nextStep(int run) {
        if (run != mRun || mStep >= mSteps.size())
            return;
        mSteps[mStep++]();
        QTimer::singleShot(0, frame.get(), [this, run] { nextStep(run); });
    }
    std::vector<std::function<void()>> mSteps;
    size_t mStep = 0;
    int mRun = 0;
    std::string handlesOf(const dn_name ss) {
        int32_t n = 0;
        std::set<std::string> hs;
        dnedSSLength(ss, &n);
        for (int32_t i = 0; i < n; ++i) {
            dn_name e;
            DnDbObjectId id;
            if (dnedSSName(ss, i, e) == kDnRtNorm && dnedGetObjectId(id, e) == kDnRtNorm)
                hs.insert(id.handle().toText());
        }
        std::string out;
        for (const std::string& h : hs)
            out += h + " ";
        return out;
    }

    QTemporaryDir mDir;
    std::unique_ptr<MainFrame> frame;
    std::unique_ptr<DrawingWindow> window;
};

// picks.dxf: 2F line (0,0)-(10,0), 30 line (0,20)-(10,30), 31 circle (30,10) r 5, 32 text at
// (25,25).

TEST_F(WindowTest, PickAnswersAnObjectPrompt) {
    script({[&] { click(20, 40); }, // nothing there: the prompt keeps waiting
            [&] { click(5, 0); }});
    dn_name ent;
    double pt[3];
    ASSERT_EQ(dnedEntSel("Select object: ", ent, pt), kDnRtNorm);
    DnDbObjectId id;
    ASSERT_EQ(dnedGetObjectId(id, ent), kDnRtNorm);
    EXPECT_EQ(id.handle().toText(), "2F");
    EXPECT_NE(DnHost::transcript().find("Select object: 2F"), std::string::npos);
}

TEST_F(WindowTest, ClicksWindowsAndCrossingsAnswerASelection) {
    QLineEdit* input = frame->commandInput();
    script({[&] { click(35, 10); },                         // the circle
            [&] { click(-2, -2); }, [&] { click(12, 32); }, // window left to right: both lines
            [&] { click(32, 29); }, [&] { click(24, 26); }, // crossing right to left: the text
            [&] { key(input, Qt::Key_Return); }});
    dn_name ss;
    ASSERT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss), kDnRtNorm);
    EXPECT_EQ(handlesOf(ss), "2F 30 31 32 ") << DnHost::transcript();
    dnedSSFree(ss);
    // A window that only crosses the text takes nothing.
    script({[&] { click(24, 26); }, [&] { click(32, 29); }, [&] { key(input, Qt::Key_Return); }});
    ASSERT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss), kDnRtNorm);
    EXPECT_EQ(handlesOf(ss), "");
}

// What a selection has picked shows highlighted (dashed) while it waits for more, and only
// then; the plug-ins' own highlight list is not touched.
TEST_F(WindowTest, ASelectionHighlightsWhatItPickedWhileItWaits) {
    QLineEdit* input = frame->commandInput();
    double whilePicking = -1;
    std::vector<uint64_t> selecting;
    script({[&] { click(5, 0); }, // line A, red
            [&] {
                whilePicking = shareAlong(0, 0xFF0000u);
                selecting = DnHost::display().selecting;
            },
            [&] { key(input, Qt::Key_Return); }});
    dn_name ss;
    ASSERT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss), kDnRtNorm);
    dnedSSFree(ss);
    EXPECT_EQ(selecting, std::vector<uint64_t>{0x2F});
    EXPECT_GT(whilePicking, 0.2);
    EXPECT_LT(whilePicking, 0.9);
    EXPECT_TRUE(DnHost::display().selecting.empty());
    EXPECT_TRUE(DnHost::display().highlighted.empty());
    EXPECT_GT(shareAlong(0, 0xFF0000u), 0.95);
    // A cancelled selection takes its highlight away too.
    script({[&] { click(5, 0); }, [&] { key(input, Qt::Key_Escape); }});
    EXPECT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss), kDnRtCancel);
    EXPECT_TRUE(DnHost::display().selecting.empty());
}

// From its first corner in empty space, the band follows the cursor: a window to the right
// is solid blue, a crossing to the left dashed green, each filled see-through.
TEST_F(WindowTest, RubberBandsTellWindowFromCrossing) {
    const QColor background(33, 40, 48);
    const struct {
        const char* name;
        double toX;
        QRgb pen;
        double minShare, maxShare; // of the band's top edge drawn with the pen
        int channel;               // 2 blue, 1 green: what the fill tints
    } kCases[] = {
        {"window", 22, qRgb(90, 160, 255), 0.95, 1.0, 2},
        {"crossing", 8, qRgb(90, 220, 90), 0.2, 0.9, 1},
    };
    QLineEdit* input = frame->commandInput();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        double share = -1;
        QColor inside;
        script({[&] { click(15, 12); },
                [&] {
                    moveTo(c.toX, 4);
                    QImage img = window->view()->grab().toImage();
                    QPointF a = at(15, 12), b = at(c.toX, 4);
                    int hits = 0, samples = 0;
                    const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
                    for (int x = int(left + 3); x < int(right - 3); ++x, ++samples) {
                        bool hit = false;
                        for (int dy : {-1, 0, 1})
                            hit = hit ||
                                  (img.pixel(x, int(a.y()) + dy) & 0xFFFFFF) == (c.pen & 0xFFFFFF);
                        hits += hit;
                    }
                    share = samples ? double(hits) / samples : -1;
                    inside = img.pixelColor(((a + b) / 2).toPoint());
                },
                [&] { key(input, Qt::Key_Escape); }});
        dn_name ss;
        EXPECT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss), kDnRtCancel);
        EXPECT_GE(share, c.minShare);
        EXPECT_LE(share, c.maxShare);
        auto channel = [&](const QColor& colour) {
            return c.channel == 2 ? colour.blue() : colour.green();
        };
        EXPECT_GT(channel(inside), channel(background) + 20) << inside.name().toStdString();
    }
}

// A dialog shown during a pick (a hint, the about box) may leave the keyboard anywhere; once it
// is closed, Enter and a right click over the drawing still end the selection, Esc cancels it.
TEST_F(WindowTest, APickEndsFromTheDrawingAfterADialogClosed) {
    auto* set = new QDockWidget("set", frame.get());
    auto* field = new QLineEdit;
    set->setWidget(field);
    frame->addDockWidget(Qt::LeftDockWidgetArea, set);
    frame->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), frame.get());
    QLineEdit* input = frame->commandInput();
    auto typed = [](int k) {
        return [k] {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QWidget* to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            QCoreApplication::sendEvent(to, &press);
        };
    };
    const struct {
        const char* name;
        std::function<void()> action;
        int status;
        const char* picked;
    } kCases[] = {
        {"Enter", typed(Qt::Key_Return), kDnRtNorm, "2F "},
        {"right click", [&] { mouse(QEvent::MouseButtonPress, at(20, 40), Qt::RightButton); },
         kDnRtNorm, "2F "},
        {"Esc", typed(Qt::Key_Escape), kDnRtCancel, ""},
        {"Enter after a panel gave the drawing the focus",
         [&] {
             window->view()->setFocus();
             typed(Qt::Key_Return)();
         },
         kDnRtNorm, "2F "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        dn_name ss;
        script({[&] { click(5, 0); },
                [&] {
                    QDialog hint(frame.get());
                    QTimer::singleShot(0, &hint, &QDialog::accept);
                    hint.exec();
                },
                [] {}, // the focus comes back once the dialog has gone
                c.action,
                // Had it not ended, this ends it the other way.
                [&] { key(input, c.status == kDnRtNorm ? Qt::Key_Escape : Qt::Key_Return); }});
        const int status = dnedSSGet(nullptr, nullptr, nullptr, nullptr, ss);
        EXPECT_EQ(status, c.status);
        if (status == kDnRtNorm) {
            EXPECT_EQ(handlesOf(ss), c.picked);
            dnedSSFree(ss);
        }
    }
}

TEST_F(WindowTest, PointPromptsTakeTheClickedPoint) {
    script({[&] { click(12.5, 7.5); }});
    double p[3];
    ASSERT_EQ(dnedGetPoint(nullptr, "Specify point: ", p), kDnRtNorm);
    EXPECT_NEAR(p[0], 12.5, 0.2);
    EXPECT_NEAR(p[1], 7.5, 0.2);
}

TEST_F(WindowTest, WheelZoomsAboutTheCursorAndMiddleButtonPans) {
    DrawingView* v = window->view();
    QPointF cursor = at(30, 10);
    double before = v->view()->unitsPerPixel();
    QWheelEvent wheel(cursor, v->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v, &wheel);
    EXPECT_LT(v->view()->unitsPerPixel(), before);
    QPointF still = at(30, 10);
    EXPECT_NEAR(still.x(), cursor.x(), 1.0);
    EXPECT_NEAR(still.y(), cursor.y(), 1.0);
    // Dragging with the middle button by (40, -25) pixels moves the drawing with it.
    QPointF from(100, 100), to(140, 75);
    mouse(QEvent::MouseButtonPress, from, Qt::MiddleButton);
    QMouseEvent move(QEvent::MouseMove, to, v->mapToGlobal(to), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(v, &move);
    mouse(QEvent::MouseButtonRelease, to, Qt::MiddleButton);
    QPointF moved = at(30, 10);
    EXPECT_NEAR(moved.x(), cursor.x() + 40, 1.0);
    EXPECT_NEAR(moved.y(), cursor.y() - 25, 1.0);
}

TEST_F(WindowTest, HostZoomWindowFitsTheView) {
    ASSERT_TRUE(DnHost::runCommandLine("ZOOM Window 0,0 10,10\n")) << DnHost::transcript();
    QCoreApplication::processEvents();
    DrawingView* v = window->view();
    // The 10 x 10 window fills the smaller side of the view.
    QPointF a = at(0, 0), b = at(10, 10);
    double side = std::min(v->width(), v->height());
    EXPECT_NEAR(std::max(std::fabs(b.x() - a.x()), std::fabs(b.y() - a.y())), side / 1.02, 2.0);
    EXPECT_NEAR((a.x() + b.x()) / 2, v->width() / 2.0, 1.0);
}

TEST_F(WindowTest, TemporaryVectorsAndHighlightShow) {
    auto redAlong = [&](double y) { return shareAlong(y, 0xFF0000u); };
    // Line A (red) is drawn solid; highlighted it is dashed.
    EXPECT_GT(redAlong(0), 0.95);
    DnDbObjectId a;
    DnDbDatabase* db = dnDocManagerPtr()->curDocument()->database();
    ASSERT_EQ(db->getObjectId(a, false, DnDbHandle(0x2F)), Dn::eOk);
    ASSERT_EQ(dnedHighlight(a, true), kDnRtNorm);
    double dashed = redAlong(0);
    EXPECT_GT(dashed, 0.2);
    EXPECT_LT(dashed, 0.9);
    // A temporary vector in colour 1 across empty space, gone after a redraw.
    EXPECT_LT(redAlong(15), 0.05);
    double from[3] = {0, 15, 0}, to[3] = {10, 15, 0};
    ASSERT_EQ(dnedGrDraw(from, to, 1, 0), kDnRtNorm);
    EXPECT_GT(redAlong(15), 0.95);
    ASSERT_EQ(dnedRedraw(nullptr, 0), kDnRtNorm);
    EXPECT_LT(redAlong(15), 0.05);
}

TEST_F(WindowTest, TabsFollowDocumentsAndSwitchThem) {
    ASSERT_TRUE(DnHost::runCommandLine("OPEN " + kData + "/colours.dxf\n")) << DnHost::transcript();
    QCoreApplication::processEvents();
    QTabBar* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "colours.dxf");
    int picks = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "picks.dxf")
            picks = i;
    ASSERT_GE(picks, 0);
    tabs->setCurrentIndex(picks);
    QCoreApplication::processEvents();
    EXPECT_NE(std::string(dnDocManagerPtr()->curDocument()->fileName()).find("picks.dxf"),
              std::string::npos);
    ASSERT_TRUE(DnHost::runCommandLine("CLOSE\n")) << DnHost::transcript();
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "colours.dxf");
}

// A set docked at the left runs from the top to the bottom of the drawing view: the tabs
// above and the command line below span the whole frame.
TEST_F(WindowTest, ASetDockedAtTheSideIsAsHighAsTheDrawingView) {
    auto* set = new QDockWidget("set", frame.get());
    set->setWidget(new QLabel("panel"));
    frame->addDockWidget(Qt::LeftDockWidgetArea, set);
    QCoreApplication::processEvents();
    DrawingView* v = window->view();
    const QRect view(v->mapTo(frame.get(), QPoint(0, 0)), v->size());
    EXPECT_EQ(set->geometry().top(), view.top());
    EXPECT_EQ(set->geometry().bottom(), view.bottom());
    EXPECT_LT(set->geometry().right(), view.left());
    QLineEdit* input = frame->commandInput();
    EXPECT_GT(input->mapTo(frame.get(), QPoint(0, 0)).y(), view.bottom());
    EXPECT_LT(window->tabs()->mapTo(frame.get(), QPoint(0, 0)).y(), view.top());
}

// A frame with nothing kept fits the screen; one left somewhere else by the user is put back
// there by the next frame of the same profile, not by one of another profile.
TEST_F(WindowTest, TheFrameOpensWhereItWasLeftOrFitsTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (int run = 0; run < 2; ++run) {
        MainFrame first(false);
        first.restorePlace();
        EXPECT_TRUE(screen.contains(first.geometry()));
        EXPECT_GT(first.width(), screen.width() / 2);
        EXPECT_GT(first.height(), screen.height() / 2);
        if (run == 1)
            break;
        first.setGeometry(QRect(screen.topLeft() + QPoint(30, 40), QSize(360, 280)));
        first.keepPlace();
        MainFrame next(false);
        next.restorePlace();
        EXPECT_EQ(next.geometry(), first.geometry());
        EXPECT_EQ(next.size(), QSize(360, 280));
        // Another profile keeps a place of its own.
        DnHost::shutdown();
        DnHostOptions o;
        o.profile = "Other";
        ASSERT_TRUE(DnHost::init(o));
    }
}

// The launcher makes its profile current while the host starts and puts the user's own back
// while the host runs: the place the window was left in is kept in the profile the host started
// in, so the next start from the launcher opens there, and a host started directly (in the
// user's profile) keeps a place of its own.
TEST_F(WindowTest, AFrameStartedByTheLauncherOpensWhereItWasLeft) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(screen.topLeft() + QPoint(30, 40), QSize(360, 280));
    const std::string profiles = "Software\\HALVEK\\DRAFTEON\\2014\\zh-CN\\Profiles";
    auto makeCurrent = [&](const std::string& profile) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, profiles.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(profile.c_str()),
                      DWORD(profile.size() + 1));
        RegCloseKey(key);
    };
    auto start = [&](const std::string& profile) {
        makeCurrent(profile);
        DnHost::shutdown();
        ASSERT_TRUE(DnHost::init());
    };
    start("Orvelle");
    {
        MainFrame first(false);
        first.restorePlace();
        makeCurrent("Mine"); // the launcher hands over
        first.setGeometry(left);
        first.keepPlace();
    }
    start("Orvelle");
    {
        MainFrame next(false);
        next.restorePlace();
        EXPECT_EQ(next.geometry(), left);
    }
    start("Mine");
    {
        MainFrame direct(false);
        direct.restorePlace();
        EXPECT_GT(direct.width(), screen.width() / 2);
    }
}

TEST_F(WindowTest, CommandLineKeepsHistory) {
    QLineEdit* input = frame->commandInput();
    for (const char* line : {"LIST", "ZOOM Extents"}) {
        input->setText(line);
        key(input, Qt::Key_Return);
        DnHost::runPending();
    }
    key(input, Qt::Key_Up);
    EXPECT_EQ(input->text(), "ZOOM Extents");
    key(input, Qt::Key_Up);
    EXPECT_EQ(input->text(), "LIST");
    key(input, Qt::Key_Down);
    key(input, Qt::Key_Down);
    EXPECT_EQ(input->text(), "");
}

// Qt's standard buttons and file dialogs speak the interface's language.
TEST_F(WindowTest, StandardTextsFollowTheLocale) {
    const struct {
        const char* locale;
        bool translated;
        const char *yes, *no, *ok, *cancel, *lookIn;
    } kCases[] = {
        {"zh-CN", true, "是", "否", "确定", "取消", "查找范围"},
        {"xx-YY", false, "Yes", "No", "OK", "Cancel", "Look in"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        std::unique_ptr<QTranslator> texts = dnHostInstallQtTranslations(c.locale);
        EXPECT_EQ(texts != nullptr, c.translated);
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok |
                             QDialogButtonBox::Cancel);
        const std::pair<QDialogButtonBox::StandardButton, const char*> buttons[] = {
            {QDialogButtonBox::Yes, c.yes},
            {QDialogButtonBox::No, c.no},
            {QDialogButtonBox::Ok, c.ok},
            {QDialogButtonBox::Cancel, c.cancel}};
        for (const auto& [button, text] : buttons)
            EXPECT_TRUE(box.button(button)->text().contains(QString::fromUtf8(text)))
                << box.button(button)->text().toStdString();
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto* lookIn = files.findChild<QLabel*>("lookInLabel");
        ASSERT_NE(lookIn, nullptr);
        EXPECT_TRUE(lookIn->text().contains(QString::fromUtf8(c.lookIn)))
            << lookIn->text().toStdString();
    }
}

// The host's own menus, command line and file dialogs speak the interface's language; the
// clicks behind them do not change. The plug-in's 文件 menu joins the host's own 文件(&F), so a
// Chinese interface shows one.
TEST_F(WindowTest, HostMenusCommandLineAndFileDialogsFollowTheLocale) {
    const QString menuFile = mDir.filePath("plugin.mnu");
    QFile plugin(menuFile);
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.write("[文件]\n打开样卷=TPING\n[评分]\n自动评分=TPING\n");
    plugin.close();
    const std::vector<std::string> kChinese = {
        "文件(&F): 打开(&O)... | 另存为(&A)... | 关闭(&C) |  | 打开样卷",
        "视图(&V): 范围缩放(&E) | 窗口缩放(&W)", "评分: 自动评分"};
    const std::vector<std::string> kChineseLines = {
        "选择对象: W", "指定第一个角点: 0,0", "指定对角点: 1,1",
        "找到 0 个",   "命令: ZOOM",          "指定窗口的角点，或者 [范围(E)/窗口(W)]: Extents"};
    const struct {
        const char* locale;
        std::vector<std::string> menus; // "title: item | item"
        std::vector<std::string> lines; // on the command line, in this order
        const char *prompt, *caption, *filter;
    } kCases[] = {
        {"zh-CN", kChinese, kChineseLines, "命令: ", "选择文件", "图形 (*.dxf *.DXF)"},
        {"zh-cn", kChinese, kChineseLines, "命令: ", "选择文件", "图形 (*.dxf *.DXF)"},
        {"en-US",
         {"&File: &Open... | Save &As... | &Close", "&View: Zoom &Extents | Zoom &Window",
          "文件: 打开样卷", "评分: 自动评分"},
         {"Select objects: W", "Specify first corner: 0,0", "Specify opposite corner: 1,1",
          "0 found", "Command: ZOOM", "Specify corner of window or [Extents/Window]: Extents"},
         "Command: ",
         "Select File",
         "Drawings (*.dxf *.DXF)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        TearDown();
        DnHostOptions o;
        o.headless = false; // the host's file dialog shows
        o.locale = c.locale;
        ASSERT_TRUE(DnHost::init(o));
        frame = std::make_unique<MainFrame>(false);
        DnHost::setMainFrame(frame.get());
        window = std::make_unique<DrawingWindow>(frame.get());
        ASSERT_TRUE(window->loadMenuFile(menuFile));
        DnHost::newDrawing();
        std::vector<std::string> menus;
        QAction* zoom = nullptr;
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu())
                continue;
            QStringList items;
            for (QAction* item : top->menu()->actions()) {
                items << item->text();
                zoom = zoom ? zoom : item->text().contains("&E") ? item : nullptr;
            }
            menus.push_back((top->text() + ": " + items.join(" | ")).toStdString());
        }
        EXPECT_EQ(menus, c.menus);
        bool prompt = false;
        for (QLabel* label : frame->findChildren<QLabel*>())
            prompt = prompt || label->text() == QString::fromUtf8(c.prompt);
        EXPECT_TRUE(prompt);

        // A selection by a window, as a teacher picks entities, then a click on a menu item.
        DnHost::queueAnswers({"W", "0,0", "1,1", ""});
        dn_name picked{0, 0};
        EXPECT_EQ(dnedSSGet(nullptr, nullptr, nullptr, nullptr, picked), kDnRtNorm);
        dnedSSFree(picked);
        ASSERT_NE(zoom, nullptr);
        zoom->trigger();
        EXPECT_TRUE(DnHost::runPending()) << DnHost::transcript();
        const std::string said = DnHost::transcript();
        size_t at = 0;
        for (const std::string& line : c.lines)
            at = at == std::string::npos ? at : said.find(line + "\n", at);
        EXPECT_NE(at, std::string::npos) << said;

        // The host's own open dialog, as the teacher sees it.
        QString caption;
        QStringList filters;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    caption = dialog->windowTitle();
                    filters = dialog->nameFilters();
                    dialog->reject();
                }
        });
        look.start(20);
        DnHost::runCommandLine("OPEN\n");
        look.stop();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(filters, QStringList{QString::fromUtf8(c.filter)});
    }
}

// Under a Chinese interface every word of the window's command history and of the file
// dialog's list is Chinese; under an English one they read as before. The transcript that
// scripts read keeps its fixed words under both.
TEST_F(WindowTest, TheCommandHistoryAndTheFileListSpeakTheInterfacesLanguage) {
    const QString folder = mDir.filePath("papers");
    ASSERT_TRUE(QDir().mkpath(folder + "/class 1"));
    QFile paper(folder + "/a.dxf");
    ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
    paper.write(QByteArray(12, '0'));
    paper.close();
    const std::string missing = mDir.filePath("none/b.dxf").toStdString();
    const std::string text = mDir.filePath("b.txt").toStdString();
    const std::string plugin = mDir.filePath("none.drx").toStdString();
    const std::string unresolved = GS_UNRESOLVED_PLUGIN;
    // OPEN's dialog starts in the working folder, SAVEAS's at the untitled drawing's name there.
    const std::string at = QFileInfo(folder).canonicalFilePath().toStdString();
    const std::string drawing = at + "/Drawing1.dxf";
    // The lines of the commands below in the transcript's fixed words (the dialogs' captions are
    // the host's own, in the interface's language).
    const auto fixed = [&](const std::string& open,
                           const std::string& save) -> std::vector<std::string> {
        return {"Unknown command \"NOSUCH\".",
                "Message \"Box\": Text -> OK",
                "Dialog \"Panel\"",
                "File dialog \"" + open + "\" in \"" + at + "\" -> Cancel",
                "Save dialog \"" + save + "\" in \"" + drawing + "\" -> Cancel",
                "The plug-in \"" + plugin + "\" does not exist.",
                "Cannot save \"" + text + "\": drawings are saved as DXF files (*.dxf).",
                "Cannot save \"" + missing + "\": eWriteFailed",
                "No drawing is open."};
    };
    const QFileInfo folderInfo(folder + "/class 1"), paperInfo(folder + "/a.dxf");
    const struct {
        const char* locale;
        std::vector<std::string> transcript, history; // in this order
        const char* appload;                          // APPLOAD's prompt
        QString folderKind, paperKind;
        const char* dateHeader;
        QLocale dates;            // sizes and dates in the list
        bool sizedByHost;         // the dialog is the host's, sized to show its columns whole
        std::string loaderReason; // the loader's reason for the unresolved module, as shown
    } kCases[] = {
        {"zh-CN",
         fixed("选择文件", "图形另存为"),
         {"未知命令“NOSUCH”。", "提示框“Box”：Text -> 确定", "对话框“Panel”",
          "文件对话框“选择文件”（位置“" + at + "”） -> 取消",
          "保存对话框“图形另存为”（位置“" + drawing + "”） -> 取消", "插件“" + plugin + "”不存在。",
          "无法保存“" + text + "”：图形只能保存为 DXF 文件（*.dxf）。",
          "无法保存“" + missing + "”：写入文件失败。原来的文件没有改动。", "没有打开的图形。"},
         "输入插件文件名: ",
         QString::fromUtf8("文件夹"),
         QString::fromUtf8("dxf 文件"),
         "修改日期",
         QLocale(QLocale::Chinese, QLocale::China),
         true,
         "无法加载插件“" + unresolved + "”：它需要的“hostTestNowhere”在平台中没有"},
        // As Qt's own dialog has them.
        {"en-US", fixed("Select File", "Save Drawing As"), fixed("Select File", "Save Drawing As"),
         "Enter plug-in file name: ", "Folder",
         QMimeDatabase().mimeTypeForFile(paperInfo).comment(), "Date Modified", QLocale::system(),
         false,
         "Cannot load the plug-in \"" + unresolved +
             "\": it needs \"hostTestNowhere\", which this host does not have"},
    };
    const QString start = QDir::currentPath();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        TearDown();
        std::unique_ptr<QTranslator> texts = dnHostInstallQtTranslations(c.locale);
        DnHostOptions o;
        o.headless = false;
        o.locale = c.locale;
        ASSERT_TRUE(DnHost::init(o));
        frame = std::make_unique<MainFrame>(false);
        DnHost::setMainFrame(frame.get());
        window = std::make_unique<DrawingWindow>(frame.get());
        DnHost::setInteraction(frame->interaction());
        DnHost::newDrawing();
        // The file dialog opens in the working folder.
        ASSERT_TRUE(QDir::setCurrent(folder));

        // The modals are answered, and the file dialog's list read once it is filled.
        QStringList list, headers;
        std::vector<std::string> cutColumns;
        int boxesNarrowerThanTheirCaption = 0;
        std::map<QFileDialog*, int> filledTicks;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // APPLOAD's prompt waits on the command line.
            for (QLabel* label : frame->findChildren<QLabel*>())
                if (label->text() == QString::fromUtf8(c.appload)) {
                    frame->commandInput()->setText(QString::fromStdString(plugin));
                    frame->enterLine();
                    return;
                }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
                    if (box->width() < title.horizontalAdvance(box->windowTitle()) + 100)
                        ++boxesNarrowerThanTheirCaption;
                    box->defaultButton()->click();
                } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
                    auto* view = files->findChild<QTreeView*>("treeView");
                    if (!view || view->model()->rowCount(view->rootIndex()) < 2)
                        continue;
                    // The list is read once its columns had a moment to take their sizes.
                    if (++filledTicks[files] < 5)
                        continue;
                    QAbstractItemModel* model = view->model();
                    for (int column = 1; column < model->columnCount(); ++column) {
                        int needed = view->header()->sectionSizeHint(column);
                        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                            needed = std::max(
                                needed,
                                view->sizeHintForIndex(model->index(row, column, view->rootIndex()))
                                    .width());
                        if (view->header()->sectionSize(column) < needed)
                            cutColumns.push_back(
                                model->headerData(column, Qt::Horizontal).toString().toStdString());
                    }
                    filledTicks.erase(files);
                    if (!list.isEmpty()) {
                        files->reject();
                        continue;
                    }
                    for (int column = 0; column < model->columnCount(); ++column)
                        headers << model->headerData(column, Qt::Horizontal).toString();
                    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                        QStringList cells;
                        for (int column = 0; column < model->columnCount(); ++column)
                            cells << model->index(row, column, view->rootIndex()).data().toString();
                        list << cells.join(" | ");
                    }
                    files->reject();
                } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                    dialog->reject();
                }
            }
        });
        answer.start(20);
        DnHost::runCommandLine("NOSUCH\n");
        DqModal::messageBox(frame.get(), "Text", "Box", DqModal::kOkOnly);
        QDialog panel(frame.get());
        panel.setWindowTitle("Panel");
        DqModal::exec(&panel);
        DqModal::messageBox(frame.get(), "好", "HalvekTessarion - 成绩表", DqModal::kOkOnly);
        DnHost::runCommandLine("OPEN\n");
        DnHost::runCommandLine("SAVEAS\n");
        DnHost::runCommandLine("APPLOAD\n");
        DnHost::runCommandLine("APPLOAD " + unresolved + "\n");
        DnHost::runCommandLine("SAVEAS " + text + "\n");
        DnHost::runCommandLine("SAVEAS " + missing + "\n");
        DnHost::runCommandLine("CLOSE\n");
        DnHost::runPending();
        DnHost::runCommandLine("QSAVE\n");
        answer.stop();
        QDir::setCurrent(start);

        const std::string history =
            frame->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
        const std::string said = DnHost::transcript();
        size_t inHistory = 0, inTranscript = 0;
        ASSERT_EQ(c.history.size(), c.transcript.size());
        for (size_t i = 0; i < c.history.size(); ++i) {
            inHistory = history.find(c.history[i] + "\n", inHistory);
            EXPECT_NE(inHistory, std::string::npos) << c.history[i] << "\n" << history;
            inTranscript = said.find(c.transcript[i] + "\n", inTranscript);
            EXPECT_NE(inTranscript, std::string::npos) << c.transcript[i] << "\n" << said;
        }
        EXPECT_NE(history.find(std::string(c.appload) + plugin + "\n"), std::string::npos)
            << history;
        // The loader's own reason stays in the transcript; the window gives it in its language.
        EXPECT_NE(said.find("Cannot load the plug-in \"" + unresolved + "\": " + unresolved +
                            ": undefined symbol: hostTestNowhere\n"),
                  std::string::npos)
            << said;
        EXPECT_NE(history.find(c.loaderReason + "\n"), std::string::npos) << history;

        // Name | size | kind | date of each entry.
        const QStringList expected = {
            "class 1 |  | " + c.folderKind + " | " +
                c.dates.toString(folderInfo.lastModified(), QLocale::ShortFormat),
            "a.dxf | " + c.dates.formattedDataSize(12) + " | " + c.paperKind + " | " +
                c.dates.toString(paperInfo.lastModified(), QLocale::ShortFormat)};
        EXPECT_EQ(list.join("\n").toStdString(), expected.join("\n").toStdString());
        ASSERT_EQ(headers.size(), 4);
        EXPECT_EQ(headers[3], QString::fromUtf8(c.dateHeader));
        if (c.sizedByHost) {
            EXPECT_TRUE(cutColumns.empty()) << cutColumns.front();
        }
        EXPECT_EQ(boxesNarrowerThanTheirCaption, 0);
    }
}

TEST(HostMenuFile, ParsesMenusAndRefusesWhatIsNotOne) {
    const struct {
        const char* text;
        bool ok;
        size_t menus, items;
    } cases[] = {
        {"# plug-in\n[评分]\n打开样卷=^C^COpenSample\n-\n显示=ShowScore\n[Help]\nGuide=UserGuide\n",
         true, 2, 4},
        {"\xEF\xBB\xBF[A]\nX=CMD\n", true, 1, 1},
        {"", true, 0, 0},
        {"X=CMD\n", false, 0, 0}, // an item before any menu
        {"[A]\nno command\n", false, 0, 0},
        {"[A]\nX=^C^C\n", false, 0, 0},
        {"[A\n", false, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<DnHostMenu> menus;
        QString error;
        EXPECT_EQ(dnHostParseMenu(QByteArray(c.text), &menus, &error), c.ok) << c.text;
        EXPECT_EQ(menus.size(), c.menus) << c.text;
        size_t items = 0;
        for (auto& m : menus)
            items += m.items.size();
        EXPECT_EQ(items, c.items) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    std::vector<DnHostMenu> menus;
    ASSERT_TRUE(dnHostParseMenu("[评分]\n打开样卷=^C^COpenSample\n", &menus, nullptr));
    EXPECT_EQ(menus[0].title, QString("评分"));
    EXPECT_EQ(menus[0].items[0].second, "OpenSample");
}

} // namespace
