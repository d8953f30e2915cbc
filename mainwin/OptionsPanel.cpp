/*
 * Builds the two-page settings panel and keeps its controls in step with each other. A chosen list
 * row switches the page, a detection run takes its settings through ReadOptionControls, and other
 * changes leave as signals. The depth passes between the edit box and TUpDown in both directions;
 * because the box's textChanged signal comes straight back, SetPosition updates its state before
 * it writes the box. Hint settings are dynamic properties on container widgets, looked up by one
 * application-wide filter at each tool-tip event.
 */
#include "OptionsPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "CrazyBtn.h"
#include "Help.h"

namespace {

// A whole number from 1 to 10, or nothing.
bool ParseDepth(const QString& text, int& depth) {
  bool ok = false;
  // Surrounding spaces are allowed: " 7 " gives 7. "12", "0", an empty text and numbers too big
  // for an int fail and leave depth as it was.
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok || value < kMinDepth || value > kMaxDepth) return false;
  depth = value;
  return true;
}

}  // namespace

// ------------------------------------------------------------------ TUpDown

TUpDown::TUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), FBuddy(buddy) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  FUp = new QToolButton(this);
  FDown = new QToolButton(this);
  for (QToolButton* arrow : {FUp, FDown}) {
    arrow->setArrowType(arrow == FUp ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(arrow);
  }
  connect(FUp, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(FDown, &QToolButton::clicked, this, [this] { StepBy(-1); });
  connect(FBuddy, &QLineEdit::textChanged, this, &TUpDown::BuddyTextChanged);
  // Text that is not a valid depth gives way to the depth in force once the
  // user leaves the box, so that the box never shows a depth that is not used.
  connect(FBuddy, &QLineEdit::editingFinished, this, [this] {
    int depth = 0;
    // BuddyTextChanged has already put a valid number into FPosition, so leaving the box only has
    // to settle it.
    if (ParseDepth(FBuddy->text(), depth))
      FSettled = FPosition;
    else
      FBuddy->setText(QString::number(FSettled));
  });
  FBuddy->installEventFilter(this);
  FBuddy->setText(QString::number(FPosition));
}

// Moves the position without touching the box, so that typing is not rewritten under the cursor; a
// real change is still signalled.
void TUpDown::SetPositionQuietly(int position) {
  if (position == FPosition) return;
  FPosition = position;
  emit PositionChanged(FPosition);
}

// Values out of range stop at the limits: 15 becomes 10. Position and settled value come first
// because setText runs BuddyTextChanged at once; it then finds the same number and sends no second
// signal.
void TUpDown::SetPosition(int position) {
  SetPositionQuietly(qBound(kMinDepth, position, kMaxDepth));
  FSettled = FPosition;
  FBuddy->setText(QString::number(FPosition));
}

void TUpDown::SetBuddyText(const QString& text) {
  // Runs BuddyTextChanged first, which moves the position for a valid number. With 4 settled, "12"
  // leaves the position at 4 and the lines below put "4" back into the box.
  FBuddy->setText(text);
  int depth = 0;
  if (ParseDepth(text, depth))
    FSettled = depth;
  else
    FBuddy->setText(QString::number(FSettled));
}

// Steps from the position in force, not from the box: with 4 settled and letters in the box, a
// step up gives 5.
void TUpDown::StepBy(int delta) { SetPosition(FPosition + delta); }

// While the user types, a valid number is in force at once, and text that is
// not one (a half-typed "12", letters, an empty box) puts back the depth
// from before the typing, never the digits typed so far.
void TUpDown::BuddyTextChanged(const QString& text) {
  int depth = 0;
  // With 4 settled, typing "1" puts 1 in force, going on to "12" returns to 4, and deleting the 2
  // gives 1 again.
  SetPositionQuietly(ParseDepth(text, depth) ? depth : FSettled);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FBuddy && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      StepBy(key == Qt::Key_Up ? 1 : -1);
      // Consumed here, so the edit box does not handle the arrow key as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ page list

namespace {

// Paints the pixels from a to b on one row or column, b itself excluded, as
// a line segment of the old canvas does.
void Segment(QPainter& painter, QPoint a, QPoint b, const QColor& color) {
  if (a == b) return;
  if (a.y() == b.y()) {
    const int step = b.x() > a.x() ? 1 : -1;
    // Going left from x = 5 to x = 2 the last painted pixel is 3, so 3 to 5 are filled; going
    // right from 2 to 5 fills 2 to 4. A line that is not horizontal is taken as vertical at a.x().
    const int last = b.x() - step;
    painter.fillRect(QRect(QPoint(qMin(a.x(), last), a.y()), QPoint(qMax(a.x(), last), a.y())),
                     color);
  } else {
    const int step = b.y() > a.y() ? 1 : -1;
    const int last = b.y() - step;
    painter.fillRect(QRect(QPoint(a.x(), qMin(a.y(), last)), QPoint(a.x(), qMax(a.y(), last))),
                     color);
  }
}

void TextAt(QPainter& painter, int x, int y, const QString& text, const QColor& color) {
  painter.setPen(color);
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

}  // namespace

void DrawPageItem(QPainter& painter, const QRect& rect, const QString& text, bool selected,
                  bool focused, const QFont& font, const QColor& buttonFace) {
  // Edges as the old canvas counts them: right and bottom lie just outside.
  const int left = rect.left();
  const int top = rect.top();
  const int right = rect.left() + rect.width();
  const int bottom = rect.top() + rect.height();

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setFont(font);
  // Centres the text: in an item 24 high, a font 14 high starts 5 below the top.
  const int offset = (bottom - top - painter.fontMetrics().height()) / 2;
  const QString caption = selected ? text + QLatin1Char(':') : text;

  painter.fillRect(rect, selected ? buttonFace : kPageListBack);
  QColor fontColor = selected ? QColor(Qt::black) : QColor(Qt::white);
  if (selected) {
    // A frame two pixels wide, open on the right: the tab joins the page.
    Segment(painter, {right, top}, {left, top}, kPageListGrey);
    // Each segment leaves out its end point, where the next one starts, so a corner pixel takes
    // the colour of the segment that starts on it.
    Segment(painter, {left, top}, {left, bottom - 1}, kPageListGrey);
    Segment(painter, {left, bottom - 1}, {right, bottom - 1}, Qt::white);
    Segment(painter, {right, top + 1}, {left + 1, top + 1}, Qt::white);
    Segment(painter, {left + 1, top + 1}, {left + 1, bottom - 2}, Qt::white);
    Segment(painter, {left + 1, bottom - 2}, {right, bottom - 2}, kPageListGrey);
    if (focused) {
      QPen dots(Qt::black);
      dots.setStyle(Qt::DotLine);
      painter.setPen(dots);
      painter.drawRect(QRect(QPoint(left + 4, top + 4), QPoint(right - 3, bottom - 5)));
    }
  } else {
    Segment(painter, {right - 1, top}, {right - 1, bottom}, Qt::white);
    // A white copy one pixel right and down goes first; the grey text drawn over it at the end
    // then looks embossed.
    TextAt(painter, left + 7, top + offset + 1, caption, fontColor);
    fontColor = kPageListGrey;
  }
  TextAt(painter, left + 6, top + offset, caption, fontColor);
  painter.restore();
}

void TPageItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  DrawPageItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
               option.state.testFlag(QStyle::State_Selected),
               option.state.testFlag(QStyle::State_HasFocus), option.font,
               option.palette.color(QPalette::Button));
}

QSize TPageItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& /*index*/) const {
  const int listHeight = option.widget != nullptr ? option.widget->height() : 0;
  // The panel is 50 high with margins of 1, so the list gets 48 and each item 24.
  return {option.rect.width(), TPageList::ItemHeight(listHeight)};
}

