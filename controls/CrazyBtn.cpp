#include "CrazyBtn.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

#include <algorithm>
#include <vector>

namespace {

// Every live button in creation order: a radio group is walked in this order,
// filtered by owner and group index.
std::vector<TCrazyBtn*>& AllButtons() {
  static std::vector<TCrazyBtn*> buttons;
  return buttons;
}

}  // namespace

TCrazyBtn::TCrazyBtn(QWidget* parent, QObject* owner) : QWidget(parent), FOwner(owner) {
  resize(75, 25);
  // Moves without a pressed button arrive only with tracking on; the hover
  // look depends on them.
  setMouseTracking(true);
  // Focus comes from a press (AcceptFocus), never from the tab chain.
  setFocusPolicy(Qt::NoFocus);
  FCaptionColor = FFontColor;
  AllButtons().push_back(this);
}

TCrazyBtn::~TCrazyBtn() {
  if (FDragging) QGuiApplication::restoreOverrideCursor();
  auto& all = AllButtons();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

QObject* TCrazyBtn::Owner() const { return FOwner ? FOwner.data() : window(); }

void TCrazyBtn::setOwner(QObject* owner) { FOwner = owner; }

// --- Properties ---------------------------------------------------------------

void TCrazyBtn::setRaised(bool value) {
  const TBevelCut normal = value ? TBevelCut::Raised : TBevelCut::None;
  if (normal == FNormalBevel) return;
  FNormalBevel = normal;
  SetOuterBevel(FDown ? TBevelCut::Lowered : FNormalBevel);
}

void TCrazyBtn::setHiColor(const QColor& value) {
  if (value == FHiColor) return;
  FHiColor = value;
  if (FCapture) SetCaptionColor(value);
}

void TCrazyBtn::setDownColor(const QColor& value) {
  if (value == FDownColor) return;
  FDownColor = value;
  if (FDown) SetCaptionColor(value);
}

void TCrazyBtn::setFontColor(const QColor& value) {
  if (value == FFontColor) return;
  FFontColor = value;
  if (!FDown && !FCapture) SetCaptionColor(value);
}

void TCrazyBtn::setGroupIndex(int value) {
  FGroupIndex = value;
  if (value == 0) setDown(false);
}

void TCrazyBtn::setDown(bool value) {
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  if (value) {
    // The click handler sees the group as it was: the previous button is
    // still Down and this one is not.
    QPointer<TCrazyBtn> self(this);
    emit OnClick(this);
    if (self) Select();
  } else {
    FDown = false;
    SetOuterBevel(FNormalBevel);
    SetCaptionColor(FFontColor);
  }
}

void TCrazyBtn::setDragAccept(bool value) {
  if (value == FDragAccept) return;
  FDragAccept = value;
  if (value) {
    SetCaptionColor(FHiColor);
    SetInnerBevel(TBevelCut::Lowered);
    SetOuterBevel(TBevelCut::Raised);
  } else {
    SetInnerBevel(TBevelCut::None);
    // A Down button goes back to its Down look, not to the normal one.
    SetCaptionColor(FDown ? FDownColor : FFontColor);
    SetOuterBevel(FDown ? TBevelCut::Lowered : FNormalBevel);
  }
}

void TCrazyBtn::setCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  update();
}

void TCrazyBtn::setBevelWidth(int value) {
  value = std::max(value, 1);
  if (value == FBevelWidth) return;
  FBevelWidth = value;
  update();
}

void TCrazyBtn::setBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  update();
}

QColor TCrazyBtn::Color() const { return FColor.isValid() ? FColor : palette().color(QPalette::Button); }

void TCrazyBtn::setColor(const QColor& value) {
  if (value == FColor) return;
  FColor = value;
  update();
}

// --- Groups -------------------------------------------------------------------

void TCrazyBtn::Select() {
  if (FGroupIndex == 0 || FDown) return;
  QObject* owner = Owner();
  // A copy: a handler may create or destroy buttons, but setDown(false)
  // fires nothing, so the walk itself runs no foreign code.
  const std::vector<TCrazyBtn*> buttons = AllButtons();
  for (TCrazyBtn* b : buttons) {
    if (b->FGroupIndex != FGroupIndex || b->Owner() != owner) continue;
    b->setDown(false);
    b->FHot = false;
  }
  SetOuterBevel(TBevelCut::Lowered);
  SetCaptionColor(FDownColor);
  FDown = true;
  emit OnSelect(this);
}

