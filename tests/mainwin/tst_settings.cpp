// Settings kept between runs: the store round trip through an INI file, the
// reading rules, the Defaults button, the font string, the command line and
// the greeting.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "OptionsPanel.h"
#include "Settings.h"

namespace {

// The main window's pieces as start-up and close see them.
class TFakeHost : public TSettingsHost {
 public:
  // Ten points, so that the 9 points expected in defaultsButton can only come from ApplyDefaults
  // and not from this starting value.
  QFont Font{QStringLiteral("Courier New"), 10};
  QColor Color;  // palette's
  // Set by ClearEditor alone and never reset, so it tells whether the greeting was removed at any
  // moment of the test.
  bool Cleared = false;
  QRect Bounds{50, 60, 640, 375};
  // Tells a call of SetWindowBounds apart from bounds that simply kept their starting value. Tests
  // that write Bounds directly leave it false.
  bool BoundsSet = false;
  // No test expects a negative position, so a progress window that was never moved cannot pass for
  // a placed one.
  QPoint Progress{-1, -1};
  QStringList Errors;
  QList<QRect> Areas;  // empty: the application's screens

  QFont EditorFont() const override { return Font; }
  QColor EditorTextColor() const override { return Color; }
  void SetEditorFont(const QFont& font, const QColor& color) override {
    Font = font;
    Color = color;
  }
  void ClearEditor() override { Cleared = true; }
  QRect WindowBounds() const override { return Bounds; }
  void SetWindowBounds(const QRect& bounds) override {
    Bounds = bounds;
    BoundsSet = true;
  }
  void MoveProgressWindow(const QPoint& topLeft) override { Progress = topLeft; }
  void ReportError(const QString& message) override { Errors << message; }
  // Tests that leave Areas empty depend on the real screen: closeAndRestartRestoresEverything
  // needs one that holds 700 x 500 at 30, 40, or the bounds would be moved.
  QList<QRect> ScreenAreas() const override { return Areas.isEmpty() ? TSettingsHost::ScreenAreas() : Areas; }
  // The expected progress positions in storedBoundsStayOnTheScreen are worked out from this size,
  // for example 1280 - 377 = 903. Change one and the other must follow.
  QSize ProgressWindowSize() const override { return {377, 127}; }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to fill the rows for its namesake. Each test builds its own panel and host; what the tests
// share is the temporary folder.
class TestSettings : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object and removes the folder with everything in it when destroyed.
  QTemporaryDir FDir;
  QString IniPath() const { return FDir.filePath(QStringLiteral("kvadrelot.ini")); }
  // A store holding the given raw values of the Kvadrelot group.
  std::unique_ptr<QSettings> StoreWith(const QList<QPair<QString, QVariant>>& values) {
    // The path is the same for every test, and QSettings would merge new values into a file left
    // by an earlier one. An empty list therefore really stands for a first start.
    QFile::remove(IniPath());
    auto store = std::make_unique<QSettings>(IniPath(), QSettings::IniFormat);
    // The variant goes in as given, so a test can store text, as a hand edit would, or another
    // type such as a QPoint.
    for (const auto& [key, value] : values) store->setValue(QStringLiteral("Kvadrelot/") + key, value);
    // Puts the values on disk before the second store on the same path is handed out.
    store->sync();
    return std::make_unique<QSettings>(IniPath(), QSettings::IniFormat);
  }

 private slots:
  // A failure here makes Qt Test skip the remaining test functions, which could not write their
  // files anyway.
  void initTestCase() { QVERIFY(FDir.isValid()); }

