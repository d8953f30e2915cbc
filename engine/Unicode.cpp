#include "Unicode.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace EncFun {

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are the letters А..я, U+0410..U+044F, in order.
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98 (undefined: kept as U+0098)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

constexpr char32_t kFirstLetter = 0x0410;  // А, the character of 0xC0

}  // namespace

char32_t Win1251ToUnicode(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return kFirstLetter + (byte - 0xC0u);
  return kHighHalf[static_cast<std::size_t>(byte - 0x80)];
}

int UnicodeToWin1251(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  if (ch >= kFirstLetter && ch < kFirstLetter + 64) return static_cast<int>(0xC0 + (ch - kFirstLetter));
  for (std::size_t i = 0; i < kHighHalf.size(); ++i)
    if (kHighHalf[i] == ch) return static_cast<int>(0x80 + i);
  return kNoWin1251Byte;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

namespace {

// The UTF-8 bytes of each byte (one to three), the count in the last.
struct TUtf8Of {
  char Bytes[4];
};

const std::array<TUtf8Of, 256>& Utf8Of() {
  static const std::array<TUtf8Of, 256> table = [] {
    std::array<TUtf8Of, 256> t{};
    for (int b = 0; b < 0x100; ++b) {
      std::string utf8;
      AppendUtf8(utf8, Win1251ToUnicode(static_cast<std::uint8_t>(b)));
      TUtf8Of& e = t[static_cast<std::size_t>(b)];
      for (std::size_t i = 0; i < utf8.size(); ++i) e.Bytes[i] = utf8[i];
      e.Bytes[3] = static_cast<char>(utf8.size());
    }
    return t;
  }();
  return table;
}

// Appends the UTF-8 of n bytes at o through the table, without a branch on
// the bytes; returns the new end.
char* EncodeBytes(const char* p, std::size_t n, char* o, const std::array<TUtf8Of, 256>& table) {
  for (std::size_t i = 0; i < n; ++i) {
    const TUtf8Of& e = table[static_cast<std::uint8_t>(p[i])];
    std::memcpy(o, e.Bytes, 4);
    o += e.Bytes[3];
  }
  return o;
}

}  // namespace

std::string Win1251ToUtf8(std::string_view text) {
  const std::array<TUtf8Of, 256>& table = Utf8Of();
  // Room for three bytes a character and one four-byte store beyond.
  std::string out(text.size() * 3 + 4, '\0');
  char* o = out.data();
  const char* p = text.data();
  std::size_t left = text.size();
#if defined(__SSE2__)
  // Sixteen bytes of ASCII go over as they are.
  for (; left >= 16; p += 16, left -= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(v) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      o += 16;
    } else {
      o = EncodeBytes(p, 16, o, table);
    }
  }
#endif
  o = EncodeBytes(p, left, o, table);
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace EncFun
