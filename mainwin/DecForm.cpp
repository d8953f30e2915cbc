// The main window's construction, layout, status bar, hint tracking, and
// its part in start-up and close.
#include "DecForm.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include "Dialogs.h"
#include "EditorFont.h"
#include "FramePlacement.h"
#include "FileDrop.h"
#include "RecentFiles.h"
#include "Settings.h"
#include "Help.h"
#include "OptionsPanel.h"
#include "Printing.h"
#include "ProgrForm.h"
#include "Recog.h"
#include "RunHost.h"
#include "SuggestionBar.h"
#include "WhenPlaced.h"

namespace {

// Does not own the window. The constructor sets it near its end, so a call to DecForm() while the
// window is still being built returns null.
TDecForm* gDecForm = nullptr;

}  // namespace

// Callers must be ready for null, and must not keep the pointer past the window's life.
TDecForm* DecForm() { return gDecForm; }

// ------------------------------------------------------------------ TToolPanel

TToolPanel::TToolPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Panel1"));
  setFixedHeight(TDecForm::kToolbarHeight);
}

void TToolPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

// Replaces QFrame's own drawing: a raised edge one pixel wide, filled with the palette's button
// brush.
void TToolPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QBrush face = palette().button();
  qDrawShadePanel(&p, rect(), palette(), false, 1, &face);
}

// ------------------------------------------------------------------ TStatBar