  void firstStartUsesDefaultsAndKeepsGreeting() {
    auto store = StoreWith({});
    TOptionsPanel panel;
    TFakeHost host;
    // The spy has to exist before the settings are applied, since the signal it counts is sent
    // during that call.
    QSignalSpy filters(&panel, &TOptionsPanel::FilterChanged);
    ApplySettingsOnShow(*store, panel, host);

    QVERIFY(!host.Cleared);
    QCOMPARE(host.Font.family(), QStringLiteral("Courier New"));
    for (QCheckBox* box : {panel.CheckBox1, panel.CheckBox2, panel.CheckBox3, panel.CheckBox4,
                           panel.CheckBox5})
      QVERIFY(box->isChecked());
    QCOMPARE(panel.UpDn->Position(), 3);
    QCOMPARE(panel.Edit1->text(), QStringLiteral("3"));
    QCOMPARE(panel.Track->value(), 2);
    QCOMPARE(panel.HintMode(), int(kHintsPopup));
    QCOMPARE(panel.Edit2->text(), QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"));
    // Filling the filter box at start-up announces the filter once, not once per step.
    QCOMPARE(filters.count(), 1);
    QCOMPARE(panel.DialogFilter(), panel.Edit2->text());
    QVERIFY(!host.BoundsSet);
    // The progress window sits 10 right of and 90 below the stored Left and Top. Both are 0 here,
    // which gives 10, 90; the host's own position of 50, 60 plays no part.
    QCOMPARE(host.Progress, QPoint(10, 90));
    QVERIFY(host.Errors.isEmpty());
  }

  void closeAndRestartRestoresEverything() {
    auto store = StoreWith({});
    {
      TOptionsPanel panel;
      TFakeHost host;
      ApplySettingsOnShow(*store, panel, host);
      panel.CheckBox1->setChecked(false);
      panel.CheckBox3->setChecked(false);
      panel.CheckBox4->setChecked(false);  // status bar hidden
      panel.UpDn->SetPosition(7);
      panel.Track->setValue(4);
      panel.HintBox->setCurrentIndex(kHintsOnPanel);
      panel.Edit2->setText(QStringLiteral("Тексты|*.txt;*.asc"));
      QFont font(QStringLiteral("DejaVu Sans"), 12);
      font.setBold(true);
      font.setItalic(true);
      host.SetEditorFont(font, QColor(255, 0, 0));
      // Written straight to the field, as if the user had moved the window, so no call of
      // SetWindowBounds is recorded.
      host.Bounds = QRect(30, 40, 700, 500);
      StoreSettingsOnClose(*store, panel, host);
      QVERIFY(host.Errors.isEmpty());
    }
    // Every value is stored as text.
    QSettings raw(IniPath(), QSettings::IniFormat);
    // Reads the group directly instead of through ReadSettings, so a mistake made alike in writing
    // and reading cannot cancel itself out.
    raw.beginGroup(QStringLiteral("Kvadrelot"));
    QCOMPARE(raw.value(QStringLiteral("Font")).toString(),
             QStringLiteral("DejaVu Sans, 204, 255, 12, bi"));
    QCOMPARE(raw.value(QStringLiteral("Status")).typeId(), int(QMetaType::QString));
    // A bool put into the store directly would read back as "false"; "0" shows that it was turned
    // into a number first.
    QCOMPARE(raw.value(QStringLiteral("Status")).toString(), QStringLiteral("0"));
    QCOMPARE(raw.value(QStringLiteral("Autodetect")).toString(), QStringLiteral("0"));
    QCOMPARE(raw.value(QStringLiteral("Depth")).toString(), QStringLiteral("7"));
    QCOMPARE(raw.value(QStringLiteral("Width")).toString(), QStringLiteral("700"));
    raw.endGroup();

    TOptionsPanel panel;
    TFakeHost host;
    QSignalSpy statusBar(&panel, &TOptionsPanel::StatusBarToggled);
    QSettings again(IniPath(), QSettings::IniFormat);
    ApplySettingsOnShow(again, panel, host);
    QVERIFY(host.Errors.isEmpty());
    // The store now holds a readable font, and the greeting goes. On the first start, and with a
    // font that cannot be read, it stays.
    QVERIFY(host.Cleared);
    QCOMPARE(host.Font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(host.Font.pointSize(), 12);
    QVERIFY(host.Font.bold() && host.Font.italic() && !host.Font.underline());
    QCOMPARE(host.Color, QColor(255, 0, 0));
    QVERIFY(host.BoundsSet);
    QCOMPARE(host.Bounds, QRect(30, 40, 700, 500));
    // Follows from the stored position: 30 + 10 and 40 + 90.
    QCOMPARE(host.Progress, QPoint(40, 130));
    QVERIFY(!panel.CheckBox1->isChecked());
    QVERIFY(panel.CheckBox2->isChecked());
    QVERIFY(!panel.CheckBox3->isChecked());
    QVERIFY(!panel.CheckBox4->isChecked());
    QCOMPARE(statusBar.count(), 1);
    QCOMPARE(statusBar.first().first().toBool(), false);
    QCOMPARE(panel.UpDn->Position(), 7);
    QCOMPARE(panel.Edit1->text(), QStringLiteral("7"));
    QCOMPARE(panel.Track->value(), 4);
    QCOMPARE(panel.HintMode(), int(kHintsOnPanel));
    QCOMPARE(panel.DialogFilter(), QStringLiteral("Тексты|*.txt;*.asc"));
    // Compares whole settings records, so a field not checked by name above is still covered if
    // the round trip loses it.
    QCOMPARE(CollectSettings(panel, host), ReadSettings(again));
  }

  void boundsNeedWidthAndHeight() {
    // One zero side is enough for the bounds to be left alone, even with a usable height of 500.
    // Left and Top still count for the progress window: 20 + 10 and 30 + 90.
    auto store = StoreWith({{"Left", "20"}, {"Top", "30"}, {"Width", "0"}, {"Height", "500"}});
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(*store, panel, host);
    QVERIFY(!host.BoundsSet);
    QCOMPARE(host.Progress, QPoint(30, 120));
  }

  // Bounds from a hand-edited file: whatever the numbers, the window and the
  // progress window land inside a screen, with no overflow on the way.
  void storedBoundsStayOnTheScreen_data() {
    // The numbers are kept as text because that is how a file holds them; the limits of int thus
    // pass through the parser as well.
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QPoint>("progress");
    // Primary screen 1280 x 770 available, a second one to its right.
    QTest::newRow("ordinary") << "100" << "120" << "640" << "375" << QRect(100, 120, 640, 375) << QPoint(110, 210);
    // The window is pushed back to 1280 - 640 = 640. The progress window is placed from the stored
    // Left, not from the corrected one, so it ends at 1280 - 377 = 903 and not at 650. Adding 10
    // to this Left in plain int would overflow.
    QTest::newRow("largest left") << "2147483647" << "0" << "640" << "375" << QRect(640, 0, 640, 375)
                                  << QPoint(903, 90);
    // Both windows are pulled to the corner of the primary screen. The progress window is limited
    // on its own, hence 0, 0 and not 10, 90.
    QTest::newRow("smallest left and top") << "-2147483648" << "-2147483648" << "640" << "375"
                                           << QRect(0, 0, 640, 375) << QPoint(0, 0);
    // The width is cut to the screen's 1280, while a height of 1 is small but valid and stays.
    QTest::newRow("widest, one pixel high") << "0" << "0" << "2147483647" << "1" << QRect(0, 0, 1280, 1)
                                            << QPoint(10, 90);
    // A window cut to the full size of the screen has to start at its corner, so 10, 10 becomes 0,
    // 0. The progress window still counts from the stored 10, 10.
    QTest::newRow("32767 square") << "10" << "10" << "32767" << "32767" << QRect(0, 0, 1280, 770)
                                  << QPoint(20, 100);
    // Lies wholly on the second screen, as 1400 + 640 = 2040 is below its right edge of 2304, so
    // nothing is moved.
    QTest::newRow("on the second screen") << "1400" << "100" << "640" << "375" << QRect(1400, 100, 640, 375)
                                          << QPoint(1410, 190);
    // Pushed back within the second screen: 2304 - 640 = 1664 and 768 - 375 = 393. The progress
    // window would start at 2010, 690 and is held at 2304 - 377 = 1927 and 768 - 127 = 641.
    QTest::newRow("hanging off the second screen") << "2000" << "600" << "640" << "375"
                                                   << QRect(1664, 393, 640, 375) << QPoint(1927, 641);
  }
  void storedBoundsStayOnTheScreen() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, width);
    QFETCH(QString, height);
    auto store = StoreWith({{"Left", left}, {"Top", top}, {"Width", width}, {"Height", height}});
    TOptionsPanel panel;
    TFakeHost host;
    // The heights differ, 770 and 768, so an expected top shows which screen was used for the
    // limit.
    host.Areas = {QRect(0, 0, 1280, 770), QRect(1280, 0, 1024, 768)};
    ApplySettingsOnShow(*store, panel, host);
    QVERIFY(host.BoundsSet);
    QTEST(host.Bounds, "bounds");
    QTEST(host.Progress, "progress");
  }

