// Stored window bounds brought onto a screen. The stored numbers come from a
// settings file that anyone can edit, so every sum here is done in 64 bits
// and every result lies inside the screen's available area.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

// The bounds as stored: left and top of the window's frame, width and height
// of its inside.
struct TStoredBounds {
  std::int64_t Left = 0;
  std::int64_t Top = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
};

// The available area (without panels and docks) of the screen that holds
// the point, else of the first area (the primary screen's). areas must not
// be empty.
QRect ScreenAreaAt(const QList<QRect>& areas, std::int64_t x, std::int64_t y);

// The bounds made to fit area: width and height at least 1 and at most the
// area's; then left and top moved, as little as needed, so that the window
// lies inside it.
QRect FitToArea(const TStoredBounds& bounds, const QRect& area);

// A window of size whose top-left corner is meant to be at (x, y), moved as
// little as needed to lie inside area (to its top-left corner when it is
// larger than the area).
QPoint FitPointToArea(std::int64_t x, std::int64_t y, QSize size, const QRect& area);

// The available areas of the application's screens, the primary first; one
// 640 x 480 area at 0, 0 when there is no screen.
QList<QRect> AvailableScreenAreas();