TStatBar::TStatBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("StatBar"));
  setFixedHeight(kHeight);
  setSizeGripEnabled(true);
  // The bar draws no frames of its own around our two rows.
  setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));

  // The bar holds two widgets that take turns in the same space: this row of four panels and the
  // label FSimple. SetSimplePanel shows one and hides the other.
  FPanelRow = new QWidget(this);
  auto* row = new QHBoxLayout(FPanelRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  constexpr std::array<Qt::Alignment, kPanelCount> align{Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                                                         Qt::AlignLeft};
  for (std::size_t i = 0; i < FPanels.size(); ++i) {
    auto* panel = new QLabel(FPanelRow);
    panel->setObjectName(QStringLiteral("StatPanel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(align[i] | Qt::AlignVCenter);
    panel->setContentsMargins(2, 0, 2, 0);
    // True for indexes 0 to 2, which get the fixed widths 35, 50 and 40. Index 3 takes the other
    // branch: at least 150 wide, and with stretch 1 it gets whatever width is left.
    if (i + 1 < FPanels.size()) {
      panel->setFixedWidth(kPanelWidths[i]);
      row->addWidget(panel);
    } else {
      panel->setMinimumWidth(kPanelWidths[i]);
      // With the Ignored policy the text's own width does not count, so a long file name in the
      // message cannot force the window wider.
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      row->addWidget(panel, 1);
    }
    FPanels[i] = panel;
  }
  addWidget(FPanelRow, 1);

  FSimple = new QLabel(this);
  FSimple->setObjectName(QStringLiteral("StatSimple"));
  FSimple->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FSimple->setContentsMargins(2, 0, 2, 0);
  FSimple->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  addWidget(FSimple, 1);
  // Must agree with the starting value of FSimplePanel (false): SetSimplePanel returns early when
  // the mode does not change and would not correct a label left visible.
  FSimple->hide();
}

// The index must be 0 to 3, since Panel uses it on the array as it is. The text is the stored one,
// even while the single text covers the panels.
QString TStatBar::PanelText(int index) const { return Panel(index)->text(); }

void TStatBar::SetPanelText(int index, const QString& text) { Panel(index)->setText(text); }

// Switches visibility and leaves the texts alone, so the four panels come back with what they held
// before a hint covered them.
void TStatBar::SetSimplePanel(bool on) {
  if (on == FSimplePanel) return;
  FSimplePanel = on;
  FPanelRow->setVisible(!on);
  FSimple->setVisible(on);
}

QString TStatBar::SimpleText() const { return FSimple->text(); }

void TStatBar::SetSimpleText(const QString& text) { FSimple->setText(text); }

// ------------------------------------------------------------------ TDragHint

TDragHint::TDragHint(const QString& text, QWidget* owner)
    : QLabel(text, owner, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("DragHint"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setMargin(1);
  setWordWrap(true);
  setForegroundRole(QPalette::ToolTipText);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
  // Taken after the frame, margin and word wrap are set, because the size hint depends on them. A
  // caption that would need 160 pixels becomes 100 wide and as high as its wrapped lines need,
  // less the 2 pixels taken off below. The size is then fixed, so a later change of text would not
  // resize the window.
  QSize size = sizeHint();
  if (size.width() > kMaxWidth) {
    size.setWidth(kMaxWidth);
    size.setHeight(heightForWidth(kMaxWidth));
  }
  size.setHeight(size.height() - 2);
  setFixedSize(size);
}

// The hint is a window of its own (Qt::ToolTip), so move takes screen coordinates: a pointer at
// (200, 300) puts the corner at (204, 316).
void TDragHint::FollowPointer(QPoint globalPos) { move(globalPos + kOffset); }

// ------------------------------------------------------------------ TDecForm

TDecForm::TDecForm(QWidget* parent)
    : QMainWindow(parent),
      FDialogs(std::make_unique<TQtDialogs>()),
      FPrintDialog(std::make_unique<TQtPrintDialog>()),
      FRunHost(std::make_unique<TMainRunHost>(*this)),
      FFramePlacement(new TFramePlacement(this)) {
  setObjectName(QStringLiteral("DecForm"));
  setWindowTitle(QStringLiteral("Kvadrelot"));
  // The window was laid out in pixels for MS Sans Serif 8; where it is
  // missing, a Helvetica-like face keeps the captions in their places.
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  resize(640, 375);
  SetHelpContext(this, kHelpMainWindow);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The order of creation matters from here on: the layout needs Panel1, the file drop needs the
  // editor's viewport, and the options panel's connections need Panel1 and Panel2.
  CreateToolbar();
  column->addWidget(Panel1);
  Panel2 = new TOptionsPanel(central);
  Panel2->hide();
  column->addWidget(Panel2);
  SuggestionBar = new TSuggestionBar(central);
  column->addWidget(SuggestionBar);
  // Fills in the greeting before contentsChange is connected below. That handler uses the status
  // bar, which does not exist yet at this point.
  CreateEditor();
  // A file dropped from a file manager loads as Load loads it.
  new TFileDrop(this, {this, Editor->viewport()}, [this] { return !FRunning; },
                [this](const QString& name) { LoadAndImport(name); });
  column->addWidget(Editor, 1);
  connect(SuggestionBar, &TSuggestionBar::ApplyRequested, this, &TDecForm::ApplySuggestion);
  connect(SuggestionBar, &TSuggestionBar::CloseRequested, this, [this] {
    CloseSuggestions();
    Editor->setFocus();
  });
  // Any later edit of the text leaves the suggestion behind. An edit that
  // the program does not make itself (typing, undo, redo) leaves the status
  // bar's recognition result behind too: the text may no longer be the one
  // it names.
  connect(Editor->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
    // A report of nothing removed and nothing added leaves the text as it was, so the suggestions
    // and the status still fit it.
    if (removed == 0 && added == 0) return;
    if (SuggestionBar->isVisible()) CloseSuggestions();
    if (!FPuttingText) ForgetRecognitionStatus();
  });
  setCentralWidget(central);

  StatBar = new TStatBar(this);
  setStatusBar(StatBar);
  // Filled by hand: CreateToolbar selected WIN before connecting its signals, so no handler has
  // run to name the code page here.
  StatBar->SetPanelText(0, WinBtn->Caption());

  // Comes before ConnectOptionsPanel, whose handler for the status bar switch sets the check mark
  // of N3, created here.
  CreateMenu();
  ConnectOptionsPanel();

  // The application's hint follows the pointer: every mouse event, once
  // handled, may have brought it onto a control with another hint.
  qApp->installEventFilter(this);
  gDecForm = this;
  // EncFun keeps a pointer to the host while this window owns it, so the destructor has to
  // withdraw it.
  EncFun::SetRunHost(FRunHost.get());
  EncFun::Searching = false;
  Editor->setFocus();
}

TDecForm::~TDecForm() {
  // Withdraws the host only while it is still this window's own: a window made later has
  // registered another, which must stay. The members are destroyed after this body, so FRunHost
  // still exists for the comparison.
  if (&EncFun::RunHost() == FRunHost.get()) EncFun::SetRunHost(nullptr);
  if (gDecForm == this) gDecForm = nullptr;
}

// The buttons are placed by hand, not by a layout: 2 pixels from the top and 25 high, which leaves
// 2 pixels below in the toolbar's 29.
TCrazyBtn* TDecForm::AddButton(int left, int width, const QString& caption, const QString& hint) {
  auto* button = new TCrazyBtn(Panel1, this);
  button->setGeometry(left, 2, width, 25);
  button->setCaption(caption);
  button->setToolTip(hint);
  button->setRaised(false);
  button->setCtl3D(false);
  return button;
}

void TDecForm::CreateToolbar() {
  Panel1 = new TToolPanel(this);
  // Neighbours stand 2 pixels apart: Paste starts at 5 and is 41 wide, so Copy starts at 5 + 41 +
  // 2 = 48. Between Print, which ends at 270, and WIN at 299 a wider gap sets off the encoding
  // buttons. A changed width means moving the buttons to its right by hand.
  PasteBtn = AddButton(5, 41, QStringLiteral("&Paste"), QStringLiteral("Вставить из буфера обмена"));
  CopyBtn = AddButton(48, 41, QStringLiteral("&Copy"), QStringLiteral("Копировать в буфер обмена"));
  LoadBtn = AddButton(91, 41, QStringLiteral("&Load"), QStringLiteral("Загрузить из файла"));
  SaveBtn = AddButton(134, 41, QStringLiteral("&Save"), QStringLiteral("Сохранить в файле"));
  DecodeBtn = AddButton(177, 50, QStringLiteral("&Decode"), QStringLiteral("Раскодировать выделенный фрагмент"));
  PrintBtn = AddButton(229, 41, QStringLiteral("Pri&nt"), QStringLiteral("Распечатать текст на принтере"));
  WinBtn = AddButton(299, 40, QStringLiteral("WIN"), QStringLiteral("Кодировка Win 1251"));
  KoiBtn = AddButton(341, 40, QStringLiteral("KOI"), QStringLiteral("Кодировка KOI - 8 r"));
  DosBtn = AddButton(383, 40, QStringLiteral("DOS"), QStringLiteral("Кодировка DOS 866 (alt)"));
  IsoBtn = AddButton(425, 40, QStringLiteral("ISO"), QStringLiteral("Кодировка ISO - 8859-5 (SUN)"));
  MacBtn = AddButton(467, 40, QStringLiteral("MAC"), QStringLiteral("Кодировка Mac"));
  UtfBtn = AddButton(509, 40, QStringLiteral("UTF"), QStringLiteral("Кодировка UTF-8 (Юникод)"));
  PasteBtn->setAcceptFocus(false);
  CopyBtn->setAcceptFocus(false);

  connect(PasteBtn, &TCrazyBtn::OnClick, this, &TDecForm::Paste1Click);
  connect(CopyBtn, &TCrazyBtn::OnClick, this, &TDecForm::Copy1Click);
  connect(LoadBtn, &TCrazyBtn::OnClick, this, &TDecForm::Load1Click);
  connect(SaveBtn, &TCrazyBtn::OnClick, this, &TDecForm::Save1Click);
  connect(DecodeBtn, &TCrazyBtn::OnClick, this, &TDecForm::Decode1Click);
  connect(PrintBtn, &TCrazyBtn::OnClick, this, &TDecForm::PrintBtnClick);

  // The names below, the tags and EncButtons share one order, WIN, KOI, DOS, ISO, MAC, UTF. A page
  // added or moved must change in both lists alike, or a button gets another one's name.
  const auto buttons = EncButtons();
  constexpr std::array<const char*, kPageCount> names{"WinBtn", "KoiBtn", "DosBtn", "IsoBtn", "MacBtn", "UtfBtn"};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    TCrazyBtn* button = buttons[i];
    button->setObjectName(QString::fromLatin1(names[i]));
    button->setTag(static_cast<int>(i));
    button->setGroupIndex(1);
    button->setCanDrag(true);
    button->setHiColor(Qt::blue);
    button->setDragCursor(Qt::ArrowCursor);
  }
  // Down from the start, as the window was designed: before the handlers are
  // connected, so no event fires.
  WinBtn->Select();
  for (TCrazyBtn* button : buttons) {
    connect(button, &TCrazyBtn::OnClick, this, &TDecForm::EncBtnClick);
    connect(button, &TCrazyBtn::OnSelect, this, &TDecForm::EncBtnSelect);
    connect(button, &TCrazyBtn::OnStartDrag, this, &TDecForm::EncBtnStartDrag);
    connect(button, &TCrazyBtn::OnDragOver, this, &TDecForm::EncBtnDragOver);
    connect(button, &TCrazyBtn::OnDragDrop, this, &TDecForm::EncBtnDragDrop);
    connect(button, &TCrazyBtn::OnEndDrag, this, &TDecForm::EncBtnEndDrag);
  }
  PasteBtn->setObjectName(QStringLiteral("PasteBtn"));
  CopyBtn->setObjectName(QStringLiteral("CopyBtn"));
  LoadBtn->setObjectName(QStringLiteral("LoadBtn"));
  SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
  DecodeBtn->setObjectName(QStringLiteral("DecodeBtn"));
  PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
  connect(Panel1, &TToolPanel::DoubleClicked, this, &TDecForm::Panel1DblClick);
}

std::array<TCrazyBtn*, kPageCount> TDecForm::EncButtons() const {
  return {WinBtn, KoiBtn, DosBtn, IsoBtn, MacBtn, UtfBtn};
}

// Relies on CodeIndex counting the pages in the order of EncButtons; the index is not checked
// here.
TCrazyBtn* TDecForm::EncButton(EncFun::TEncCode code) const {
  return EncButtons()[static_cast<std::size_t>(EncFun::CodeIndex(code))];
}

void TDecForm::CreateEditor() {
  Editor = new QPlainTextEdit(this);
  Editor->setObjectName(QStringLiteral("Editor"));
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(10);
  Editor->setFont(WithFixedPitchFallback(font));
  Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  Editor->setTabChangesFocus(false);
  Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The window's own context menu serves the editor too.
  Editor->setContextMenuPolicy(Qt::NoContextMenu);
  // The selection stays as visible without the focus as with it.
  QPalette pal = Editor->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  Editor->setPalette(pal);
  // Still unheard by the window, as contentsChange is connected later in the constructor.
  Editor->setPlainText(GreetingText());
}

void TDecForm::AddRecentMenu() {
  QMenu* recent = PopupMenu1->addMenu(QStringLiteral("Последние файлы"));
  recent->setObjectName(QStringLiteral("RecentMenu"));
  // Read when shown, so that another window's loads count too.
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    const std::unique_ptr<QSettings> store = OpenSettingsStore();
    FillRecentMenu(*recent, ReadRecentFiles(*store), [this](const QString& name) {
      // The submenu is not among the window's own actions, which BeginRunLook disables, so a run
      // is checked for here, as it is for a dropped file.
      if (!FRunning) LoadAndImport(name);
    });
  });
}