  // A settings file of binary garbage: named at start, where the defaults
  // are taken, and rewritten at close without a false write error.
  void damagedFileIsReportedAtStartAndRewrittenQuietly() {
    QFile::remove(IniPath());
    {
      QFile file(IniPath());
      QVERIFY(file.open(QIODevice::WriteOnly));
      // The length is passed because the first byte is zero and would otherwise end the string at
      // once.
      QByteArray garbage("\x00\xff[\xfe\x01\n", 6);
      // The factor is odd, so the bytes run through all 256 values before repeating, and 600 steps
      // cover each at least twice. The content is the same in every run.
      for (int i = 0; i < 600; ++i) garbage += char((i * 151 + 7) % 256);
      file.write(garbage);
    }
    QSettings store(IniPath(), QSettings::IniFormat);
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(store, panel, host);
    QCOMPARE(host.Errors.size(), 1);
    QVERIFY2(host.Errors[0].contains(QStringLiteral("повреждён")), qPrintable(host.Errors[0]));
    QCOMPARE(panel.UpDn->Position(), 3);

    panel.UpDn->SetPosition(6);
    // The same store object that met the damage at the start is used for the close, so its earlier
    // trouble must not be taken for a failed write.
    StoreSettingsOnClose(store, panel, host);
    QCOMPARE(host.Errors.size(), 1);  // nothing more
    QSettings written(IniPath(), QSettings::IniFormat);
    QCOMPARE(written.status(), QSettings::NoError);
    QCOMPARE(written.value(QStringLiteral("Kvadrelot/Depth")).toString(), QStringLiteral("6"));
  }

