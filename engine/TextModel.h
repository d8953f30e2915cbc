// What the fast search needs to know of a reduced text to score any byte
// permutation of it without converting it: the byte histogram and, for each
// distinct word, its first byte, its length and the set of its other bytes.
// Internal to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Scoring.h"

namespace EncFun::detail {

struct TModelWord {
  // Into TTextModel::bytes, or into the text itself for a long word (longer
  // than WordAutomaton::kLongWord): a text without spaces is one word as
  // long as the text, and is not copied.
  std::size_t offset = 0;
  std::int32_t length = 0;      // bytes up to the word's space
  std::int32_t occurrences = 0; // how often the word stands in the text
  std::uint64_t rest[2] = {0, 0};  // bytes 0x80..0xFF among the word's bytes after the first
  bool restHasLow = false;      // a byte below 0x80 (not a space) after the first
  std::uint8_t first = 0;       // the word's first byte
};

struct TTextModel {
  std::int32_t histogram[128] = {};  // counts of bytes 0x80..0xFF
  std::int32_t highCount = 0;
  std::vector<TModelWord> words;     // distinct words that can score at all, shortest first
  std::string bytes;                 // the short words' bytes, each followed by a space
  const std::uint8_t* text = nullptr;  // the text the model was built from, which must outlive it
};

// Reads a zero-terminated text in reduced form into the model.
void BuildTextModel(const std::uint8_t* text, TTextModel& model);

// Scores the text with every byte b replaced by map[b], exactly as ScoreText
// scores the converted text. map is a permutation of 0x80..0xFF (256 entries,
// the low half identity) and inverse its inverse.
TTextScore ScoreMapped(const TTextModel& model, const std::uint8_t* map, const std::uint8_t* inverse);

// LookupWord of the word map[word[0]] .. map[word[length-1]] followed by a
// space, through a letter trie instead of the binary search.
std::int32_t LookupWordMapped(const std::uint8_t* word, std::int32_t length, const std::uint8_t* map);

}  // namespace EncFun::detail