void TDecForm::CreateMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // Makes one menu entry with an Alt shortcut. The handler takes no arguments, so the check state
  // that triggered carries is dropped; N3 needs that state and is therefore built by hand below.
  // Adding the action to the window also puts it in actions(), the list that BeginRunLook and
  // EndRunLook go through.
  auto add = [this](const char* name, const QString& caption, Qt::Key key, void (TDecForm::*handler)()) {
    QAction* action = PopupMenu1->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(Qt::ALT | key));
    // The shortcuts are the program's keyboard commands in the whole window.
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  Paste1 = add("Paste1", QStringLiteral("Вставить"), Qt::Key_P, &TDecForm::Paste1Click);
  Copy1 = add("Copy1", QStringLiteral("Скопировать"), Qt::Key_C, &TDecForm::Copy1Click);
  Load1 = add("Load1", QStringLiteral("Загрузить"), Qt::Key_L, &TDecForm::Load1Click);
  Save1 = add("Save1", QStringLiteral("Сохранить"), Qt::Key_S, &TDecForm::Save1Click);
  Decode1 = add("Decode1", QStringLiteral("Раскодировать"), Qt::Key_D, &TDecForm::Decode1Click);
  print1 = add("print1", QStringLiteral("Печатать"), Qt::Key_N, &TDecForm::PrintBtnClick);
  AddRecentMenu();
  N2 = PopupMenu1->addSeparator();
  N2->setObjectName(QStringLiteral("N2"));
  Optionpanel1 = add("Optionpanel1", QStringLiteral("Параметры"), Qt::Key_O, &TDecForm::Panel1DblClick);
  Optionpanel1->setCheckable(true);
  // An example of the connection below: with the mark set, a click clears it and triggered carries
  // false, so N3Click receives true, the state before the click.
  N3 = PopupMenu1->addAction(QStringLiteral("Статус"));
  N3->setObjectName(QStringLiteral("N3"));
  N3->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
  N3->setCheckable(true);
  N3->setChecked(true);
  addAction(N3);
  // The menu has already turned the check over; the panel wants the old one.
  connect(N3, &QAction::triggered, this, [this](bool checked) { Panel2->N3Click(!checked); });
  Font1 = add("Font1", QStringLiteral("Шрифт..."), Qt::Key_F, &TDecForm::Font1Click);
}

