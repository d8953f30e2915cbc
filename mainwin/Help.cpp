/*
 * Opens the HTML help in one browser window when F1 is pressed, at the section that fits the
 * focused widget. The key filter gets a number from HelpContextOf, which climbs the widget's
 * parents, and ShowHelp looks for the file and passes both to ShowHelpFile. Contexts are kept as
 * dynamic properties on the widgets, the window in a static guarded pointer. InstallHelpKey has to
 * run after the QApplication is created.
 */
#include "Help.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>

namespace {

const char* const kHelpContextProperty = "kvHelpContext";

// Null whenever no help window is open: WA_DeleteOnClose destroys the window and the QPointer
// clears itself.
QPointer<QTextBrowser>& HelpWindow() {
  static QPointer<QTextBrowser> window;
  return window;
}

// F1 anywhere in the application.
class THelpKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    const QWidget* focus = QApplication::focusWidget();
    ShowHelp(HelpContextOf(focus != nullptr ? focus : static_cast<QWidget*>(watched)));
    // Ends the key press here; an F1 left unhandled would climb to the parent widgets and pass
    // this filter again.
    return true;
  }
};

}  // namespace

void SetHelpContext(QWidget* widget, int context) {
  if (widget != nullptr) widget->setProperty(kHelpContextProperty, context);
}

// A widget's own setting wins over its class, and the nearest widget wins over its containers.
// With the focus in Edit1 of the options panel, which has no setting, the climb reaches Page0 and
// returns 3.
int HelpContextOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const int context = w->property(kHelpContextProperty).toInt();
    if (context > kHelpNone) return context;
    if (qobject_cast<const QFileDialog*>(w) != nullptr) return kHelpFileDialogs;
    if (w->inherits("TProgrForm")) return kHelpProgressWindow;
  }
  // Everything else belongs to the main window.
  return widget != nullptr ? kHelpMainWindow : kHelpNone;
}

QString HelpFilePath() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  const QString beside = program.path() + QLatin1Char('/') + program.completeBaseName() +
                         QStringLiteral(".html");
  if (QFileInfo::exists(beside)) return beside;
  const QString installed = QDir::cleanPath(program.path() +
                                            QStringLiteral("/../share/kvadrelot/kvadrelot.html"));
  if (QFileInfo::exists(installed)) return installed;
  return {};
}

QUrl HelpUrl(const QString& helpFile, int context) {
  QUrl url = QUrl::fromLocalFile(helpFile);
  if (context > kHelpNone) url.setFragment(QStringLiteral("context-%1").arg(context));
  return url;
}

QTextBrowser* ShowHelpFile(const QString& helpFile, int context) {
  // Under a modal dialog only its own windows take input.
  QWidget* owner = QApplication::activeModalWidget();
  QPointer<QTextBrowser>& window = HelpWindow();
  // The window cannot serve a different modal dialog, so it is remade; the delete also nulls the
  // QPointer, which leads into the creation branch below.
  if (window && window->parentWidget() != owner) delete window;
  if (!window) {
    window = new QTextBrowser(owner);
    // With a parent the browser would be embedded in it; this flag makes it a window of its own
    // that the owner still destroys.
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Kvadrelot: справка"));
    window->setOpenExternalLinks(true);
    window->resize(640, 520);
  }
  window->setSource(HelpUrl(helpFile, context));
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

QTextBrowser* ShowHelp(int context) {
  const QString file = HelpFilePath();
  if (file.isEmpty()) {
    // Not modal: the help key must not stop the program's work.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Kvadrelot"),
                                QStringLiteral("Файл справки kvadrelot.html не найден рядом с "
                                               "программой."),
                                QMessageBox::Ok, QApplication::activeModalWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return nullptr;
  }
  return ShowHelpFile(file, context);
}

void InstallHelpKey() {
  static QPointer<THelpKeyFilter> filter;
  // The filter dies with qApp and the pointer clears, so a later application object can get a new
  // one.
  if (filter || qApp == nullptr) return;
  filter = new THelpKeyFilter(qApp);
  qApp->installEventFilter(filter);
}
