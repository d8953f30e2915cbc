// TProgrForm: heights, the chain fields and their redraw economy, the preview
// of the best result, and every way of closing.
#include <QFontMetrics>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <array>
#include <memory>

#include "Cp1251.h"
#include "CrazyBtn.h"
#include "EncFun.h"
#include "ProgrForm.h"

namespace {

QString Utf8(const char* s) { return QString::fromUtf8(s); }

std::array<int, TProgrForm::kChainPanelCount> Writes(const TProgrForm& form) {
  std::array<int, TProgrForm::kChainPanelCount> w{};
  for (int i = 0; i < TProgrForm::kChainPanelCount; ++i) w[static_cast<std::size_t>(i)] = form.ChainPanels()[static_cast<std::size_t>(i)]->Writes();
  return w;
}

QStringList Captions(const TProgrForm& form) {
  QStringList c;
  for (const TChainPanel* p : form.ChainPanels()) c << p->text();
  return c;
}

void Click(TCrazyBtn* btn) {
  QWindow* win = btn->window()->windowHandle();
  const QPoint mid = btn->mapTo(btn->window(), btn->rect().center());
  QTest::mouseMove(win, mid);
  QTest::mousePress(win, Qt::LeftButton, {}, mid);
  QTest::mouseRelease(win, Qt::LeftButton, {}, mid);
}

}  // namespace

class TProgrFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void windowHeight_data();
  void windowHeight();
  void detBtnOpensAndClosesTheBestPanel();
  void setBestShownWithTheSameStateChangesNothing();
  void showChainRedrawsOncePerTick();
  void showChainRewritesOnlyChangedPairs();
  void timerAndShowLetTheChainRedraw();
  void showBestWrapsWordsToTheMemoWidth();
  void showBestPutsAnOverlongFirstWordBelowAnEmptyLine();
  void closing_data();
  void closing();
  void chainFieldsHoldEveryPair_data();
  void chainFieldsHoldEveryPair();
  void firstShowFitsTheFrameOnceItIsKnown();
  void firstShowUnderAWindowManager();
};

void TProgrFormTest::init() {
  EncFun::ReducedText.clear();
  EncFun::BestResult = EncFun::TBestResult{};
  EncFun::Searching = false;
}

void TProgrFormTest::windowHeight_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<int>("closed");
  QTest::addColumn<int>("open");
  QTest::newRow("96") << 96 << 127 << 233;
  QTest::newRow("120") << 120 << 158 << 291;
  QTest::newRow("144") << 144 << 190 << 349;
  QTest::newRow("100, truncated") << 100 << 132 << 242;
}

void TProgrFormTest::windowHeight() {
  QFETCH(int, dpi);
  QFETCH(int, closed);
  QFETCH(int, open);
  QCOMPARE(TProgrForm::WindowHeight(false, dpi), closed);
  QCOMPARE(TProgrForm::WindowHeight(true, dpi), open);
}

void TProgrFormTest::detBtnOpensAndClosesTheBestPanel() {
  TProgrForm form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The height counts the window's frame.
  const int dpi = form.PixelsPerInch();
  struct State {
    bool open;
    const char* caption;
  };
  for (const State& s : {State{false, "Лучший результат >>"}, State{true, "<< Лучший результат"},
                         State{false, "Лучший результат >>"}}) {
    QCOMPARE(form.BestShown(), s.open);
    QCOMPARE(form.frameGeometry().height(), TProgrForm::WindowHeight(s.open, dpi));
    QCOMPARE(form.Memo1->isVisible(), s.open);
    QCOMPARE(form.DetBtn->Caption(), Utf8(s.caption));
    Click(form.DetBtn);
  }
  // The closed window still shows both buttons whole.
  QVERIFY(form.height() >= form.DetBtn->geometry().bottom() + 1);
}

void TProgrFormTest::setBestShownWithTheSameStateChangesNothing() {
  TProgrForm form;
  form.SetBestShown(true);
  form.Memo1->setPlainText("marker");
  const int h = form.height();
  form.SetBestShown(true);
  QCOMPARE(form.Memo1->toPlainText(), QString("marker"));
  QCOMPARE(form.height(), h);
  QCOMPARE(form.DetBtn->Caption(), Utf8("<< Лучший результат"));
}

void TProgrFormTest::showChainRedrawsOncePerTick() {
  TProgrForm form;
  form.ShowChain("AB");  // no tick since creation
  QCOMPARE(form.ShownChain(), std::string());
  QCOMPARE(Writes(form)[0], 0);

  form.Timer1Timer();
  form.ShowChain("BACA");
  form.ShowChain("DEEA");  // same tick: ignored
  QCOMPARE(form.ShownChain(), std::string("BACA"));
  QCOMPARE(Captions(form).mid(0, 3), QStringList({Utf8("koi—>win"), Utf8("dos—>win"), ""}));
  QVERIFY(!form.TimerTicked());

  form.Timer1Timer();
  form.ShowChain("DEEA");
  QCOMPARE(Captions(form).mid(0, 2), QStringList({Utf8("iso—>mac"), Utf8("mac—>win")}));
}

