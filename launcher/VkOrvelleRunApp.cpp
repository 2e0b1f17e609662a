/*
 * Turns the command line into two settings and runs one launcher pass with them. parseArguments
 * has to come before InitInstance, which reads both settings, redirects the message boxes if
 * headless, and blocks in startUp until the pass is over.
 */
#include "launcher/VkOrvelleRunApp.h"

#include "launcher/VkOrvelleRunDlg.h"
#include "platform/ui/DqModal.h"
#include "platform/ui/QtStandardTexts.h"

#include <QTranslator>

#include <charconv>
#include <cstdio>
#include <cstring>

bool CVkOrvelleRunApp::parseArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            mHeadless = true;
        } else if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc) {
            const char* text = argv[++i];
            int ms = 0;
            // The whole text must be a number: "250" gives 250 ms, while "250x" stops at the x and
            // is refused, as is an empty text.
            auto r = std::from_chars(text, text + std::strlen(text), ms);
            if (r.ec != std::errc() || *r.ptr || ms < 0)
                return false;
            mPause = std::chrono::milliseconds(ms);
        } else {
            // A --pause without a following value also ends here.
            return false;
        }
    }
    return true;
}

bool CVkOrvelleRunApp::InitInstance() {
    // The boxes' own buttons speak the language of the host the launcher starts.
    std::unique_ptr<QTranslator> qtTexts = dnHostInstallQtTranslations(kLauncherLocale);
    if (mHeadless) {
        DqModal::setHeadless(true);
        DqModal::setTranscript([](const QString& line) {
            QByteArray text = line.toUtf8();
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    }
    CVkOrvelleRunDlg controller;
    // Set before startUp, which does the waiting itself.
    controller.setPause(mPause);
    controller.startUp();
    DqModal::setTranscript(nullptr);
    return false;
}
