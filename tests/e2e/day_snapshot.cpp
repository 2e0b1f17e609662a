// Makes the pictures of a teacher's day in the host's window (not a test): the bundled class
// graded from the menus with the real plug-in on the offscreen platform, the window and the
// dialogs photographed on the way. Runs in folders of its own under a home of its own, whose
// path the pictures show: the same short one on every run.
//
//   day_snapshot PLUGIN MENU_FILE CLASS_FOLDER PICTURE_FOLDER
#include "tests/e2e/host_window.h"

#include "platform/host/DnApDocManager.h"
#include "platform/ui/QtStandardTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

QString gPictures;
int gFailures = 0;

void fail(const QString& what) {
    std::fprintf(stderr, "day_snapshot: %s\n", what.toUtf8().constData());
    ++gFailures;
}

// The home the pictures show; made for the run (never one that is there already) and removed
// after it. The key store, data, configuration and runtime folders lie in it.
const char* const kHome = "/tmp/teacher";

fs::path MakeHome() {
    std::error_code error;
    if (!fs::create_directory(kHome, error))
        return {};
    const fs::path home = kHome;
    for (auto [variable, folder] : {std::pair{"DRAFTEON_REGISTRY_DIR", ".drafteon"},
                                    {"XDG_DATA_HOME", ".local/share"},
                                    {"XDG_CONFIG_HOME", ".config"},
                                    {"XDG_RUNTIME_DIR", ".run"}}) {
        fs::create_directories(home / folder);
        fs::permissions(home / folder, fs::perms::owner_all);
        setenv(variable, (home / folder).c_str(), 1);
    }
    setenv("HOME", kHome, 1);
    return home;
}

void save(const QPixmap& picture, const QString& name) {
    QString path = gPictures + "/" + name;
    if (picture.isNull() || !picture.save(path))
        fail("cannot write " + path);
    else
        std::printf("%s\n", path.toUtf8().constData());
}

// Modals shown while a command runs are photographed and answered from the event loop they
// wait in: each plan takes the next modal whose caption contains its text. Message boxes that
// no plan takes are answered with their default; other dialogs (the progress of automatic
// scoring) end by themselves.
struct ModalPlan {
    QString caption;
    QString picture; // empty: none
    std::function<void(QDialog*)> answer;
};
std::deque<ModalPlan> gPlans;

void watchModals() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!gPlans.empty() && dialog->windowTitle().contains(gPlans.front().caption)) {
            ModalPlan plan = gPlans.front();
            gPlans.pop_front();
            QCoreApplication::processEvents();
            if (!plan.picture.isEmpty())
                save(dialog->grab(), plan.picture);
            plan.answer(dialog);
        } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            std::printf("message: %s\n", box->text().toUtf8().constData());
            box->defaultButton() ? box->defaultButton()->click() : box->accept();
        }
    });
    timer->start(100);
}

void plan(const QString& caption, const QString& picture, std::function<void(QDialog*)> answer) {
    gPlans.push_back({caption, picture, std::move(answer)});
}

std::function<void(QDialog*)> closeIt() {
    return [](QDialog* d) { d->reject(); };
}

// The window with the menu of that title open below its title.
void photographMenu(HostWindow& host, const QString& title, const QString& picture) {
    QMenuBar* bar = host.frame()->menuBar();
    for (QAction* top : bar->actions()) {
        if (!top->menu() || top->text() != title)
            continue;
        QMenu* menu = top->menu();
        QPoint at = bar->mapToGlobal(bar->actionGeometry(top).bottomLeft());
        menu->popup(at);
        QCoreApplication::processEvents();
        QPixmap shot = host.frame()->grab();
        QPainter painter(&shot);
        painter.drawPixmap(host.frame()->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))),
                           menu->grab());
        painter.end();
        menu->hide();
        save(shot, picture);
        return;
    }
    fail("no menu " + title);
}

void photographWindow(HostWindow& host, const QString& picture) {
    // A document's tab bar, new with the first drawing, takes its height only after the
    // layouts it asks for have run, in more than one pass.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    save(host.frame()->grab(), picture);
}

