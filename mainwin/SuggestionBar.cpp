/*
 * Builds a note-like strip of labels and buttons and fills it from a ranked list of readings. The
 * bar changes no text itself: the apply button and the menu entries only emit an index into the
 * last list shown, so the receiver has to keep its own list in the same order. The preview is
 * stored before it is fitted to the label, and fitted again whenever the bar is filled or resized.
 * The bar starts hidden, and an empty list hides it again.
 */
#include "SuggestionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "CrazyBtn.h"

namespace {

// Colours of the bar: a pale yellow note with a darker edge.
const QColor kBarBack(255, 250, 215);
const QColor kBarEdge(200, 190, 140);
const QColor kChainColor(90, 90, 90);

// Characters of a reading in the menu, where the chain follows on the right.
constexpr int kMenuChars = 40;

TCrazyBtn* BarButton(QWidget* parent, const QString& caption, const QString& hint) {
  auto* button = new TCrazyBtn(parent, parent);
  button->setCaption(caption);
  button->setToolTip(hint);
  button->setRaised(false);
  button->setCtl3D(false);
  button->setHiColor(Qt::blue);
  button->setAcceptFocus(false);
  const QFontMetrics metrics(button->font());
  button->setFixedSize(metrics.horizontalAdvance(caption) + 16, metrics.height() + 8);
  return button;
}

}  // namespace

TSuggestionBar::TSuggestionBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("SuggestionBar"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBarBack);
  colours.setColor(QPalette::WindowText, kBarEdge);
  setPalette(colours);
  // A child widget paints its Window colour only with this set. The labels inherit the palette, so
  // the loop below gives them text colours other than the edge's.
  setAutoFillBackground(true);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 2, 2);
  row->setSpacing(6);

  Intro = new QLabel(QStringLiteral("Возможно, текст читается так:"), this);
  Preview = new QLabel(this);
  Preview->setObjectName(QStringLiteral("SuggestionPreview"));
  Preview->setTextFormat(Qt::PlainText);
  // The text's width must not count in the layout, or a long preview would widen the bar; the
  // label takes the space that its stretch factor gives it.
  Preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont bold = Preview->font();
  bold.setBold(true);
  Preview->setFont(bold);
  ChainLabel = new QLabel(this);
  ChainLabel->setObjectName(QStringLiteral("SuggestionChain"));
  ChainLabel->setTextFormat(Qt::PlainText);
  ChainLabel->setToolTip(QStringLiteral("Цепочка преобразований, которая дает этот текст"));
  for (QLabel* label : {Intro, Preview, ChainLabel}) {
    QPalette text = label->palette();
    text.setColor(QPalette::WindowText, label == ChainLabel ? kChainColor : QColor(Qt::black));
    label->setPalette(text);
  }

  ApplyBtn = BarButton(this, QStringLiteral("Применить"), QStringLiteral("Заменить текст этим вариантом"));
  ApplyBtn->setObjectName(QStringLiteral("SuggestionApply"));
  MoreBtn = BarButton(this, QStringLiteral("Другие варианты"), QStringLiteral("Показать все варианты прочтения"));
  MoreBtn->setObjectName(QStringLiteral("SuggestionMore"));
  MoreMenu = new QMenu(this);
  MoreMenu->setObjectName(QStringLiteral("SuggestionMenu"));
  CloseBtn = new QToolButton(this);
  CloseBtn->setObjectName(QStringLiteral("SuggestionClose"));
  CloseBtn->setText(QStringLiteral("×"));
  CloseBtn->setToolTip(QStringLiteral("Оставить текст как есть"));
  CloseBtn->setAutoRaise(true);
  CloseBtn->setFocusPolicy(Qt::NoFocus);
  const int side = QFontMetrics(font()).height() + 8;
  CloseBtn->setFixedSize(side, side);

  row->addWidget(Intro);
  row->addWidget(Preview, 1);
  row->addWidget(ChainLabel);
  row->addWidget(ApplyBtn);
  row->addWidget(MoreBtn);
  row->addWidget(CloseBtn);

  // Index 0 is the reading in the preview, since ShowItems takes that from the front of the list.
  connect(ApplyBtn, &TCrazyBtn::OnClick, this, [this] { emit ApplyRequested(0); });
  connect(MoreBtn, &TCrazyBtn::OnClick, this,
          [this] { MoreMenu->popup(MoreBtn->mapToGlobal(QPoint(0, MoreBtn->height()))); });
  connect(CloseBtn, &QToolButton::clicked, this, &TSuggestionBar::CloseRequested);
  hide();
}

QString TSuggestionBar::OneLine(const QString& text, int chars) {
  QString line;
  bool space = false;
  for (const QChar c : text) {
    if (line.size() >= chars) {
      line += QChar(0x2026);
      return line;
    }
    if (c.isSpace() || c.category() == QChar::Other_Control) {
      // A space is only noted here and written before the next visible character, so blanks at
      // either end vanish: " a\r\n\tb " becomes "a b".
      space = !line.isEmpty();
      continue;
    }
    if (space) line += QLatin1Char(' ');
    space = false;
    line += c;
  }
  return line;
}

void TSuggestionBar::ShowItems(const std::vector<TItem>& items) {
  if (items.empty()) {
    hide();
    return;
  }
  FPreviewText = OneLine(items.front().Text);
  ChainLabel->setText(items.front().Chain.trimmed());
  // Clearing deletes the old actions along with their connections, so no stale index can be
  // emitted.
  MoreMenu->clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The chain follows the text on the same line (a shortcut column would
    // push long chains off a narrow screen); the action's data holds it.
    const QString chain = items[i].Chain.trimmed();
    QAction* action = MoreMenu->addAction(OneLine(items[i].Text, kMenuChars) + QStringLiteral("    ") + chain);
    action->setData(chain);
    const int index = static_cast<int>(i);
    connect(action, &QAction::triggered, this, [this, index] { emit ApplyRequested(index); });
  }
  // FPreviewText is set before this because showing can bring a resize event that reads it. The
  // explicit call afterwards covers a bar that was already visible and gets no resize.
  show();
  ElidePreview();
}

void TSuggestionBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  ElidePreview();
}

void TSuggestionBar::ElidePreview() {
  // Starting from the stored text rather than the label's lets a widened bar show more again.
  Preview->setText(Preview->fontMetrics().elidedText(FPreviewText, Qt::ElideRight, Preview->width()));
  Preview->setToolTip(FPreviewText);
}