TPageList::TPageList(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TPageItemDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSpacing(0);
  setUniformItemSizes(false);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, kPageListBack);
  colours.setColor(QPalette::Window, kPageListBack);
  colours.setColor(QPalette::Text, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
}

// sizeHint depends on the list's height, so a resize without a new layout would leave the items at
// their old height.
void TPageList::resizeEvent(QResizeEvent* event) {
  QListWidget::resizeEvent(event);
  // Item heights follow the list's height.
  scheduleDelayedItemsLayout();
}

// ------------------------------------------------------------------ pop-up hints

namespace {

const char* const kPopupHintsProperty = "kvPopupHints";

class THintFilter : public QObject {
 public:
  using QObject::QObject;
  // True swallows the tool-tip event before the widget sees it. The lookup happens at each event,
  // so a changed setting takes effect at once.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTip && watched->isWidgetType() &&
        !PopupHintsOn(static_cast<QWidget*>(watched)))
      return true;
    return false;
  }
};

void EnsureHintFilter() {
  static QPointer<THintFilter> filter;
  if (filter || qApp == nullptr) return;
  filter = new THintFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

void SetPopupHints(QWidget* container, bool on) {
  // Containers kept through a QPointer arrive as null once destroyed and are passed over.
  if (container == nullptr) return;
  EnsureHintFilter();
  container->setProperty(kPopupHintsProperty, on);
  // The filter stops only new hints; one already on the screen has to be hidden here.
  if (!on) QToolTip::hideText();
}

// The nearest setting decides, even against a container further out. An unset property is an
// invalid QVariant, which tells it apart from a stored false, and with no setting up to the top
// hints are on.
bool PopupHintsOn(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant on = w->property(kPopupHintsProperty);
    if (on.isValid()) return on.toBool();
  }
  return true;
}