  void storedIntegers_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");  // the default of Left is 0
    QTest::newRow("decimal") << "125" << 125;
    QTest::newRow("negative") << "-40" << -40;
    QTest::newRow("hex") << "0x1F" << 31;
    QTest::newRow("hex upper") << "0XfF" << 255;
    // Hex text is taken as a 32-bit pattern: 4294967295 - 4294967296 = -1. Decimal text does not
    // wrap; "too big" below falls back to the default.
    QTest::newRow("hex wraps like 32 bits") << "0xFFFFFFFF" << -1;
    QTest::newRow("bare 0x") << "0x" << 0;
    QTest::newRow("bad hex digit") << "0x1G" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("trailing junk") << "12px" << 0;
    QTest::newRow("too big") << "99999999999" << 0;
    QTest::newRow("empty") << "" << 0;
  }
  void storedIntegers() {
    QFETCH(QString, stored);
    QFETCH(int, expected);
    auto store = StoreWith({{"Left", stored}});
    // Reads without a window, so no limiting to the screen can change the number.
    QCOMPARE(ReadSettings(*store).Left, expected);
  }

  void storedBooleansAndRanges() {
    // Depth and Grade beyond their range are brought to its upper end, 12 to 10 and 9 to 4, while
    // a hint mode of 7 ends as the popup mode, the same as on a first start. "0x0" is zero in hex
    // and so false.
    auto store = StoreWith({{"Autodetect", "0"}, {"CaseSens", "2"}, {"Lexica", "nonsense"},
                            {"Limited", "0x0"}, {"Depth", "12"}, {"Grade", "9"}, {"Hints", "7"}});
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(*store, panel, host);
    QVERIFY(!panel.CheckBox1->isChecked());
    QVERIFY(panel.CheckBox2->isChecked());  // any non-zero is true
    QVERIFY(panel.CheckBox3->isChecked());  // not a number: the default
    QVERIFY(!panel.CheckBox5->isChecked());
    QCOMPARE(panel.UpDn->Position(), 10);
    QCOMPARE(panel.Edit1->text(), QStringLiteral("10"));  // the box shows the depth in force
    QCOMPARE(panel.Track->value(), 4);
    QCOMPARE(panel.HintMode(), int(kHintsPopup));
    // Numbers out of range and text that is no number are put right without a message.
    QVERIFY(host.Errors.isEmpty());
  }

