// The host program.
//
//   drafteon [--headless] [--script FILE] [--load PLUGIN]... [--profile NAME | /p NAME]
//            [/product NAME] [/language LOCALE] [--installation FOLDER]
//
// --headless runs without a window (Qt's offscreen platform). --script runs the file's lines
// as command-line input (commands and prompt answers; "@" lines answer modals) and then ends:
// status 0 when every command succeeded, 1 when a command failed or was unknown, 2 for bad
// options, 3 when the script cannot be read. Without --script the program runs until QUIT.
// At start it loads the auto-load plug-ins of its version and locale from the key store, then
// the --load plug-ins, then opens an empty drawing. A plug-in of another build than its own is
// refused with a message naming both (dnrxBuildStamp.h). Its version is that of the installation
// whose "Location" is its folder (--installation names it for a host started by a script in
// another folder); when no installation has that folder it records itself as "2014".
//
// Script lines are typed input: a blank or the line end ends a command name or an answer, so
// "ZOOM E" on one line runs ZOOM and answers its prompt. Answers: points "x,y" or "x,y,z"
// ("@dx,dy" relative), keywords (full or short form), texts (a prompt for a text with blanks,
// such as a file name, takes the whole line), an empty line for Enter, "^C" to cancel. At
// "Select objects:": "W" or "C" and two points for a window or crossing, entity handles
// (hexadecimal, several on a line), an empty line to end. A prompt with no line left is
// cancelled. Lines starting with "@" answer modals: "@yes", "@no", "@ok", "@cancel",
// "@set NAME VALUE" and "@click NAME" for dialog widgets, "@result N", "@PATH" for file
// dialogs and the folder browser; each modal shown is printed with its caption and text.

#include <QApplication>
#include <QDir>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drafteon/DrawingWindow.h"
#include "platform/drafteon/MainFrame.h"
#include "platform/host/DnHost.h"
#include "platform/host/dnrxBuildStamp.h"
#include "platform/ui/QtStandardTexts.h"

namespace {

struct Args {
    bool headless = false;
    std::string script;
    std::vector<std::string> plugins;
    std::string profile;
    std::string locale = "zh-CN";
    std::string installation;
    std::string error;
};

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                a.error = "the option " + o + " needs a value";
                return;
            }
            out = argv[++i];
        };
        std::string ignored;
        if (o == "--headless")
            a.headless = true;
        else if (o == "--script")
            value(a.script);
        else if (o == "--load") {
            std::string p;
            value(p);
            if (!p.empty())
                a.plugins.push_back(p);
        } else if (o == "--profile" || o == "/p")
            value(a.profile);
        else if (o == "--installation")
            value(a.installation);
        else if (o == "/language")
            value(a.locale);
        else if (o == "/product")
            value(ignored);
        else
            a.error = "unknown option " + o;
        if (!a.error.empty())
            break;
    }
    if (a.error.empty() && a.locale.empty())
        a.error = "the locale is empty";
    return a;
}

} // namespace

int main(int argc, char** argv) {
    Args args = parse(argc, argv);
    if (!args.error.empty()) {
        std::fprintf(stderr, "drafteon: %s\n", args.error.c_str());
        std::fprintf(
            stderr,
            "usage: drafteon [--headless] [--script FILE] [--load PLUGIN]... [--profile NAME]\n");
        return 2;
    }
    if (args.headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("drafteon");
    // Standard buttons and file dialogs speak the interface's language.
    std::unique_ptr<QTranslator> qtTexts =
        dnHostInstallQtTranslations(QString::fromStdString(args.locale));

    DnHostOptions o;
    o.headless = args.headless;
    o.profile = args.profile;
    o.locale = args.locale;
    o.build = DNRX_BUILD_IDENTITY;
    std::string folder = args.installation.empty()
                             ? QCoreApplication::applicationDirPath().toStdString()
                             : args.installation;
    DnHost::registerInstallation(folder);
    o.version = DnHost::installedVersion(folder, "2014");
    o.autoRun = true;
    o.listen = true;
    if (!DnHost::init(o)) {
        // Without the socket the host still works; only other processes cannot reach it.
        std::fprintf(stderr, "drafteon: the command socket is not available\n");
        o.listen = false;
        if (!DnHost::init(o))
            return 1;
    }
    DnHost::setPrintSink([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });

    MainFrame frame(args.headless);
    DnHost::setMainFrame(&frame);
    DrawingWindow window(&frame);
    if (!args.headless) {
        frame.restorePlace();
        frame.show();
        DnHost::setInteraction(frame.interaction());
    }

    if (!args.script.empty()) {
        std::string error;
        if (!DnHost::loadScript(args.script, &error)) {
            std::fprintf(stderr, "drafteon: %s\n", error.c_str());
            DnHost::shutdown();
            return 3;
        }
    }
    DnHost::loadStartupPlugins();
    bool loadFailed = false;
    for (const std::string& p : args.plugins)
        loadFailed = !DnHost::loadPlugin(p) || loadFailed;
    DnHost::newDrawing();

    int status = 0;
    if (!args.script.empty()) {
        // Script lines are read by the command loop itself, prompts included.
        DnHost::setInteraction(nullptr);
        DnHost::runPending();
        int failures = DnHost::failureCount() + (loadFailed ? 1 : 0);
        if (failures > 0) {
            std::fprintf(stderr, "drafteon: %d command(s) of the script failed\n", failures);
            status = 1;
        }
    } else {
        DnHost::runPending();
        if (!DnHost::quitRequested())
            status = app.exec();
        if (!args.headless)
            frame.keepPlace();
    }
    DnHost::setMainFrame(nullptr);
    DnHost::shutdown();
    return status;
}
