// TCrazyBtn: looks, radio groups, events and the drag between buttons, driven
// through the window like a real mouse.
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <memory>

#include "CrazyBtn.h"

using Cut = TCrazyBtn::TBevelCut;

// Lets QTest carry the enum in data columns, whose values are stored by meta type. The macro has
// to stand outside every namespace.
Q_DECLARE_METATYPE(TCrazyBtn::TBevelCut)

namespace {

// A window with a row of three flat buttons and room around them.
struct TBench {
  // Owns the three buttons as their parent widget, so a, b and c stay valid as long as the bench
  // does.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  TCrazyBtn* a;
  TCrazyBtn* b;
  TCrazyBtn* c;
  QPoint pointer;
  // Buttons pressed and not yet released, which the destructor lets go.
  Qt::MouseButtons held;
  int jitter = 0;

  TBench() {
    window->resize(300, 80);
    // Addresses of the members, so the loop can fill a, b and c. The buttons start at x = 10, 100
    // and 190, each 75 wide, which leaves gaps of 15 pixels.
    TCrazyBtn** buttons[] = {&a, &b, &c};
    const char* captions[] = {"&WIN", "&KOI", "&DOS"};
    for (int i = 0; i < 3; ++i) {
      TCrazyBtn* btn = new TCrazyBtn(window.get());
      btn->setGeometry(10 + 90 * i, 10, 75, 25);
      btn->setRaised(false);
      btn->setCaption(captions[i]);
      *buttons[i] = btn;
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Starts away from the row, so that no button is hot before a test moves the pointer.
    pointer = QPoint(150, 70);  // empty area
    QTest::mouseMove(win(), pointer);
  }

  // Null until the window has been shown. Events sent to the window rather than to a widget go
  // through Qt's own dispatch, which finds the button under the pointer and produces enter and
  // leave.
  QWindow* win() const { return window->windowHandle(); }
  // The middle of a button, a pixel off each time so that no move repeats.
  QPoint Mid(TCrazyBtn* btn) { return btn->mapTo(window.get(), QPoint(37 + (jitter++ % 3), 12)); }
  void MoveTo(QPoint p) { QTest::mouseMove(win(), pointer = p); }
  void MoveOnto(TCrazyBtn* btn) { MoveTo(Mid(btn)); }
  // y = 70 is below the row, which covers y = 10 to 34.
  void MoveOut() { MoveTo(QPoint(140 + (jitter++ % 3), 70)); }
  void Press(Qt::MouseButton button = Qt::LeftButton) {
    held |= button;
    QTest::mousePress(win(), button, {}, pointer);
  }
  void Release(Qt::MouseButton button = Qt::LeftButton) {
    held &= ~button;
    QTest::mouseRelease(win(), button, {}, pointer);
  }
  // Runs before the window is destroyed, so a button that a test left held is released there and
  // the next bench starts without it.
  ~TBench() {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
      if (held.testFlag(button)) Release(button);
  }
};

}  // namespace

// QTest runs the private slots in order; a slot ending in _data fills the table for the slot it is
// named after, which then runs once per row. The checks cover looks, signal order and Down state
// as seen from outside TCrazyBtn.
class TCrazyBtnTest : public QObject {
  Q_OBJECT

 private slots:
  void looks_data();
  void looks();
  void groupedPressFiresClickBeforeSelect();
  void ungroupedClickFiresOnReleaseOverTheButton();
  void dragBetweenButtons_data();
  void dragBetweenButtons();
  void escapeCancelsADrag();
  void movesWithinTheButtonDoNotRepaint();
  void acceptFocus();
  void groupsBelongToOneOwner();
  void paintsBevelsAndBorder_data();
  void paintsBevelsAndBorder();
};

// Each row runs a script on button a of a fresh bench and checks the look and
// the events. Script words: in, out (pointer moves onto a / off it), press,
// release, rpress (right press), conn (connect OnClick), g1, g0 (GroupIndex),
// down1, down0, select, accept1, accept0 (DragAccept), raised1, raised0, drag
// (CanDrag on), hi:C, font:C, downc:C (colours).
void TCrazyBtnTest::looks_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<Cut>("outer");
  QTest::addColumn<Cut>("inner");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("down");
  // OnClick calls counted from the word conn onward; without that word the count stays 0.
  QTest::addColumn<int>("clicks");
  // OnSelect signals from the whole script, the setup words included.
  QTest::addColumn<int>("selects");

