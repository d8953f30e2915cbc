// The options panel: the hand-drawn page list, the depth box and its arrows,
// the status bar switch, the filter, the hint modes, its buttons, and F1 help.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "CrazyBtn.h"
#include "Help.h"
#include "OptionsPanel.h"

namespace {

// The image starts out magenta, so a pixel that DrawPageItem leaves unpainted cannot pass for
// grey, white, black or the face colour. The fixed 99 by 23 size gives columns 0 to 98 and rows 0
// to 22, and the coordinates in the drawing tests depend on it.
QImage DrawnItem(bool selected, bool focused, const QString& text) {
  QImage image(99, 23, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  QFont font;
  font.setPointSize(8);
  font.setStyleStrategy(QFont::NoAntialias);  // exact colours
  DrawPageItem(painter, image.rect(), text, selected, focused, font, QColor(240, 240, 240));
  return image;
}

QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Rightmost column that holds a pixel of the given colour in the text rows.
int RightmostOf(const QImage& image, const QColor& color, int fromY, int toY) {
  // Scanning inward from the right edge makes the first match the answer.
  for (int x = image.width() - 1; x >= 0; --x)
    for (int y = fromY; y <= toY; ++y)
      if (image.pixelColor(x, y) == color) return x;
  return -1;
}

// The area must lie inside the image. QRect edges are inclusive: QRect(6, 2, 92, 19) covers
// columns 6 to 97 and rows 2 to 20.
bool Has(const QImage& image, const QColor& color, QRect area) {
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y <= area.bottom(); ++y)
      if (image.pixelColor(x, y) == color) return true;
  return false;
}

}  // namespace

// Stands for the progress window, which the help knows by its class name.
class TProgrForm : public QDialog {
  Q_OBJECT
};

// Qt Test calls init() before and cleanup() after each test function and each data row, so no
// panel state carries over from one case to the next.
class TestOptionsPanel : public QObject {
  Q_OBJECT

 private:
  // A panel shown in a window of its own, active, so that focus works.
  std::unique_ptr<QWidget> FWindow;
  // Not owned here: cleanup() resets only the window and then clears this pointer, so it is valid
  // only between the two calls.
  TOptionsPanel* FPanel = nullptr;

 private slots:
  void init() {
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(520, 50);
    FPanel = new TOptionsPanel(FWindow.get());
    FPanel->setGeometry(0, 0, 520, 50);
    FPanel->show();
    FWindow->show();
    FWindow->activateWindow();
    // Key clicks and focus checks need an active window. When this check fails in init(), Qt Test
    // does not run the test function that follows.
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  }
  void cleanup() {
    FWindow.reset();
    FPanel = nullptr;
  }

  // Builds a panel of its own, because init() has already shown FPanel and the hidden starting
  // state could not be seen there.
  void startsHiddenOnTheFirstPage() {
    TOptionsPanel panel;
    QVERIFY(panel.isHidden());
    QCOMPARE(panel.Noteb->currentIndex(), 0);
    QCOMPARE(panel.ListBox1->currentRow(), 0);
    // As the window description has them, before any settings are read.
    QCOMPARE(panel.UpDn->Position(), 2);
    QCOMPARE(panel.Edit1->text(), QStringLiteral("2"));
    QCOMPARE(panel.Track->value(), 2);
    QCOMPARE(panel.HintMode(), -1);
    QCOMPARE(panel.DialogFilter(), kOpenDlgFilter);
    // Toggle() returns the new visibility: true after showing the panel, false after hiding it.
    QVERIFY(panel.Toggle());
    QVERIFY(!panel.isHidden());
    QVERIFY(!panel.Toggle());
    QVERIFY(panel.isHidden());
  }