  void depthAsHexTextKeepsThePosition() {
    auto store = StoreWith({{"Depth", "0x5"}});
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(*store, panel, host);
    QCOMPARE(panel.UpDn->Position(), 5);
    QCOMPARE(panel.ReadOptionControls().Depth, 5);
  }

  void badFontIsReportedAndTheRestStillApplies() {
    auto store = StoreWith({{"Font", "Arial"}, {"Depth", "6"}, {"Status", "0"}});
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(*store, panel, host);
    QCOMPARE(host.Errors.size(), 1);
    QVERIFY(host.Errors.first().contains(QStringLiteral("Arial")));
    QVERIFY(!host.Cleared);  // the greeting stays
    QCOMPARE(host.Font.family(), QStringLiteral("Courier New"));
    QCOMPARE(panel.UpDn->Position(), 6);
    QVERIFY(!panel.CheckBox4->isChecked());
    // The close writes a well-formed font again.
    StoreSettingsOnClose(*store, panel, host);
    // The host's font was never replaced, so the close stores Courier New over the unreadable
    // "Arial".
    TFontFields written;
    QVERIFY(FontFromStr(written, ReadSettings(*store).Font));
  }

  void valueOfAnotherTypeIsReportedAndReadAsDefault() {
    // QSettings writes a point in its own notation, which is neither a number nor plain text.
    // Unlike "nonsense" for a switch, this gets a message naming the key, and the other values are
    // still read.
    auto store = StoreWith({{"Hints", QPoint(1, 2)}, {"Grade", "3"}});
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(*store, panel, host);
    QCOMPARE(host.Errors.size(), 1);
    QVERIFY(host.Errors.first().contains(QStringLiteral("Hints")));
    QCOMPARE(panel.HintMode(), int(kHintsPopup));
    QCOMPARE(panel.Track->value(), 3);
  }

  void handWrittenFontWithoutQuotesIsAccepted() {
    QFile file(IniPath());
    // Truncate matters, since the file of an earlier test may still be there.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Without quotes QSettings takes the commas as separators and returns a list of strings, so
    // the reader has to cope with a list as well as with one string.
    file.write("[Kvadrelot]\nFont=Arial, 204, 255, 12, u\n");
    file.close();
    QSettings store(IniPath(), QSettings::IniFormat);
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(store, panel, host);
    QVERIFY(host.Errors.isEmpty());
    QCOMPARE(host.Font.family(), QStringLiteral("Arial"));
    QVERIFY(host.Font.underline());
  }

