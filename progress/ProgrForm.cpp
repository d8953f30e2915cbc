#include "ProgrForm.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Cp1251.h"
#include "CrazyBtn.h"

namespace {

const char* const kCaption = "Идет распознавание кодировки...";
const char* const kDetOpen = "Лучший результат >>";
const char* const kDetClose = "<< Лучший результат";

// The look of an 8-point dialog font; the first family present wins.
QFont DialogFont(int pixelSize) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Liberation Sans", "Nimbus Sans",
                    "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

// Client heights below which the buttons (closed) or the memo (open) would be
// cut off, at 96 pixels per inch. A tall window frame takes from the client
// area, never from these.
constexpr int kMinClientClosed = 101;
constexpr int kMinClientOpen = 206;

}  // namespace

// --- TChainPanel ----------------------------------------------------------------

TChainPanel::TChainPanel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
}

void TChainPanel::SetCaption(const QString& text) {
  ++FWrites;
  setText(text);
}

// --- TBevel -------------------------------------------------------------------

TBevel::TBevel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

// A raised frame: a shadow rectangle with a highlight one a pixel below and
// to the right of it.
void TBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  p.setPen(TCrazyBtn::ShadowColor());
  p.drawRect(0, 0, w - 2, h - 2);
  p.setPen(TCrazyBtn::LightColor());
  p.drawLine(1, 1, w - 3, 1);
  p.drawLine(1, 1, 1, h - 3);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(0, h - 1, w - 1, h - 1);
}

// --- TSearchAnimation ---------------------------------------------------------

TSearchAnimation::TSearchAnimation(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {
  FTimer->setInterval(kFrameInterval);
  connect(FTimer, &QTimer::timeout, this, &TSearchAnimation::NextFrame);
}

void TSearchAnimation::SetStopFrame(int frame) { FStopFrame = std::max(frame, 0); }

bool TSearchAnimation::Active() const { return FTimer->isActive(); }

void TSearchAnimation::Start() {
  FFrame = 0;
  FTimer->start();
  update();
}

void TSearchAnimation::Stop() { FTimer->stop(); }

void TSearchAnimation::NextFrame() {
  FFrame = FFrame >= FStopFrame ? 0 : FFrame + 1;
  update();
}

QSize TSearchAnimation::sizeHint() const { return {80, 50}; }

// Drawn on an 80 x 50 grid: an open folder with papers, and a magnifier that
// sweeps over it once per loop.
void TSearchAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(width() / 80.0, height() / 50.0);

  const QColor folderBack(214, 170, 60), folderFront(240, 200, 90), folderLine(150, 110, 30);
  // Back of the folder with its tab.
  QPainterPath back;
  back.moveTo(6, 16);
  back.lineTo(6, 44);
  back.lineTo(52, 44);
  back.lineTo(52, 16);
  back.lineTo(26, 16);
  back.lineTo(22, 11);
  back.lineTo(9, 11);
  back.closeSubpath();
  p.setPen(QPen(folderLine, 1));
  p.setBrush(folderBack);
  p.drawPath(back);
  // Papers.
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(130, 130, 130), 0.8));
  p.drawRect(QRectF(12, 14, 30, 22));
  p.drawRect(QRectF(16, 12, 30, 22));
  p.setPen(QPen(QColor(90, 110, 170), 1));
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(19, 16.5 + 3.5 * i), QPointF(i == 3 ? 33 : 42, 16.5 + 3.5 * i));
  // Front flap.
  QPainterPath front;
  front.moveTo(4, 26);
  front.lineTo(8, 44);
  front.lineTo(54, 44);
  front.lineTo(56, 26);
  front.closeSubpath();
  p.setPen(QPen(folderLine, 1));
  p.setBrush(folderFront);
  p.drawPath(front);

  // The magnifier glides right and back in one loop, bobbing a little.
  const double phase = 2 * std::numbers::pi * FFrame / (FStopFrame + 1);
  const QPointF lens(22 + 24 * (0.5 - 0.5 * std::cos(phase)), 25 - 5 * std::sin(phase));
  const double r = 9;
  p.setPen(QPen(QColor(60, 40, 20), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(lens + QPointF(r * 0.7, r * 0.7), lens + QPointF(r * 1.7, r * 1.7));
  p.setPen(QPen(QColor(70, 70, 80), 2));
  p.setBrush(QColor(190, 225, 255, 150));
  p.drawEllipse(lens, r, r);
  p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(lens.x() - 6, lens.y() - 6, 12, 12), 100 * 16, 70 * 16);
}