// --- Look -----------------------------------------------------------------------

void TCrazyBtn::SetOuterBevel(TBevelCut value) {
  if (value == FOuterBevel) return;
  FOuterBevel = value;
  update();
}

void TCrazyBtn::SetInnerBevel(TBevelCut value) {
  if (value == FInnerBevel) return;
  FInnerBevel = value;
  update();
}

void TCrazyBtn::SetCaptionColor(const QColor& value) {
  if (value == FCaptionColor) return;
  FCaptionColor = value;
  update();
}

void TCrazyBtn::SetNormalLook() {
  SetOuterBevel(FNormalBevel);
  SetCaptionColor(FFontColor);
}

void TCrazyBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, Color());
  if (FBorderStyle == TBorderStyle::Single) {
    p.setPen(BorderColor());
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  QPalette pal = palette();
  pal.setColor(QPalette::Light, LightColor());
  pal.setColor(QPalette::Dark, ShadowColor());
  const int w = FBevelWidth;
  auto bevel = [&](TBevelCut cut) {
    if (cut == TBevelCut::None) return;
    qDrawShadePanel(&p, r, pal, cut == TBevelCut::Lowered, w, nullptr);
    r.adjust(w, w, -w, -w);
  };
  bevel(FOuterBevel);
  bevel(FInnerBevel);
  p.setPen(FCaptionColor);
  p.setFont(font());
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, FCaption);
}

// --- Mouse --------------------------------------------------------------------

bool TCrazyBtn::ClickConnected() const {
  static const QMetaMethod click = QMetaMethod::fromSignal(&TCrazyBtn::OnClick);
  return isSignalConnected(click);
}

// The common step of press, move and release: the look follows the pointer,
// and leaving with the left button held starts a drag.
void TCrazyBtn::TrackMouse(bool pressed, QPoint pos) {
  const bool inside = rect().contains(pos);
  FInside = inside;
  const bool hot = inside || pressed;
  if (!FDown) {
    if (hot != FHot) SetCaptionColor(hot ? FHiColor : FFontColor);
    if (!inside)
      SetOuterBevel(FNormalBevel);
    else
      SetOuterBevel(pressed ? TBevelCut::Lowered : TBevelCut::Raised);
  }
  if (FCanDrag && pressed && !inside) {
    FHot = false;
    BeginDrag(mapToGlobal(pos));
  } else {
    SetCapture(hot);
    FHot = hot;
  }
}

void TCrazyBtn::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FIgnoreUntilRelease = false;
  QPointer<TCrazyBtn> self(this);
  if (FGroupIndex != 0) setDown(true);  // OnClick and OnSelect, when not Down
  if (!self) return;
  TrackMouse(true, event->position().toPoint());
  if (FAcceptFocus && self) setFocus(Qt::MouseFocusReason);
}

// The second press of a double click is a press like the first.
void TCrazyBtn::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TCrazyBtn::mouseMoveEvent(QMouseEvent* event) {
  if (FIgnoreUntilRelease) return;
  if (FDragging) {
    DragTo(event->globalPosition().toPoint());
    return;
  }
  TrackMouse(event->buttons().testFlag(Qt::LeftButton), event->position().toPoint());
}

void TCrazyBtn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (FIgnoreUntilRelease) {
    FIgnoreUntilRelease = false;
    return;
  }
  if (FDragging) {
    EndDrag(event->globalPosition().toPoint(), true);
    return;
  }
  TrackMouse(false, event->position().toPoint());
  if (FInside && !FDown && ClickConnected()) {
    // Back to normal although the pointer is still over the button: the
    // handler may take a while, and the next move brings the hover back.
    SetNormalLook();
    FHot = false;
    emit OnClick(this);
  }
}

