// VkOrvelleRun [--headless] [--pause MS]
#include "launcher/VkOrvelleRunApp.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    CVkOrvelleRunApp app;
    if (!app.parseArguments(argc, argv)) {
        std::fprintf(stderr, "usage: VkOrvelleRun [--headless] [--pause MS]\n");
        return 2;
    }
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that line; the offscreen plugin needs no display.
    if (app.isHeadless())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    QApplication::setApplicationName("VkOrvelleRun");
    app.InitInstance();
    return 0;
}
