#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool SystemSpeaksRussian() { return QLocale::system().language() == QLocale::Russian; }

bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale) {
  // qtbase holds the dialogs' and buttons' texts; it lives as long as the
  // application.
  auto* translator = new QTranslator(&app);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