  const Cut no = Cut::None, lo = Cut::Lowered, up = Cut::Raised;
  // Mouse looks.
  QTest::newRow("normal, flat") << "" << no << no << "black" << false << 0 << 0;
  QTest::newRow("normal, raised") << "raised1" << up << no << "black" << false << 0 << 0;
  QTest::newRow("hover") << "in" << up << no << "red" << false << 0 << 0;
  QTest::newRow("pressed") << "in press" << lo << no << "red" << false << 0 << 0;
  // Leaving while held takes the bevel away but keeps the hot caption colour; a raised button, in
  // the next row, keeps its bevel too.
  QTest::newRow("held outside, flat") << "conn in press out" << no << no << "red" << false << 0 << 0;
  QTest::newRow("held outside, raised") << "raised1 in press out" << up << no << "red" << false << 0 << 0;
  QTest::newRow("left without a button") << "in out" << no << no << "black" << false << 0 << 0;
  // With a handler connected, the release ends the hot look although the pointer is still inside.
  // The next row has no handler and stays hot.
  QTest::newRow("released inside, OnClick") << "conn in press release" << no << no << "black" << false << 1 << 0;
  QTest::newRow("released inside, no OnClick") << "in press release" << up << no << "red" << false << 0 << 0;
  QTest::newRow("released outside") << "conn in press out release" << no << no << "black" << false << 0 << 0;
  QTest::newRow("hover returns after click") << "conn in press release in" << up << no << "red" << false << 1 << 0;
  // A left press here would select the button in group 1; the right one must leave the hover look
  // alone and fire nothing.
  QTest::newRow("right press ignored") << "conn g1 in rpress" << up << no << "red" << false << 0 << 0;
  QTest::newRow("drag shows held outside") << "drag in press out" << no << no << "red" << false << 0 << 0;
  QTest::newRow("drag ended, normal") << "drag in press out release" << no << no << "black" << false << 0 << 0;
  // Groups.
  QTest::newRow("grouped press") << "g1 conn in press" << lo << no << "navy" << true << 1 << 1;
  // Releasing and leaving do not undo the choice: Lowered and navy stay.
  QTest::newRow("grouped release") << "g1 conn in press release out" << lo << no << "navy" << true << 1 << 1;
  QTest::newRow("down: pointer over it") << "g1 down1 in" << lo << no << "navy" << true << 0 << 1;
  // The single select comes from down1; pressing a button that is already down adds neither
  // signal.
  QTest::newRow("down: pressed again") << "g1 down1 conn in press release" << lo << no << "navy" << true << 0 << 1;
  QTest::newRow("down1 fires OnClick") << "g1 conn down1" << lo << no << "navy" << true << 1 << 1;
  QTest::newRow("select: no OnClick") << "g1 conn select" << lo << no << "navy" << true << 0 << 1;
  QTest::newRow("select twice") << "g1 select select" << lo << no << "navy" << true << 0 << 1;
  // Group 0 means no group, so neither setDown(true) nor Select() is expected to take.
  QTest::newRow("down1 in group 0") << "conn down1 select" << no << no << "black" << false << 0 << 0;
  // conn comes after down1, so the click of that word is missed while its select is counted: 0 and
  // 1.
  QTest::newRow("down0") << "g1 down1 conn down0" << no << no << "black" << false << 0 << 1;
  QTest::newRow("group 0 releases") << "g1 down1 conn g0" << no << no << "black" << false << 0 << 1;
  // Drop target.
  QTest::newRow("drop target") << "accept1" << up << lo << "red" << false << 0 << 0;
  // An ending drop target goes back to the idle look, or in the next row to the look of a down
  // button.
  QTest::newRow("drop target off") << "accept1 accept0" << no << no << "black" << false << 0 << 0;
  QTest::newRow("drop target off, down") << "g1 down1 accept1 accept0" << lo << no << "navy" << true << 0 << 1;
  // Property setters.
  QTest::newRow("raised on a down button") << "g1 down1 raised1" << lo << no << "navy" << true << 0 << 1;
  QTest::newRow("raised off") << "raised1 raised0" << no << no << "black" << false << 0 << 0;
  // The highlight colour applies at once to a hot caption; a new font colour, in the next row,
  // does not show through it.
  QTest::newRow("hi colour while hot") << "in hi:blue" << up << no << "blue" << false << 0 << 0;
  QTest::newRow("font colour while hot") << "in font:green" << up << no << "red" << false << 0 << 0;
  QTest::newRow("font colour idle") << "font:green" << no << no << "green" << false << 0 << 0;
  // While down, the caption follows the down colour and ignores the font colour.
  QTest::newRow("font colour while down") << "g1 down1 font:green" << lo << no << "navy" << true << 0 << 1;
  QTest::newRow("down colour while down") << "g1 down1 downc:teal" << lo << no << "teal" << true << 0 << 1;
}