  void unreadableStoreStillOpensTheWindow() {
    // A folder where the file should be.
    const QString folder = FDir.filePath(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkpath(folder));
    QSettings store(folder, QSettings::IniFormat);
    TOptionsPanel panel;
    TFakeHost host;
    ApplySettingsOnShow(store, panel, host);
    QCOMPARE(panel.UpDn->Position(), 3);
    QCOMPARE(host.Progress, QPoint(10, 90));
    // Writing there fails, is reported, and the close goes on.
    StoreSettingsOnClose(store, panel, host);
    QVERIFY(!host.Errors.isEmpty());
  }

  void defaultsButton() {
    TOptionsPanel panel;
    TFakeHost host;
    // From here to the filter text, settings are moved away from their defaults so that the reset
    // can be seen.
    host.Font.setBold(true);
    panel.CheckBox2->setChecked(false);
    panel.CheckBox4->setChecked(false);
    panel.UpDn->SetPosition(9);
    panel.Track->setValue(0);
    panel.HintBox->setCurrentIndex(kHintsNone);
    panel.Edit2->setText(QStringLiteral("x|*.x"));
    // Both spies are made after the changes above, so they hold only what ApplyDefaults sends.
    QSignalSpy statusBar(&panel, &TOptionsPanel::StatusBarToggled);
    QSignalSpy hints(&panel, &TOptionsPanel::HintModeChanged);

    ApplyDefaults(panel, host);

    QCOMPARE(host.Font.family(), QStringLiteral("Courier New"));
    QCOMPARE(host.Font.pointSize(), 9);
    QVERIFY(!host.Font.bold());
    QCOMPARE(host.Color, QColor(0, 0, 0));
    QCOMPARE(panel.Edit2->text(), kDefaultFilter);
    for (QCheckBox* box : {panel.CheckBox1, panel.CheckBox2, panel.CheckBox3, panel.CheckBox4,
                           panel.CheckBox5})
      QVERIFY(box->isChecked());
    QCOMPARE(statusBar.count(), 1);
    QCOMPARE(statusBar.first().first().toBool(), true);
    QCOMPARE(panel.UpDn->Position(), 3);
    QCOMPARE(panel.Edit1->text(), QStringLiteral("3"));
    QCOMPARE(panel.Track->value(), 2);
    QCOMPARE(panel.HintMode(), int(kHintsPopup));
    QVERIFY(!hints.isEmpty());
    // The button resets options and font but leaves the window where it is and the text in the
    // editor.
    QVERIFY(!host.BoundsSet);
    QVERIFY(!host.Cleared);
  }

  void storeFollowsTheEnvironment() {
    qputenv("KVADRELOT_SETTINGS", IniPath().toLocal8Bit());
    const auto store = OpenSettingsStore();
    // Removed before the checks: a failing QCOMPARE returns from the function, and the variable
    // would stay set for the tests that follow.
    qunsetenv("KVADRELOT_SETTINGS");
    QCOMPARE(store->fileName(), IniPath());
    QCOMPARE(store->format(), QSettings::IniFormat);
  }

  // ------------------------------------------------------------ font string