// --- TProgrForm -----------------------------------------------------------------

TProgrForm::TProgrForm(QWidget* parent, int pixelsPerInch)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
  if (pixelsPerInch > 0)
    FPixelsPerInch = pixelsPerInch;
  else if (const QScreen* s = screen())
    FPixelsPerInch = std::max(1, static_cast<int>(std::lround(s->logicalDotsPerInchY())));
  setWindowTitle(QString::fromUtf8(kCaption));
  setFont(DialogFont(Scaled(11)));
  move(200, 108);

  TChainPanel** panels[] = {&Panel1, &Panel2, &Panel3, &Panel4, &Panel5,
                            &Panel6, &Panel7, &Panel8, &Panel9, &Panel10};
  // Each field keeps a pixel free on either side, so that neighbours and the
  // frame never touch its text.
  const int margin = std::max(1, Scaled(1));
  const QFont chainFont = ChainFont(font(), Scaled(55) - 2 * margin);
  for (int i = 0; i < kChainPanelCount; ++i) {
    auto* panel = new TChainPanel(this);
    panel->setGeometry(Scaled(88 + 56 * (i % 5)), Scaled(i < 5 ? 12 : 31), Scaled(55), Scaled(18));
    panel->setContentsMargins(margin, 0, margin, 0);
    panel->setFont(chainFont);
    *panels[i] = panel;
  }
  Bevel1 = new TBevel(this);
  Bevel1->setGeometry(Scaled(4), Scaled(8), Scaled(367), Scaled(54));
  Bevel1->lower();

  Timer1 = new QTimer(this);
  Timer1->setInterval(kTimerInterval);
  connect(Timer1, &QTimer::timeout, this, &TProgrForm::Timer1Timer);

  Animate1 = new TSearchAnimation(this);
  Animate1->setGeometry(Scaled(6), Scaled(10), Scaled(80), Scaled(50));

  auto makeButton = [this](int left, const char* caption, const char* hint) {
    auto* btn = new TCrazyBtn(this, this);
    btn->setGeometry(Scaled(left), Scaled(68), Scaled(147), Scaled(29));
    btn->setCaption(QString::fromUtf8(caption));
    btn->setToolTip(QString::fromUtf8(hint));
    btn->setRaised(false);
    btn->setBevelWidth(2);
    btn->setBorderStyle(TCrazyBtn::TBorderStyle::Single);
    btn->setCtl3D(false);
    return btn;
  };
  StopBtn = makeButton(224, "Прервать", "Прервать распознавание");
  DetBtn = makeButton(4, kDetOpen, "Показать лучшую из проверенных кодировок");
  DetBtn->setHiColor(Qt::blue);
  DetBtn->setFont(DialogFont(Scaled(11)));
  connect(StopBtn, &TCrazyBtn::OnClick, this, &TProgrForm::StopBtnClick);
  connect(DetBtn, &TCrazyBtn::OnClick, this, &TProgrForm::DetBtnClick);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(Scaled(4), Scaled(103), Scaled(367), Scaled(100));
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  QPalette memoPalette = Memo1->palette();
  memoPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
  Memo1->setPalette(memoPalette);

  FormCreate();
}

TProgrForm::~TProgrForm() = default;

int TProgrForm::WindowHeight(bool bestShown, int dpi) { return dpi * (bestShown ? 233 : 127) / 96; }

QFont TProgrForm::ChainFont(const QFont& windowFont, int width) {
  int widest = 0;
  const auto fits = [&widest, width](const QFont& font) {
    const QFontMetrics metrics(font);
    widest = 0;
    for (int from = 0; from < EncFun::kCodeCount; ++from)
      for (int to = 0; to < EncFun::kCodeCount; ++to)
        widest = std::max(widest, metrics.horizontalAdvance(Win1251ToQString(
                                      EncFun::PairText(EncFun::CodeAt(from), EncFun::CodeAt(to)))));
    return widest <= width;
  };
  if (fits(windowFont)) return windowFont;
  // A narrow face keeps the height of the letters.
  for (const char* narrow : {"Arial Narrow", "Liberation Sans Narrow", "Nimbus Sans Narrow", "DejaVu Sans Condensed"}) {
    QFont font = windowFont;
    font.setFamilies({QString::fromLatin1(narrow)});
    if (QFontDatabase::hasFamily(font.family()) && fits(font)) return font;
  }
  QFont font = windowFont;
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  for (int size = pixels - 1; size >= 6; --size) {
    font.setPixelSize(size);
    if (fits(font)) break;
  }
  return font;
}

