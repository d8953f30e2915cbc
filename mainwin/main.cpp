// Kvadrelot: finds the code page (or the chain of wrong conversions) that
// turns a garbled text into readable Russian.
#include <QApplication>

#include "DecForm.h"
#include "ProgrForm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kvadrelot"));

  TDecForm form;
  // Its own top-level window: it must stay usable while the main window is
  // disabled during a run.
  TProgrForm progress;
  form.SetProgressWindow(&progress);
  form.EnableStartup(QApplication::arguments());
  form.show();
  return QApplication::exec();
}
