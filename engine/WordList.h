// The built-in list of frequent Russian words and stems, and its lookup.
#pragma once

#include <cstdint>

namespace EncFun {

inline constexpr int kWordCount = 191;
// Windows-1251 lower-case entries, sorted by unsigned bytes; a trailing '.'
// marks a stem that also stands for every word beginning with it.
extern const char* const WordList[kWordCount];

// p points at the first byte of a word of a reduced text (the word ends at a
// space). Returns the whole word's length when the list knows it, else 0.
// Uses DetectOptions.CaseMask and DetectOptions.LetterThreshold.
std::int32_t LookupWord(const std::uint8_t* p);

}  // namespace EncFun