// ------------------------------------------------------------------ TOptionsPanel

namespace {

// Widens a control that the desktop's font makes longer than its place, up
// to the room before the next control.
void FitWidth(QWidget* control, int room) {
  // Never narrows: at width 145 and room 150, a wanted 160 gives 150 and a wanted 120 leaves 145.
  const int wanted = qMin(control->sizeHint().width(), room);
  if (wanted > control->width()) control->resize(wanted, control->height());
}

}  // namespace

TOptionsPanel::TOptionsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel2"));
  setFixedHeight(50);
  // The controls are placed for a small 11-pixel font; a larger desktop font
  // would run them into one another.
  QFont small = font();
  small.setPixelSize(11);
  // Set before the pages are built, because FitWidth measures the controls in the font they
  // inherit from the panel.
  setFont(small);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);

  ListBox1 = new TPageList(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setFixedWidth(99);
  ListBox1->addItems({QStringLiteral("Распознавание"), QStringLiteral("Дополнительно")});
  ListBox1->setToolTip(QStringLiteral("Переключение между страницами панели настройки"));
  row->addWidget(ListBox1);

  Noteb = new QStackedWidget(this);
  Noteb->setObjectName(QStringLiteral("Noteb"));
  Page0 = new QWidget(Noteb);
  Page1 = new QWidget(Noteb);
  Noteb->addWidget(Page0);
  Noteb->addWidget(Page1);
  row->addWidget(Noteb, 1);
  SetHelpContext(Page0, kHelpRecognitionPage);
  SetHelpContext(Page1, kHelpMorePage);

  BuildPage0();
  BuildPage1();

  // Chosen before the signals are connected, so building the panel takes no focus.
  ListBox1->setCurrentRow(0);
  Noteb->setCurrentIndex(0);
  // ListBox1Click: a click, also on the item already chosen, or a move with
  // the keys.
  const auto listBox1Click = [this] {
    const int page = ListBox1->currentRow();
    if (page < 0) return;
    Noteb->setCurrentIndex(page);
    (page == 0 ? CheckBox1 : CheckBox4)->setFocus(Qt::OtherFocusReason);
  };
  connect(ListBox1, &QListWidget::currentRowChanged, this, listBox1Click);
  // A click on another row fires both signals, and the second run repeats the same result; a click
  // on the current row fires only this one.
  connect(ListBox1, &QListWidget::itemClicked, this, listBox1Click);

  InstallHelpKey();
  hide();
}

