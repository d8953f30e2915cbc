// UTF-8 as the window's sixth code page, and characters that Windows-1251
// lacks: every view, drag, paste, copy, load and save passes them through or
// says how many it replaced.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "Cp1251.h"
#include "DecForm.h"
#include "WindowTestKit.h"
#include "OptionsPanel.h"
#include "WideText.h"

namespace {

// Readable texts that must come back character for character.
const QString kCapitals = QStringLiteral("ВНИМАНИЕ! СРОК ПОДАЧИ ЗАЯВОК ИСТЕКАЕТ ЗАВТРА");
const QString kSymbols = QStringLiteral("Цена ≈ 5 € — café, naïve ✓ «кавычки» № 7");
const QString kEmoji = QStringLiteral("Привет 😀 мир 👍🏽\nвторая строка");
const QString kUkrainian = QStringLiteral("Їжак і ґава з’їли її яєчню");
const QString kWestern = QStringLiteral("Crème brûlée à la française");

}  // namespace

class TestWideText : public TWindowTestBase {
  Q_OBJECT

 private:
  void SetAutodetect(bool on) { Form().Panel2->CheckBox1->setChecked(on); }
  // Presses an encoding button as the user does (view conversion, then down).
  void Press(TCrazyBtn* button) { QTest::mousePress(button, Qt::LeftButton); QTest::mouseRelease(button, Qt::LeftButton); }
  QString File(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { FWindow.reset(); }

  // ---------------------------------------------------------- the text model

  void viewAndBackKeepsText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("capitals") << kCapitals;
    QTest::newRow("symbols") << kSymbols;
    QTest::newRow("emoji, two lines") << kEmoji;
    QTest::newRow("Ukrainian") << kUkrainian;
    QTest::newRow("Western European") << kWestern;
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFТекст с меткой");
  }
  // Every ordered pair of the six pages, pressed in the window: the text
  // shown in one page, then in another, then in the first again, is the
  // same text; and WIN at the end gives back the text as it was.
  void viewAndBackKeepsText() {
    QFETCH(QString, text);
    const auto buttons = Form().EncButtons();
    for (TCrazyBtn* first : buttons) {
      for (TCrazyBtn* second : buttons) {
        if (second == first) continue;
        Form().Editor->setPlainText(text);
        Form().WinBtn->Select();
        Press(first);
        const QString shown = Text();
        Press(second);
        Press(first);
        QVERIFY2(Text() == shown, qPrintable(first->Caption() + QStringLiteral(" -> ") + second->Caption()));
        Press(Form().WinBtn);
        QCOMPARE(Text(), text);
      }
    }
  }

  // Without the window's memory of the view: from UTF-8 to any page and back
  // is exact, and so is between two 8-bit pages.
  void viewFunctionRoundTrips() {
    for (const QString& text : {kCapitals, kSymbols, kEmoji, kUkrainian}) {
      const TWideText editor = WideFromQString(text);
      for (int p = 0; p < kPageCount; ++p) {
        for (int v = 0; v < kPageCount; ++v) {
          const EncFun::TEncCode page = EncFun::CodeAt(p);
          const EncFun::TEncCode view = EncFun::CodeAt(v);
          if (IsBytePage(page) && !IsBytePage(view)) continue;
          QCOMPARE(WideToQString(ViewIn(ViewIn(editor, page, view), view, page)), text);
        }
      }
    }
  }

  void utf8BytesThatAreNotUtf8ComeBack() {
    // A lone high byte, a cut sequence, an overlong form, a surrogate.
    const std::string bytes = "ok \xFF end \xD0 \xC0\xAF \xED\xA0\x80 \xD0\x9F";
    int invalid = 0;
    const TWideText text = WideFromUtf8(bytes, &invalid);
    QCOMPARE(invalid, 7);
    QVERIFY(text.Bytes.ends_with("\xCF"));  // the valid П at the end
    QCOMPARE(WideToUtf8(text), bytes);
    QCOMPARE(WideToUtf8(WideFromQString(WideToQString(text))), bytes);
  }

