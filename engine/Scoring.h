// Letter statistics and the scoring of one candidate decoding.
#pragma once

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

// 1 capital (0xC0..0xDF, 0xA8), 2 small letter (0xE0..0xFF, 0xB8), 4 other.
int CaseClass(std::uint8_t b);

// Scores a reduced text already in Windows-1251 (words of high bytes, each
// followed by one space, then a zero byte) under the current DetectOptions.
TTextScore ScoreText(const std::uint8_t* text);

}  // namespace EncFun