void TCrazyBtnTest::looks() {
  QFETCH(QString, script);
  QFETCH(Cut, outer);
  QFETCH(Cut, inner);
  QFETCH(QString, caption);
  QFETCH(bool, down);
  QFETCH(int, clicks);
  QFETCH(int, selects);

  TBench bench;
  TCrazyBtn* btn = bench.a;
  int clicked = 0;
  QSignalSpy selected(btn, &TCrazyBtn::OnSelect);
  // Skipping empty parts makes the empty script run no words at all.
  for (const QString& word : script.split(' ', Qt::SkipEmptyParts)) {
    // Text after the first colon: hi:blue gives blue, and a word without a colon gives an empty
    // string.
    const QString arg = word.section(':', 1);
    if (word == "in") bench.MoveOnto(btn);
    else if (word == "out") bench.MoveOut();
    else if (word == "press") bench.Press();
    else if (word == "release") bench.Release();
    else if (word == "rpress") bench.Press(Qt::RightButton);
    else if (word == "conn") connect(btn, &TCrazyBtn::OnClick, btn, [&] { ++clicked; });
    else if (word == "g1") btn->setGroupIndex(1);
    else if (word == "g0") btn->setGroupIndex(0);
    else if (word == "down1") btn->setDown(true);
    else if (word == "down0") btn->setDown(false);
    else if (word == "select") btn->Select();
    else if (word == "accept1") btn->setDragAccept(true);
    else if (word == "accept0") btn->setDragAccept(false);
    else if (word == "raised1") btn->setRaised(true);
    else if (word == "raised0") btn->setRaised(false);
    else if (word == "drag") btn->setCanDrag(true);
    else if (word.startsWith("hi:")) btn->setHiColor(QColor(arg));
    else if (word.startsWith("font:")) btn->setFontColor(QColor(arg));
    else if (word.startsWith("downc:")) btn->setDownColor(QColor(arg));
    else QFAIL(qPrintable("unknown script word " + word));
  }
  // Where the script ends on a press, the look is checked with the button still held; the bench
  // releases it later.
  QCOMPARE(btn->OuterBevel(), outer);
  QCOMPARE(btn->InnerBevel(), inner);
  QCOMPARE(btn->CaptionColor(), QColor(caption));
  QCOMPARE(btn->Down(), down);
  QCOMPARE(clicked, clicks);
  QCOMPARE(selected.count(), selects);
}

