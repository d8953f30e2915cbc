#include "Cp1251.h"

#include <array>
#include <cstdint>

namespace {

// Characters of the bytes 0x80..0xBF; 0xC0..0xFF are the letters А..я,
// U+0410..U+044F, in order.
constexpr std::array<char16_t, 64> kHighChars = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 0x80
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',  // 0x88
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 0x90
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',  // 0x98 (0x98 undefined)
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',  // 0xA0
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',  // 0xA8
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',  // 0xB0
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',  // 0xB8
};

constexpr char16_t kFirstLetter = u'\u0410';  // А, the character of 0xC0

char16_t CharOf(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kHighChars[static_cast<std::size_t>(byte - 0x80)];
  return static_cast<char16_t>(kFirstLetter + (byte - 0xC0));
}

char ByteOf(char16_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);
  if (ch >= kFirstLetter && ch < kFirstLetter + 64) return static_cast<char>(0xC0 + (ch - kFirstLetter));
  for (std::size_t i = 0; i < kHighChars.size(); ++i)
    if (kHighChars[i] == ch) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

QString Win1251ToQString(std::string_view bytes) {
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* dst = out.data();
  for (char b : bytes) *dst++ = QChar(CharOf(static_cast<std::uint8_t>(b)));
  return out;
}

std::string QStringToWin1251(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A character beyond U+FFFF is two UTF-16 units but one '?'.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    out.push_back(ByteOf(c.unicode()));
  }
  return out;
}
