// F1 help: the help file beside the program, opened at the section of the
// focused control's help context in a help window.
#pragma once

#include <QString>
#include <QUrl>

class QObject;
class QTextBrowser;
class QWidget;

enum THelpContext : int {
  kHelpNone = 0,
  kHelpMainWindow = 1,
  kHelpFileDialogs = 2,
  kHelpRecognitionPage = 3,
  kHelpMorePage = 4,
  kHelpProgressWindow = 5,
};

// Gives a widget (and what it holds) a help context.
void SetHelpContext(QWidget* widget, int context);
// The context of widget or of its nearest container that has one; 0 if none.
int HelpContextOf(const QWidget* widget);

// The help file: the program's path with its extension replaced by ".html";
// when that is missing, kvadrelot.html in ../share/kvadrelot from the
// program's folder (an installed program). Empty when neither exists.
QString HelpFilePath();

// The section of a context in the help file: "#context-N".
QUrl HelpUrl(const QString& helpFile, int context);

// Shows the help window at the section of context (the top of the file for
// 0). While a modal dialog is open the help window belongs to it, so that it
// can be used. Returns the window, or nullptr when there is no help file
// (then an error box tells so).
QTextBrowser* ShowHelp(int context);

// The same with a given help file, for tests and for a file elsewhere.
QTextBrowser* ShowHelpFile(const QString& helpFile, int context);

// Makes F1 open the help at the context of the focused widget anywhere in
// the application. Any number of calls install it once; the options panel
// calls it when it is made.
void InstallHelpKey();
