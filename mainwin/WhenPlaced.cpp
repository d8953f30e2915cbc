#include "WhenPlaced.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <utility>

namespace {

// Holds the works of one window until it is placed; a child of the window,
// so that it goes with it.
class TPlacedWatch : public QObject {
  Q_OBJECT
 public:
  explicit TPlacedWatch(QWidget& window) : QObject(&window) {
    if (QWindow* handle = window.windowHandle()) handle->installEventFilter(this);
    QTimer::singleShot(kPlacedWaitMs, this, &TPlacedWatch::Run);
  }

  void Add(std::function<void()> work) { FWorks.push_back(std::move(work)); }
  bool Waiting() const { return !FRan; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Queued: a stored place is corrected for the frame on the same exposure.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
      QTimer::singleShot(0, this, &TPlacedWatch::Run);
    return false;
  }

 private:
  void Run() {
    if (FRan) return;
    FRan = true;
    // A work may open a modal box, and its event loop may close the window
    // (and this with it); a call of RunWhenPlaced meanwhile finds the
    // window on the screen and runs its work at once.
    const QPointer<TPlacedWatch> alive(this);
    while (alive && !FWorks.empty()) {
      const std::function<void()> work = std::move(FWorks.front());
      FWorks.pop_front();
      work();
    }
    if (alive) deleteLater();
  }

  std::deque<std::function<void()>> FWorks;
  bool FRan = false;
};

}  // namespace

void RunWhenPlaced(QWidget& window, std::function<void()> work) {
  for (TPlacedWatch* watch : window.findChildren<TPlacedWatch*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (watch->Waiting()) {
      watch->Add(std::move(work));
      return;
    }
  }
  const QWindow* handle = window.windowHandle();
  if (!window.isVisible() || handle == nullptr || handle->isExposed()) {
    work();
    return;
  }
  (new TPlacedWatch(window))->Add(std::move(work));
}

#include "WhenPlaced.moc"
