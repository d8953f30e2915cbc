#include "Scoring.h"

#include "RunState.h"
#include "WordList.h"

namespace EncFun {

// Reference counts of a sample of 64290 bytes of ordinary Russian text.
const std::int32_t RefOthers[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // 0xA0: © at 0xA9
    0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0,  // 0xB0: ё at 0xB8, № at 0xB9
};

const std::int32_t RefLetters[64] = {
    // capitals А..Я, 0xC0..0xDF
    146, 38, 257, 43, 68, 148, 11, 87, 146, 7, 95, 58, 102, 166, 242, 163,
    94, 128, 185, 79, 11, 24, 32, 33, 8, 3, 0, 16, 25, 37, 6, 25,
    // small letters а..я, 0xE0..0xFF
    5108, 1009, 2623, 838, 1820, 5267, 510, 867, 4295, 643, 1866, 2378, 2217, 3838, 6799, 2086,
    3173, 3211, 4533, 1632, 171, 601, 291, 925, 406, 191, 11, 1513, 1233, 238, 416, 1094};

namespace {

constexpr double kOtherWeight = 100.0;  // a non-letter bin weighs this much more than a letter bin

// Byte counts of the candidate being scored; cleared by every ScoreText call.
std::int32_t ByteCounts[128];

}  // namespace

double SquareDiff(std::int32_t reference, double x) {
  const double d = x - static_cast<double>(reference);
  return d * d;
}

TTextScore ScoreCounts(const std::int32_t (&counts)[128], std::int32_t n) {
  TTextScore score;
  const double scale = n > 0 ? RefTotal / static_cast<double>(n) : 1.0;
  // The terms are added in this fixed order; Deviation is compared exactly.
  double sum = 0.0;
  for (int b = 0; b < 64; ++b) {
    // Only bytes present count. Adding 0.0 for the others leaves the sum
    // exactly as it was (it is never -0.0) and takes no branch on the data.
    const bool present = counts[b] > 0;
    const double term = kOtherWeight * SquareDiff(RefOthers[b], static_cast<double>(counts[b]) * scale);
    sum = sum + (present ? term : 0.0);
    score.StrayKinds += present;
  }
  if (DetectOptions.CaseSensitive) {
    for (int b = 0; b < 64; ++b) sum = sum + SquareDiff(RefLetters[b], static_cast<double>(counts[64 + b]) * scale);
  } else {
    for (int k = 0; k < 32; ++k) {
      const std::int32_t count = counts[64 + k] + counts[96 + k];
      const std::int32_t reference = RefLetters[k] + RefLetters[32 + k];
      sum = sum + SquareDiff(reference, static_cast<double>(count) * scale);
    }
  }
  score.Deviation = sum;
  return score;
}

TTextScore ScoreText(const std::uint8_t* text) {
  for (auto& count : ByteCounts) count = 0;
  std::int32_t n = 0;
  for (const std::uint8_t* p = text; *p != 0; ++p) {
    if (*p >= 0x80) {
      ++ByteCounts[*p - 0x80];
      ++n;
    }
  }
  TTextScore score = ScoreCounts(ByteCounts, n);

  const bool useLexicon = DetectOptions.UseLexicon;
  const std::uint8_t* p = text;
  while (*p != 0) {
    if (useLexicon) {
      const std::int32_t found = LookupWord(p);
      if (found > 0) {
        score.LexiconLetters += found;
        p += found + 1;
        continue;
      }
    }
    int shape = CaseClass(*p) << 3;
    std::int32_t length = 1;
    ++p;
    // A reduced text closes every word with a space; the zero byte is only a
    // safety stop.
    for (; *p != ' ' && *p != 0; ++p) {
      shape |= CaseClass(*p);
      ++length;
    }
    if (IsAcceptedShape(shape)) score.ShapedLetters += length;
    if (*p == ' ') ++p;
  }
  return score;
}

}  // namespace EncFun