void TDecForm::ConnectOptionsPanel() {
  Panel2->AddHintContainer(Panel1);
  connect(Panel2, &TOptionsPanel::StatusBarToggled, this, [this](bool visible) {
    StatBar->setVisible(visible);
    // Brings the menu's mark in line with the bar, whichever way the switch was made. setChecked
    // does not emit triggered, so this does not run N3Click again.
    N3->setChecked(visible);
  });
  connect(Panel2, &TOptionsPanel::FilterChanged, this, [this](const QString& filter) {
    FOpenFilter = filter;
    FSaveFilter = filter;
  });
  connect(Panel2, &TOptionsPanel::FontClicked, this, &TDecForm::Font1Click);
  connect(Panel2, &TOptionsPanel::DefaultsClicked, this, [this] { ApplyDefaults(*Panel2, *this); });
  // The two dialogs start with different filters; the first FilterChanged from the panel gives
  // both the same one.
  FOpenFilter = kOpenDlgFilter;
  FSaveFilter = kDefaultFilter;
}

// Takes ownership and destroys the previous object. It must not be null, because Dialogs()
// dereferences it unchecked.
void TDecForm::SetDialogs(std::unique_ptr<TDialogs> dialogs) { FDialogs = std::move(dialogs); }

void TDecForm::SetPrintDialog(std::unique_ptr<TPrintDialogSeam> dialog) { FPrintDialog = std::move(dialog); }

