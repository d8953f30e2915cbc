// Qt's own texts (file, font and print dialogs, standard buttons) in the
// user's language, and whether that language is Russian.
#pragma once

#include <QLocale>

class QCoreApplication;

// The system's language is Russian (LANG, LC_ALL, LC_MESSAGES...). Usable
// before the application object exists.
bool SystemSpeaksRussian();

// Installs Qt's translations for locale (qtbase_ru and the like, from Qt's
// translations folder) into app. False when there are none for it; Qt then
// speaks English.
bool InstallQtTranslations(QCoreApplication& app, const QLocale& locale);
