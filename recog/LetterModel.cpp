/*
 * Scores Windows-1251 text by how likely its sequence of symbols is under a trigram model.
 * AppendSymbols reduces the text to a small alphabet of letters, sign classes and ASCII runs, and
 * ScoreText adds up the log probability of each symbol after the two before it. The constructor
 * unpacks the trigram counts, derives the lower orders from them and blends the three into one
 * table of logarithms.
 */
#include "LetterModel.h"

#include <array>
#include <cmath>

#include "RecogData.h"

namespace kvrecog {

namespace {

constexpr int N = kSymbolCount;

std::uint8_t SignClass(std::uint8_t b) {
  switch (b) {
    case 0x96: case 0x97:
      return kDash;
    case 0xAB: case 0xBB: case 0x84: case 0x93: case 0x94: case 0x91: case 0x92: case 0x82:
      return kQuote;
    case 0xB9:
      return kNumero;
    case 0x85:
      return kEllipsis;
    case 0xA0:
      return kNoBreak;
    case 0xB2: case 0xB3: case 0xAF: case 0xBF: case 0xAA: case 0xBA: case 0xA5: case 0xB4:
      return kUkrainian;
    case 0x88: case 0x89: case 0x86: case 0x87: case 0x8B: case 0x9B: case 0x95: case 0x99:
    case 0xA7: case 0xA9: case 0xAE: case 0xB0: case 0xB1: case 0xB7:
      return kRareSign;
    default:
      return kOtherHigh;
  }
}

bool IsSpace(std::uint8_t b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

}  // namespace

std::uint8_t SymbolOfByte(std::uint8_t b) {
  // The mask folds case: 0xC6 and 0xE6 both give offset 6. Ё and ё lie outside that range and
  // share offset 32.
  if (b >= 0xC0) return static_cast<std::uint8_t>(kFirstLetter + ((b - 0xC0) & 0x1F));
  if (b == 0xA8 || b == 0xB8) return kFirstLetter + 32;
  return SignClass(b);
}

void AppendSymbols(const std::uint8_t* text, std::size_t size, std::vector<std::uint8_t>& out) {
  // Two spaces give the first real symbol a full context, as if a word began there.
  out.push_back(kSpace);
  out.push_back(kSpace);
  std::size_t i = 0;
  while (i < size) {
    if (text[i] >= 0x80) {
      out.push_back(SymbolOfByte(text[i]));
      ++i;
      continue;
    }
    bool spaced = false;
    // A whole ASCII run becomes one symbol: " 5 " counts as a space, "-" between letters as
    // kAscii. A run with a space in it at the very start adds nothing to the two opening ones.
    while (i < size && text[i] < 0x80) {
      spaced = spaced || IsSpace(text[i]);
      ++i;
    }
    const std::uint8_t s = spaced ? kSpace : kAscii;
    if (!(s == kSpace && out.back() == kSpace)) out.push_back(s);
  }
  if (out.back() != kSpace) out.push_back(kSpace);
}

LetterModel::LetterModel()
    : table_(static_cast<std::size_t>(N * N * N)), unigram_(N), tableData_(table_.data()), unigramData_(unigram_.data()) {
  std::vector<double> tri(static_cast<std::size_t>(N * N * N), 0.0);
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < data::kTrigramEntries; ++i) {
    // Keys are stored as differences, so 5 then 3 means keys 5 and 8. Each key is (a * N + b) * N
    // + c.
    key += data::kTrigramPacked[2 * i];
    tri[key] = data::kTrigramPacked[2 * i + 1];
  }
  // Lower orders from the last two and the last symbol of each trigram.
  std::vector<double> bi(N * N, 0.0), biTypes(N * N, 0.0), biContext(N, 0.0), uniTypes(N, 0.0);
  std::vector<double> triContext(N * N, 0.0), triTypes(N * N, 0.0), uni(N, 0.0);
  double total = 0.0;
  for (int a = 0; a < N; ++a) {
    for (int b = 0; b < N; ++b) {
      for (int c = 0; c < N; ++c) {
        const double n = tri[static_cast<std::size_t>((a * N + b) * N + c)];
        if (n == 0.0) continue;
        bi[static_cast<std::size_t>(b * N + c)] += n;
        triContext[static_cast<std::size_t>(a * N + b)] += n;
        // Counts distinct successors, not occurrences; this number becomes the weight of the lower
        // order below.
        triTypes[static_cast<std::size_t>(a * N + b)] += 1.0;
      }
    }
  }
  for (int b = 0; b < N; ++b) {
    for (int c = 0; c < N; ++c) {
      const double n = bi[static_cast<std::size_t>(b * N + c)];
      if (n == 0.0) continue;
      uni[static_cast<std::size_t>(c)] += n;
      biContext[static_cast<std::size_t>(b)] += n;
      uniTypes[static_cast<std::size_t>(b)] += 1.0;
      total += n;
    }
  }
  std::vector<double> p1(N), p2(N * N);
  for (int c = 0; c < N; ++c) {
    // Add-one keeps symbols never seen in training possible but very unlikely.
    p1[static_cast<std::size_t>(c)] = (uni[static_cast<std::size_t>(c)] + 1.0) / (total + N);
    unigram_[static_cast<std::size_t>(c)] = static_cast<float>(std::log(p1[static_cast<std::size_t>(c)]));
  }
  for (int b = 0; b < N; ++b) {
    const double ctx = biContext[static_cast<std::size_t>(b)];
    const double types = uniTypes[static_cast<std::size_t>(b)];
    for (int c = 0; c < N; ++c) {
      const double n = bi[static_cast<std::size_t>(b * N + c)];
      // Witten-Bell smoothing: with ctx 8, types 2 and p1 0.1, a pair seen 3 times gets (3 + 0.2)
      // / 10 = 0.32 and an unseen one 0.02. A context without counts takes p1 as it is.
      p2[static_cast<std::size_t>(b * N + c)] =
          ctx > 0.0 ? (n + types * p1[static_cast<std::size_t>(c)]) / (ctx + types)
                    : p1[static_cast<std::size_t>(c)];
    }
  }
  for (int a = 0; a < N; ++a) {
    for (int b = 0; b < N; ++b) {
      const double ctx = triContext[static_cast<std::size_t>(a * N + b)];
      const double types = triTypes[static_cast<std::size_t>(a * N + b)];
      for (int c = 0; c < N; ++c) {
        const std::size_t k = static_cast<std::size_t>((a * N + b) * N + c);
        const double lower = p2[static_cast<std::size_t>(b * N + c)];
        // The same blend one order up. `lower` is above zero thanks to the add-one, so the
        // logarithm is finite.
        const double p = ctx > 0.0 ? (tri[k] + types * lower) / (ctx + types) : lower;
        table_[k] = static_cast<float>(std::log(p));
      }
    }
  }
}

double LetterModel::ScoreText(const std::uint8_t* text, std::size_t size) const {
  std::vector<std::uint8_t> s;
  AppendSymbols(text, size, s);
  double sum = 0.0;
  // Starts at 2 because the opening spaces serve only as context; an empty text scores 0.
  for (std::size_t i = 2; i < s.size(); ++i) sum += LogProb(s[i - 2], s[i - 1], s[i]);
  return sum;
}

}  // namespace kvrecog
