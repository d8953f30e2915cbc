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
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "Cp1251.h"
#include "DecForm.h"
#include "Dialogs.h"
#include "EditorFont.h"
#include "RecentFiles.h"
#include "Settings.h"
#include "EditorText.h"
#include "FileErrors.h"
#include "Help.h"
#include "OptionsPanel.h"
#include "Printing.h"

using EncFun::kWin;

std::string TDecForm::EditorBytes() const { return ::EditorBytes(*Editor); }

void TDecForm::SetEditorBytes(const std::string& bytes) { ::SetEditorBytes(*Editor, bytes); }

TWideText TDecForm::EditorWide() const { return WideFromQString(Editor->document()->toRawText()); }

void TDecForm::SetEditorWide(const TWideText& text) {
  const QScopedValueRollback putting(FPuttingText, true);
  Editor->setPlainText(NormalizeLineBreaks(WideToQString(text)));
}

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
  const QScopedValueRollback putting(FPuttingText, true);
  QTextCursor cursor(Editor->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  SetSelection(anchor, position);
  Editor->verticalScrollBar()->setValue(vscroll);
  Editor->horizontalScrollBar()->setValue(hscroll);
}

void TDecForm::ImportText() { ImportWide(EditorWide()); }

void TDecForm::ImportWide(TWideText text) {
  CloseSuggestions();
  if (Panel2->Autodetect()) {
    const std::string incoming = IncomingBytes(text);
    // The clipboard holds an 8-bit code page's bytes as Windows-1251 text;
    // a text that holds characters Windows-1251 lacks came as characters.
    const TImportForm form = UnwritableCount(text) > 0 ? TImportForm::Characters : TImportForm::Bytes;
    RecogniseImport(std::move(text), incoming, form);
    return;
  }
  // Text that came as characters: the clipboard holds the outside bytes of
  // an 8-bit code page as Windows-1251 text, and UTF-8 as the text itself.
  if (IsBytePage(FEncCode)) RecodeWide(text, FEncCode, kWin);
  Editor->setFocus();
  SetEditorWide(text);
  SetSelection(0, 0);
}

void TDecForm::ImportBytes(std::string text) {
  CloseSuggestions();
  if (Panel2->Autodetect()) {
    const std::string incoming = text;
    // A file in UTF-8 holds characters, not the bytes of an 8-bit code page:
    // it is read as the text it is, as Paste takes the clipboard's text.
    // Russian in an 8-bit code page is strict UTF-8 only by chance, a word
    // or two long.
    if (IsStrictUtf8(text)) {
      RecogniseImport(WideFromUtf8(text), incoming, TImportForm::Utf8File);
    } else {
      RecogniseImport(TWideText{std::move(text), {}}, incoming, TImportForm::Bytes);
    }
    return;
  }
  Editor->setFocus();
  SetEditorWide(ReadOutside(NormalizeLineBreaks(text), FEncCode));
  SetSelection(0, 0);
}

void TDecForm::RecogniseImport(TWideText text, const std::string& incoming, TImportForm form) {
  Editor->setFocus();
  SetSelection(0, 0);
  // The user sees the incoming text while it is recognised; a very large
  // one is shown only once, converted, since filling the editor is what
  // takes the time then.
  constexpr std::size_t kPreviewLimit = 1 << 20;
  if (text.Bytes.size() <= kPreviewLimit) SetEditorWide(text);
  const bool characters = form != TImportForm::Bytes;
  const TRecognised whole{.Import = true, .Utf8File = form == TImportForm::Utf8File};
  if (Panel2->ApplyBest() && ApplyBestReading(incoming, text, whole)) return;
  const QString shownAsItCame = NormalizeLineBreaks(WideToQString(text));
  std::string asItCame;
  if (characters) asItCame = text.Bytes;
  if (!RunDetection(text.Bytes)) return;
  if (characters && !EncFun::LastRun.Accepted && text.Bytes != asItCame) {
    // The run found no chain that passes its checks and offers its best
    // one anyway: on a text that reads already (short lines, capitals,
    // symbols), that is a garbled one. The text stays as it came; the
    // recogniser may still suggest a reading below.
    text.Bytes = std::move(asItCame);
    ShowStatus(Win1251ToQString(std::string(EncFun::kMsgConversion) + EncFun::kMsgNone));
    StatBar->SetPanelText(1, Win1251ToQString(EncFun::LastRun.TimeText));
  }
  SetEditorWide(text);
  SelectImportPage(whole.Utf8File);
  SetSelection(0, 0);
  OfferSuggestions(incoming, whole, shownAsItCame);
}

