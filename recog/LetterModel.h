// A letter-trigram model of Russian in Windows-1251. Letter case is folded:
// capitals are letters like any other, and their casing is judged apart.
#pragma once

#include <cstdint>
#include <vector>

namespace kvrecog {

// Symbols of the model. A run of bytes below 0x80 is one symbol: kSpace when
// it holds white space, kAscii otherwise. Each Russian letter is a symbol of
// its own, the same for both cases; other high bytes fall into classes.
inline constexpr std::uint8_t kSpace = 0;
inline constexpr std::uint8_t kAscii = 1;
inline constexpr std::uint8_t kDash = 2;       // – —
inline constexpr std::uint8_t kQuote = 3;      // « » „ “ ” ‘ ’ ‚
inline constexpr std::uint8_t kNumero = 4;     // №
inline constexpr std::uint8_t kEllipsis = 5;   // …
inline constexpr std::uint8_t kNoBreak = 6;    // no-break space
inline constexpr std::uint8_t kRareSign = 7;   // € ‰ † ‡ ‹ › • ™ § © ® ° ± ·
inline constexpr std::uint8_t kOtherHigh = 8;  // letters of other alphabets, other signs
inline constexpr std::uint8_t kUkrainian = 9;  // І і Ї ї Є є Ґ ґ
inline constexpr std::uint8_t kFirstLetter = 10;  // а .. я, then ё (either case)
inline constexpr int kLetterSymbols = 33;
inline constexpr int kSymbolCount = kFirstLetter + kLetterSymbols;

// The symbol of a Windows-1251 byte 0x80..0xFF.
std::uint8_t SymbolOfByte(std::uint8_t b);

// Appends the symbols of a Windows-1251 text: two kSpace before (the context
// of a text's start), then never two kSpace in a row, and one kSpace after.
void AppendSymbols(const std::uint8_t* text, std::size_t size, std::vector<std::uint8_t>& out);

class LetterModel {
 public:
  // Builds the smoothed table from the compiled-in counts (Witten-Bell
  // interpolation of trigram, bigram and unigram estimates). The program does
  // this once, when it is compiled; see Model().
  LetterModel();
  // A model over tables that a built model gave (Table(), Unigrams()):
  // kSymbolCount cubed and kSymbolCount floats, not copied.
  LetterModel(const float* table, const float* unigram) : tableData_(table), unigramData_(unigram) {}
  LetterModel(const LetterModel&) = delete;
  LetterModel& operator=(const LetterModel&) = delete;

  // Natural log of P(c | a b).
  float LogProb(int a, int b, int c) const {
    return tableData_[static_cast<std::size_t>((a * kSymbolCount + b) * kSymbolCount + c)];
  }
  const float* Table() const { return tableData_; }

  // Natural logs of the unigram probabilities, by symbol.
  const float* Unigrams() const { return unigramData_; }

  // Log-probability of a whole Windows-1251 text (reference implementation).
  double ScoreText(const std::uint8_t* text, std::size_t size) const;

 private:
  std::vector<float> table_;  // built here; empty for a model over given tables
  std::vector<float> unigram_;
  const float* tableData_;
  const float* unigramData_;
};

// The one model of the program (linked-in data).
const LetterModel& Model();

}  // namespace kvrecog
