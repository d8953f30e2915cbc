/*
 * Converts between byte strings and UTF-16 text one unit at a time through the engine's table,
 * keeping no state.
 */
#include "Cp1251.h"

#include <cstdint>

#include "Unicode.h"

namespace {

char ByteOf(char32_t ch) {
  const int byte = EncFun::UnicodeToWin1251(ch);
  return byte == EncFun::kNoWin1251Byte ? '?' : static_cast<char>(byte);
}

}  // namespace

QString Win1251ToQString(std::string_view bytes) {
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* dst = out.data();
  // Without the unsigned cast, a signed char such as 0xC0 would reach the table negative.
  for (char b : bytes) *dst++ = QChar(static_cast<char16_t>(EncFun::Win1251ToUnicode(static_cast<std::uint8_t>(b))));
  return out;
}

std::string QStringToWin1251(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A character beyond U+FFFF is two UTF-16 units but one '?'.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    // For a pair, c is still the high surrogate, which gives the single '?'.
    out.push_back(ByteOf(c.unicode()));
  }
  return out;
}