  void fontFromString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("charset");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("style");
    QTest::newRow("underlined red") << "Arial, 204, 255, 12, u" << "Arial" << 204 << 255 << 12 << "u";
    // The colour is a negative number, -2147483648 + 8, so the field has to be read as signed.
    QTest::newRow("system colour, bold italic")
        << "Courier New, 204, -2147483640, 10, bi" << "Courier New" << 204 << kWindowTextColor
        << 10 << "bi";
    QTest::newRow("plain") << "Courier New, 204, 0, 9, " << "Courier New" << 204 << 0 << 9 << "";
    // Unknown letters such as x are ignored and the order is free.
    QTest::newRow("style letters anywhere") << "Times, 0, 0, 8, xub" << "Times" << 0 << 0 << 8 << "bu";
    QTest::newRow("no style field") << "Times, 0, 0, 8" << "Times" << 0 << 0 << 8 << "";
  }
  void fontFromString() {
    QFETCH(QString, text);
    TFontFields font;
    // Starting with all three set shows that a style missing from the text is switched off, not
    // merely left alone.
    font.Bold = font.Italic = font.Underline = true;  // reset by the string
    QVERIFY(FontFromStr(font, text));
    QTEST(font.Name, "name");
    QTEST(font.Charset, "charset");
    QTEST(static_cast<int>(font.Color), "color");
    QTEST(font.Size, "size");
    QString style;
    // The letters are gathered in a fixed order, so "xub" in the text is compared as "bu".
    if (font.Bold) style += 'b';
    if (font.Italic) style += 'i';
    if (font.Underline) style += 'u';
    QTEST(style, "style");
  }

  void brokenFontStrings_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("bare name") << "Arial";
    QTest::newRow("letters for charset") << "Arial, x, 0, 9, ";
    QTest::newRow("size missing") << "Arial, 204, 0";
    // The size must be a whole number; it is refused, not rounded.
    QTest::newRow("size with fraction") << "Arial, 204, 0, 9.5, ";
  }
  void brokenFontStrings() {
    QFETCH(QString, text);
    TFontFields font;
    QString error;
    QVERIFY(!FontFromStr(font, text, &error));
    QVERIFY(!error.isEmpty());
  }

  void fontToString() {
    TFontFields font;
    font.Name = QStringLiteral("Courier New");
    font.Color = kWindowTextColor;
    font.Size = 10;
    font.Bold = font.Italic = true;
    // The test never sets the charset, so 204 is what a new TFontFields carries.
    QCOMPARE(FontToStr(font), QStringLiteral("Courier New, 204, -2147483640, 10, bi"));
    font.Italic = false;
    font.Underline = true;
    QVERIFY(FontToStr(font).endsWith(QStringLiteral(", bu")));

    // Strike-out is not kept; colour and style come back from the Qt font.
    QFont qt(QStringLiteral("Arial"), 12);
    qt.setStrikeOut(true);
    qt.setUnderline(true);
    const TFontFields fields = TFontFields::FromQFont(qt, QColor(0, 0, 255));
    // Red is the lowest byte of the colour number and blue the third, so pure blue is 255 * 65536
    // = 16711680, and pure red is 255.
    QCOMPARE(FontToStr(fields), QStringLiteral("Arial, 204, 16711680, 12, u"));
    TFontFields back;
    QVERIFY(FontFromStr(back, FontToStr(fields)));
    QCOMPARE(back, fields);
    QVERIFY(!back.ToQFont().strikeOut());
    QCOMPARE(back.ToQColor(), QColor(0, 0, 255));
  }

  void nextField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rest");
    QTest::newRow("comma and space") << "a, b, c" << "a" << "b, c";
    QTest::newRow("no comma") << "abc" << "abc" << "";
    // The character after the comma is dropped whatever it is, on the assumption that it is a
    // space; here the b is lost.
    QTest::newRow("eats one character after the comma") << "a,bc" << "a" << "c";
    QTest::newRow("comma at the end") << "a," << "a" << "";
    QTest::newRow("empty field") << ", x" << "" << "x";
  }
  void nextField() {
    QFETCH(QString, text);
    // Has to come before the check of the rest, because NextField cuts the field off the text
    // passed to it.
    QTEST(NextField(text), "field");
    QTEST(text, "rest");
  }

  // ------------------------------------------------------------ start-up

  void fileNameFromCommandLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::newRow("path only") << "\"C:\\Kv\\kvadrelot.exe\"" << "";
    QTest::newRow("path and spaces") << "\"C:\\Kv\\kvadrelot.exe\"    " << "";
    QTest::newRow("unquoted path only") << "kvadrelot" << "";
    QTest::newRow("quoted path, name with a space")
        << "\"C:\\Program Files\\kvadrelot.exe\" a b.txt" << "a b.txt";
    QTest::newRow("spaces before the name") << "kvadrelot    x.txt" << "x.txt";
    QTest::newRow("quotes around the name stay") << "kvadrelot \"a b.txt\"" << "\"a b.txt\"";
    // The program path ends at the first space unless it is quoted, so everything after "C:\My"
    // counts as the file name.
    QTest::newRow("unquoted path with a space is cut there")
        << "C:\\My Progs\\kv.exe file.txt" << "Progs\\kv.exe file.txt";
    // With no closing quote the whole line belongs to the program path, and no name is left.
    QTest::newRow("unclosed quote") << "\"C:\\Kv\\kv.exe x.txt" << "";
    QTest::newRow("trailing spaces belong to the name") << "kv a.txt  " << "a.txt  ";
  }
  void fileNameFromCommandLine() {
    QFETCH(QString, line);
    QTEST(FileNameFromCommandLine(line), "name");
  }

  void commandLineFromArguments() {
    const QStringList args{QStringLiteral("/opt/my tools/kvadrelot"), QStringLiteral("a"),
                           QStringLiteral("b.txt")};
    // Only the program path gets quotes. The arguments are joined with single spaces, and since
    // the whole remainder is one file name, "a" and "b.txt" arrive as "a b.txt".
    QCOMPARE(CommandLineFromArgs(args), QStringLiteral("\"/opt/my tools/kvadrelot\" a b.txt"));
    QCOMPARE(FileNameFromCommandLine(CommandLineFromArgs(args)), QStringLiteral("a b.txt"));
    QCOMPARE(FileNameFromCommandLine(CommandLineFromArgs({QStringLiteral("/opt/my tools/kv")})),
             QString());
    QCOMPARE(FileNameFromCommandLine(
                 CommandLineFromArgs({QStringLiteral("kv"), QStringLiteral("/tmp/x y.txt")})),
             QStringLiteral("/tmp/x y.txt"));
  }

  void greeting() {
    const QByteArray bytes = GreetingBytes();
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting leaves an empty piece after the last line end, hence one more than the number of
    // lines.
    QCOMPARE(lines.size(), 27);  // 26 lines, each ended by CR LF
    QVERIFY(lines.last().isEmpty());
    for (int i = 0; i < 26; ++i) QVERIFY2(lines[i].endsWith('\r'), qPrintable(QString::number(i)));
    // Windows-1251: ПОЗДРАВЛЯЮ is CF CE C7 C4 D0 C0 C2 CB DF DE after six spaces.
    QVERIFY(lines[0].startsWith(QByteArray("      \xCF\xCE\xC7\xC4\xD0\xC0\xC2\xCB\xDF\xDE ")));
    QVERIFY(lines[0].endsWith(QByteArray("KVADRELOT !!!\r")));
    QCOMPARE(lines[1], QByteArray("\r"));
    QVERIFY(lines[3].startsWith(QByteArray(9, ' ') + '('));
    QCOMPARE(bytes.count('\x95'), 10);  // the bullets
    QVERIFY(lines[5].startsWith(QByteArray("\x95 Alt-P ")));
    QVERIFY(lines[12].startsWith(QByteArray("  ")));
    QVERIFY(lines[13].endsWith(QByteArray(" \r")));
    QVERIFY(lines[19].endsWith(QByteArray(" \r")));
    QCOMPARE(lines[25], QByteArray("\xD1\xF7\xE0\xF1\xF2\xEB\xE8\xE2\xEE\xE9 \xF0\xE0\xE1\xEE\xF2\xFB!\r"));
    // A question mark is the usual substitute for a character the encoding lacks, so the greeting
    // itself must not contain one or this check fails.
    QVERIFY(!bytes.contains('?'));  // every character had its byte

    const QStringList text = GreetingText().split('\n');
    // The text form has no line end after its last line, so here the count is 26 and not 27.
    QCOMPARE(text.size(), 26);
    QCOMPARE(text[5].left(1), QStringLiteral("•"));
  }
};

// The panels are widgets and need an application object, which this macro creates. The moc file is
// included below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
