#include "CrazyBtn.h"

#include <QPainter>

// First cut: properties and painting only; mouse handling follows.

TCrazyBtn::TCrazyBtn(QWidget* parent, QObject* owner) : QWidget(parent), FOwner(owner) { resize(75, 25); }
TCrazyBtn::~TCrazyBtn() = default;
QObject* TCrazyBtn::Owner() const { return FOwner ? FOwner.data() : window(); }
void TCrazyBtn::setOwner(QObject* owner) { FOwner = owner; }
void TCrazyBtn::setRaised(bool value) { FNormalBevel = value ? TBevelCut::Raised : TBevelCut::None; }
void TCrazyBtn::setHiColor(const QColor& value) { FHiColor = value; }
void TCrazyBtn::setDownColor(const QColor& value) { FDownColor = value; }
void TCrazyBtn::setFontColor(const QColor& value) { FFontColor = value; }
void TCrazyBtn::setGroupIndex(int value) { FGroupIndex = value; }
void TCrazyBtn::setDown(bool value) { FDown = value && FGroupIndex != 0; }
void TCrazyBtn::setDragAccept(bool value) { FDragAccept = value; }
void TCrazyBtn::setCaption(const QString& value) { FCaption = value; update(); }
void TCrazyBtn::setBevelWidth(int value) { FBevelWidth = value; update(); }
void TCrazyBtn::setBorderStyle(TBorderStyle value) { FBorderStyle = value; update(); }
QColor TCrazyBtn::Color() const { return FColor.isValid() ? FColor : palette().color(QPalette::Button); }
void TCrazyBtn::setColor(const QColor& value) { FColor = value; update(); }
void TCrazyBtn::Select() {}
bool TCrazyBtn::HoldsMouse() const { return QWidget::mouseGrabber() == this; }
void TCrazyBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Color());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, FCaption);
}
void TCrazyBtn::mousePressEvent(QMouseEvent*) {}
void TCrazyBtn::mouseMoveEvent(QMouseEvent*) {}
void TCrazyBtn::mouseReleaseEvent(QMouseEvent*) {}
void TCrazyBtn::mouseDoubleClickEvent(QMouseEvent*) {}
void TCrazyBtn::leaveEvent(QEvent*) {}
void TCrazyBtn::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
void TCrazyBtn::changeEvent(QEvent* event) { QWidget::changeEvent(event); }
void TCrazyBtn::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }
void TCrazyBtn::TrackMouse(bool, QPoint) {}
void TCrazyBtn::SetOuterBevel(TBevelCut value) { FOuterBevel = value; }
void TCrazyBtn::SetInnerBevel(TBevelCut value) { FInnerBevel = value; }
void TCrazyBtn::SetCaptionColor(const QColor& value) { FCaptionColor = value; }
void TCrazyBtn::SetCapture(bool) {}
bool TCrazyBtn::ClickConnected() const { return false; }
void TCrazyBtn::BeginDrag(QPoint) {}
void TCrazyBtn::DragTo(QPoint) {}
void TCrazyBtn::EndDrag(QPoint, bool) {}
TCrazyBtn* TCrazyBtn::ButtonAt(QPoint) const { return nullptr; }
