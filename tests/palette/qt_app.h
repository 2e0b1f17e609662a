#pragma once
// One QApplication for the whole test program, kept to the end of the process.
#include <QApplication>

inline void EnsureQtApp() {
    static int argc = 1;
    static char arg0[] = "panel_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) [[maybe_unused]]
        static QApplication* app = new QApplication(argc, argv);
}