void TDecForm::Paste1Click() {
  if (FRunning) return;
  const QString clipboard = Dialogs().ClipboardText();
  FLineBreak = LineBreakOf(clipboard.toUtf8().toStdString());
  ImportWide(WideFromQString(NormalizeLineBreaks(clipboard)));
}

void TDecForm::Copy1Click() {
  if (FRunning) return;
  const TWideText text = EditorWide();
  if (IsBytePage(FEncCode)) {
    int replaced = 0;
    Dialogs().SetClipboardText(Win1251ToQString(WriteOutside(text, FEncCode, {}, &replaced)));
    if (replaced > 0) ShowStatus(ReplacedMessage(QStringLiteral("Скопировано."), replaced));
  } else {
    QString out = WideToQString(text);
    out.replace(QStringLiteral("\n"), QString::fromStdString(FLineBreak));
    Dialogs().SetClipboardText(out);
  }
  Editor->setFocus();
}

QString TDecForm::ReplacedMessage(const QString& done, int replaced) const {
  return done + QStringLiteral(" Знаков, которых нет в %1, заменено на «?»: %2.")
                    .arg(StatBar->PanelText(0))
                    .arg(replaced);
}

namespace {

QString MiBText(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

std::optional<std::string> TDecForm::ReadFile(const QString& fileName) {
  QFile file(fileName);
  QByteArray bytes;
  qint64 tooLarge = -1;  // the size of a file over the limit; 0 when a device or a pipe gave more
  if (file.open(QIODevice::ReadOnly)) {
    if (!file.isSequential() && file.size() > kLoadLimit) {
      tooLarge = file.size();
    } else {
      // A device or a pipe tells no size (and /dev/zero never ends): one
      // byte past the limit is read at most.
      bytes = file.read(kLoadLimit + 1);
      if (bytes.size() > kLoadLimit) tooLarge = file.isSequential() ? 0 : file.size();
    }
  }
  if (tooLarge >= 0) {
    const QString name = QDir::toNativeSeparators(fileName);
    const QString limit = MiBText(kLoadLimit);
    const QString first =
        tooLarge > 0 ? QStringLiteral("Файл %1 слишком велик для окна: %2 МБ, а окно открывает файлы до %3 МБ.")
                           .arg(name, MiBText(tooLarge), limit)
                     : QStringLiteral("Файл %1 слишком велик для окна: оно открывает файлы до %2 МБ.").arg(name, limit);
    Dialogs().ShowError(this, first + QStringLiteral("\nБольшие файлы восстанавливает kvadrelot-cli по частям, "
                                                     "например:\nkvadrelot-cli decode \"%1\" -o восстановленный.txt")
                                          .arg(name));
    return std::nullopt;
  }
  if (!file.isOpen() || file.error() != QFileDevice::NoError) {
    Dialogs().ShowError(this, QStringLiteral("Не удалось прочитать файл %1:\n%2")
                                  .arg(QDir::toNativeSeparators(fileName), FileErrorText(file)));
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
  FLineBreak = LineBreakOf(*bytes);
  ShowFileStatus(FCurFileName, QStringLiteral(" загружен."));
  // A big file takes seconds to recognise and show: its name is on screen
  // meanwhile, under the wait cursor.
  StatBar->repaint();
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
  const TWideText text = EditorWide();
  EncFun::TEncCode page = FEncCode;
  const int unwritable = IsBytePage(page) ? UnwritableCount(text) : 0;
  if (unwritable > 0) {
    switch (Dialogs().AskUnwritable(this, unwritable, StatBar->PanelText(0))) {
      case TUnwritableChoice::Utf8:
        page = kUtf8Page;
        break;
      case TUnwritableChoice::Replace:
        break;
      case TUnwritableChoice::Cancel:
        Editor->setFocus();
        return;
    }
  }
  int replaced = 0;
  const std::string out = WriteOutside(text, page, FLineBreak, &replaced);

  // The whole file or nothing: a temporary file beside the target is
  // written, flushed and closed, and only then renamed over it.
  // Unbuffered: a buffered write fails only when the buffer is flushed in
  // commit(), and QSaveFile then loses the error.
  QSaveFile file(name);
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  // A write that runs out of room stops short without an error; the next
  // one then fails with the system's reason.
  for (std::size_t done = 0; ok && done < out.size();) {
    const qint64 n = file.write(out.data() + done, static_cast<qint64>(out.size() - done));
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  QString reason;
  if (ok) {
    ok = file.commit();
    if (!ok) reason = FileErrorText(file);
  } else {
    // The system's reason first: cancelling puts its own in its place.
    reason = FileErrorText(file);
    if (file.isOpen()) file.cancelWriting();
  }
  if (!ok) {
    Dialogs().ShowError(this,
                        QStringLiteral("Не удалось сохранить файл %1:\n%2").arg(QDir::toNativeSeparators(name), reason));
    return;
  }
  ShowFileStatus(FCurFileName, QStringLiteral(" сохранен."));
  if (replaced > 0) {
    ShowStatus(ReplacedMessage(StatBar->PanelText(3), replaced));
  } else if (page != FEncCode) {
    ShowStatus(StatBar->PanelText(3).chopped(1) + QStringLiteral(" в UTF-8."));
  }
  Editor->setFocus();
}

void TDecForm::Decode1Click() {
  if (FRunning) return;
  CloseSuggestions();
  Editor->setFocus();
  QTextCursor cursor = Editor->textCursor();
  const int anchor = cursor.anchor();
  const int position = cursor.position();
  const bool selection = cursor.hasSelection();
  const QString selected = cursor.selectedText();
  TWideText text = selection ? WideFromQString(selected) : EditorWide();
  const std::string incoming = IncomingBytes(text);
  const TRecognised where{.Import = false,
                          .Whole = !selection,
                          .Start = cursor.selectionStart(),
                          .Length = static_cast<int>(selected.size()),
                          .Anchor = anchor,
                          .Position = position};
  if (Panel2->ApplyBest() && ApplyBestReading(incoming, text, where)) return;
  const QString asItCame = WideToQString(text);
  if (!RunDetection(text.Bytes)) return;
  if (selection) {
    // Conversion keeps the length, so the same span is selected again.
    const QScopedValueRollback putting(FPuttingText, true);
    cursor.insertText(WideToQString(text));
    SetSelection(anchor, position);
  } else {
    ReplaceEditorText(WideToQString(text), anchor, position);
  }
  Editor->setFocus();
  OfferSuggestions(incoming, where, asItCame);
}

void TDecForm::Font1Click() {
  if (FRunning) return;
  // The dialog opens on the face that is drawn, not on a name it cannot show.
  if (const std::optional<QFont> font = Dialogs().ChooseFont(this, FontInUse(Editor->font())))
    Editor->setFont(WithFixedPitchFallback(*font));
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
  const QString now = Editor->document()->toRawText();
  if (FViewOrigin.ShownPage != FEncCode || FViewOrigin.Shown != now) FViewOrigin = {EditorWide(), FEncCode, {}, 0};
  const EncFun::TEncCode view = EncFun::CodeAt(sender->Tag());
  ReplaceEditorText(WideToQString(ViewIn(FViewOrigin.Text, FViewOrigin.Page, view)), cursor.anchor(),
                    cursor.position());
  FViewOrigin.Shown = Editor->document()->toRawText();
  FViewOrigin.ShownPage = view;
}

void TDecForm::EncBtnSelect(TCrazyBtn* sender) {
  StatBar->SetPanelText(0, sender->Caption());
  FEncCode = EncFun::CodeAt(sender->Tag());
}