// The window is not owned. FProgress is a QPointer and turns null when the progress window is
// deleted, which is why its users test it first.
void TDecForm::SetProgressWindow(TProgrForm* progress) {
  FProgress = progress;
  if (progress != nullptr) Panel2->AddHintContainer(progress);
}

// Must be called before the window is first shown: showEvent looks at FStartup that one time.
// Called later, the settings would not be read, yet closeEvent would still store them.
void TDecForm::EnableStartup(const QStringList& arguments) {
  FStartup = true;
  FArguments = arguments;
}

// ------------------------------------------------------------------ messages

void TDecForm::ShowStatus(const QString& message) {
  StatBar->SetSimplePanel(false);
  // The empty time panel also marks the message as an ordinary one, which ForgetRecognitionStatus
  // leaves standing when the text is edited.
  StatBar->SetPanelText(1, QString());
  StatBar->SetPanelText(2, QString());
  StatBar->SetPanelText(3, message);
}

void TDecForm::ForgetRecognitionStatus() {
  // Only a recognition's result fills the time panel; every other message
  // empties it.
  if (StatBar->PanelText(1).isEmpty()) return;
  // Starts at 1: panel 0 names the code page and is not part of the result.
  for (int panel = 1; panel < TStatBar::kPanelCount; ++panel) StatBar->SetPanelText(panel, QString());
}