// Records each signal together with the Down state of both buttons at that moment, which shows
// whether it came before or after the switch.
void TCrazyBtnTest::groupedPressFiresClickBeforeSelect() {
  TBench bench;
  QStringList log;
  for (TCrazyBtn* btn : {bench.a, bench.b}) {
    btn->setGroupIndex(1);
    // Copied into each handler because this local ends with the iteration; `bench`, to which it
    // refers, lives on to the end of the test.
    auto state = [&] { return QString("a%1 b%2").arg(bench.a->Down()).arg(bench.b->Down()); };
    connect(btn, &TCrazyBtn::OnClick, btn, [&, state](TCrazyBtn* s) { log << "click " + s->Caption() + ": " + state(); });
    connect(btn, &TCrazyBtn::OnSelect, btn, [&, state](TCrazyBtn* s) { log << "select " + s->Caption() + ": " + state(); });
  }
  // Makes a the down button, then drops the select this logged, so the log starts from a known
  // state.
  bench.a->Select();
  log.clear();

  bench.MoveOnto(bench.b);
  bench.Press();
  // The click arrives while a is still down (a1 b0), the select after the switch (a0 b1).
  QCOMPARE(log, QStringList({"click &KOI: a1 b0", "select &KOI: a0 b1"}));
  QCOMPARE(bench.a->OuterBevel(), Cut::None);
  QCOMPARE(bench.a->CaptionColor(), bench.a->FontColor());

  // The button that is already Down fires nothing, pressed or released.
  log.clear();
  // Ends the first press, then makes a second full click on b, which is now down.
  bench.Release();
  bench.Press();
  bench.Release();
  QVERIFY2(log.isEmpty(), qPrintable(log.join(", ")));
}

void TCrazyBtnTest::ungroupedClickFiresOnReleaseOverTheButton() {
  TBench bench;
  QSignalSpy clicks(bench.a, &TCrazyBtn::OnClick);
  bench.MoveOnto(bench.a);
  bench.Press();
  QCOMPARE(clicks.count(), 0);
  // A small move inside the button while held must not spoil the click.
  bench.MoveOnto(bench.a);
  bench.Release();
  QCOMPARE(clicks.count(), 1);
  QCOMPARE(clicks.at(0).at(0).value<TCrazyBtn*>(), bench.a);

  // Pressed here, released over another button: nobody clicks.
  QSignalSpy otherClicks(bench.b, &TCrazyBtn::OnClick);
  bench.Press();
  bench.MoveOnto(bench.b);
  bench.Release();
  QCOMPARE(clicks.count(), 1);
  QCOMPARE(otherClicks.count(), 0);
}

// Scripts over buttons a, b, c of group 1, all CanDrag. Words: a, b, c (move
// onto), gap (move between buttons), press, release. The OnDragOver handlers
// accept any button but the dragged one.
void TCrazyBtnTest::dragBetweenButtons_data() {
  QTest::addColumn<QString>("script");
  // Whether a is selected before the handlers are connected; if so, no "select a" appears among
  // the events.
  QTest::addColumn<bool>("aDownFirst");
  QTest::addColumn<bool>("canDrag");
  QTest::addColumn<QStringList>("events");
  QTest::addColumn<QString>("downAfter");

  // The press selects a, since it was up. The first b gives enter and the second, a pixel away,
  // gives over; moving to c leaves b first. The release sends leave, then the drop, then the end.
  QTest::newRow("dropped on c, via b") << "a press gap b b c release" << false << true
      << QStringList{"select a", "start a", "enter b", "over b", "leave b", "enter c", "leave c", "drop c on a",
                     "end a onto c"}
      << "a";  // selecting the target is the main window's business
  QTest::newRow("down button leaves onto b") << "a press b release" << true << true
      << QStringList{"start a", "enter b", "leave b", "drop b on a", "end a onto b"} << "a";
  // The dragged button refuses itself in OnDragOver, so there is no drop and the end names no
  // target.
  QTest::newRow("back onto itself: no drop") << "a press b a release" << true << true
      << QStringList{"start a", "enter b", "leave b", "enter a", "leave a", "end a onto -"} << "a";
  // b is left before the release, so the end has no target either.
  QTest::newRow("released over no button") << "a press b gap release" << true << true
      << QStringList{"start a", "enter b", "leave b", "end a onto -"} << "a";
  // The press still selects a, but b and c hear nothing and the release on c selects nothing.
  QTest::newRow("without CanDrag") << "a press b c release" << false << false << QStringList{"select a"} << "a";
}