void TOptionsPanel::BuildPage0() {
  // room is what lies between the box and its right-hand neighbour: the one at x = 240 may grow to
  // 112, up to the slider at 352.
  auto check = [this](const QString& caption, const QString& hint, QRect where, int room) {
    auto* box = new QCheckBox(caption, Page0);
    box->setGeometry(where);
    FitWidth(box, room);
    box->setToolTip(hint);
    box->setChecked(true);
    return box;
  };
  CheckBox1 = check(QStringLiteral("Автоподбор &кодировки"),
                    QStringLiteral("Автоподбор кодировки при вставке"), {8, 4, 145, 17}, 150);
  CheckBox2 = check(QStringLiteral("С &учетом регистра"),
                    QStringLiteral("Учет прописных/строчных букв при подборе кодировки"),
                    {8, 25, 137, 17}, 150);
  CheckBox3 = check(QStringLiteral("&Лексика"),
                    QStringLiteral("Подбор кодировки  по наиболее употребительным словам"),
                    {160, 25, 80, 17}, 80);
  CheckBox5 = check(QStringLiteral("Огранич. длина"),
                    QStringLiteral("Ограничение длины проверяемого текста"), {240, 25, 105, 17},
                    112);

  const QString depthHint = QStringLiteral("Глубина вложений кодировок для подбора");
  Edit1 = new QLineEdit(Page0);
  Edit1->setGeometry(298, 4, 26, 21);
  Edit1->setTextMargins(0, 0, 0, 0);
  Edit1->setToolTip(depthHint);
  UpDn = new TUpDown(Edit1, Page0);
  UpDn->setGeometry(324, 4, 15, 21);
  UpDn->setToolTip(depthHint);
  UpDn->SetPosition(2);

  Label3 = new QLabel(QStringLiteral("Макс. &глубина вложения:"), Page0);
  Label3->move(160, 6);
  Label3->setBuddy(Edit1);

  Track = new QSlider(Qt::Vertical, Page0);
  Track->setGeometry(352, 1, 20, 44);
  Track->setRange(0, 4);
  Track->setSingleStep(1);
  Track->setPageStep(1);
  Track->setTickInterval(1);
  Track->setTickPosition(QSlider::TicksRight);
  // 0 (strict) at the top, 4 (soft) at the bottom; Up moves toward strict.
  Track->setInvertedAppearance(true);
  // Turns the keys round to match the drawing: Up from 2 gives 1, one step nearer the top.
  Track->setInvertedControls(true);
  Track->setValue(2);
  Track->setToolTip(QStringLiteral("Уровень строгости определения кодировки"));

  Label5 = new QLabel(QStringLiteral("С&трого"), Page0);
  Label5->move(375, 6);
  Label5->setBuddy(Track);
  Label7 = new QLabel(QStringLiteral("Мягко"), Page0);
  Label7->move(375, 27);

  // Two lines: the page has no room left for one.
  CheckBox6 = check(QStringLiteral("Сразу применять\nлучший вариант"),
                    QStringLiteral("Вставка, загрузка и распознавание сразу применяют лучший вариант "
                                   "второго распознавателя, а подбор кодировки идет, только когда он не уверен"),
                    {425, 8, 112, 30}, 118);
  CheckBox6->setChecked(false);
}

