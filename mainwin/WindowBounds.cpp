/*
 * Turns a wanted window position and size into one that lies on a screen. AvailableScreenAreas
 * builds the list, ScreenAreaAt picks one area from it, and FitToArea limits the size before
 * FitPointToArea places it. No state is kept between calls.
 */
#include "WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// lo..hi, with lo winning when the range is empty.
std::int64_t Clamp(std::int64_t value, std::int64_t lo, std::int64_t hi) {
  return std::max(lo, std::min(value, hi));
}

bool Contains(const QRect& area, std::int64_t x, std::int64_t y) {
  // The far edges are exclusive: an area at 0 with width 640 holds x = 639 but not 640.
  return x >= area.left() && x < std::int64_t{area.left()} + area.width() && y >= area.top() &&
         y < std::int64_t{area.top()} + area.height();
}

}  // namespace

QRect ScreenAreaAt(const QList<QRect>& areas, std::int64_t x, std::int64_t y) {
  for (const QRect& area : areas)
    if (Contains(area, x, y)) return area;
  return areas.first();
}

QPoint FitPointToArea(std::int64_t x, std::int64_t y, QSize size, const QRect& area) {
  // Largest left edge that still fits: area 0, width 1920, window 800 gives 1120, so x = 1500
  // becomes 1120.
  const std::int64_t right = std::int64_t{area.left()} + area.width() - std::max(size.width(), 0);
  const std::int64_t bottom = std::int64_t{area.top()} + area.height() - std::max(size.height(), 0);
  return {static_cast<int>(Clamp(x, area.left(), right)), static_cast<int>(Clamp(y, area.top(), bottom))};
}

QRect FitToArea(const TStoredBounds& bounds, const QRect& area) {
  const QSize size(static_cast<int>(Clamp(bounds.Width, 1, std::max(area.width(), 1))),
                   static_cast<int>(Clamp(bounds.Height, 1, std::max(area.height(), 1))));
  return {FitPointToArea(bounds.Left, bounds.Top, size, area), size};
}

QList<QRect> AvailableScreenAreas() {
  QList<QRect> areas;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
  // Runs before the fallback test, so the result is never empty, as ScreenAreaAt requires.
  areas.removeIf([](const QRect& area) { return area.isEmpty(); });
  if (areas.isEmpty()) areas << QRect(0, 0, 640, 480);
  return areas;
}