  void viewsShowTheOutsideBytes() {
    // UTF-8 mojibake in WIN reads as Russian in UTF, and the other way.
    const QString russian = QStringLiteral("Привет, мир");
    const QString mojibake = Win(russian.toUtf8());
    QCOMPARE(WideToQString(ViewIn(WideFromQString(mojibake), EncFun::kWin, kUtf8Page)), russian);
    QCOMPARE(WideToQString(ViewIn(WideFromQString(russian), kUtf8Page, EncFun::kWin)), mojibake);
    // KOI8-R bytes shown in KOI, with an emoji that stays where it was.
    const QString koiEmoji = Win(Koi(russian)) + QStringLiteral(" 😀");
    QCOMPARE(WideToQString(ViewIn(WideFromQString(koiEmoji), EncFun::kWin, EncFun::kKoi)), russian + QStringLiteral(" 😀"));
  }

  // ---------------------------------------------------------- the window

  void utfButtonAfterMac() {
    QCOMPARE(Form().UtfBtn->Caption(), QStringLiteral("UTF"));
    QCOMPARE(Form().UtfBtn->GroupIndex(), Form().MacBtn->GroupIndex());
    QVERIFY(Form().UtfBtn->geometry().left() > Form().MacBtn->geometry().right());
    QVERIFY(!Form().UtfBtn->toolTip().isEmpty());
    QVERIFY(Form().UtfBtn->CanDrag());
    Press(Form().UtfBtn);
    QVERIFY(Form().UtfBtn->Down());
    QCOMPARE(Form().FEncCode, kUtf8Page);
    QCOMPARE(Status(0), QStringLiteral("UTF"));
  }

  // With autodetect on, a text that Windows-1251 holds whole is copied in
  // WIN, where every line ends in CR LF; any other text in UTF, unchanged.
  void pasteThenCopyGivesTheSameText_data() {
    QTest::addColumn<bool>("autodetect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("copied");
    for (const bool autodetect : {true, false}) {
      const char* mode = autodetect ? "autodetect, " : "UTF down, ";
      // Long enough for the detection run to leave it alone.
      const QString letter = kLetter + QLatin1Char(' ');
      const QString crlf = autodetect ? QStringLiteral("\r\n") : QString();
      QTest::addRow("%sreadable", mode) << autodetect << kLetter << kLetter + crlf;
      QTest::addRow("%ssymbols", mode) << autodetect << letter + kSymbols << letter + kSymbols;
      QTest::addRow("%semoji", mode) << autodetect << letter + kEmoji << letter + kEmoji;
      if (!autodetect) {
        QTest::addRow("%scapitals", mode) << autodetect << kCapitals << kCapitals;
        QTest::addRow("%sUkrainian", mode) << autodetect << kUkrainian << kUkrainian;
      }
    }
  }
  void pasteThenCopyGivesTheSameText() {
    QFETCH(bool, autodetect);
    QFETCH(QString, text);
    QFETCH(QString, copied);
    SetAutodetect(autodetect);
    if (!autodetect) Press(Form().UtfBtn);
    FDialogs->Clipboard = text;
    Form().Paste1Click();
    QCOMPARE(Text(), text);
    FDialogs->Clipboard.clear();
    Form().Copy1Click();
    QCOMPARE(FDialogs->Clipboard, copied);
  }

  void autodetectKeepsCharactersWindows1251Lacks() {
    // KOI8-R bytes with symbols around them: the engine converts the
    // letters and the symbols stay; the outside page becomes UTF so that
    // Copy and Save keep them.
    const QString russian = kLetter;
    FDialogs->Clipboard = QStringLiteral("✓ ") + Win(Koi(russian)) + QStringLiteral(" ≈ 😀");
    Form().Paste1Click();
    QCOMPARE(Text(), QStringLiteral("✓ ") + russian + QStringLiteral(" ≈ 😀"));
    QVERIFY(Form().UtfBtn->Down());
    // Without such characters the WIN button goes down as always.
    FDialogs->Clipboard = Win(Koi(russian));
    Form().Paste1Click();
    QCOMPARE(Text(), russian);
    QVERIFY(Form().WinBtn->Down());
  }

  void utf8FileLoadedAndSavedIsByteIdentical_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("BOM, CR LF") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Строка 1 ✓\r\nСтрока 2 😀\r\n").toUtf8();
    QTest::newRow("LF, no final break") << QStringLiteral("Café\nКофе ≈ чай").toUtf8();
    QTest::newRow("not UTF-8 in places") << QByteArray("Text \xFF\xFE and \xD0 ") + QStringLiteral("Текст").toUtf8();
    QTest::newRow("capitals") << kCapitals.toUtf8();
  }
  void utf8FileLoadedAndSavedIsByteIdentical() {
    QFETCH(QByteArray, bytes);
    SetAutodetect(false);
    Press(Form().UtfBtn);
    WriteAll(File("in.txt"), bytes);
    FDialogs->OpenName = File("in.txt");
    Form().Load1Click();
    FDialogs->SaveName = File("out.txt");
    Form().Save1Click();
    QCOMPARE(FDialogs->UnwritableAsked, 0);
    QCOMPARE(ReadAll(File("out.txt")), bytes);
  }