void TCrazyBtnTest::dragBetweenButtons() {
  QFETCH(QString, script);
  QFETCH(bool, aDownFirst);
  QFETCH(bool, canDrag);
  QFETCH(QStringList, events);
  QFETCH(QString, downAfter);

  TBench bench;
  QStringList log;
  // The letter after the ampersand, so "&a" gives "a"; a null button gives "-".
  auto name = [&](TCrazyBtn* b) { return b ? b->Caption().mid(1, 1).toLower() : QString("-"); };
  for (TCrazyBtn* btn : {bench.a, bench.b, bench.c}) {
    btn->setGroupIndex(1);
    btn->setCanDrag(canDrag);
  }
  // The bench captions would log as w, k and d.
  bench.a->setCaption("&a");
  bench.b->setCaption("&b");
  bench.c->setCaption("&c");
  if (aDownFirst) bench.a->Select();
  for (TCrazyBtn* btn : {bench.a, bench.b, bench.c}) {
    connect(btn, &TCrazyBtn::OnSelect, btn, [&](TCrazyBtn* s) { log << "select " + name(s); });
    connect(btn, &TCrazyBtn::OnStartDrag, btn, [&](TCrazyBtn* s) { log << "start " + name(s); });
    connect(btn, &TCrazyBtn::OnDragOver, btn,
            [&](TCrazyBtn* target, TCrazyBtn* source, QPoint pos, TCrazyBtn::DragState state, bool& accept) {
              // `pos` is in the target's own coordinates. On Leave the pointer may already be
              // outside, so the check is waived there.
              QVERIFY(target->rect().contains(pos) || state == TCrazyBtn::DragState::Leave);
              // Indexed by the numeric value of DragState, so the order of the words has to follow
              // the enum.
              const char* words[] = {"enter ", "leave ", "over "};
              log << words[static_cast<int>(state)] + name(target);
              accept = target != source;
            });
    // Logs the receiver first: "drop c on a" means that a was dropped onto c.
    connect(btn, &TCrazyBtn::OnDragDrop, btn, [&](TCrazyBtn* target, TCrazyBtn* source, QPoint) {
      log << "drop " + name(target) + " on " + name(source);
    });
    connect(btn, &TCrazyBtn::OnEndDrag, btn,
            [&](TCrazyBtn* source, TCrazyBtn* target) { log << "end " + name(source) + " onto " + name(target); });
  }

  for (const QString& word : script.split(' ')) {
    // For gap, 7 pixels left of b is x = 93, between the end of a at 84 and the start of b at 100.
    if (word == "a") bench.MoveOnto(bench.a);
    else if (word == "b") bench.MoveOnto(bench.b);
    else if (word == "c") bench.MoveOnto(bench.c);
    else if (word == "gap") bench.MoveTo(bench.b->mapTo(bench.window.get(), QPoint(-7, 12)));
    else if (word == "press") bench.Press();
    else if (word == "release") bench.Release();
  }
  QCOMPARE(log, events);
  QVERIFY(!bench.a->Dragging());
  // Picks the first down button in the order a, b, c; none gives "-".
  QCOMPARE(name(bench.a->Down() ? bench.a : bench.b->Down() ? bench.b : bench.c->Down() ? bench.c : nullptr),
           downAfter);
  QCOMPARE(bench.a->OuterBevel(), Cut::Lowered);  // a Down button keeps its look through a drag
}