void TDecForm::ShowFileStatus(const QString& fileName, const QString& suffix) {
  // The name part: after the last folder or drive separator.
  const qsizetype cut = std::max({fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')),
                                  fileName.lastIndexOf(QLatin1Char(':'))});
  // For "C:\texts\a.txt" the last colon is at 1 and the last backslash at 8, so cut is 8 and the
  // title gets "a.txt". With no separator cut is -1 and the whole name is used. The status bar
  // shows the full path in either case.
  setWindowTitle(QStringLiteral("Kvadrelot: ") + fileName.mid(cut + 1));
  ShowStatus(QStringLiteral("Файл ") + fileName + suffix);
}

QString TDecForm::HintAt(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (!w->toolTip().isEmpty()) return w->toolTip();
    // Stops at the window's edge: a dialog without a hint must not show one of the window that is
    // its parent.
    if (w->isWindow()) break;
  }
  return QString();
}

// Clears the queued flag before the early return; otherwise one check that found the same hint
// would keep eventFilter from queueing another.
void TDecForm::UpdateHint() {
  FHintCheckQueued = false;
  // FLastPointer keeps its old position after the pointer has left, so FPointerInside decides
  // whether to look there. A null widget gives an empty hint, which takes the old one off the bar.
  const QWidget* under = FPointerInside ? QApplication::widgetAt(FLastPointer) : nullptr;
  const QString hint = HintAt(under);
  if (hint == FCurrentHint) return;
  FCurrentHint = hint;
  DisplayHint();
}

void TDecForm::DisplayHint() {
  // A drag goes before the ordinary hints: the message is the drag text with the target's caption
  // added, or blank when FDropName is empty.
  if (!FDragText.isEmpty()) {
    ShowStatus(FDropName.isEmpty() ? QString() : FDragText + FDropName);
    return;
  }
  if (Panel2->HintsOnPanel()) {
    StatBar->SetSimpleText(FCurrentHint);
    // An empty hint switches the single text off and so brings the four panels back.
    StatBar->SetSimplePanel(!FCurrentHint.isEmpty());
  }
}

// Installed on the application, so it sees an event before its receiver does; it returns false
// throughout, and the event goes on. The zero timer puts the check off until the event has been
// handled, and the flag merges several mouse events into one check.
bool TDecForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
      // Qt sends mouse events to QWindow objects as well; this lets only the ones for widgets set
      // the position.
      if (watched->isWidgetType()) {
        FLastPointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        FPointerInside = true;
      }
      break;
    case QEvent::Leave:
      // The pointer left one of the program's windows altogether.
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) FPointerInside = false;
      break;
    default:
      return false;
  }
  if (!FHintCheckQueued) {
    FHintCheckQueued = true;
    QTimer::singleShot(0, this, &TDecForm::UpdateHint);
  }
  return false;
}

bool TDecForm::event(QEvent* event) {
  // Hints live in tool tips; the status bar shows them only through
  // DisplayHint, never as QMainWindow's status tips.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

// The editor's policy Qt::NoContextMenu leaves the event to its parents, so a right click in the
// text arrives here too.
void TDecForm::contextMenuEvent(QContextMenuEvent* event) {
  if (FRunning) return;
  PopupMenu1->popup(event->globalPos());
}

// ------------------------------------------------------------------ start and close

void TDecForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event again whenever the window is shown after being hidden; the start-up work
  // must run once. The flag is set before FormShow, so a show event during it does not start it
  // again.
  if (FShown) return;
  FShown = true;
  if (FStartup) FormShow();
}

void TDecForm::FormShow() {
  // A message box opens over the window only once the window stands in its
  // place on the screen: the settings' problems wait for it, and so does
  // the file named on the command line, whose detection run shows in the
  // window then.
  FAwaitingPlace = true;
  // An error found here reaches ReportError, which holds its box back while FAwaitingPlace is set;
  // the flag must therefore be up before this call.
  ApplySettingsOnShow(*Panel2, *this);
  RunWhenPlaced(*this, [this] {
    FAwaitingPlace = false;
    LoadCommandLineFile();
  });
}

