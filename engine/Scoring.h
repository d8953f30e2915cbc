// Letter statistics and the scoring of one candidate decoding.
#pragma once

#include <array>
#include <cstdint>

namespace EncFun {

struct TTextScore {
  double Deviation = 0.0;           // distance from the reference frequencies; >= 0
  std::int32_t StrayKinds = 0;      // distinct bytes 0x80..0xBF present
  std::int32_t ShapedLetters = 0;   // bytes in well-shaped words not in the word list
  std::int32_t LexiconLetters = 0;  // bytes in words the word list knows
};

inline constexpr double RefTotal = 64290.0;
extern const std::int32_t RefOthers[64];   // bytes 0x80..0xBF
extern const std::int32_t RefLetters[64];  // bytes 0xC0..0xFF

// (x - reference)^2 in doubles.
double SquareDiff(std::int32_t reference, double x);

namespace detail {
constexpr std::array<std::uint8_t, 256> MakeCaseClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    if ((b >= 0xC0 && b <= 0xDF) || b == 0xA8) classes[static_cast<std::size_t>(b)] = 1;
    else if (b >= 0xE0 || b == 0xB8) classes[static_cast<std::size_t>(b)] = 2;
    else classes[static_cast<std::size_t>(b)] = 4;
  }
  return classes;
}
inline constexpr std::array<std::uint8_t, 256> kCaseClasses = MakeCaseClasses();
}  // namespace detail

// 1 capital (0xC0..0xDF, 0xA8), 2 small letter (0xE0..0xFF, 0xB8), 4 other.
inline int CaseClass(std::uint8_t b) { return detail::kCaseClasses[b]; }

// The frequency figures (Deviation, StrayKinds) of a candidate with the given
// counts of bytes 0x80..0xFF and n = their sum; ShapedLetters and
// LexiconLetters are left 0.
TTextScore ScoreCounts(const std::int32_t (&counts)[128], std::int32_t n);

// Whether a word's case shape (first byte's class times 8, OR the classes of
// the rest) is one of ordinary writing.
constexpr bool IsAcceptedShape(int shape) {
  return shape == 8 || shape == 9 || shape == 10 || shape == 16 || shape == 18;
}

// Scores a reduced text already in Windows-1251 (words of high bytes, each
// followed by one space, then a zero byte) under the current DetectOptions.
TTextScore ScoreText(const std::uint8_t* text);

}  // namespace EncFun