  void pageItemsFillTheList() {
    // Two items share the list height and the half is rounded down, so 46 and 47 both give 23 and
    // an odd height leaves one pixel over.
    QCOMPARE(TPageList::ItemHeight(46), 23);
    QCOMPARE(TPageList::ItemHeight(47), 23);
    // The list may get its final size only after later events, hence the retrying comparison.
    QTRY_COMPARE(FPanel->ListBox1->visualItemRect(FPanel->ListBox1->item(0)).height(),
                 FPanel->ListBox1->height() / 2);
    FPanel->setFixedHeight(80);
    QTRY_COMPARE(FPanel->ListBox1->visualItemRect(FPanel->ListBox1->item(1)).height(),
                 FPanel->ListBox1->height() / 2);
    // The second item starts exactly where the first one ends, with neither a gap nor an overlap.
    QCOMPARE(FPanel->ListBox1->visualItemRect(FPanel->ListBox1->item(1)).top(),
             FPanel->ListBox1->height() / 2);
  }

  void selectedItemIsATab() {
    const QImage image = DrawnItem(true, false, QStringLiteral("Дополнительно"));
    const QColor grey = kPageListGrey;
    const QColor white(Qt::white);
    const QColor face(240, 240, 240);
    // Outer frame: grey top and left, white bottom; inner: white top and
    // left, grey bottom; nothing on the right, where the page joins.
    QCOMPARE(At(image, 50, 0), grey);
    QCOMPARE(At(image, 0, 10), grey);
    QCOMPARE(At(image, 0, 0), grey);
    // The corner pixels fix which line wins where two meet: the white bottom line covers the grey
    // left one here, and in the inner frame the grey bottom covers the white left at (1, 21).
    QCOMPARE(At(image, 0, 22), white);
    QCOMPARE(At(image, 98, 22), white);
    QCOMPARE(At(image, 50, 1), white);
    QCOMPARE(At(image, 1, 10), white);
    QCOMPARE(At(image, 1, 1), white);
    QCOMPARE(At(image, 1, 21), grey);
    QCOMPARE(At(image, 98, 21), grey);
    QCOMPARE(At(image, 98, 2), face);
    QVERIFY(Has(image, Qt::black, QRect(6, 2, 92, 19)));
    // Columns 2 to 97 and rows 2 to 20 lie inside both frames, so grey found here could only come
    // from the text.
    QVERIFY(!Has(image, grey, QRect(2, 2, 96, 19)));  // black text, no shadow
  }

  void otherItemsAreEmbossed() {
    const QImage image = DrawnItem(false, false, QStringLiteral("Дополнительно"));
    QCOMPARE(At(image, 98, 0), QColor(Qt::white));
    QCOMPARE(At(image, 98, 22), QColor(Qt::white));
    QCOMPARE(At(image, 0, 0), kPageListBack);
    QCOMPARE(At(image, 50, 22), kPageListBack);
    QVERIFY(Has(image, kPageListGrey, QRect(6, 2, 90, 19)));
    // The area ends at column 96, which keeps the white line down the right edge, column 98, from
    // being taken for the shadow.
    QVERIFY(Has(image, Qt::white, QRect(7, 2, 90, 19)));
    QVERIFY(!Has(image, Qt::black, image.rect()));
    // The white shadow lies one pixel right of and below the grey text.
    const int textRight = RightmostOf(image, kPageListGrey, 0, 22);
    // The copy drops columns 97 and 98. Otherwise the white right edge would be found first and
    // the shadow's offset could not be measured.
    QCOMPARE(RightmostOf(image.copy(0, 0, 97, 23), Qt::white, 0, 22), textRight + 1);
  }

  void selectedItemEndsWithAColon() {
    // Short text keeps the colon clear of the tab's right edge.
    const QImage plain = DrawnItem(false, false, QStringLiteral("Аб"));
    const QImage tab = DrawnItem(true, false, QStringLiteral("Аб"));
    // Both images hold the same text, so black reaching further right than the grey does means
    // that something was added after it. Rows 2 to 20 leave the frame lines out.
    const int plainRight = RightmostOf(plain, kPageListGrey, 2, 20);
    const int tabRight = RightmostOf(tab, Qt::black, 2, 20);
    QVERIFY2(tabRight > plainRight, qPrintable(QStringLiteral("%1 %2").arg(tabRight).arg(plainRight)));
    const QImage focused = DrawnItem(true, true, QStringLiteral("Аб"));
    QVERIFY(Has(focused, Qt::black, QRect(4, 4, 92, 1)));  // the focus frame's top
  }

