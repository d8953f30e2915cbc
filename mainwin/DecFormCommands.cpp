// The main window's commands: Paste, Copy, Load, Save, Decode, Font, Print,
// the options panel, and viewing the text in another code page.
#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "Cp1251.h"
#include "DecForm.h"
#include "Dialogs.h"
#include "RecentFiles.h"
#include "Settings.h"
#include "EditorText.h"
#include "Help.h"
#include "OptionsPanel.h"
#include "Printing.h"

using EncFun::kWin;

std::string TDecForm::EditorBytes() const { return ::EditorBytes(*Editor); }

void TDecForm::SetEditorBytes(const std::string& bytes) { ::SetEditorBytes(*Editor, bytes); }

void TDecForm::SetSelection(int anchor, int position) {
  QTextCursor cursor = Editor->textCursor();
  const int end = cursor.document()->characterCount() - 1;
  cursor.setPosition(std::clamp(anchor, 0, end));
  cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
  Editor->setTextCursor(cursor);
}

void TDecForm::ReplaceEditorText(const QString& text, int anchor, int position) {
  const int hscroll = Editor->horizontalScrollBar()->value();
  const int vscroll = Editor->verticalScrollBar()->value();
  QTextCursor cursor(Editor->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  SetSelection(anchor, position);
  Editor->verticalScrollBar()->setValue(vscroll);
  Editor->horizontalScrollBar()->setValue(hscroll);
}

void TDecForm::ImportText() { ImportBytes(EditorBytes()); }

void TDecForm::ImportBytes(std::string text) {
  Editor->setFocus();
  SetSelection(0, 0);
  if (Panel2->Autodetect()) {
    // The user sees the incoming text while it is recognised; a very large
    // one is shown only once, converted, since filling the editor is what
    // takes the time then.
    constexpr std::size_t kPreviewLimit = 1 << 20;
    if (text.size() <= kPreviewLimit) SetEditorBytes(text);
    if (!RunDetection(text)) return;
    WinBtn->Select();
  } else {
    EncFun::RecodeStr(text, FEncCode, kWin);
  }
  SetEditorBytes(text);
  SetSelection(0, 0);
}

void TDecForm::Paste1Click() {
  if (FRunning) return;
  // The clipboard's plain text as the editor would take it, read as bytes
  // from outside. The editor is filled once, after the conversion.
  ImportBytes(RawTextToBytes(Dialogs().ClipboardText()));
}

void TDecForm::Copy1Click() {
  if (FRunning) return;
  std::string out = LinesWithCrLf(EditorBytes());
  EncFun::RecodeStr(out, kWin, FEncCode);
  Dialogs().SetClipboardText(Win1251ToQString(out));
  Editor->setFocus();
}

std::optional<std::string> TDecForm::ReadFile(const QString& fileName) {
  QFile file(fileName);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (!file.isOpen() || file.error() != QFileDevice::NoError) {
    Dialogs().ShowError(this, QStringLiteral("Не удалось прочитать файл %1:\n%2")
                                  .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return std::nullopt;
  }
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {
void RememberRecentFile(const QString& fileName) {
  const std::unique_ptr<QSettings> store = OpenSettingsStore();
  WriteRecentFiles(*store, WithRecentFile(ReadRecentFiles(*store), QFileInfo(fileName).absoluteFilePath()));
}
}  // namespace

void TDecForm::LoadAndImport(const QString& fileName) {
  FCurFileName = fileName;
  FSaveFileName = fileName;
  std::optional<std::string> bytes = ReadFile(fileName);
  if (!bytes) return;
  RememberRecentFile(fileName);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ShowFileStatus(FCurFileName, QStringLiteral(" загружен."));
  // The file's text goes into the editor once, already imported.
  ImportBytes(std::move(*bytes));
  QApplication::restoreOverrideCursor();
}

void TDecForm::Load1Click() {
  if (FRunning) return;
  const TFileDialogSetup setup{QStringLiteral("Открыть файл..."), FOpenFilter, FSaveFileName};
  const QString name = Dialogs().OpenFileName(this, setup);
  if (name.isEmpty()) return;
  LoadAndImport(name);
}

void TDecForm::Save1Click() {
  if (FRunning) return;
  FSaveTitle = StatBar->PanelText(0) + QStringLiteral(". Сохранить файл как...");
  const QString name = Dialogs().SaveFileName(this, {FSaveTitle, FSaveFilter, FSaveFileName});
  if (name.isEmpty()) return;
  FCurFileName = name;
  FSaveFileName = name;
  std::string out = LinesWithCrLf(EditorBytes());
  EncFun::RecodeStr(out, kWin, FEncCode);

  // The whole file or nothing: a temporary file beside the target is
  // written, flushed and closed, and only then renamed over it.
  // Unbuffered: a buffered write fails only when the buffer is flushed in
  // commit(), and QSaveFile then loses the error.
  QSaveFile file(name);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (ok) ok = file.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
  if (ok) {
    ok = file.commit();
  } else if (file.isOpen()) {
    file.cancelWriting();
  }
  if (!ok) {
    Dialogs().ShowError(this, QStringLiteral("Не удалось сохранить файл %1:\n%2")
                                  .arg(QDir::toNativeSeparators(name), file.errorString()));
    return;
  }
  ShowFileStatus(FCurFileName, QStringLiteral(" сохранен."));
  Editor->setFocus();
}

void TDecForm::Decode1Click() {
  if (FRunning) return;
  Editor->setFocus();
  QTextCursor cursor = Editor->textCursor();
  const int anchor = cursor.anchor();
  const int position = cursor.position();
  if (cursor.hasSelection()) {
    std::string text = RawTextToBytes(cursor.selectedText());
    if (!RunDetection(text)) return;
    // Conversion keeps the length, so the same span is selected again.
    cursor.insertText(Win1251ToQString(text));
    SetSelection(anchor, position);
  } else {
    std::string text = EditorBytes();
    if (!RunDetection(text)) return;
    ReplaceEditorText(Win1251ToQString(text), anchor, position);
  }
  Editor->setFocus();
}

void TDecForm::Font1Click() {
  if (FRunning) return;
  if (const std::optional<QFont> font = Dialogs().ChooseFont(this, Editor->font())) Editor->setFont(*font);
  Editor->setFocus();
}

void TDecForm::PrintBtnClick() {
  if (FRunning) return;
  Editor->setFocus();
  const TPrintSource source{Editor->toPlainText(), Editor->textCursor().selectedText(), Editor->font(),
                            FCurFileName};
  QPrinter printer;
  QString error;
  if (!PrintText(printer, source, *FPrintDialog, this, &error) && !error.isEmpty())
    Dialogs().ShowError(this, error);
}

void TDecForm::Panel1DblClick() {
  if (FRunning) return;
  const bool shown = Panel2->Toggle();
  Optionpanel1->setChecked(shown);
  if (!shown) Editor->setFocus();
}

// ------------------------------------------------------------------ viewing

void TDecForm::EncBtnClick(TCrazyBtn* sender) {
  const QTextCursor cursor = Editor->textCursor();
  // Back to the outside bytes, then those bytes read in the button's code
  // page. Line breaks are plain ASCII and go through unchanged, so the text
  // keeps its lines as they are (no line break is added at the end).
  std::string text = EditorBytes();
  EncFun::RecodeStr(text, kWin, FEncCode);
  EncFun::RecodeStr(text, EncFun::CodeAt(sender->Tag()), kWin);
  ReplaceEditorText(Win1251ToQString(text), cursor.anchor(), cursor.position());
}

void TDecForm::EncBtnSelect(TCrazyBtn* sender) {
  StatBar->SetPanelText(0, sender->Caption());
  FEncCode = EncFun::CodeAt(sender->Tag());
}
