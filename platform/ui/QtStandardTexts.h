#pragma once

// Qt's own texts (standard buttons, file dialogs) in the language of an interface locale such
// as "zh-CN": the host and the launcher load them the same way.

#include <QString>
#include <memory>

class QTranslator;

// Installed from Qt's translations while the translator lives; null when Qt has none for it.
std::unique_ptr<QTranslator> dnHostInstallQtTranslations(const QString& locale);
