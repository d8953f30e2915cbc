#include "FramePlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

TFramePlacement::TFramePlacement(QWidget* window) : QObject(window), FWindow(window) {
  window->installEventFilter(this);
  FTimer.setInterval(kPollInterval);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    Correct();
    if (++FTicks >= kPollTicks) FPending = false;  // no frame is coming
    if (!FPending) FTimer.stop();
  });
}

void TFramePlacement::Place(const QRect& bounds) {
  FFramePos = bounds.topLeft();
  FPending = true;
  FWindow->resize(bounds.size());
  FWindow->move(FFramePos);
  // The frame becomes known when the window manager has framed the window:
  // usually by the time it is exposed, but no event says so for sure, so a
  // timer looks for a while too.
  FTicks = 0;
  FTimer.start();
  if (QWindow* handle = FWindow->windowHandle(); handle != nullptr && handle != FWatchedHandle) {
    handle->installEventFilter(this);
    FWatchedHandle = handle;
  }
  Correct();
}

// Once the window is on the screen with a frame, the frame goes where it was
// asked to be. A window without a frame is already right.
void TFramePlacement::Correct() {
  if (!FPending || !FWindow->isVisible()) return;
  QWindow* handle = FWindow->windowHandle();
  if (handle == nullptr) return;
  const QMargins frame = handle->frameMargins();
  // Not framed yet; while a window manager is still building the frame it
  // may report sizes that are not a frame's.
  if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) return;
  FPending = false;
  FTimer.stop();
  // The inside's place follows from the frame's, whatever Qt's own idea of
  // the frame is at this moment.
  const QPoint inside = FFramePos + QPoint(frame.left(), frame.top());
  if (FWindow->geometry().topLeft() != inside) FWindow->setGeometry(QRect(inside, FWindow->size()));
}

bool TFramePlacement::eventFilter(QObject* watched, QEvent* event) {
  if (FPending && (watched == FWindow || watched == FWatchedHandle)) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Expose:
      case QEvent::WindowActivate:
        Correct();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}