void TCrazyBtnTest::escapeCancelsADrag() {
  TBench bench;
  QStringList log;
  // No group is set, so no down look hides the caption colour checked at the end.
  bench.a->setCanDrag(true);
  // Enter and Over are both logged as "over".
  connect(bench.b, &TCrazyBtn::OnDragOver, bench.b,
          [&](TCrazyBtn*, TCrazyBtn*, QPoint, TCrazyBtn::DragState state, bool&) {
            log << (state == TCrazyBtn::DragState::Leave ? "leave" : "over");
          });
  connect(bench.b, &TCrazyBtn::OnDragDrop, bench.b, [&] { log << "drop"; });
  connect(bench.a, &TCrazyBtn::OnEndDrag, bench.a, [&](TCrazyBtn*, TCrazyBtn* t) { log << (t ? "end on" : "end"); });
  bench.MoveOnto(bench.a);
  bench.Press();
  bench.MoveOnto(bench.b);
  // Sent to a, the source of the drag, not to b under the pointer.
  QTest::keyClick(bench.a, Qt::Key_Escape);
  // Entering b gives over; Escape gives leave and then an end without a target, with no drop.
  QCOMPARE(log, QStringList({"over", "leave", "end"}));
  // The button is still held, yet nothing more happens until its release.
  bench.MoveOnto(bench.b);
  bench.Release();
  QCOMPARE(log, QStringList({"over", "leave", "end"}));
  QCOMPARE(bench.a->CaptionColor(), bench.a->FontColor());
}

namespace {
// Counts the paint events of the widget it is installed on; returning false lets each event go on
// to that widget.
struct TPaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};
}  // namespace

void TCrazyBtnTest::movesWithinTheButtonDoNotRepaint() {
  TBench bench;
  TPaintCounter counter;
  bench.a->installEventFilter(&counter);
  // First the pointer just hovers, then it moves with the left button held; that button stays down
  // for the bench to release.
  for (const bool held : {false, true}) {
    bench.MoveOnto(bench.a);
    if (held) bench.Press();
    // Delivers the repaints owed to the entry and the press, so they do not count below.
    QCoreApplication::processEvents();
    counter.paints = 0;
    // Mid shifts the point by a pixel each time, so these are real moves that stay inside the
    // button.
    for (int i = 0; i < 4; ++i) bench.MoveOnto(bench.a);
    // update() posts its paint events, so pending ones must be delivered before a count of zero
    // means anything.
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    // ...while a change of look does repaint.
    bench.MoveOut();
    QTRY_VERIFY(counter.paints > 0);
  }
}

void TCrazyBtnTest::acceptFocus() {
  TBench bench;
  // Placed at y = 45 to 64, clear of the buttons, so clicking them does not touch it.
  auto* edit = new QLineEdit(bench.window.get());
  edit->setGeometry(10, 45, 100, 20);
  edit->show();
  edit->setFocus();
  // focusWidget() is the window's own record of focus, so the check does not depend on the window
  // being active.
  QCOMPARE(bench.window->focusWidget(), edit);

  bench.a->setAcceptFocus(false);
  bench.MoveOnto(bench.a);
  bench.Press();
  bench.Release();
  QCOMPARE(bench.window->focusWidget(), edit);

  // b keeps its default setting, with which a click takes the focus.
  bench.MoveOnto(bench.b);
  bench.Press();
  bench.Release();
  QCOMPARE(bench.window->focusWidget(), bench.b);
}

void TCrazyBtnTest::groupsBelongToOneOwner() {
  // One window: buttons on different parents still form one group.
  QWidget window;
  // Declared after their parent, the panels are destroyed before it, so it does not try to delete
  // objects on the stack. The same order holds for the buttons.
  QWidget panelA(&window), panelB(&window);
  TCrazyBtn one(&panelA), two(&panelB);
  // An explicit owner makes a group of its own inside the same window.
  QObject otherOwner;
  TCrazyBtn three(&panelA, &otherOwner);
  // Another window.
  QWidget window2;
  TCrazyBtn four(&window2);
  // Selected in turn: two must release one, while three (another owner) and four (another window)
  // must leave two down.
  for (TCrazyBtn* b : {&one, &two, &three, &four}) {
    b->setGroupIndex(1);
    b->Select();
  }
  QVERIFY(!one.Down());
  QVERIFY(two.Down());
  QVERIFY(three.Down());
  QVERIFY(four.Down());

  one.setDown(true);
  QVERIFY(one.Down());
  QVERIFY(!two.Down());
  QVERIFY(three.Down());
  QVERIFY(four.Down());
}

