/*
 * Loads Qt's own catalogue and installs it application-wide.
 */
#include "platform/ui/QtStandardTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

std::unique_ptr<QTranslator> dnHostInstallQtTranslations(const QString& locale) {
    auto translator = std::make_unique<QTranslator>();
    // The dash becomes an underscore, so "zh-CN" reaches QLocale as "zh_CN"; if loading or
    // installing fails, the translator is destroyed on return.
    if (!translator->load(QLocale(QString(locale).replace('-', '_')), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}