void TOptionsPanel::BuildPage1() {
  CheckBox4 = new QCheckBox(QStringLiteral("Панель статуса"), Page1);
  CheckBox4->setGeometry(8, 4, 105, 17);
  FitWidth(CheckBox4, 122);
  CheckBox4->setToolTip(QStringLiteral("Показывать/убирать панель статуса"));
  CheckBox4->setChecked(true);
  connect(CheckBox4, &QCheckBox::toggled, this, &TOptionsPanel::StatusBarToggled);

  HintBox = new QComboBox(Page1);
  HintBox->setGeometry(202, 1, 126, HintBox->sizeHint().height());
  HintBox->addItems({QStringLiteral("всплывающие"), QStringLiteral("на панели"),
                     QStringLiteral("не показывать")});
  // addItems has selected the first item by itself. Clearing that before the connection means no
  // signal goes out now, and the first real choice, even of item 0, is reported as a change.
  HintBox->setCurrentIndex(-1);
  HintBox->setToolTip(QStringLiteral("Где показываются подсказки"));
  connect(HintBox, &QComboBox::currentIndexChanged, this, &TOptionsPanel::ChangeHintDisplay);

  Label2 = new QLabel(QStringLiteral("&Подсказки:"), Page1);
  Label2->move(132, 5);
  Label2->setBuddy(HintBox);

  Label1 = new QLabel(QStringLiteral("Типы файлов:"), Page1);
  Label1->move(7, 27);
  Edit2 = new QLineEdit(Page1);
  Edit2->setGeometry(88, 24, 240, 21);
  Edit2->setToolTip(QStringLiteral("Фильтры в диалогах загрузки и сохранения файлов"));
  connect(Edit2, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Stored before the signal, so that a receiver calling DialogFilter gets the new text.
    FDialogFilter = text;
    emit FilterChanged(text);
  });

  auto button = [this](const QString& caption, const QString& hint, QRect where) {
    auto* b = new TCrazyBtn(Page1, this);
    b->setGeometry(where);
    b->setCaption(caption);
    b->setToolTip(hint);
    b->setRaised(false);
    b->setHiColor(QColor(255, 0, 255));
    b->setBevelWidth(2);
    b->setBorderStyle(TCrazyBtn::TBorderStyle::Single);
    return b;
  };
  FontBtn = button(QStringLiteral("Шрифт"), QStringLiteral("Изменение шрифта в окне редактирования"),
                   {335, 1, 72, 21});
  DefBtn = button(QStringLiteral("Исходные"), QStringLiteral("Восстановить стандартные параметры"),
                  {335, 24, 72, 21});
  connect(FontBtn, &TCrazyBtn::OnClick, this, &TOptionsPanel::FontClicked);
  connect(DefBtn, &TCrazyBtn::OnClick, this, &TOptionsPanel::DefaultsClicked);
}

EncFun::TOptionControls TOptionsPanel::ReadOptionControls() const {
  EncFun::TOptionControls controls;
  // Taken from TUpDown, not from the text of Edit1, so a half-typed or empty box still gives a
  // depth from 1 to 10.
  controls.Depth = UpDn->Position();
  controls.CaseSensitive = CheckBox2->isChecked();
  controls.UseLexicon = CheckBox3->isChecked();
  controls.Grade = Track->value();
  controls.LimitLength = CheckBox5->isChecked();
  return controls;
}

bool TOptionsPanel::Autodetect() const { return CheckBox1->isChecked(); }

bool TOptionsPanel::ApplyBest() const { return CheckBox6->isChecked(); }

int TOptionsPanel::HintMode() const { return HintBox->currentIndex(); }

bool TOptionsPanel::Toggle() {
  // isHidden tells whether the panel itself was hidden, so the answer holds even while the window
  // around it is not on the screen.
  setVisible(isHidden());
  return !isHidden();
}

// Works through currentRowChanged, whose handler switches Noteb and moves the focus; when the page
// is already current no signal comes and nothing moves.
void TOptionsPanel::ShowPage(int page) { ListBox1->setCurrentRow(page); }

void TOptionsPanel::AddHintContainer(QWidget* container) {
  if (container == nullptr || FHintContainers.contains(container)) return;
  FHintContainers.append(container);
  // A container added late gets the mode in force at once. With no mode chosen the index is -1,
  // which counts as no pop-up hints.
  SetPopupHints(container, HintMode() == kHintsPopup);
}

void TOptionsPanel::ChangeHintDisplay() {
  const bool popup = HintMode() == kHintsPopup;
  SetPopupHints(this, popup);
  for (const QPointer<QWidget>& container : FHintContainers) SetPopupHints(container, popup);
  // Sent last, so receivers find the new setting already applied to the panel and its containers.
  emit HintModeChanged(HintMode());
}

// Called with a checked item it clears CheckBox4, whose toggled signal then sends
// StatusBarToggled(false); if CheckBox4 is already in that state, nothing is sent.
void TOptionsPanel::N3Click(bool n3Checked) { CheckBox4->setChecked(!n3Checked); }