  void clickingAnItemSwitchesPageAndFocus() {
    QListWidget* list = FPanel->ListBox1;
    const QRect second = list->visualItemRect(list->item(1));
    // visualItemRect() answers in viewport coordinates, so the click has to go to the viewport and
    // not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(FPanel->Noteb->currentIndex(), 1);
    QTRY_VERIFY(FPanel->CheckBox4->hasFocus());
    const QRect first = list->visualItemRect(list->item(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(FPanel->Noteb->currentIndex(), 0);
    QTRY_VERIFY(FPanel->CheckBox1->hasFocus());
    // A click on the chosen item focuses its page again.
    FPanel->CheckBox2->setFocus();
    // The first row is already current, so this click changes no row. The focus must therefore
    // move on the click itself, not only on a change of row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_VERIFY(FPanel->CheckBox1->hasFocus());
  }

  void depthBoxAndArrows_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("depth");
    QTest::newRow("valid") << "7" << 7;
    // Typed key by key: the "1" on the way to "12" must not stay in force.
    QTest::newRow("too big") << "12" << 5;
    // The 7 is accepted first, then the x spoils the whole text, so the depth returns to 5 instead
    // of keeping the 7.
    QTest::newRow("digit then letter") << "7x" << 5;
    QTest::newRow("zero") << "0" << 5;
    QTest::newRow("letters") << "ab" << 5;
    QTest::newRow("empty") << "" << 5;
    // The box passes through "1" on the way to "10", and both are valid, so the last one stays.
    QTest::newRow("largest") << "10" << 10;
  }
  void depthBoxAndArrows() {
    QFETCH(QString, typed);
    QFETCH(int, depth);
    // 5 is the depth that the rejected rows expect to get back. No row types a 5, so a fallback
    // cannot be mistaken for accepted input.
    FPanel->UpDn->SetPosition(5);
    FPanel->ShowPage(0);
    FPanel->Edit1->setFocus();
    FPanel->Edit1->selectAll();
    // Deletes the selected text, so typing starts from an empty box. The "empty" row types nothing
    // more and checks that clearing the box alone leaves 5 in force.
    QTest::keyClick(FPanel->Edit1, Qt::Key_Backspace);
    QTest::keyClicks(FPanel->Edit1, typed);
    // Checked before Return is pressed: the typed depth counts at once, without leaving the box.
    QCOMPARE(FPanel->UpDn->Position(), depth);
    QCOMPARE(FPanel->ReadOptionControls().Depth, depth);
    // Leaving the box shows the depth in force.
    QTest::keyClick(FPanel->Edit1, Qt::Key_Return);
    QCOMPARE(FPanel->Edit1->text(), QString::number(depth));
  }

  void arrowsStopAtTheEnds() {
    // Starting one below the limit, the first Up reaches 10 and the second must change nothing.
    // The lower end is tried directly from 1.
    FPanel->UpDn->SetPosition(9);
    FPanel->Edit1->setFocus();
    QTest::keyClick(FPanel->Edit1, Qt::Key_Up);
    QCOMPARE(FPanel->Edit1->text(), QStringLiteral("10"));
    QTest::keyClick(FPanel->Edit1, Qt::Key_Up);
    QCOMPARE(FPanel->UpDn->Position(), 10);
    FPanel->UpDn->SetPosition(1);
    QTest::keyClick(FPanel->Edit1, Qt::Key_Down);
    QCOMPARE(FPanel->UpDn->Position(), 1);
    // The arrow buttons step the same way.
    auto* up = FPanel->UpDn->findChildren<QToolButton*>().first();
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(FPanel->Edit1->text(), QStringLiteral("2"));
  }

  void detectionControlsAreRead() {
    FPanel->CheckBox2->setChecked(false);
    FPanel->CheckBox5->setChecked(false);
    FPanel->Track->setValue(0);
    FPanel->UpDn->SetPosition(4);
    // UseLexicon and Autodetect() are not set above and must still read true, so a box wired to
    // the wrong field shows up here.
    const EncFun::TOptionControls controls = FPanel->ReadOptionControls();
    QCOMPARE(controls.Depth, 4);
    QVERIFY(!controls.CaseSensitive);
    QVERIFY(controls.UseLexicon);
    QCOMPARE(controls.Grade, 0);
    QVERIFY(!controls.LimitLength);
    QVERIFY(FPanel->Autodetect());
  }

  void strictIsAtTheTop() {
    FPanel->Track->setValue(2);
    FPanel->Track->setFocus();
    // A plain vertical QSlider raises its value on Key_Up. Here Up must go from 2 to 1, which
    // keeps the keys in step with a slider whose 0 is at the top.
    QTest::keyClick(FPanel->Track, Qt::Key_Up);
    QCOMPARE(FPanel->Track->value(), 1);
    QTest::keyClick(FPanel->Track, Qt::Key_Home);
    QCOMPARE(FPanel->Track->value(), 0);
  }

  void statusBarSwitchAndMenuItem() {
    QSignalSpy bar(FPanel, &TOptionsPanel::StatusBarToggled);
    FPanel->ShowPage(1);
    // The click goes near the left edge, where the box itself is drawn, since a wide check box
    // need not react at its centre. The first signal carries false, so the box starts out checked.
    QTest::mouseClick(FPanel->CheckBox4, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(bar.count(), 1);
    QCOMPARE(bar.last().first().toBool(), false);
    FPanel->N3Click(false);  // "Статус" was unchecked: show the bar again
    QVERIFY(FPanel->CheckBox4->isChecked());
    // Exactly one more signal: setting the box from the menu item must not announce the change
    // twice.
    QCOMPARE(bar.count(), 2);
    QCOMPARE(bar.last().first().toBool(), true);
  }

  void filterGoesToTheDialogs() {
    QSignalSpy filters(FPanel, &TOptionsPanel::FilterChanged);
    FPanel->ShowPage(1);
    FPanel->Edit2->setFocus();
    QTest::keyClicks(FPanel->Edit2, QStringLiteral("All|*.c"));
    // Text is typed one character at a time and may be announced at each step, so only the last
    // signal is compared.
    QCOMPARE(filters.last().first().toString(), QStringLiteral("All|*.c"));
    QCOMPARE(FPanel->DialogFilter(), QStringLiteral("All|*.c"));
  }

  void hintModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<bool>("onPanel");
    QTest::newRow("pop-up") << 0 << true << false;
    QTest::newRow("on the panel") << 1 << false << true;
    QTest::newRow("none") << 2 << false << false;
    QTest::newRow("nothing chosen") << -1 << false << false;
  }
  void hintModes() {
    QFETCH(int, mode);
    QFETCH(bool, popup);
    QFETCH(bool, onPanel);
    // The button is a child of the registered container, so the switch must reach the widgets
    // inside it. These stack widgets are destroyed before cleanup() resets the window, and Qt
    // takes a destroyed child out of its parent, so nothing is deleted twice.
    QWidget toolbar(FWindow.get());
    auto* button = new QWidget(&toolbar);
    button->setToolTip(QStringLiteral("a hint"));
    QWidget elsewhere(FWindow.get());
    FPanel->AddHintContainer(&toolbar);
    QSignalSpy changed(FPanel, &TOptionsPanel::HintModeChanged);

    // Passes through another index first, because a combo box reports no change when set to the
    // index it already has. Mode 0 goes by way of 1, the others by way of 0.
    FPanel->HintBox->setCurrentIndex(mode == 0 ? 1 : 0);
    FPanel->HintBox->setCurrentIndex(mode);
    // Called directly, so the checks below do not depend on which combo box signal the panel
    // listens to.
    FPanel->ChangeHintDisplay();
    QCOMPARE(changed.last().first().toInt(), mode);
    QCOMPARE(FPanel->HintsOnPanel(), onPanel);
    QCOMPARE(PopupHintsOn(FPanel->CheckBox3), popup);
    QCOMPARE(PopupHintsOn(button), popup);
    QVERIFY(PopupHintsOn(&elsewhere));  // not under a switched container

    // A tip left visible by an earlier row would falsify the check below.
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), FWindow->mapToGlobal(QPoint(1, 1)));
    // The event is sent straight to the button, which avoids waiting for the hover delay.
    QApplication::sendEvent(button, &event);
    QCOMPARE(QToolTip::isVisible(), popup);
    QToolTip::hideText();
  }

  void buttonsAskTheWindow() {
    QSignalSpy font(FPanel, &TOptionsPanel::FontClicked);
    QSignalSpy defaults(FPanel, &TOptionsPanel::DefaultsClicked);
    FPanel->ShowPage(1);
    QTest::mouseClick(FPanel->FontBtn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(font.count(), 1);
    // The first click must leave the other signal silent, which proves the two buttons are not
    // crossed.
    QCOMPARE(defaults.count(), 0);
    QTest::mouseClick(FPanel->DefBtn, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(defaults.count(), 1);
  }

  // ------------------------------------------------------------ help

  void helpContexts() {
    QCOMPARE(HelpContextOf(FPanel->CheckBox2), int(kHelpRecognitionPage));
    QCOMPARE(HelpContextOf(FPanel->HintBox), int(kHelpMorePage));
    QCOMPARE(HelpContextOf(FPanel->ListBox1), int(kHelpMainWindow));
    QFileDialog dialog(FWindow.get());
    // The line edit has no help context of its own, so the answer has to come from the dialog
    // around it. Being declared after the dialog, it is destroyed first and the dialog never
    // deletes a stack object.
    QLineEdit inside(&dialog);
    QCOMPARE(HelpContextOf(&inside), int(kHelpFileDialogs));
    TProgrForm progress;
    QLabel chain(&progress);
    QCOMPARE(HelpContextOf(&chain), int(kHelpProgressWindow));
    QCOMPARE(HelpContextOf(nullptr), int(kHelpNone));
  }

  void helpFileHasEverySection() {
    QFile file(QStringLiteral(KV_HELP_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // Walks consecutive numbers, so a context added beyond kHelpProgressWindow is not checked
    // until this bound moves.
    for (int context = kHelpMainWindow; context <= kHelpProgressWindow; ++context)
      QVERIFY2(html.contains(QStringLiteral("name=\"context-%1\"").arg(context)),
               qPrintable(QString::number(context)));
  }

  void f1OpensTheHelpAtTheFocusedPage() {
    // Checked first, so that a file missing from the build directory is not reported as a help
    // window that failed to open.
    QVERIFY2(!HelpFilePath().isEmpty(), "the help file is copied beside the test program");
    FPanel->ShowPage(1);
    FPanel->CheckBox4->setFocus();
    QTRY_VERIFY(FPanel->CheckBox4->hasFocus());
    QTest::keyClick(FPanel->CheckBox4, Qt::Key_F1);
    QTextBrowser* help = nullptr;
    // The help must be a top-level, visible QTextBrowser to be found here.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* browser = qobject_cast<QTextBrowser*>(w); browser && browser->isVisible()) help = browser;
    QVERIFY(help != nullptr);
    // The fragment follows the anchor names that helpFileHasEverySection() looks for.
    QCOMPARE(help->source().fragment(), QStringLiteral("context-4"));
    QVERIFY(help->toPlainText().contains(QStringLiteral("Панель статуса")));
    // Closed so that it does not keep the active state that later focus tests need.
    help->close();
  }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc include below is required because
// Q_OBJECT classes are defined in this source file.
QTEST_MAIN(TestOptionsPanel)
#include "tst_options_panel.moc"