void choose(HostWindow& host, const char* title, const char* label) {
    if (!host.choose(QString::fromUtf8(title), QString::fromUtf8(label)))
        fail(QString::fromUtf8(title) + " > " + QString::fromUtf8(label) + ": no such item");
}

DqModal::Answer fileAnswer(const QString& paths) {
    DqModal::Answer answer;
    answer.button = DqModal::kNone;
    answer.path = paths;
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: day_snapshot PLUGIN MENU_FILE CLASS_FOLDER PICTURE_FOLDER\n");
        return 2;
    }
    const fs::path home = MakeHome();
    if (home.empty()) {
        std::fprintf(stderr, "day_snapshot: %s cannot be made or is there already\n", kHome);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the host shows them: standard buttons and file dialogs in Chinese.
    std::unique_ptr<QTranslator> qtTexts = dnHostInstallQtTranslations("zh-CN");
    gPictures = QString::fromUtf8(argv[4]);
    QDir().mkpath(gPictures);

    // The class copied: the sample with its rule file, the papers.
    const fs::path classFolder = argv[3];
    const fs::path root = home / "示例班级";
    fs::create_directories(root);
    fs::copy(classFolder / "样卷", root / "样卷", fs::copy_options::recursive);
    fs::copy(classFolder / "试卷", root / "试卷", fs::copy_options::recursive);
    const QString sample = QString::fromStdString((root / "样卷" / "底板.dxf").string());
    QStringList papers;
    for (const auto& entry : fs::directory_iterator(root / "试卷"))
        papers << QString::fromStdString(entry.path().string());
    papers.sort();

    HostWindow host;
    QString error;
    if (!host.open(QString::fromUtf8(argv[2]), &error) || !host.loadPlugin(argv[1], &error)) {
        std::fprintf(stderr, "day_snapshot: %s\n", error.toUtf8().constData());
        return 1;
    }
    // What the commands print shows in the window's command-line output, as typed.
    DnHost::setPrintSink([&host](const std::string& text) {
        host.frame()->appendOutput(QString::fromStdString(text));
    });
    DqModal::setHeadless(false);
    watchModals();

    // The welcome screen the launcher's start shows.
    plan("欢迎", "day-welcome.png", closeIt());
    choose(host, "帮助", "评分向导");

    // The sample, opened from the menu.
    photographMenu(host, "标准答案", "day-menu.png");
    DqModal::queueAnswer(fileAnswer(sample));
    choose(host, "标准答案", "打开");
    photographWindow(host, "day-sample.png");

    // Rules: editing, the dialog of an item, every item highlighted.
    choose(host, "评分规则", "编辑");
    plan("创建", "day-item.png", closeIt());
    choose(host, "评分项", "主观");
    choose(host, "评分项", "高亮全部");
    photographWindow(host, "day-rules.png");
    plan("提交", "", [](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : d->accept();
    });
    choose(host, "评分规则", "提交");

    // The papers, then automatic scoring and its results.
    DqModal::queueAnswer(fileAnswer(papers.join(';')));
    choose(host, "评分", "选择学生试卷");
    photographWindow(host, "day-papers.png");
    plan("成绩结果", "day-results.png", closeIt());
    choose(host, "评分", "自动评分");

    // A marked copy opened in the window.
    DqModal::Answer which;
    which.steps.push_back({DqModal::Step::kSelect, "list", "03-大孔图层错误.dxf", 0, {}});
    DqModal::queueAnswer(which);
    choose(host, "评分", "查看匹配结果");
    DnHost::runCommandLine("ZOOM Extents");
    photographWindow(host, "day-marked-copy.png");

    // The option sheet.
    plan("评分项配置", "day-options.png", closeIt());
    choose(host, "设置", "匹配参数设置");

    if (!gPlans.empty())
        fail(QString("%1 modal(s) never shown, the first: ").arg(gPlans.size()) +
             gPlans.front().picture);
    DnHost::setPrintSink(nullptr);
    host.close();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return gFailures == 0 ? 0 : 1;
}
