// Puts a top-level window's frame, not its inside, at a stored position.
// Before a window is first shown nobody knows how thick the window manager's
// frame will be: Qt then places the inside at the point, and the frame ends
// up above and left of it. The window is moved once more when its frame
// becomes known, so that what is stored at close (the frame's position) is
// what was restored at start.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;
class QWindow;

class TFramePlacement : public QObject {
  Q_OBJECT
 public:
  explicit TFramePlacement(QWidget* window);

  // Frame's top-left corner at bounds.topLeft(), inside of bounds.size().
  void Place(const QRect& bounds);
  // A placement still waits for the window's frame.
  bool Pending() const { return FPending; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Correct();

  QPointer<QWidget> FWindow;
  QPointer<QWindow> FWatchedHandle;
  static constexpr int kPollInterval = 50;  // ms
  static constexpr int kPollTicks = 60;     // three seconds

  QPoint FFramePos;
  bool FPending = false;
  QTimer FTimer;
  int FTicks = 0;
};