void TProgrFormTest::showChainRewritesOnlyChangedPairs() {
  TProgrForm form;
  // Ten pairs: the top row holds pairs 1 to 5, the bottom row 6 to 10.
  form.Timer1Timer();
  form.ShowChain("ABACADAEBACADAEAEBEC");
  QCOMPARE(form.Panel5->text(), Utf8("koi—>win"));
  QCOMPARE(form.Panel6->text(), Utf8("dos—>win"));
  QCOMPARE(form.Panel10->text(), Utf8("mac—>dos"));
  QVERIFY(form.Panel6->y() > form.Panel1->y());
  QCOMPARE(form.Panel6->x(), form.Panel1->x());

  form.Timer1Timer();
  form.ShowChain("ABACADAEBA");  // five pairs
  std::array<int, 10> before = Writes(form);

  // Three pairs after five: pair 2 differs, pairs 1 and 3 do not.
  form.Timer1Timer();
  form.ShowChain("ABCDAD");
  std::array<int, 10> after = Writes(form);
  for (std::size_t i = 0; i < 10; ++i) after[i] -= before[i];
  QCOMPARE(after, (std::array<int, 10>{0, 1, 0, 1, 1, 0, 0, 0, 0, 0}));
  QCOMPARE(Captions(form).mid(0, 6),
           QStringList({Utf8("win—>koi"), Utf8("dos—>iso"), Utf8("win—>iso"), "", "", ""}));

  // The chain already shown, after a further tick: no field is written.
  before = Writes(form);
  form.Timer1Timer();
  form.ShowChain("ABCDAD");
  QCOMPARE(Writes(form), before);
}

void TProgrFormTest::timerAndShowLetTheChainRedraw() {
  TProgrForm form;
  QVERIFY(!form.Timer1->isActive());
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QVERIFY(form.TimerTicked());  // the first chain after showing is drawn at once
  QVERIFY(form.Animate1->Active());
  QCOMPARE(form.Timer1->interval(), 50);
  form.ShowChain("AB");
  QVERIFY(!form.TimerTicked());
  QTRY_VERIFY_WITH_TIMEOUT(form.TimerTicked(), 1000);
}

void TProgrFormTest::showBestWrapsWordsToTheMemoWidth() {
  TProgrForm form;
  QCOMPARE(form.Memo1->width() - 20, 347 * form.PixelsPerInch() / 96);
  // Words of many lengths, stored in KOI8-R and shown through koi->win.
  std::string win;
  const char* words[] = {"в", "поле", "береза", "стояла", "и", "кудрявая", "во", "широком", "раздолье", "росла"};
  for (int i = 0; i < 60; ++i) win += QStringToWin1251(Utf8(words[i * 7 % 10])) + ' ';
  EncFun::ReducedText = win;
  EncFun::RecodeStr(EncFun::ReducedText, EncFun::kWin, EncFun::kKoi);
  EncFun::BestResult.Chain = "BA";
  const std::string stored = EncFun::ReducedText;

  form.SetBestShown(true);  // opening shows the best result at once
  const QStringList lines = form.Memo1->toPlainText().split('\n');
  QCOMPARE(lines.value(0), Utf8("koi—>win  "));
  QCOMPARE(lines.value(1), QString());
  QCOMPARE(lines.mid(2).join(QString()), Win1251ToQString(win));
  const QFontMetrics fm(form.font());
  const int limit = form.Memo1->width() - 20;
  for (int i = 2; i < lines.size(); ++i) {
    int w = 0;
    for (const QString& word : lines[i].split(' ', Qt::SkipEmptyParts)) w += fm.horizontalAdvance(word + ' ');
    QVERIFY2(w <= limit, qPrintable(lines[i]));
    if (i + 1 < lines.size()) {
      const int next = fm.horizontalAdvance(lines[i + 1].section(' ', 0, 0) + ' ');
      QVERIFY2(w + next > limit, qPrintable("line " + QString::number(i) + " could take one more word"));
    }
  }
  QVERIFY(lines.size() > 4);
  QCOMPARE(EncFun::ReducedText, stored);  // converted in a copy
}

void TProgrFormTest::showBestPutsAnOverlongFirstWordBelowAnEmptyLine() {
  TProgrForm form;
  const std::string huge(200, '\xC0');  // 200 x "А", far wider than the memo
  EncFun::ReducedText = huge + " \xE4\xE0 ";
  form.SetBestShown(true);
  const QStringList lines = form.Memo1->toPlainText().split('\n');
  // The empty chain gives an empty first line.
  QCOMPARE(lines, QStringList({"", "", "", Win1251ToQString(huge + ' '), Utf8("да ")}));

  EncFun::ReducedText.clear();
  form.ShowBest();
  QCOMPARE(form.Memo1->toPlainText(), QString("\n\n"));
}

