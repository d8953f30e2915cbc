// Work that waits until a top-level window stands where it stays on the
// screen. A window manager frames and places a new window only after Qt has
// shown it: a message box opened over the window before then is centred on
// where the window was before it was placed (near the screen's top-left
// corner), not on where the user sees it.
#pragma once

#include <functional>

class QWidget;

// Runs `work` at once when `window` is hidden or already on the screen.
// Otherwise it runs once the window is exposed, after the events that
// placed it have been handled (so that a stored place has been corrected
// for the frame first), or after kPlacedWaitMs when no exposure comes (a
// window started minimised). Works waiting on one window run one after
// another, in the order given; they are dropped if the window goes first.
inline constexpr int kPlacedWaitMs = 3000;
void RunWhenPlaced(QWidget& window, std::function<void()> work);
