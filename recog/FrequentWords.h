// The most frequent words of the training text ("в", "уже", "файл"): a
// common word is likelier than a rare form of the dictionary ("иге").
//
// The build turns the head of the built-in word list into fixed-width sorted
// records (kv_bake_tables); the program searches them as linked-in data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvrecog {

inline constexpr std::size_t kFrequentWords = 1000;
// A word in small Windows-1251 letters, padded with zero bytes; unsigned, so
// that the records sort the same whatever the signedness of char.
using FrequentWord = std::array<std::uint8_t, 20>;

// Whether a word of small Windows-1251 letters is among the kFrequentWords
// most frequent words.
bool IsFrequentWord(std::string_view lower1251);

// The records, sorted, as the build makes them.
std::vector<FrequentWord> BuildFrequentWords();

}  // namespace kvrecog