  // With the default options, a UTF-8 file loads (by Load or by a drop) as
  // the text it holds: the detection run, which offers its best chain for
  // 8-bit text even when none passes its checks, changes such a text only
  // with a chain that passes them. UTF goes down for characters that
  // Windows-1251 lacks; with WIN dropped onto UTF, Save gives the file back.
  void utf8FileLoadsAsItsText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wide");         // it holds characters Windows-1251 lacks
    QTest::addColumn<QByteArray>("saved");  // in UTF-8
    const auto readable = [](const char* name, const QByteArray& file, const QString& text, bool wide) {
      QTest::newRow(name) << file << text << wide << file;
    };
    readable("letter", kLetter.toUtf8(), kLetter, false);
    // The run alone would turn these into "Ноуаеп, куо!", "отп, тмя, тяя"...
    readable("short line", QStringLiteral("Привет, мир!\n").toUtf8(), QStringLiteral("Привет, мир!\n"), false);
    readable("abbreviations", QStringLiteral("ПФР, ФНС, ФСС").toUtf8(), QStringLiteral("ПФР, ФНС, ФСС"), false);
    readable("capitals", kCapitals.toUtf8(), kCapitals, false);
    readable("Ukrainian", kUkrainian.toUtf8(), kUkrainian, false);
    readable("byte-order mark", "\xEF\xBB\xBF" + QStringLiteral("Текст с меткой\n").toUtf8(),
             QStringLiteral("\uFEFFТекст с меткой\n"), false);
    readable("symbols", kSymbols.toUtf8(), kSymbols, true);
    readable("emoji, two lines", kEmoji.toUtf8(), kEmoji, true);
    readable("symbols, CR LF", QStringLiteral("Цена 5 € — «скидка» №1, café ✓ 😀\r\nВторая строка\r\n").toUtf8(),
             QStringLiteral("Цена 5 € — «скидка» №1, café ✓ 😀\nВторая строка\n"), true);
    // KOI8-R read as Windows-1251 and saved so: a chain that passes the checks.
    QTest::newRow("KOI8-R read as Windows-1251") << Win(Koi(kLetter)).toUtf8() << kLetter << false << kLetter.toUtf8();
  }
  void utf8FileLoadsAsItsText() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(bool, wide);
    QFETCH(QByteArray, saved);
    WriteAll(File("in.txt"), file);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(File("in.txt"))});
    for (const bool drop : {false, true}) {
      const char* how = drop ? "drop" : "Load";
      Form().Editor->clear();
      Form().WinBtn->Select();
      if (drop) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form().Editor->viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form().Editor->viewport(), &event);
      } else {
        FDialogs->OpenName = File("in.txt");
        Form().Load1Click();
      }
      QVERIFY2(Text() == text, qPrintable(QString::fromLatin1(how) + QStringLiteral(": ") + Text()));
      // The text is UTF-8 outside: Save writes it as it came.
      QVERIFY2(Form().UtfBtn->Down() && !Form().WinBtn->Down(), how);
      if (saved == file) QCOMPARE(Status(3), QStringLiteral("Преобразование: нет "));
      QFile::remove(File("out.txt"));
      FDialogs->SaveName = File("out.txt");
      Form().Save1Click();
      QVERIFY2(ReadAll(File("out.txt")) == saved, how);
    }
    // The same text pasted: UTF only when it holds characters Windows-1251
    // lacks, since the clipboard holds an 8-bit page's bytes as its text.
    if (wide) {
      FDialogs->Clipboard = text;
      Form().Paste1Click();
      QCOMPARE(Text(), text);
      QVERIFY(Form().UtfBtn->Down());
    }
  }

  void utf8FileReadInUtf() {
    SetAutodetect(false);
    Press(Form().UtfBtn);
    WriteAll(File("in.txt"), QStringLiteral("Привет ≈ мир\r\n").toUtf8());
    FDialogs->OpenName = File("in.txt");
    Form().Load1Click();
    QCOMPARE(Text(), QStringLiteral("Привет ≈ мир\n"));
    // Viewed in WIN, the same bytes are mojibake; the ≈ stays a character.
    Press(Form().WinBtn);
    QCOMPARE(Text(), Win(QStringLiteral("Привет ").toUtf8()) + QStringLiteral("≈") +
                         Win(QStringLiteral(" мир").toUtf8()) + QLatin1Char('\n'));
  }

  void savingInAnEightBitPageAsksFirst_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("status");
    const QString text = QStringLiteral("Цена ≈ 5 €, café ✓");
    QTest::newRow("UTF-8 instead") << int(TUnwritableChoice::Utf8) << text.toUtf8()
                                   << QStringLiteral(" сохранен в UTF-8.");
    QTest::newRow("question marks") << int(TUnwritableChoice::Replace)
                                    << Koi(QStringLiteral("Цена ? 5 €, caf? ?")) + "\r\n"
                                    << QStringLiteral(" сохранен. Знаков, которых нет в KOI, заменено на «?»: 3.");
    QTest::newRow("cancelled") << int(TUnwritableChoice::Cancel) << QByteArray("<unreadable>") << QString();
  }
  void savingInAnEightBitPageAsksFirst() {
    QFETCH(int, choice);
    QFETCH(QByteArray, written);
    QFETCH(QString, status);
    QFile::remove(File("koi.txt"));
    Form().Editor->setPlainText(QStringLiteral("Цена ≈ 5 €, café ✓"));
    Form().KoiBtn->Select();  // as after a drop: the text stays, its outside form is KOI8-R
    FDialogs->Unwritable = static_cast<TUnwritableChoice>(choice);
    FDialogs->SaveName = File("koi.txt");
    Form().Save1Click();
    QCOMPARE(FDialogs->UnwritableAsked, 3);
    QCOMPARE(ReadAll(File("koi.txt")), written);
    if (!status.isEmpty()) QCOMPARE(Status(3), QStringLiteral("Файл ") + File("koi.txt") + status);
    QVERIFY(Form().KoiBtn->Down());
  }

  void copyInAnEightBitPageReplacesAndSays() {
    Form().Editor->setPlainText(QStringLiteral("Привет 😀 ✓"));
    Form().Copy1Click();
    QCOMPARE(FDialogs->Clipboard, QStringLiteral("Привет ? ?\r\n"));
    QCOMPARE(Status(3), QStringLiteral("Скопировано. Знаков, которых нет в WIN, заменено на «?»: 2."));
  }

  void dragBetweenUtfAndKoiRecodes() {
    // A UTF-8 text dropped on KOI: Copy writes it in KOI8-R, and back on UTF
    // it is UTF-8 again.
    const QString russian = QStringLiteral("Съешь ещё этих мягких булок");
    Form().Editor->setPlainText(russian);
    Form().UtfBtn->Select();  // as after a drop: the outside form is UTF-8
    Form().EncBtnDragDrop(Form().KoiBtn, Form().UtfBtn, {});
    QCOMPARE(Status(3), QStringLiteral("Текст перекодирован из UTF в KOI"));
    Form().Copy1Click();
    QCOMPARE(FDialogs->Clipboard, Win(Koi(russian)) + QStringLiteral("\r\n"));
    Form().EncBtnDragDrop(Form().UtfBtn, Form().KoiBtn, {});
    Form().Copy1Click();
    QCOMPARE(FDialogs->Clipboard, russian);
  }

  void pasteWithAutodetectOffReadsThePage() {
    SetAutodetect(false);
    Press(Form().UtfBtn);
    FDialogs->Clipboard = kEmoji;
    Form().Paste1Click();
    QCOMPARE(Text(), kEmoji);
    // KOI: the clipboard's text is the KOI8-R bytes as Windows-1251 text.
    Press(Form().KoiBtn);
    FDialogs->Clipboard = Win(Koi(kCapitals)) + QStringLiteral(" ✓");
    Form().Paste1Click();
    QCOMPARE(Text(), kCapitals + QStringLiteral(" ✓"));
  }
};

QTEST_MAIN(TestWideText)
#include "tst_wide_text.moc"
