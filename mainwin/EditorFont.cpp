/*
 * Adjusts a font in two ways around a face that may not be installed: one puts substitutes behind
 * it, the other replaces its name with the face Qt resolves it to.
 */
#include "EditorFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

// Installed fixed-pitch faces, the desktop's own first.
QStringList FixedPitchFaces() {
  QStringList faces;
  const QString system = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  for (const QString& face : {system, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                              QStringLiteral("Noto Sans Mono"), QStringLiteral("Courier New"),
                              QStringLiteral("Nimbus Mono PS"), QStringLiteral("FreeMono")}) {
    // Keeps out repeats, as the system face may also be in the list, and faces that are missing or
    // proportional.
    if (!face.isEmpty() && !faces.contains(face) && QFontDatabase::hasFamily(face) &&
        QFontDatabase::isFixedPitch(face))
      faces << face;
  }
  return faces;
}

}  // namespace

QFont WithFixedPitchFallback(const QFont& font) {
  const QString chosen = font.family();
  if (QFontDatabase::hasFamily(chosen)) return font;
  QFont out = font;
  // The chosen name stays first, since family() returns the first entry. The hint and pitch flag
  // below still steer Qt if no listed face is installed.
  out.setFamilies(QStringList{chosen} + FixedPitchFaces());
  out.setStyleHint(QFont::TypeWriter);
  out.setFixedPitch(true);
  return out;
}

QFont FontInUse(const QFont& font) {
  QFont out = font;
  out.setFamily(QFontInfo(font).family());
  return out;
}
