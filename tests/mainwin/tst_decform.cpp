// The main window: paste and copy in the outside code page, viewing in
// another code page, recoding by drag, Decode, file load and save, hints on
// the status bar, and a run that cannot be re-entered or closed under.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <QUrl>
#include <QDropEvent>
#include <QMimeData>
#include <optional>

#include "Cp1251.h"
#include "DecForm.h"
#include "RecentFiles.h"
#include "Dialogs.h"
#include "EditorText.h"
#include "FileFaults.h"
#include "OptionsPanel.h"

using EncFun::TEncCode;

namespace {

// Answers every dialog from its fields and records what it was asked.
class TFakeDialogs : public TDialogs {
 public:
  QString OpenName;  // empty: the dialog is cancelled
  QString SaveName;
  // Empty stands for a cancelled font dialog.
  std::optional<QFont> Font;
  QString Clipboard;
  QStringList Errors;
  TFileDialogSetup LastOpen;
  TFileDialogSetup LastSave;

  QString OpenFileName(QWidget*, const TFileDialogSetup& setup) override {
    LastOpen = setup;
    return OpenName;
  }
  QString SaveFileName(QWidget*, const TFileDialogSetup& setup) override {
    LastSave = setup;
    return SaveName;
  }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return Font; }
  void ShowError(QWidget*, const QString& text) override { Errors << text; }
  QString ClipboardText() override { return Clipboard; }
  void SetClipboardText(const QString& text) override { Clipboard = text; }
};

// Plain Russian, long enough for a detection run to be sure of it.
const QString kRussian = QStringLiteral(
    "Вчера вечером мы долго гуляли по старому парку и говорили о том, что будет летом.\n"
    "Дети бегали по дорожкам, а мы сидели на скамейке у пруда и смотрели на воду.\n"
    "Потом пошел дождь, и все вернулись домой пить горячий чай с вареньем.");

std::string Win(const QString& text) { return QStringToWin1251(text); }

// Takes the bytes by value because RecodeStr changes its argument in place, so the caller's string
// stays as it was. In these tests 'A' is WIN, 'B' is KOI, 'C' is DOS and 'E' is MAC.
std::string Recoded(std::string bytes, TEncCode from, TEncCode to) {
  EncFun::RecodeStr(bytes, from, to);
  return bytes;
}

// The marker text keeps a file that cannot be opened apart from an empty one, so a comparison with
// empty contents still fails for a missing file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check returns from this helper, not from the test that called it: the test is marked as
// failed but its next lines still run. The file is closed on return, so its bytes are written out
// before the window opens it.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// The length is passed explicitly, so a zero byte would not cut the data short.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Drives a real window through its public members and sent events, with TFakeDialogs in place of
// dialogs that would block. Text goes in through the clipboard, a file or the editor; the checks
// then read the editor, the status panels, the title and the bytes that were copied or saved. The
// editor's text corresponds to Windows-1251, while FEncCode tells which code page the outside
// bytes have, so many tests check the two separately.
class TestDecForm : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TDecForm> FForm;
  // Owned by the form, so it is valid only from init to cleanup.
  TFakeDialogs* FDialogs = nullptr;
  // Lives as long as the test object, so files and stored settings of one test are still there in
  // the next; a test that needs a clean store has to remove it.
  QTemporaryDir FDir;

  TDecForm& Form() { return *FForm; }
  void SetAutodetect(bool on) { FForm->Panel2->CheckBox1->setChecked(on); }
  // Mouse tests need this first: windowHandle() is null until the window has been shown, and
  // positions are settled only after the layout.
  void ShowForm() {
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  }
  // The result is in the form's coordinates because the mouse events are sent to the top-level
  // window, which passes them on to the widget under that point.
  QPoint CentreOf(QWidget* w) const { return w->mapTo(FForm.get(), w->rect().center()); }
  QString Status(int panel) const { return FForm->StatBar->PanelText(panel); }

 private slots:
  void init() {
    // Loads remember their files in the store: never the user's own.
    qputenv("KVADRELOT_SETTINGS", FDir.filePath(QStringLiteral("form-settings.ini")).toLocal8Bit());
    FForm = std::make_unique<TDecForm>();
    auto dialogs = std::make_unique<TFakeDialogs>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty.
    FDialogs = dialogs.get();
    FForm->SetDialogs(std::move(dialogs));
    FForm->Editor->clear();
  }
  void cleanup() { FForm.reset(); }

  // ---------------------------------------------------------- line forms

  void lineForms_data() {
    // The normalized form has one LF for a CR LF, a lone CR or a lone LF. The CR LF form is made
    // from it and also closes an unfinished last line, so "a\nb" gains a break at the end while an
    // empty text stays empty.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("normalized");
    QTest::addColumn<QByteArray>("crlf");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("one break") << QByteArray("\n") << QByteArray("\n") << QByteArray("\r\n");
    QTest::newRow("no final break") << QByteArray("a\nb") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("final break") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty lines") << QByteArray("a\n\n") << QByteArray("a\n\n") << QByteArray("a\r\n\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r\rc") << QByteArray("a\nb\n\nc")
                             << QByteArray("a\r\nb\r\n\r\nc\r\n");
    // A CR followed by CR LF is two breaks, not one or three: the first CR stands alone and the
    // second belongs to the LF.
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\n\n") << QByteArray("\r\n\r\n");
  }
  void lineForms() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, normalized);
    QFETCH(QByteArray, crlf);
    const std::string n = NormalizeLineBreaks(input.toStdString());
    QCOMPARE(Bytes(n), normalized);
    QCOMPARE(Bytes(LinesWithCrLf(n)), crlf);
  }

  // ---------------------------------------------------------- paste and copy

  void pasteKoiText_data() {
    QTest::addColumn<bool>("autodetect");
    QTest::newRow("autodetect on, WIN down") << true;
    QTest::newRow("autodetect off, KOI down") << false;
  }
  // The same KOI8-R clipboard is read in two ways. With autodetect on, the run recognises the
  // bytes and the outside page stays WIN; with it off, the KOI button tells how to read them. The
  // editor must show the same text, but Copy then writes different bytes.
  void pasteKoiText() {
    QFETCH(bool, autodetect);
    SetAutodetect(autodetect);
    if (!autodetect) Form().KoiBtn->Select();
    const std::string koi = Recoded(Win(kRussian), 'A', 'B');
    // Puts the KOI8-R bytes on the clipboard as the Windows-1251 characters with the same values,
    // which is how 8-bit text looks when pasted from a program that does not know its code page.
    FDialogs->Clipboard = Win1251ToQString(koi);

    Form().Paste1Click();

    QCOMPARE(Form().Editor->toPlainText(), kRussian);
    QCOMPARE(Form().Editor->textCursor().position(), 0);
    if (autodetect) {
      QVERIFY(Form().WinBtn->Down());
      QCOMPARE(Form().FEncCode, 'A');
      QCOMPARE(Status(0), QStringLiteral("WIN"));
      QCOMPARE(Status(3), QStringLiteral("Преобразование: koi—>win  "));
    } else {
      QVERIFY(Form().KoiBtn->Down());
      QCOMPARE(Form().FEncCode, 'B');
    }

    // Copy writes the outside form: Windows-1251 after a detection, the
    // pasted KOI8-R bytes otherwise; every line ends in CR LF.
    Form().Copy1Click();
    // The sample has no break after its last line, so the expected copy is longer than the pasted
    // text by that CR LF as well as by the CRs.
    const std::string lines = LinesWithCrLf(Win(kRussian));
    QCOMPARE(Win(FDialogs->Clipboard), autodetect ? lines : Recoded(lines, 'A', 'B'));
  }

  void copyTakesWholeTextWithCrLf() {
    Form().DosBtn->Select();
    Form().Editor->setPlainText(QStringLiteral("Первая\n\nтретья"));
    // Selects two characters to show that Copy ignores the selection and takes the whole text.
    QTextCursor cursor = Form().Editor->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    Form().Editor->setTextCursor(cursor);

    Form().Copy1Click();

    QCOMPARE(Win(FDialogs->Clipboard), Recoded(Win(QStringLiteral("Первая\r\n\r\nтретья\r\n")), 'A', 'C'));
  }

  // ---------------------------------------------------------- viewing

  void viewInOtherCodePageAndBack_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QByteArray every;
    // CR and LF are left out because they act as line breaks; the row adds one LF itself. That
    // leaves 253 different bytes, and with "\nend" 257 characters, so positions 3 and 200 are both
    // inside the text.
    for (int b = 1; b < 256; ++b)
      if (b != '\n' && b != '\r') every += static_cast<char>(b);
    // The anchor lies after the position, so restoring just the start and end of the selection
    // would lose its direction and fail here.
    QTest::newRow("russian, selection backwards") << QByteArray(Win(kRussian).c_str()) << 40 << 12;
    QTest::newRow("every byte, no final break") << every + "\nend" << 3 << 200;
  }
  // A click on a code page button reads the same outside bytes anew in that page. Going to KOI and
  // back has to restore the text exactly, which works only while the recoding maps different bytes
  // to different bytes.
  void viewInOtherCodePageAndBack() {
    QFETCH(QByteArray, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    ShowForm();
    Form().SetEditorBytes(text.toStdString());
    QTextCursor cursor = Form().Editor->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    Form().Editor->setTextCursor(cursor);

    QTest::mouseClick(Form().KoiBtn, Qt::LeftButton);
    QCOMPARE(Form().FEncCode, 'B');
    QCOMPARE(Status(0), QStringLiteral("KOI"));
    // The bytes are taken as KOI8-R and turned into Windows-1251 for the editor: 0xC1, shown as Б
    // before the click, is а in KOI8-R and becomes 0xE0.
    QCOMPARE(Bytes(Form().EditorBytes()), Bytes(Recoded(text.toStdString(), 'B', 'A')));

    QTest::mouseClick(Form().WinBtn, Qt::LeftButton);
    QCOMPARE(Form().FEncCode, 'A');
    QCOMPARE(Bytes(Form().EditorBytes()), text);
    QCOMPARE(Form().Editor->textCursor().anchor(), anchor);
    QCOMPARE(Form().Editor->textCursor().position(), position);
  }

  // ---------------------------------------------------------- drag and drop

  void dragRecodesWithoutConverting() {
    // Follows one drag from WIN to DOS: start, entering the target, leaving it, entering again and
    // dropping. A drop changes the outside page and leaves the text alone, unlike a click, which
    // reads the text anew.
    ShowForm();
    Form().Editor->setPlainText(kRussian);
    QWindow* window = Form().windowHandle();
    const QPoint win = CentreOf(Form().WinBtn);
    const QPoint dos = CentreOf(Form().DosBtn);
    // Toolbar spots between buttons, which have no hint of their own.
    const QPoint gapAfterWin = Form().Panel1->mapTo(&Form(), QPoint(340, 14));
    const QPoint gap = Form().Panel1->mapTo(&Form(), QPoint(285, 14));

    // The press is handled before the pointer moves, so that the button has seen it when the drag
    // begins. The checks after a move retry, because the drag messages may arrive with later
    // events.
    QTest::mousePress(window, Qt::LeftButton, {}, win);
    QCoreApplication::processEvents();
    QTest::mouseMove(window, gapAfterWin);
    QTRY_COMPARE(Form().FDragText, QStringLiteral("Перекодировать из WIN в "));
    QCOMPARE(Form().WinBtn->Color(), QColor(Qt::yellow));
    // No drop target entered and left yet in this run of the program.
    QTRY_COMPARE(Status(3), QStringLiteral("Перекодировать из WIN в ???"));

    QTest::mouseMove(window, dos);
    QTRY_COMPARE(Status(3), QStringLiteral("Перекодировать из WIN в DOS"));
    QVERIFY(Form().DosBtn->DragAccept());
    QVERIFY(Form().FDragHint);
    QCOMPARE(Form().FDragHint->text(), QStringLiteral("WIN"));
    // The floating hint sits 4 pixels right of the pointer and 16 below it.
    QCOMPARE(Form().FDragHint->pos(), Form().mapToGlobal(dos) + QPoint(4, 16));

    QTest::mouseMove(window, gap);
    QTRY_COMPARE(Status(3), QString());  // off every target: the message goes
    QVERIFY(!Form().FDragHint);
    QVERIFY(!Form().DosBtn->DragAccept());

    // The pointer has left DOS, so it must enter it again for the release to count as a drop
    // there.
    QTest::mouseMove(window, dos);
    QTest::mouseRelease(window, Qt::LeftButton, {}, dos);
    QVERIFY(Form().DosBtn->Down());
    QVERIFY(!Form().WinBtn->Down());
    QCOMPARE(Form().FEncCode, 'C');
    QCOMPARE(Status(0), QStringLiteral("DOS"));
    QCOMPARE(Status(3), QStringLiteral("Текст перекодирован из WIN в DOS"));
    QCOMPARE(Form().Editor->toPlainText(), kRussian);
    QVERIFY(Form().FDragText.isEmpty());
    QVERIFY(!Form().FDragHint);
    // The yellow that marked the dragged button is gone once the drag has ended.
    QCOMPARE(Form().WinBtn->Color(), Form().palette().color(QPalette::Button));

    // Save now writes the text in code page 866.
    FDialogs->SaveName = FDir.filePath(QStringLiteral("dos.txt"));
    Form().Save1Click();
    QCOMPARE(ReadAll(FDialogs->SaveName), Bytes(Recoded(LinesWithCrLf(Win(kRussian)), 'A', 'C')));
  }

  void dragWithoutDrop_data() {
    QTest::addColumn<QString>("endOver");
    QTest::newRow("back over the dragged button") << QStringLiteral("WinBtn");
    QTest::newRow("over the editor") << QStringLiteral("Editor");
  }
  void dragWithoutDrop() {
    QFETCH(QString, endOver);
    ShowForm();
    Form().Editor->setPlainText(kRussian);
    QWindow* window = Form().windowHandle();
    const QPoint win = CentreOf(Form().WinBtn);
    // Looked up by object name, so renaming the button or the editor in the form makes this null
    // and the test crashes in CentreOf.
    const QPoint end = CentreOf(Form().findChild<QWidget*>(endOver));

    QTest::mousePress(window, Qt::LeftButton, {}, win);
    QCoreApplication::processEvents();
    // Passing over KOI first gives the drag a target, so there is an accept mark and a hint that
    // the end of the drag has to clear.
    QTest::mouseMove(window, CentreOf(Form().KoiBtn));
    QTest::mouseMove(window, end);
    QTest::mouseRelease(window, Qt::LeftButton, {}, end);
    QCoreApplication::processEvents();

    QVERIFY(Form().WinBtn->Down());
    QCOMPARE(Form().FEncCode, 'A');
    QCOMPARE(Status(0), QStringLiteral("WIN"));
    QVERIFY(!Form().KoiBtn->DragAccept());
    QVERIFY(!Form().FDragHint);
    QVERIFY(Form().FDragText.isEmpty());
    QCOMPARE(Form().Editor->toPlainText(), kRussian);
  }

  // ---------------------------------------------------------- decode

  void decode_data() {
    QTest::addColumn<bool>("selection");
    QTest::newRow("selection only") << true;
    QTest::newRow("whole text") << false;
  }
  void decode() {
    QFETCH(bool, selection);
    // MAC is chosen before any text is there and differs from every page used in the text, so the
    // last checks show that Decode leaves the outside page alone.
    Form().MacBtn->Select();
    const QString head = QStringLiteral("Заголовок: ");
    const QString tail = QStringLiteral("\nКонец.");
    const QString garbled = Win1251ToQString(Recoded(Win(kRussian), 'A', 'B'));
    Form().Editor->setPlainText(head + garbled + tail);
    QTextCursor cursor = Form().Editor->textCursor();
    // Equal anchor and position, here 5, mean a caret with no selection, and Decode then takes the
    // whole text.
    const int anchor = selection ? static_cast<int>(head.size()) : 5;
    const int position = selection ? static_cast<int>(head.size() + garbled.size()) : 5;
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    Form().Editor->setTextCursor(cursor);

    Form().Decode1Click();

    // The whole text is mostly KOI8-R, so it decodes the same way; only the
    // selection changes when there is one.
    const QString expected = selection ? head + kRussian + tail
                                       : Win1251ToQString(Recoded(Win(head), 'B', 'A')) + kRussian +
                                             Win1251ToQString(Recoded(Win(tail), 'B', 'A'));
    QCOMPARE(Form().Editor->toPlainText(), expected);
    // The recoding replaces one character by one character, so the old positions still mark the
    // same places.
    QCOMPARE(Form().Editor->textCursor().anchor(), anchor);
    QCOMPARE(Form().Editor->textCursor().position(), position);
    QCOMPARE(Form().FEncCode, 'E');
    QVERIFY(Form().MacBtn->Down());
  }

  // ---------------------------------------------------------- files

  void saveDialogTitle_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("KOI") << QStringLiteral("KoiBtn") << QStringLiteral("KOI. Сохранить файл как...");
    QTest::newRow("MAC") << QStringLiteral("MacBtn") << QStringLiteral("MAC. Сохранить файл как...");
  }
  void saveDialogTitle() {
    QFETCH(QString, button);
    QFETCH(QString, title);
    // The title of the save dialog begins with the name of the outside page, taken from the button
    // that is down. SaveName is empty, so the save is cancelled and must change neither the
    // current name nor the window title.
    Form().findChild<TCrazyBtn*>(button)->Select();
    Form().FCurFileName = QStringLiteral("before.txt");
    Form().Save1Click();  // cancelled
    QCOMPARE(FDialogs->LastSave.Title, title);
    QCOMPARE(Form().FCurFileName, QStringLiteral("before.txt"));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot"));
  }

  void loadSaveRoundTrip_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");
    QByteArray high;
    for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
    // The byte 0xA0 is a no-break space, which Qt's toPlainText turns into an ordinary space; a
    // save built on that alone would write 0x20 here. The empty line and the tab must survive as
    // well.
    const QByteArray crlf = "first\tline\r\n" + high + "\r\n\r\nlast \xA0 line\r\n";
    QTest::newRow("WIN, CR LF") << QStringLiteral("WinBtn") << crlf << crlf;
    // Loading recodes from KOI8-R and saving recodes back, so all 128 high bytes return only if
    // both directions agree.
    QTest::newRow("KOI, CR LF") << QStringLiteral("KoiBtn") << crlf << crlf;
    QTest::newRow("mixed breaks") << QStringLiteral("WinBtn") << QByteArray("a\rb\nc\r\nd")
                                  << QByteArray("a\r\nb\r\nc\r\nd\r\n");
  }
  void loadSaveRoundTrip() {
    QFETCH(QString, button);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    // Without this, a detection run could take the arbitrary high bytes for some code page and
    // convert them.
    SetAutodetect(false);
    Form().findChild<TCrazyBtn*>(button)->Select();
    const QString in = FDir.filePath(QStringLiteral("in.txt"));
    const QString out = FDir.filePath(QStringLiteral("out.txt"));
    WriteAll(in, file);

    FDialogs->OpenName = in;
    Form().Load1Click();
    QCOMPARE(Status(3), QStringLiteral("Файл ") + in + QStringLiteral(" загружен."));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot: in.txt"));
    QCOMPARE(FDialogs->LastOpen.Title, QStringLiteral("Открыть файл..."));

    FDialogs->SaveName = out;
    Form().Save1Click();
    QCOMPARE(FDialogs->LastSave.FileName, in);  // the dialog proposed the loaded name
    QVERIFY(FDialogs->Errors.isEmpty());
    QCOMPARE(ReadAll(out), saved);
    QCOMPARE(Status(3), QStringLiteral("Файл ") + out + QStringLiteral(" сохранен."));
    QCOMPARE(Form().FCurFileName, out);
  }

  // Drag events go to the viewport, since that is where Qt delivers them for a scrolling widget.
  // Dragged text must not start a load, while a dragged file takes the same path as the Load
  // command, with the same status and title.
  void droppedFileLoadsAsLoadDoes() {
    const QByteArray win = "\xEF\xF0\xE8\xE2\xE5\xF2";  // "привет"
    const QString in = FDir.filePath(QStringLiteral("dropped.txt"));
    WriteAll(in, win);
    SetAutodetect(false);
    Form().findChild<TCrazyBtn*>(QStringLiteral("WinBtn"))->Select();
    QWidget* viewport = Form().Editor->viewport();

    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent enterText(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enterText);
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot"));  // text is the editor's own business

    QMimeData file;
    // The web address comes first, so the window has to pass over it and load the first local
    // file.
    file.setUrls({QUrl(QStringLiteral("https://example.org/x.txt")), QUrl::fromLocalFile(in)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(Status(3), QStringLiteral("Файл ") + in + QStringLiteral(" загружен."));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot: dropped.txt"));
    QCOMPARE(Form().Editor->toPlainText(), QStringLiteral("привет"));  // no file name typed in

  }

  void recentFilesFollowLoadsAndReloadFromTheMenu() {
    // Earlier tests loaded files into the same store, and their names would take places in the
    // list.
    QFile::remove(FDir.filePath(QStringLiteral("form-settings.ini")));
    SetAutodetect(false);
    QStringList names;
    // Loads one file more than the list holds, so the oldest, r0, falls out. After r6 the list is
    // 6, 5, 4, 3, 2, 1; loading r2 again moves it to the front and gives 2, 6, 5, 4, 3, 1.
    for (int i = 0; i < kRecentFilesMost + 1; ++i) {
      names.append(FDir.filePath(QStringLiteral("r%1.txt").arg(i)));
      WriteAll(names.last(), "text " + QByteArray::number(i));
      FDialogs->OpenName = names.last();
      Form().Load1Click();
    }
    FDialogs->OpenName = names[2];
    Form().Load1Click();  // an old one comes to the front, once
    FDialogs->OpenName = FDir.filePath(QStringLiteral("missing.txt"));
    Form().Load1Click();  // a failed load is not remembered

    QSettings store(FDir.filePath(QStringLiteral("form-settings.ini")), QSettings::IniFormat);
    // Written out for a limit of six names; another kRecentFilesMost needs another list here.
    const QStringList expected = {names[2], names[6], names[5], names[4], names[3], names[1]};
    QCOMPARE(ReadRecentFiles(store), expected);

    QMenu* menu = Form().findChild<QMenu*>(QStringLiteral("RecentMenu"));
    QVERIFY(menu != nullptr);
    // Sends the signal that opening the menu would send, so its entries are brought up to date
    // without a popup on the screen.
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), kRecentFilesMost);
    // Entry 1 is r6, since r2 is at the front.
    menu->actions()[1]->trigger();
    QCOMPARE(Form().Editor->toPlainText(), QStringLiteral("text 6"));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot: r6.txt"));
  }

  void loadOfMissingFileChangesNothing() {
    Form().Editor->setPlainText(QStringLiteral("kept"));
    Form().ShowStatus(QStringLiteral("before"));
    FDialogs->OpenName = FDir.filePath(QStringLiteral("missing.txt"));
    Form().Load1Click();
    QCOMPARE(FDialogs->Errors.size(), 1);
    QVERIFY(FDialogs->Errors[0].contains(QDir::toNativeSeparators(FDialogs->OpenName)));
    QCOMPARE(Form().Editor->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(Status(3), QStringLiteral("before"));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot"));
    // The current name is already the failed one, although the title and the text are not: the
    // name is set before the outcome is known.
    QCOMPARE(Form().FCurFileName, FDialogs->OpenName);
  }

  // A save that cannot finish leaves the file as it was and no temporary
  // file beside it, and says why.
  void saveFailureLeavesFileAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("disk fills part-way") << QStringLiteral("disk/existing.txt") << true;
    QTest::newRow("folder missing") << QStringLiteral("no/such/folder.txt") << false;
  }
  void saveFailureLeavesFileAsItWas() {
    QFETCH(QString, name);
    QFETCH(bool, fullDisk);
    const QString path = FDir.filePath(name);
    const QString folder = QFileInfo(path).path();
    std::optional<TFullDisk> disk;
    if (fullDisk) {
      QVERIFY(QDir().mkpath(folder));
      // The disk is set up before the old file is written, because a tmpfs mounted on the folder
      // would hide anything already in it. The text saved below is 200 times 228 characters, about
      // 45 KB against 16 KB of room, and the disk object lasts to the end of the test so that the
      // checks look into the same folder.
      disk.emplace(folder, 16 * 1024);
      WriteAll(path, "old contents\r\n");
    }
    // Taken just before the save for comparison afterwards; for a missing folder both lists are
    // empty.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Several times the room left, so that the write starts and then fails.
    Form().Editor->setPlainText(kRussian.repeated(200));
    Form().ShowStatus(QStringLiteral("before"));
    FDialogs->SaveName = path;
    Form().Save1Click();

    QCOMPARE(FDialogs->Errors.size(), 1);
    const QString& error = FDialogs->Errors[0];
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    if (fullDisk) {
      // The message ends with the system's reason, which depends on how TFullDisk made the write
      // fail: no space on a tmpfs, file too large under the size limit.
      const QString reason = disk->Mounted() ? QStringLiteral("на диске не осталось места")
                                             : QStringLiteral("файл слишком велик");
      QVERIFY2(error.endsWith(reason), qPrintable(error));
      QCOMPARE(ReadAll(path), QByteArray("old contents\r\n"));
    } else {
      QVERIFY(!QFile::exists(path));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);  // no temporary file left
    QCOMPARE(Status(3), QStringLiteral("before"));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot"));
    // As with a failed load, the current name is the one that was tried, while the title stays.
    QCOMPARE(Form().FCurFileName, path);
  }

  // A file the user may not read (root too: its file-system powers are set
  // aside) gives one message with the reason, and the editor keeps its text.
  // A missing file and a folder are the other reading faults, tested above
  // and with the window's Russian reasons.
  void unreadableFileGivesOneMessage() {
    const QString path = FDir.filePath(QStringLiteral("locked.txt"));
    WriteAll(path, "locked");
    QVERIFY(QFile::setPermissions(path, {}));
    // The folder is open to others, so that only the file's own permissions count.
    QVERIFY(QFile::setPermissions(FDir.path(), QFile::permissions(FDir.path()) | QFile::ExeOther));
    Form().Editor->setPlainText(QStringLiteral("kept"));
    FDialogs->OpenName = path;
    {
      // Covers the load alone, so the checks and the later removal of the folder run with the
      // process's usual rights. When the tests do not run as root it does nothing, and the file's
      // own permissions are enough.
      const TPermissionsApply asUser;
      Form().Load1Click();
    }
    QCOMPARE(FDialogs->Errors.size(), 1);
    const QString& error = FDialogs->Errors[0];
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)) && error.endsWith(QStringLiteral("нет доступа")),
             qPrintable(error));
    QCOMPARE(Form().Editor->toPlainText(), QStringLiteral("kept"));
  }

  void loadOfLargeFile() {
    // Nearly as much as the window loads, in lines; autodetect on works on
    // the first 200 words only.
    const QByteArray line = QByteArray(Recoded(Win(QStringLiteral("Дети бегали по дорожкам, а мы сидели у пруда.")),
                                               'A', 'C').c_str()) + "\r\n";
    // Grows by whole lines, so it ends in CR LF and the save has no break to add; otherwise the
    // saved file could not equal the loaded one.
    QByteArray big;
    while (big.size() + line.size() <= TDecForm::kLoadLimit) big += line;
    const QString in = FDir.filePath(QStringLiteral("big.txt"));
    const QString out = FDir.filePath(QStringLiteral("big-out.txt"));
    WriteAll(in, big);

    QElapsedTimer timer;
    timer.start();
    FDialogs->OpenName = in;
    Form().Load1Click();
    // The time is logged and not checked, so a slow machine does not fail the test.
    qInfo("load and detection of %lld bytes: %lld ms", static_cast<long long>(big.size()), timer.elapsed());
    QVERIFY(Status(3).startsWith(QStringLiteral("Преобразование: dos—>win")));

    // Select changes the outside page and keeps the text, unlike the mouse click in the viewing
    // test. The text is Windows-1251 after the detection, so saving it as DOS gives back the bytes
    // that were loaded.
    Form().DosBtn->Select();  // drop WIN onto DOS: back to the outside bytes
    FDialogs->SaveName = out;
    Form().Save1Click();
    QCOMPARE(QFileInfo(out).size(), big.size());
    QCOMPARE(ReadAll(out), big);
  }

  // A file over the window's limit is refused at once, without reading it
  // (a sparse file of a gigabyte takes no room), with one message naming its
  // size, the limit and kvadrelot-cli; a device that never ends is read only
  // up to the limit.
  void loadOfHugeFileIsRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("sizeText");
    // Sizes are rounded up to whole units of 1,048,576 bytes: 200,000,000 is 190.7 of them and
    // shows as 191, and one byte over the limit of 8 shows as 9, so the message does not call 8
    // too large for 8.
    QTest::newRow("1 GiB") << QStringLiteral("huge.txt") << (qint64{1} << 30) << QStringLiteral(": 1024 МБ,");
    QTest::newRow("200 MB") << QStringLiteral("big.txt") << qint64{200'000'000} << QStringLiteral(": 191 МБ,");
    QTest::newRow("one byte over") << QStringLiteral("over.txt") << TDecForm::kLoadLimit + 1
                                   << QStringLiteral(": 9 МБ,");
    // The device has no size to name, so the message goes on with a word in place of the number.
    // Size 0 also tells the test to use the path as it is and create nothing.
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << qint64{0} << QStringLiteral(": оно");
  }
  void loadOfHugeFileIsRefused() {
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(QString, sizeText);
    if (size > 0) {
      path = FDir.filePath(path);
      // The file object is gone before the load starts, so the window opens a closed file of the
      // full length.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(size));
    }
    Form().Editor->setPlainText(QStringLiteral("kept"));
    FDialogs->OpenName = path;
    Form().Load1Click();
    QCOMPARE(FDialogs->Errors.size(), 1);
    const QString& error = FDialogs->Errors[0];
    QVERIFY2(error.startsWith(QStringLiteral("Файл ") + QDir::toNativeSeparators(path) +
                              QStringLiteral(" слишком велик для окна") + sizeText),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("до 8 МБ")) && error.contains(QStringLiteral("kvadrelot-cli decode")),
             qPrintable(error));
    QCOMPARE(Form().Editor->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot"));
  }

  // ---------------------------------------------------------- run guard

  void runCannotBeReenteredNorClosedUnder() {
    ShowForm();
    FDialogs->Clipboard = Win1251ToQString(Recoded(Win(kRussian), 'A', 'B'));
    // Both flags start as true, the failing value, so the test also fails if the timer's function
    // does not run during the detection.
    bool enabledDuringRun = true;
    bool secondRunStarted = true;
    // Queued before the paste, so it fires when the run first handles events. It may capture
    // locals by reference because the run ends before this function does.
    QTimer::singleShot(0, &Form(), [&] {
      // Inside the run's event pump.
      enabledDuringRun = Form().isEnabled() || Form().Paste1->isEnabled();
      std::string other = "x";
      // A second run has to be refused with false, and the nested paste and close must not disturb
      // the first.
      secondRunStarted = Form().RunDetection(other);
      Form().Paste1Click();
      Form().close();
    });
    Form().Paste1Click();

    QVERIFY(!enabledDuringRun);
    QVERIFY(!secondRunStarted);
    QVERIFY(Form().isEnabled());
    QCOMPARE(Form().Editor->toPlainText(), kRussian);  // the run finished its work
    // The close asked for during the run is put off, so the window is still visible when
    // Paste1Click returns and goes only once events are handled again.
    QVERIFY(Form().isVisible());
    QTRY_VERIFY(!Form().isVisible());  // and the close came after it
  }

  // ---------------------------------------------------------- start and close

  void startupLoadsCommandLineFileAndCloseStoresSettings() {
    const QString ini = FDir.filePath(QStringLiteral("settings.ini"));
    // Replaces the store set in init and has to come before the window reads its settings. The
    // inner block then destroys the QSettings, which writes the values to the file in time.
    qputenv("KVADRELOT_SETTINGS", ini.toLocal8Bit());
    {
      QSettings store(ini, QSettings::IniFormat);
      store.setValue(QStringLiteral("Kvadrelot/Autodetect"), QStringLiteral("0"));
      store.setValue(QStringLiteral("Kvadrelot/Font"), QStringLiteral("Courier New, 204, 0, 12, b"));
    }
    const QString file = FDir.filePath(QStringLiteral("a b.txt"));
    WriteAll(file, "line\r\n");
    // The list is laid out like a command line: the program name first, then the file. The space
    // in the name checks that an argument is taken whole.
    Form().EnableStartup({QStringLiteral("kvadrelot"), file});

    ShowForm();
    QVERIFY(!Form().Panel2->CheckBox1->isChecked());
    QCOMPARE(Form().Editor->font().pointSize(), 12);
    // The file is loaded after the window appears, so this waits, while the settings checked above
    // are already applied.
    QTRY_COMPARE(Form().Editor->toPlainText(), QStringLiteral("line\n"));
    QCOMPARE(Form().windowTitle(), QStringLiteral("Kvadrelot: a b.txt"));
    QCOMPARE(Status(3), QStringLiteral("Файл ") + file + QStringLiteral(" загружен."));

    Form().Panel2->CheckBox3->setChecked(false);
    // Closing is what writes the settings, so the store is read after it. The font must come back
    // in the very form it was read in, and the unchecked box as "0".
    QVERIFY(Form().close());
    qunsetenv("KVADRELOT_SETTINGS");
    QSettings store(ini, QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("Kvadrelot/Lexica")).toString(), QStringLiteral("0"));
    QCOMPARE(store.value(QStringLiteral("Kvadrelot/Font")).toString(), QStringLiteral("Courier New, 204, 0, 12, b"));
  }

  // ---------------------------------------------------------- hints and keys

  void hintsOnStatusBar() {
    // With hints on the panel, a hint takes over the whole status bar in its simple mode. The
    // editor has no such hint, so moving there brings the ordinary panels back.
    ShowForm();
    Form().Panel2->HintBox->setCurrentIndex(kHintsOnPanel);
    QWindow* window = Form().windowHandle();

    QTest::mouseMove(window, CentreOf(Form().PasteBtn));
    QTRY_VERIFY(Form().StatBar->SimplePanel());
    QCOMPARE(Form().StatBar->SimpleText(), QStringLiteral("Вставить из буфера обмена"));

    QTest::mouseMove(window, CentreOf(Form().Editor));
    QTRY_VERIFY(!Form().StatBar->SimplePanel());

    QTest::mouseMove(window, CentreOf(Form().KoiBtn));
    QTRY_VERIFY(Form().StatBar->SimplePanel());
    // A message must end a hint that is showing, or it would stay hidden under it. This happens at
    // once, so the check does not wait.
    Form().ShowStatus(QStringLiteral("message"));
    QVERIFY(!Form().StatBar->SimplePanel());
    QCOMPARE(Status(3), QStringLiteral("message"));
  }

  void altShortcutsActAnywhere() {
    ShowForm();
    // Shortcuts work only in the active window.
    Form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
    Form().Editor->setPlainText(QStringLiteral("текст"));
    // Focus starts away from the editor, so the test shows both that the shortcut works from there
    // and that Copy returns the focus to the editor.
    Form().LoadBtn->setFocus();
    QTest::keyClick(&Form(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(FDialogs->Clipboard, QStringLiteral("текст\r\n"));
    QVERIFY(Form().Editor->hasFocus());

    QTest::keyClick(&Form(), Qt::Key_O, Qt::AltModifier);
    QVERIFY(Form().Panel2->isVisible());
    QVERIFY(Form().Optionpanel1->isChecked());
    Form().Panel2->CheckBox1->setFocus();
    // Sent to a box inside the options panel, since the key has to work there too. Hiding the
    // panel hides the focused box, so the focus must go to the editor.
    QTest::keyClick(Form().Panel2->CheckBox1, Qt::Key_O, Qt::AltModifier);
    QVERIFY(Form().Panel2->isHidden());
    QVERIFY(Form().Editor->hasFocus());
    QVERIFY(!Form().Optionpanel1->isChecked());
  }
};

// Creates the application object and runs the test slots in the order they are declared, with init
// and cleanup around each data row. The class is declared in a source file, so its moc output has
// to be included below it.
QTEST_MAIN(TestDecForm)
#include "tst_decform.moc"
