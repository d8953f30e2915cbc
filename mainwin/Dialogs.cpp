/*
 * Runs modal Qt dialogs and clipboard access for the main window and hands back plain values.
 * Opening and saving share one helper, which translates the filter, fits the layout and then
 * blocks until the dialog closes. Cancelling is reported in the result itself: an empty string, no
 * font, or Cancel.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

#include "FileDialogFit.h"

QString QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
    QString entry = parts[i].trimmed();
    const QString suffix = QStringLiteral("(") + patterns + QStringLiteral(")");
    if (!entry.endsWith(suffix)) entry += QLatin1Char(' ') + suffix;
    out << entry;
  }
  return out.join(QStringLiteral(";;"));
}

namespace {

QString RunFileDialog(QWidget* parent, const TFileDialogSetup& setup, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, setup.Title, setup.FileName, QtNameFilters(setup.Filter));
  dialog.setAcceptMode(mode);
  // A name to save under need not exist yet, so only opening insists on an existing file.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  FitFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  // value(0) yields an empty string rather than failing if the list is empty.
  return dialog.selectedFiles().value(0);
}

}  // namespace

QString TQtDialogs::OpenFileName(QWidget* parent, const TFileDialogSetup& setup) {
  return RunFileDialog(parent, setup, QFileDialog::AcceptOpen);
}

QString TQtDialogs::SaveFileName(QWidget* parent, const TFileDialogSetup& setup) {
  return RunFileDialog(parent, setup, QFileDialog::AcceptSave);
}

std::optional<QFont> TQtDialogs::ChooseFont(QWidget* parent, const QFont& initial) {
  bool ok = false;
  // getFont returns the initial font on cancel, so only the flag tells that from confirming it
  // unchanged.
  const QFont font = QFontDialog::getFont(&ok, initial, parent);
  if (!ok) return std::nullopt;
  return font;
}

void TQtDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

TUnwritableChoice TQtDialogs::AskUnwritable(QWidget* parent, int count, const QString& page) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                  QStringLiteral("В тексте есть знаки, которых нет в кодировке %1: %2.\n"
                                 "Сохранить файл в UTF-8, где они есть, или поставить на их место «?»?")
                      .arg(page)
                      .arg(count),
                  QMessageBox::NoButton, parent);
  QPushButton* utf8 = box.addButton(QStringLiteral("Сохранить в UTF-8"), QMessageBox::AcceptRole);
  QPushButton* replace = box.addButton(QStringLiteral("Заменить на «?»"), QMessageBox::DestructiveRole);
  box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
  box.setDefaultButton(utf8);
  box.exec();
  // The buttons are custom ones, so the answer is found by comparing pointers. Escape or closing
  // the box matches neither and falls through to Cancel.
  if (box.clickedButton() == utf8) return TUnwritableChoice::Utf8;
  if (box.clickedButton() == replace) return TUnwritableChoice::Replace;
  return TUnwritableChoice::Cancel;
}

QString TQtDialogs::ClipboardText() { return QApplication::clipboard()->text(); }

void TQtDialogs::SetClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }
