// The main window's way to the modal dialogs, message boxes and the clipboard.
// The window holds one TDialogs; tests put in their own so that nothing waits
// on a modal dialog.
#pragma once

#include <QFont>
#include <QString>
#include <optional>

class QWidget;

// What a file dialog is opened with. Filter uses the "description|patterns|..."
// form of the options panel; patterns inside one entry are separated by ';'.
struct TFileDialogSetup {
  QString Title;
  QString Filter;
  QString FileName;  // proposed name; may be empty
};

// What to do with a text that the chosen code page cannot hold whole.
enum class TUnwritableChoice { Utf8, Replace, Cancel };

class TDialogs {
 public:
  virtual ~TDialogs() = default;

  // The chosen file name, or an empty string when the dialog was cancelled.
  // The open dialog accepts only an existing file; the save dialog asks
  // before an existing file is overwritten.
  virtual QString OpenFileName(QWidget* parent, const TFileDialogSetup& setup) = 0;
  virtual QString SaveFileName(QWidget* parent, const TFileDialogSetup& setup) = 0;

  // The confirmed font, or nothing when the dialog was cancelled.
  virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) = 0;

  // An error box with the given text and an OK button.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;

  // Asked before saving a text with `count` characters that code page
  // `page` (its button's caption) lacks: save in UTF-8 instead, put "?" in
  // their place, or save nothing. Without an answer nothing is saved.
  virtual TUnwritableChoice AskUnwritable(QWidget* /*parent*/, int /*count*/, const QString& /*page*/) {
    return TUnwritableChoice::Cancel;
  }

  // Plain text on the clipboard (empty when it holds none), and replacing it.
  virtual QString ClipboardText() = 0;
  virtual void SetClipboardText(const QString& text) = 0;
};

// The real dialogs: QFileDialog, QFontDialog, QMessageBox, QClipboard.
class TQtDialogs : public TDialogs {
 public:
  QString OpenFileName(QWidget* parent, const TFileDialogSetup& setup) override;
  QString SaveFileName(QWidget* parent, const TFileDialogSetup& setup) override;
  std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
  void ShowError(QWidget* parent, const QString& text) override;
  TUnwritableChoice AskUnwritable(QWidget* parent, int count, const QString& page) override;
  QString ClipboardText() override;
  void SetClipboardText(const QString& text) override;
};

// "Текстовые файлы (*.txt)|*.txt|..." in the ";;"-separated form of QFileDialog:
// each description keeps its text and gets its patterns in parentheses unless
// it already ends with exactly them. An odd last description is dropped.
QString QtNameFilters(const QString& filter);