void TDecForm::LoadCommandLineFile() {
  const QString name = FileNameFromCommandLine(CommandLineFromArgs(FArguments));
  if (!name.isEmpty()) LoadAndImport(name);
}

void TDecForm::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    // Not in the middle of a run: stop the search and close once it is over.
    event->ignore();
    // Clearing Searching asks the run to stop. RunDetection then finds this flag once the run has
    // returned and closes the window again.
    FCloseRequested = true;
    EncFun::Searching = false;
    return;
  }
  if (FStartup) StoreSettingsOnClose(*Panel2, *this);
  // A QPointer to a hint that is already gone is null, and deleting null does nothing.
  delete FDragHint;
  if (FProgress) FProgress->hide();
  event->accept();
}

// The focus is noted before the window is disabled, since disabling takes it away from the widget
// that had it.
void TDecForm::BeginRunLook() {
  FFocusBeforeRun = QApplication::focusWidget();
  setEnabled(false);
  // The menu's shortcuts belong to the window; they rest with it.
  for (QAction* action : actions()) action->setEnabled(false);
}

// Undoes BeginRunLook. It enables all of the window's actions without restoring earlier states, so
// an action disabled for another reason would come out enabled. The window is enabled before
// setFocus, because a disabled widget cannot take the focus.
void TDecForm::EndRunLook() {
  for (QAction* action : actions()) action->setEnabled(true);
  setEnabled(true);
  activateWindow();
  // The editor gets the focus when the earlier widget has been deleted, belonged to another
  // window, or there was none.
  QWidget* focus = FFocusBeforeRun && FFocusBeforeRun->window() == this ? FFocusBeforeRun.data() : Editor;
  focus->setFocus();
}

// Recodes the text in place and returns when the run is over. A call made during a run returns
// false and leaves its text untouched.
bool TDecForm::RunDetection(std::string& text) {
  if (FRunning) return false;
  FRunning = true;
  EncFun::DetectAndRecode(text, *FRunHost);
  FRunning = false;
  if (FCloseRequested) {
    FCloseRequested = false;
    // Queued, not called directly, so that the caller can first finish its work with the text.
    // FRunning is already false by then, or closeEvent would refuse again.
    QTimer::singleShot(0, this, &QWidget::close);
  }
  return true;
}

// ------------------------------------------------------------------ settings host

QFont TDecForm::EditorFont() const { return Editor->font(); }

QColor TDecForm::EditorTextColor() const { return FEditorTextColor; }

void TDecForm::SetEditorFont(const QFont& font, const QColor& color) {
  Editor->setFont(WithFixedPitchFallback(font));
  // Stored as given, even when invalid. An invalid colour stands for the application's own text
  // colour, and EditorTextColor hands it back unchanged, not the colour it was resolved to.
  FEditorTextColor = color;
  QPalette pal = Editor->palette();
  const QColor text = color.isValid() ? color : QApplication::palette().color(QPalette::Text);
  pal.setColor(QPalette::Text, text);
  Editor->setPalette(pal);
}

void TDecForm::ClearEditor() { Editor->clear(); }

// Mixes two measures on purpose: pos() is the corner of the frame, size() the area inside it.
// SetWindowBounds takes the same form; geometry() would give the inner corner instead.
QRect TDecForm::WindowBounds() const { return QRect(pos(), size()); }

void TDecForm::SetWindowBounds(const QRect& bounds) { FFramePlacement->Place(bounds); }

// Includes the frame; without a progress window the result is an invalid QSize, -1 by -1.
QSize TDecForm::ProgressWindowSize() const { return FProgress ? FProgress->frameGeometry().size() : QSize(); }

void TDecForm::MoveProgressWindow(const QPoint& topLeft) {
  if (FProgress) FProgress->move(topLeft);
}

void TDecForm::ReportError(const QString& message) {
  if (FAwaitingPlace) {
    // The message is captured by value: the box opens after this call has returned, when the
    // caller's string may be gone.
    RunWhenPlaced(*this, [this, message] { Dialogs().ShowError(this, message); });
  } else {
    Dialogs().ShowError(this, message);
  }
}
