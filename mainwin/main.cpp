// Kvadrelot: finds the code page (or the chain of wrong conversions) that
// turns a garbled text into readable Russian.
#include <QApplication>
#include <QByteArray>
#include <cstdio>

#include "DecForm.h"
#include "ProgrForm.h"
#include "StartCheck.h"
#include "Translations.h"

int main(int argc, char** argv) {
  // Usage, version and a missing display are settled before QApplication,
  // which would abort without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const bool russian = SystemSpeaksRussian();
  const TStartDecision start =
      DecideStart(arguments, [](const char* name) { return qEnvironmentVariable(name); }, russian);
  if (!start.StartWindow) {
    std::fputs(start.Output.toLocal8Bit().constData(), stdout);
    std::fputs(start.Error.toLocal8Bit().constData(), stderr);
    return start.ExitCode;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kvadrelot"));
  if (russian) InstallQtTranslations(app, QLocale(QLocale::Russian));

  TDecForm form;
  // Its own top-level window: it must stay usable while the main window is
  // disabled during a run.
  TProgrForm progress;
  form.SetProgressWindow(&progress);
  form.EnableStartup(QApplication::arguments());
  form.show();
  return QApplication::exec();
}