void TProgrForm::FormCreate() {
  FChainPanels = {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6, Panel7, Panel8, Panel9, Panel10};
  FBestShown = true;
  SetBestShown(false);
}

// The height counts the frame; the client area gets what the frame leaves,
// though never so little that the buttons or the memo are cut off. The frame
// is known only once the window manager has framed the window, which may be
// after the window is shown; event() sizes the window again then.
void TProgrForm::ApplyHeight() {
  const int minimum = Scaled(FBestShown ? kMinClientOpen : kMinClientClosed);
  const int client = std::max(WindowHeight(FBestShown, FPixelsPerInch) - FFrameHeight, minimum);
  setFixedSize(Scaled(375), client);
}

int TProgrForm::MeasureFrameHeight() const {
  return isVisible() ? std::max(0, frameGeometry().height() - geometry().height()) : 0;
}

bool TProgrForm::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::Show: {
      // The frame the window manager put around the window: kept for the
      // following shows, which then start at the right height.
      const int frame = MeasureFrameHeight();
      if (frame > 0 && frame != FFrameHeight) {
        FFrameHeight = frame;
        ApplyHeight();
      }
      break;
    }
    default:
      break;
  }
  return handled;
}

void TProgrForm::SetBestShown(bool value) {
  if (value == FBestShown) return;
  FBestShown = value;
  ApplyHeight();
  DetBtn->setCaption(QString::fromUtf8(value ? kDetClose : kDetOpen));
  if (value) ShowBest();
  Memo1->setVisible(value);
}

void TProgrForm::ClearMemo() { Memo1->clear(); }

void TProgrForm::ShowChain(const EncFun::TRecodeChain& chain) {
  if (!FTimerTicked) return;
  const std::size_t n = std::max(chain.size(), FShownChain.size()) / 2;
  for (std::size_t i = 0; i < n && i < FChainPanels.size(); ++i) {
    const std::string_view now = std::string_view(chain).substr(std::min(2 * i, chain.size()), 2);
    const std::string_view was = std::string_view(FShownChain).substr(std::min(2 * i, FShownChain.size()), 2);
    if (now == was) continue;
    FChainPanels[i]->SetCaption(now.size() < 2 ? QString() : Win1251ToQString(EncFun::PairText(now[0], now[1])));
  }
  FShownChain = chain;
  FTimerTicked = false;
}

void TProgrForm::ShowBest() {
  std::string text = EncFun::ReducedText.substr(0, EncFun::ReducedText.find('\0'));
  EncFun::ApplyChain(text, EncFun::BestResult.Chain);
  QString out = Win1251ToQString(EncFun::ChainText(EncFun::BestResult.Chain)) + '\n';
  const int limit = Memo1->width() - 20;
  const QFontMetrics metrics(font());
  QString line;
  int w = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::size_t k = space == std::string_view::npos ? rest.size() : space + 1;
    const QString word = Win1251ToQString(rest.substr(0, k));
    rest.remove_prefix(k);
    const int ww = metrics.horizontalAdvance(word);
    if (w + ww > limit) {
      out += '\n' + line;
      line = word;
      w = ww;
    } else {
      line += word;
      w += ww;
    }
  }
  Memo1->setPlainText(out + '\n' + line);
}

void TProgrForm::Timer1Timer() { FTimerTicked = true; }

void TProgrForm::StopBtnClick() { close(); }

void TProgrForm::DetBtnClick() { SetBestShown(!FBestShown); }

void TProgrForm::FormShow() {
  Timer1->start();
  FTimerTicked = true;
  Animate1->SetStopFrame(14);
  Animate1->Start();
}

// Every way of closing ends here: the close box, Stop, Escape and the run's
// own close, shown or not.
void TProgrForm::FormClose() {
  EncFun::Searching = false;
  Timer1->stop();
  Animate1->Stop();
}

void TProgrForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // a restore, not a show by the program
  FormShow();
}

void TProgrForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

// hide() and setVisible(false) skip the close event but stop the search all
// the same; a minimise (spontaneous) does not.
void TProgrForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) FormClose();
}

void TProgrForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TProgrForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  event->ignore();
}