// Qt sends no move once the pointer has left the window, so leaving counts as
// a move to the outside (while no button is held; a held button keeps the
// mouse and sees the moves itself).
void TCrazyBtn::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (FDragging || FIgnoreUntilRelease) return;
  if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) return;
  if (FHot || FInside || FCapture) TrackMouse(false, QPoint(-1, -1));
}

void TCrazyBtn::keyPressEvent(QKeyEvent* event) {
  if (FDragging && event->key() == Qt::Key_Escape) {
    EndDrag(QCursor::pos(), false);
    FIgnoreUntilRelease = true;
    return;
  }
  QWidget::keyPressEvent(event);
}

// Hidden or disabled, the button loses the pointer: a drag in progress ends
// without a drop and the look goes back to normal.
void TCrazyBtn::ResetMouseState() {
  if (FDragging) {
    EndDrag(QCursor::pos(), false);
    FIgnoreUntilRelease = true;
  }
  if (!FDown && !FDragAccept) SetNormalLook();
  FHot = false;
  FInside = false;
  SetCapture(false);
}

void TCrazyBtn::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && !isEnabled()) ResetMouseState();
}

void TCrazyBtn::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ResetMouseState();
}

// --- Drag ---------------------------------------------------------------------
// QDrag needs the platform's drag machinery; this drag stays inside one
// window: the pressed button keeps the mouse, finds the button under the
// pointer and tells it about the drag itself.

TCrazyBtn* TCrazyBtn::ButtonAt(QPoint globalPos) const {
  QWidget* top = window();
  QWidget* w = top->childAt(top->mapFromGlobal(globalPos));
  while (w && w != top) {
    if (auto* b = qobject_cast<TCrazyBtn*>(w)) return b->isEnabled() ? b : nullptr;
    w = w->parentWidget();
  }
  return nullptr;
}

void TCrazyBtn::BeginDrag(QPoint globalPos) {
  FDragging = true;
  FDragTarget = nullptr;
  FDragAccepted = false;
  QGuiApplication::setOverrideCursor(Qt::ForbiddenCursor);
  QPointer<TCrazyBtn> self(this);
  emit OnStartDrag(this);
  if (self && FDragging) DragTo(globalPos);
}

void TCrazyBtn::DragTo(QPoint globalPos) {
  static const QMetaMethod over = QMetaMethod::fromSignal(&TCrazyBtn::OnDragOver);
  TCrazyBtn* target = ButtonAt(globalPos);
  DragState state = DragState::Over;
  if (target != FDragTarget) {
    if (TCrazyBtn* old = FDragTarget) {
      bool ignored = false;
      emit old->OnDragOver(old, this, old->mapFromGlobal(globalPos), DragState::Leave, ignored);
    }
    FDragTarget = target;
    FDragAccepted = false;
    state = DragState::Enter;
  }
  if (target) {
    bool accept = target->isSignalConnected(over);
    emit target->OnDragOver(target, this, target->mapFromGlobal(globalPos), state, accept);
    FDragAccepted = accept && FDragTarget == target;
  }
  if (FDragging) QGuiApplication::changeOverrideCursor(FDragAccepted ? QCursor(FDragCursor) : QCursor(Qt::ForbiddenCursor));
}

void TCrazyBtn::EndDrag(QPoint globalPos, bool drop) {
  if (!FDragging) return;
  FDragging = false;
  QGuiApplication::restoreOverrideCursor();
  QPointer<TCrazyBtn> target = FDragTarget;
  const bool dropped = drop && FDragAccepted && target;
  FDragTarget = nullptr;
  FDragAccepted = false;
  QPointer<TCrazyBtn> self(this);
  // The target is left first, then dropped on.
  if (target) {
    bool ignored = false;
    emit target->OnDragOver(target, this, target->mapFromGlobal(globalPos), DragState::Leave, ignored);
  }
  if (dropped && target) emit target->OnDragDrop(target, this, target->mapFromGlobal(globalPos));
  if (!self) return;
  // Whatever happened, this button no longer follows the pointer.
  if (!FDown) SetNormalLook();
  FHot = false;
  FInside = false;
  SetCapture(false);
  emit OnEndDrag(this, dropped ? target.data() : nullptr);
}