// Pixels of an empty-captioned 75 x 25 button: left, right, top, bottom edge
// middles and the first pixel inside the bevels.
void TCrazyBtnTest::paintsBevelsAndBorder_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<int>("edge");  // pixels from the outside to check
  // Colour names resolved by the test: face, light, shadow and border are the button's own, others
  // go to QColor.
  QTest::addColumn<QString>("leftTop");
  QTest::addColumn<QString>("rightBottom");

  QTest::newRow("flat") << "" << 0 << "face" << "face";
  QTest::newRow("raised") << "raised" << 0 << "light" << "shadow";
  QTest::newRow("raised, inside") << "raised" << 1 << "face" << "face";
  QTest::newRow("down") << "down" << 0 << "shadow" << "light";
  // With a bevel of 2, pixel 1 still belongs to it and pixel 2 is face.
  QTest::newRow("bevel 2") << "raised w2" << 1 << "light" << "shadow";
  QTest::newRow("bevel 2, inside") << "raised w2" << 2 << "face" << "face";
  // The border takes pixel 0 and pushes the bevel in to pixel 1.
  QTest::newRow("border") << "raised single" << 0 << "border" << "border";
  QTest::newRow("border, bevel") << "raised single" << 1 << "light" << "shadow";
  // A drop target shows two bevels: raised outside, lowered inside.
  QTest::newRow("drop target, outer") << "accept" << 0 << "light" << "shadow";
  QTest::newRow("drop target, inner") << "accept" << 1 << "shadow" << "light";
  QTest::newRow("yellow face") << "yellow" << 0 << "yellow" << "yellow";
}

void TCrazyBtnTest::paintsBevelsAndBorder() {
  QFETCH(QString, setup);
  QFETCH(int, edge);
  QFETCH(QString, leftTop);
  QFETCH(QString, rightBottom);

  TCrazyBtn btn;
  btn.setRaised(setup.contains("raised"));
  if (setup.contains("down")) {
    btn.setGroupIndex(1);
    btn.Select();
  }
  if (setup.contains("w2")) btn.setBevelWidth(2);
  if (setup.contains("single")) btn.setBorderStyle(TCrazyBtn::TBorderStyle::Single);
  if (setup.contains("accept")) btn.setDragAccept(true);
  if (setup.contains("yellow")) btn.setColor(Qt::yellow);
  auto colour = [&](const QString& n) {
    return n == "face" ? btn.Color() : n == "light" ? TCrazyBtn::LightColor()
         : n == "shadow" ? TCrazyBtn::ShadowColor() : n == "border" ? TCrazyBtn::BorderColor() : QColor(n);
  };
  // grab() renders the widget into a pixmap without showing it on screen.
  const QImage img = btn.grab().toImage();
  // Also ensures one image pixel per widget unit, on which the coordinates below rest.
  QCOMPARE(img.size(), QSize(75, 25));
  // For edge 1 the points are (1, 12), (37, 1), (73, 12) and (37, 23), one near the middle of each
  // side.
  QCOMPARE(img.pixelColor(edge, 12), colour(leftTop));
  QCOMPARE(img.pixelColor(37, edge), colour(leftTop));
  QCOMPARE(img.pixelColor(74 - edge, 12), colour(rightBottom));
  QCOMPARE(img.pixelColor(37, 24 - edge), colour(rightBottom));
}

// The moc output is included after the class because Q_OBJECT stands in a source file here.
QTEST_MAIN(TCrazyBtnTest)
#include "CrazyBtnTest.moc"