void TProgrFormTest::closing_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("closes");
  QTest::newRow("Stop button") << "stop" << true;
  QTest::newRow("Escape") << "escape" << true;
  QTest::newRow("close box") << "closebox" << true;
  QTest::newRow("run's close") << "close" << true;
  QTest::newRow("run's close, never shown") << "hidden" << true;
  QTest::newRow("hide()") << "hide" << true;
  QTest::newRow("Return") << "return" << false;
  QTest::newRow("letter") << "a" << false;
  QTest::newRow("Space") << "space" << false;
}

void TProgrFormTest::closing() {
  QFETCH(QString, how);
  QFETCH(bool, closes);
  TProgrForm form;
  if (how != "hidden") {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
  }
  EncFun::Searching = true;

  if (how == "stop") Click(form.StopBtn);
  else if (how == "escape") QTest::keyClick(&form, Qt::Key_Escape);
  else if (how == "closebox") form.windowHandle()->close();
  else if (how == "close" || how == "hidden") form.close();
  else if (how == "hide") form.hide();
  else if (how == "return") QTest::keyClick(&form, Qt::Key_Return);
  else if (how == "a") QTest::keyClick(&form, Qt::Key_A);
  else if (how == "space") QTest::keyClick(&form, Qt::Key_Space);

  QCOMPARE(form.isVisible(), !closes && how != "hidden");
  QCOMPARE(EncFun::Searching, !closes);
  QCOMPARE(form.Timer1->isActive(), !closes);
  QCOMPARE(form.Animate1->Active(), !closes);
}

// Every pair of the chain, at every density, stays readable inside its own
// field: no text runs into the next field or onto the frame.
void TProgrFormTest::chainFieldsHoldEveryPair_data() {
  QTest::addColumn<int>("dpi");
  QTest::newRow("96") << 96;
  QTest::newRow("120") << 120;
  QTest::newRow("144") << 144;
}

void TProgrFormTest::chainFieldsHoldEveryPair() {
  QFETCH(int, dpi);
  TProgrForm form(nullptr, dpi);
  const auto& panels = form.ChainPanels();
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const TChainPanel* panel = panels[i];
    const QFontMetrics metrics(panel->font());
    // Readable: not below 8 pixels at 96 dpi.
    QVERIFY2(metrics.height() >= 8 * dpi / 96, qPrintable(QString::number(metrics.height())));
    for (int from = 0; from < EncFun::kCodeCount; ++from)
      for (int to = 0; to < EncFun::kCodeCount; ++to) {
        const QString pair = Win1251ToQString(EncFun::PairText(EncFun::CodeAt(from), EncFun::CodeAt(to)));
        QVERIFY2(metrics.horizontalAdvance(pair) <= panel->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 in field %2").arg(pair).arg(i + 1)));
      }
    // The text area keeps off the neighbour and off the frame's inner line.
    const QRect text = panel->contentsRect().translated(panel->pos());
    if (i % 5 != 4) QVERIFY(text.right() < panels[i + 1]->geometry().left());
    else QVERIFY(text.right() < form.Bevel1->geometry().right() - 2);
  }
}

// A window manager frames the window only after it is shown; the window is
// sized again then, so that even the first appearance is 127 pixels in all.
void TProgrFormTest::firstShowFitsTheFrameOnceItIsKnown() {
  class TFramedLater : public TProgrForm {
   public:
    TFramedLater() : TProgrForm(nullptr, 96) {}
    int Frame = 0;

   protected:
    int MeasureFrameHeight() const override { return isVisible() ? Frame : 0; }
  };
  TFramedLater form;
  form.show();
  QCOMPARE(form.height(), 127);  // no frame yet
  form.Frame = 21;
  QMoveEvent framed(QPoint(200, 108), QPoint(200, 108));
  QCoreApplication::sendEvent(&form, &framed);
  QCOMPARE(form.height() + 21, 127);
  form.DetBtnClick();
  QCOMPARE(form.height() + 21, 233);
  form.DetBtnClick();
  form.hide();
  // The next appearance starts right.
  form.show();
  QCOMPARE(form.height() + 21, 127);
}

// The same on a real desktop (run by the window-manager test; skipped under
// the offscreen platform, which knows no late frames).
void TProgrFormTest::firstShowUnderAWindowManager() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X display with a window manager");
  TProgrForm form(nullptr, 96);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTRY_VERIFY(form.frameGeometry().height() > form.height());
  QTRY_COMPARE(form.frameGeometry().height(), 127);
}

QTEST_MAIN(TProgrFormTest)
#include "ProgrFormTest.moc"
