// The recogniser in the main window: the bar that offers its reading after a
// recognition, the menu of other readings, and the option that applies its
// best reading at once.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "Cp1251.h"
#include "DecForm.h"
#include "Detect.h"
#include "WindowTestKit.h"
#include "OptionsPanel.h"
#include "SuggestionBar.h"
#include "Utf8.h"

namespace {

// Drives the recogniser through a real main window with fake dialogs: text arrives by paste, load
// or Decode, and the tests then look at the suggestion bar, the editor and the status fields. With
// the option off, the detection run changes the text first and the bar offers a reading that
// differs from its result. With CheckBox6 on, a confident reading goes straight into the editor
// and the bar stays hidden. Every test function and data row gets its own shown window from init,
// but EncFun::LastRun outlives the windows and must be cleared before it is checked.
const QString kRussian = QStringLiteral("Привет! Как у тебя дела сегодня? Я вчера вернулся из поездки.");
// The same text in UTF-8, read as Windows-1251: what the detection run
// cannot restore.
const QString kMojibake = Win1251ToQString(kRussian.toUtf8().toStdString());

// The bytes of Windows-1251 text read as code page `page`.
QString ReadAs(const std::string& bytes, char page) {
  QString out;
  for (const char ch : bytes) {
    const char32_t c = kvrecog::CodePageChar(page, static_cast<std::uint8_t>(ch));
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

// UTF-8 read as Windows-1252 by a reader that wrote "�" for the bytes it
// has no character for.
QString AsStrictWestern(const QByteArray& utf8) {
  QString out;
  for (const char ch : utf8) {
    const auto b = static_cast<std::uint8_t>(ch);
    const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    const char32_t c = undefined ? U'\uFFFD' : kvrecog::CodePageChar(kvrecog::kWesternPage, b);
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

// The text in DOS 866 read as code page 437, as unzip shows names.
QString AsDosLatin(const QString& text) {
  std::string bytes = QStringToWin1251(text);
  EncFun::RecodeStr(bytes, EncFun::kWin, EncFun::kDos);
  return ReadAs(bytes, kvrecog::kDosLatinPage);
}


}  // namespace

class TestSuggestions : public TWindowTestBase {
  Q_OBJECT

 private:
  TSuggestionBar& Bar() { return *Form().SuggestionBar; }
  // Sets the fake clipboard first, because Paste1Click reads its text from there.
  void Paste(const QString& text) {
    FDialogs->Clipboard = text;
    Form().Paste1Click();
  }

 private slots:
  // Showing the form matters: isVisible is false for any child of a hidden window, and the
  // geometry checks need a finished layout.
  void init() {
    MakeWindow();
    Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
  }
  void cleanup() { FWindow.reset(); }

  void barOffersAndApplies() {
    // In the mojibake each Russian letter has become two characters: П is D0 9F in UTF-8, which
    // Windows-1251 shows as Рџ.
    Paste(kMojibake);
    const QString detected = Text();
    // If the detection run restored the text itself, there would be nothing left to offer and the
    // checks below would lose their point.
    QVERIFY(detected != kRussian);
    QVERIFY(Bar().isVisible());
    QVERIFY(Bar().geometry().top() >= Form().Panel1->geometry().bottom());
    QVERIFY(Bar().geometry().bottom() <= Form().Editor->geometry().top());
    QCOMPARE(Bar().Preview->toolTip(), kRussian);
    QCOMPARE(Bar().ChainLabel->text(), QStringLiteral("utf-8—>win"));

    // Applying is what a detection run would have done with this reading.
    Form().KoiBtn->Select();
    // KOI was selected just before, so finding WIN down afterwards shows that applying switched
    // the button.
    QTest::mouseClick(Bar().ApplyBtn, Qt::LeftButton);
    QCOMPARE(Text(), kRussian);
    QVERIFY(!Bar().isVisible());
    QVERIFY(Form().WinBtn->Down());
    QCOMPARE(Status(0), QStringLiteral("WIN"));
    QCOMPARE(Status(3), QStringLiteral("Преобразование: utf-8—>win  "));
    // Only the shape is checked, as the value differs between runs: 0:00:01 matches, 0:0:1 does
    // not.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(Status(1)).hasMatch());
    QVERIFY(Status(2).endsWith(QLatin1Char('%')));
    // The editor's undo brings back the detection run's result.
    Form().Editor->undo();
    // A single undo has to be enough, so applying must be one undo step and must not clear the
    // history, as setPlainText would.
    QCOMPARE(Text(), detected);
  }

  // The status bar names the conversion that made the editor's text; once
  // the user changes that text (undo above all), it names none.
  void statusForgetsAConversionOnceTheTextIsChanged_data() {
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("then");
    QTest::newRow("suggestion, undo") << QStringLiteral("suggestion") << QStringLiteral("undo");
    QTest::newRow("suggestion, typing") << QStringLiteral("suggestion") << QStringLiteral("typing");
    QTest::newRow("Decode, undo") << QStringLiteral("decode") << QStringLiteral("undo");
  }
  void statusForgetsAConversionOnceTheTextIsChanged() {
    QFETCH(QString, made);
    QFETCH(QString, then);
    if (made == QLatin1String("suggestion")) {
      Paste(kMojibake);
      QTest::mouseClick(Bar().ApplyBtn, Qt::LeftButton);
    } else {
      Form().Editor->setPlainText(Win(Koi(kLetter)));
      Form().Decode1Click();
    }
    QCOMPARE(Text(), made == QLatin1String("suggestion") ? kRussian : kLetter);
    QVERIFY2(Status(3).startsWith(QStringLiteral("Преобразование: ")) && !Status(1).isEmpty(), qPrintable(Status(3)));
    if (then == QLatin1String("typing")) {
      QTest::keyClick(Form().Editor, Qt::Key_X);
    } else {
      QTest::keyClick(Form().Editor, Qt::Key_Z, Qt::ControlModifier);
      QVERIFY(Text() != kRussian && Text() != kLetter);
    }
    for (int panel = 1; panel < TStatBar::kPanelCount; ++panel)
      QVERIFY2(Status(panel).isEmpty(), qPrintable(Status(panel)));
  }

  void tableDrawnInDosKeepsItsFrames() {
    // Frames that Windows-1251 lacks come into the editor as characters.
    const QString table = QStringLiteral(
        "╔════════════════════════╗\n║ Отчёт о продажах за год ║\n╟────────────┬───────────╢\n"
        "║ Январь     │   12 500  ║\n╚════════════╧═══════════╝\n");
    const QString name = FDir.filePath(QStringLiteral("table.txt"));
    const std::u32string chars = table.toStdU32String();
    std::string dos;
    // Encoded with kvrecog's own encoder, since a detour through Windows-1251 would lose the
    // frames.
    QCOMPARE(kvrecog::EncodeCodePage(std::vector<char32_t>(chars.begin(), chars.end()), 'C', dos), 0);
    WriteAll(name, QByteArray::fromStdString(dos));
    FDialogs->OpenName = name;
    Form().Load1Click();
    QVERIFY(Bar().isVisible());
    QCOMPARE(Bar().ChainLabel->text(), QStringLiteral("dos—>win"));
    QTest::mouseClick(Bar().ApplyBtn, Qt::LeftButton);
    QCOMPARE(Text(), table);
  }

  void otherReadings() {
    Paste(kMojibake);
    QVERIFY(Bar().isVisible());
    const QList<QAction*> actions = Bar().MoreMenu->actions();
    QVERIFY(!actions.isEmpty() && actions.size() <= 5);
    // Only the first 20 characters are compared, here "Привет! Как у тебя д", so an entry may
    // shorten the rest.
    QVERIFY(actions.front()->text().startsWith(kRussian.left(20)));
    for (const QAction* action : actions) {
      // The action carries its chain as data and also shows it at the end of its text; the two
      // must agree.
      const QString chain = action->data().toString();
      QVERIFY(!chain.isEmpty() && action->text().endsWith(chain));
    }
    // The last one is applied with its own chain.
    const QString chain = actions.back()->data().toString();
    // The chain was copied beforehand, so the status check does not depend on the action once it
    // has been triggered.
    actions.back()->trigger();
    QCOMPARE(Status(3), QStringLiteral("Преобразование: ") + chain + QStringLiteral("  "));
    QVERIFY(!Bar().isVisible());
  }

  void nothingToOffer_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("readable") << kLetter;
    QTest::newRow("ASCII") << QStringLiteral("Just an English sentence.");
    // The detection run restores it: the recogniser's reading is the same.
    QTest::newRow("KOI8-R, restored") << Win(Koi(kLetter));
  }
  void nothingToOffer() {
    QFETCH(QString, text);
    Paste(text);
    // This proves something only because init has shown the form; in a hidden window it would pass
    // for any text.
    QVERIFY(!Bar().isVisible());
  }

  // The detection run turns a text in capitals into small letters; the
  // recogniser knows it read already and offers it back as it came.
  void capitalsChangedByTheRunAreOfferedBack() {
    const QString capitals = kLetter.toUpper();
    Paste(capitals);
    // The case exists only when the detection run alters the capitals, so otherwise the test is
    // skipped instead of failing.
    if (Text() == capitals) QSKIP("the detection run left the capitals alone");
    QVERIFY(Bar().isVisible());
    QCOMPARE(Bar().ChainLabel->text(), QStringLiteral("без преобразования"));
    QTest::mouseClick(Bar().ApplyBtn, Qt::LeftButton);
    QCOMPARE(Text(), capitals);
    QVERIFY(!Bar().isVisible());
  }

  // Readable Windows-1251 that the recogniser would leave as it is, without
  // being sure of any reading (kvadrelot-cli decode writes it unchanged), and
  // that the detection run garbles ("отп, тмя, тяя"): with the option to
  // apply the best reading on or off, by Load or Paste, the text as it came
  // is in the editor or offered in the bar, and Save in WIN then gives the
  // file back byte for byte. The bar stayed hidden, and only Undo brought
  // the text back.
  void readableTextTheRecogniserLeavesIsOfferedBack_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("abbreviations") << QStringLiteral("ПФР, ФНС, ФСС\r\n");
    QTest::newRow("requisites") << QStringLiteral("ООО «Ромашка»\r\nИНН 7701234567\r\nКПП 770101001\r\n");
    QTest::newRow("price with symbols") << QStringLiteral("Цена 5 € — «скидка» №1\r\n");
  }
  void readableTextTheRecogniserLeavesIsOfferedBack() {
    QFETCH(QString, text);
    const QByteArray file = QByteArray::fromStdString(QStringToWin1251(text));
    const QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString in = FDir.filePath(QStringLiteral("in.txt"));
    const QString out = FDir.filePath(QStringLiteral("out.txt"));
    WriteAll(in, file);
    for (const bool applyBest : {false, true}) {
      for (const bool paste : {false, true}) {
        const QByteArray how = QByteArray(applyBest ? "apply best, " : "") + (paste ? "Paste" : "Load");
        Form().Panel2->CheckBox6->setChecked(applyBest);
        Form().Editor->clear();
        if (paste) {
          Paste(text);
        } else {
          FDialogs->OpenName = in;
          Form().Load1Click();
        }
        if (Text() != shown) {
          QVERIFY2(Bar().isVisible(), how + ": " + Text().toUtf8());
          QCOMPARE(Bar().ChainLabel->text(), QStringLiteral("без преобразования"));
          QTest::mouseClick(Bar().ApplyBtn, Qt::LeftButton);
          QVERIFY2(Text() == shown, how + ": " + Text().toUtf8());
          QCOMPARE(Status(3), QStringLiteral("Преобразование: нет "));
        }
        QVERIFY2(Form().WinBtn->Down(), how);
        QFile::remove(out);
        FDialogs->SaveName = out;
        Form().Save1Click();
        QVERIFY2(ReadAll(out) == file, how);
      }
    }
  }

  void barClosesOnLaterChange_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("typing") << QStringLiteral("typing");
    QTest::newRow("paste") << QStringLiteral("paste");
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("view in KOI") << QStringLiteral("view");
    QTest::newRow("close box") << QStringLiteral("close");
  }
  void barClosesOnLaterChange() {
    QFETCH(QString, how);
    Paste(kMojibake);
    // The bar has to be open first, or the final check would pass without anything having closed
    // it.
    QVERIFY(Bar().isVisible());
    const QString detected = Text();
    if (how == QLatin1String("typing")) {
      QTest::keyClick(Form().Editor, Qt::Key_X);
    } else if (how == QLatin1String("paste")) {
      // A readable letter brings no offer of its own, so the bar cannot be reopened by the new
      // text.
      Paste(kLetter);
    } else if (how == QLatin1String("load")) {
      const QString name = FDir.filePath(QStringLiteral("letter.txt"));
      WriteAll(name, QByteArray::fromStdString(QStringToWin1251(kLetter)));
      FDialogs->OpenName = name;
      Form().Load1Click();
    } else if (how == QLatin1String("view")) {
      // The press alone must close the bar; no release is sent.
      QTest::mousePress(Form().KoiBtn, Qt::LeftButton);
    } else {
      QTest::mouseClick(Bar().CloseBtn, Qt::LeftButton);
      // Closing the bar refuses the offer, so the detection run's text stays.
      QCOMPARE(Text(), detected);
    }
    QVERIFY(!Bar().isVisible());
  }

  void decodeReplacesOnlyTheSelection() {
    const QString before = QStringLiteral("Начало: ");
    Form().Editor->setPlainText(before + kMojibake + QStringLiteral(" конец"));
    Form().KoiBtn->Select();
    QTextCursor cursor = Form().Editor->textCursor();
    // The first call sets both anchor and position, here to 8, and the second moves only the
    // position. Both count UTF-16 units, as QString::size does.
    cursor.setPosition(static_cast<int>(before.size()));
    cursor.setPosition(static_cast<int>(before.size() + kMojibake.size()), QTextCursor::KeepAnchor);
    Form().Editor->setTextCursor(cursor);
    Form().Decode1Click();
    QVERIFY(Bar().isVisible());
    Form().ApplySuggestion(0);
    QCOMPARE(Text(), before + kRussian + QStringLiteral(" конец"));
    // The applied text stays selected although it is shorter than the mojibake it replaced.
    // selectedText would return line breaks as U+2029, but kRussian has none.
    QCOMPARE(Form().Editor->textCursor().selectedText(), kRussian);
    // Decode leaves the outside code page alone.
    QVERIFY(Form().KoiBtn->Down());
  }

  void applyBestAtOnce_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("status");
    QTest::newRow("UTF-8 mojibake") << kMojibake << kRussian << QStringLiteral("Преобразование: utf-8—>win  ");
    // Pasted from a page read as Western European: "Ïðèâåò!".
    QTest::newRow("read as Western European")
        << QString::fromLatin1(QByteArray::fromStdString(QStringToWin1251(kRussian))) << kRussian
        << QStringLiteral("Преобразование: utf-8—>lat  ");
    QTest::newRow("DOS 866 read as code page 437") << AsDosLatin(kRussian) << kRussian
                                                   << QStringLiteral("Преобразование: utf-8—>437  dos—>win  ");
    // Shown by a DOS program: the capitals are frames there ("╧ЁштхЄ!").
    QTest::newRow("Windows-1251 read as DOS 866") << ReadAs(QStringToWin1251(kRussian), 'C') << kRussian
                                                  << QStringLiteral("Преобразование: utf-8—>dos  ");
    // KOI8-R shown so is frames around a letter or two ("є┼╟╧─╬╤"), no Ukrainian.
    std::string koiShown = QStringToWin1251(QStringLiteral("Сегодня хорошая погода, солнце светит ярко."));
    EncFun::RecodeStr(koiShown, EncFun::kWin, EncFun::kKoi);
    QTest::newRow("KOI8-R read as DOS 866")
        << ReadAs(koiShown, 'C') << QStringLiteral("Сегодня хорошая погода, солнце светит ярко.")
        << QStringLiteral("Преобразование: utf-8—>dos  koi—>win  ");
    // Below a console's prompt, correct as it stands, the file it showed.
    const QString prompt = QStringLiteral("C:\\Документы>type ОТЧЕТ.TXT\n");
    const QString report = QStringLiteral(
        "Отчёт о работе склада за декабрь\n\nПринято на склад: 1 254 единицы товара.\n"
        "Отгружено покупателям: 1 198 единиц.\nОстаток на 31 декабря: 312 единиц.\n\n"
        "Замечания: при проверке обнаружена недостача трёх ящиков\n"
        "с запчастями. Ответственный — кладовщик Ярошенко П. Е.\n");
    QTest::newRow("a console's prompt above a file it showed")
        << prompt + ReadAs(QStringToWin1251(report), 'C') << prompt + report
        << QStringLiteral("Преобразование: по частям, строки 1 как есть; 2–9 utf-8—>dos");
    // A strict reading of UTF-8 as Windows-1251 lost the second byte of each "И".
    QTest::newRow("UTF-8 mojibake that lost bytes")
        << QStringLiteral("Р\uFFFDРІР°РЅ Р\uFFFDРІР°РЅРѕРІРёС‡") << QStringLiteral("Иван Иванович")
        << QStringLiteral("Преобразование: utf-8—>win  utf-8—>win; восстановлено утраченных символов: 2");
    // Read as Windows-1252 so, the byte of "с" was lost: the word chooses it.
    QTest::newRow("Western mojibake that lost letters")
        << QStringLiteral("Ð¡Ð¿Ð°Ñ\uFFFDÐ¸Ð±Ð¾ Ð·Ð° Ð¿Ð¾Ð¼Ð¾Ñ‰ÑŒ") << QStringLiteral("Спасибо за помощь")
        << QStringLiteral("Преобразование: utf-8—>lat  utf-8—>win; угадано утраченных букв: 1");
    // And so read where it was UTF-8 read as Windows-1251 already: the
    // letter before each lost byte tells it ("Ш", "я").
    const QString shapka = QStringLiteral("Широкая шапка ушанка, теплая и мягкая, для зимы и для охоты.");
    QTest::newRow("two layers, the outer lost bytes")
        << AsStrictWestern(Win1251ToQString(shapka.toUtf8().toStdString()).toUtf8()) << shapka
        << QStringLiteral("Преобразование: utf-8—>lat  utf-8—>win  utf-8—>win; угадано утраченных букв: 7");
    // A reply that quotes a letter in KOI8-R, which the clipboard holds as
    // Windows-1251: each part by its own reading.
    const QString own = QStringLiteral("Эта строка написана правильно в кодировке Windows, её трогать нельзя.\n");
    const QString quoted = QStringLiteral(
        "А эта строка пришла из почты в старой кодировке и выглядит как мусор.\n"
        "Четвёртая строка тоже в старой кодировке, её нужно исправить.");
    std::string koi = QStringToWin1251(quoted);
    EncFun::RecodeStr(koi, EncFun::kWin, EncFun::kKoi);
    QTest::newRow("lines in two code pages")
        << own + Win1251ToQString(koi) << own + quoted
        << QStringLiteral("Преобразование: по частям, строки 1 как есть; 2–3 koi—>win");
    // A log of two machines: past four parts, their number and readings.
    QString log, logText;
    for (int i = 0; i < 6; ++i) {
      log += i % 2 == 0 ? own + own : Win1251ToQString(koi) + QLatin1Char('\n');
      logText += i % 2 == 0 ? own + own : quoted + QLatin1Char('\n');
    }
    QTest::newRow("a log in two code pages")
        << log << logText << QStringLiteral("Преобразование: по частям (6): как есть, koi—>win");
    QTest::newRow("readable") << kLetter << kLetter << QStringLiteral("Преобразование: нет ");
  }
  void applyBestAtOnce() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(QString, status);
    Form().Panel2->CheckBox6->setChecked(true);
    EncFun::LastRun = {};
    Paste(text);
    QVERIFY(EncFun::LastRun.Message.empty());  // no detection run
    QCOMPARE(Text(), result);
    QCOMPARE(Status(3), status);
    QVERIFY(!Bar().isVisible());
    // Decode too, on the whole text.
    Form().Editor->setPlainText(kMojibake);
    Form().Decode1Click();
    QCOMPARE(Text(), kRussian);
  }

  // Without a confident reading the detection run decides, as with the
  // option off: French in Latin-1, read as Windows-1251.
  void applyBestFallsBackToTheDetectionRun() {
    // For example, è is E8 in Latin-1, which Windows-1251 reads as и, so Crème arrives as Crиme.
    const QString french = Win(QStringLiteral("Crème brûlée à la française, s'il vous plaît").toLatin1());
    Paste(french);
    // The result with the option off is the yardstick for the second paste, so this part must come
    // before CheckBox6 is checked.
    const QString text = Text();
    const QString status = Status(3);
    QVERIFY(status.startsWith(QStringLiteral("Преобразование: ")));
    Form().Panel2->CheckBox6->setChecked(true);
    // Both pastes must start from an empty editor to be comparable.
    Form().Editor->clear();
    EncFun::LastRun = {};
    Paste(french);
    QVERIFY(!EncFun::LastRun.Message.empty());
    QCOMPARE(Text(), text);
    QCOMPARE(Status(3), status);
  }

  void applyBestIsStoredAndReset() {
    QCOMPARE(Form().Panel2->CheckBox6->isChecked(), false);
    QCOMPARE(Form().Panel2->CheckBox6->parentWidget(), Form().Panel2->Page0);
    QSettings store(FDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QCOMPARE(ReadSettings(store).ApplyBest, false);
    // All other fields keep their defaults; only ApplyBest differs from what was read before.
    TSettings settings;
    settings.ApplyBest = true;
    QVERIFY(WriteSettings(store, settings));
    store.sync();
    QCOMPARE(ReadSettings(store).ApplyBest, true);
    ApplySettings(ReadSettings(store), *Form().Panel2, Form());
    QVERIFY(Form().Panel2->CheckBox6->isChecked());
    // The box is checked at this point, so finding it unchecked afterwards shows that the defaults
    // really reset it.
    ApplyDefaults(*Form().Panel2, Form());
    QVERIFY(!Form().Panel2->CheckBox6->isChecked());
  }
};

QTEST_MAIN(TestSuggestions)
#include "tst_suggestions.moc"
